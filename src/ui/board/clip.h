// One GIF on the clip board: a temporary file of the cache folder and the line that tells what it is.
#pragma once

#include <QString>
#include <cstdint>

namespace board {

// The most GIFs the board keeps; adding one more drops the oldest.
inline constexpr int MAX_ITEMS = 25;

struct Clip {
    QString path;           // absolute, always a file of the cache folder
    QString name;           // the file's base name
    std::int64_t size = 0;  // bytes when it was added
    QString spec;           // "720p · 12,5 fps · 3,0 s"
};

}  // namespace board
