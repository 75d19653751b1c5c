// Reads a GIF back through FFmpeg: its frames as pictures, each frame's display time and its loop count.
#pragma once

#include "core/gif/gif_palette.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace gif_reader {

struct Gif {
    QList<QImage> frames;         // packed 24-bit RGB, full canvas
    QList<int> durations_cs;      // display time of each frame, hundredths of a second
    int loop = -1;                // the NETSCAPE loop count (0 = forever), -1 when the file has none
};

// Empty frames when the file cannot be read.
Gif read(const QString& path);

// The first pixel of `decoded` that does not show the colour its index in `indices` (row after row) has in
// `palette`, or one farther than `within` levels of RGB from it; none when every pixel does.
std::optional<QPoint> first_difference(const QImage& decoded, const std::vector<std::uint8_t>& indices,
                                       const gif::Palette& palette, double within = 0);

}  // namespace gif_reader
