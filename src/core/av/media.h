// What the program knows of a video file outside playback: the probe, the frame table, posters and
// single full-size frames. Stateless: every call opens and closes its own demuxer, on any thread.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace media {

// Presentation timestamps of every packet of the first video stream, sorted; frame i is entry i.
using PtsTable = std::vector<std::int64_t>;

inline const QSize THUMB_SIZE{192, 108};

// Extensions counted as video by this module.
const QStringList& VIDEO_EXTS();

struct MediaInfo {
    QString path;
    QString name;
    int width = 0;
    int height = 0;
    double fps = 25.0;
    QString codec;
    QString profile;
    QString pix_fmt;
    double duration = 0.0;
    std::int64_t size_bytes = 0;
    double time_base = 0.0;  // seconds per unit of the frame table, 0 when the stream gives none

    QString codec_label() const;
    double aspect() const;
    // The frame rate, 25 when the probe found none.
    double rate() const { return fps > 0 ? fps : 25.0; }
    QString spec_line() const;
};

// Throws vellumo::AvError when FFmpeg cannot open the file or has no decoder for its video (a file
// nothing here could show or export), vellumo::Error "File không có video stream." when it has no video.
MediaInfo probe(const QString& path);

// Demuxes only; any failure (also one halfway through) gives an empty table.
PtsTable probe_pts(const QString& path);

// Number of frames: the table's length, else duration × fps (halves to even), at least 1.
std::int64_t frame_count(const MediaInfo& info, const PtsTable& pts);

// Seconds from the first frame to the start of frame `index`, as the frame table times it; past the table's
// end at `fps` from its last frame, and at `fps` throughout without a table. The end of the last frame of
// a stretch is the start of the frame after it.
double frame_time(const MediaInfo& info, const PtsTable& pts, std::int64_t index);
// Poster of exactly `size`, letter- or pillar-boxed in black; null on any failure.
QImage thumbnail(const QString& path, QSize size = THUMB_SIZE, double seconds = 2.0);

// Frame `index` at the stream's full size; null on any failure.
QImage frame_image(const QString& path, const PtsTable& pts, std::int64_t index, double fps = 25.0);

}  // namespace media
