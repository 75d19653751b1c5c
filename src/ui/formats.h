// How sizes, durations and decimal numbers are written for the user: a decimal comma in every language.
#pragma once

#include <QString>
#include <cstdint>

namespace app {

// Every "." of the text as ",".
QString vn(const QString& text);

// 512 KB, 3,4 MB, 1,50 GB (binary units); kilobytes are rounded, never switched to megabytes below one MiB.
QString human_size(std::int64_t bytes);

// 4,2 s under a minute, 1:05,3 from one; a rate of 0 counts as 25 frames per second.
QString dur_text(std::int64_t frames, double fps);

}  // namespace app
