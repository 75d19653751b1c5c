// Reads a GIF back through FFmpeg: its frames as pictures, each frame's display time and its loop count.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace gif_reader {

struct Gif {
    QList<QImage> frames;         // packed 24-bit RGB, full canvas
    QList<int> durations_cs;      // display time of each frame, hundredths of a second
    int loop = -1;                // the NETSCAPE loop count (0 = forever), -1 when the file has none
};

// Empty frames when the file cannot be read.
Gif read(const QString& path);

}  // namespace gif_reader
