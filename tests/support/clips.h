// Test clips made at run time with the ffmpeg tool. Numbered clips carry each frame's index in their
// picture (a 4×4 grid of black and white cells, one bit each), so a test can tell exactly which frame
// a decoder gave back.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace clips {

struct Spec {
    int frames = 50;
    QString rate = QStringLiteral("25");  // an ffmpeg rate: "25", "30000/1001"
    QSize size{256, 144};
    QStringList codec{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p")};
    QStringList extra;  // further output options: a muxer, a time-stamp filter

    // H.264 with one key frame for the whole clip and three B-frames between references.
    static Spec long_gop(int frames);
    // Every frame a key frame (MJPEG).
    static Spec intra(int frames);
    // 1080i as camcorders write it into MPEG-TS: interlaced H.264 top field first, a key frame every 12,
    // the first frame at 1.48 s.
    static Spec late_1080i(int frames);
};

// Writes a numbered clip to `path`; returns the path. Fails the running test when ffmpeg fails.
QString numbered(const QString& path, const Spec& spec = {});

// The index a numbered clip's frame carries, or -1 when the picture does not read as one.
int read_number(const QImage& image);

// Mean absolute difference per channel of two pictures of one size, in levels of 0..255.
double mean_difference(const QImage& a, const QImage& b);
// The numbers frames first … last carry, in order: what a run of them should read as.
QList<int> frame_numbers(int first, int last);

// Runs the ffmpeg tool quietly with `args`; returns its error output when it fails, else an empty text.
QString ffmpeg(const QStringList& args);

// A copy of `source` cut to the first `fraction` of its bytes.
QString truncated(const QString& source, const QString& path, double fraction);

// How a copy of a clip is damaged: a range of bytes zeroed, or every FLIP_STEP-th byte of it inverted.
enum class Damage { ZEROED, FLIPPED };
inline constexpr int FLIP_STEP = 997;

// A copy of `source` with the bytes from `from` to `to` (fractions of its size) damaged the given way.
QString damaged(const QString& source, const QString& path, double from, double to, Damage how);

// A copy of `source` whose every `from` becomes `to`: a codec's tag or name that nothing here decodes.
QString relabelled(const QString& source, const QString& path, const QByteArray& from, const QByteArray& to);

// Four seconds of a busy picture in MP4 (H.264, the index at the end) with its last `bytes` cut off: at 100,
// a file whose index ends early.
QString cut_near_the_end(const QString& path, int bytes = 100);

// One second of a sine tone with no video stream.
QString audio_only(const QString& path);

// One still of an ffmpeg test source ("testsrc2", "smptehdbars", …) of `size`, written as a PNG to `path`
// and read back in packed 24-bit RGB, the form in which decoded frames reach the grade.
QImage picture(const QString& path, QSize size, const QString& source = QStringLiteral("testsrc2"));

// A copy of `source` whose video stream carries a display matrix turning it `degrees` clockwise, then
// mirroring it left to right when `mirror`, as phones and editors write it. The packets are copied.
QString displayed(const QString& source, const QString& path, int degrees, bool mirror);

// A second of testsrc2 stored at `stored` with pixels of the shape `sar` ("16/15"), as PAL DV and anamorphic
// HD store it, in H.264.
QString anamorphic(const QString& path, QSize stored, const QString& sar);

// A second of interlaced H.264 at `size` and 25 frames (50 fields) a second, top field first: a white bar on
// black moving right by `step` pixels a field, so that woven fields comb its edges.
QString interlaced(const QString& path, QSize size, int step);

// A second of testsrc2 in 10-bit HEVC as phones record it, with `transfer` "arib-std-b67" (HLG) or "smpte2084"
// (PQ) in BT.2020, its white at 1000 nits, or "bt709" for SDR in BT.709.
QString ten_bit(const QString& path, QSize size, const QString& transfer);

// A named pipe at `path` that nobody writes to: whoever opens it for reading waits for good.
QString fifo(const QString& path);

// Writes `text` into a file (for example a text file named like a video).
QString text_file(const QString& path, const QByteArray& text);

}  // namespace clips
