// Encodes palette frames into a looping GIF. The file is written beside its destination and takes the
// destination's place in one rename only when it is committed; until then a file already there is untouched.
#pragma once

#include "core/av/av.h"
#include "core/gif/gif_timing.h"

#include <QSaveFile>
#include <QSize>
#include <memory>

namespace av {

class GifWriter {
public:
    // Where the muxer's bytes go, and the system's error number of the first write that failed.
    struct Sink {
        QSaveFile& file;
        int error = 0;
    };

    // Opens the output; throws vellumo::Error when the destination cannot be written.
    GifWriter(const QString& destination, QSize size, const gif_timing::Timing& timing);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Encodes the next frame, shown as the timing says; one the timing leaves out is dropped.
    void write(AVFrame* frame);
    // Flushes the encoder and writes the trailer. The file is complete but not yet in place.
    void finish();
    // Moves the finished file into place.
    void commit();
    // The GIF ends after `seconds`; before finish.
    void end_at(double seconds) { _timing.end_at(seconds); }

private:
    // Runs a step that writes; a failure of the file itself is reported as what it is (a full disk) and where.
    template <typename Step>
    void writing(Step step);

    struct IoCloser {
        void operator()(AVIOContext* io) const;
    };

    QSaveFile _file;
    Sink _sink;
    gif_timing::Timing _timing;
    CodecContext _encoder;
    std::unique_ptr<AVIOContext, IoCloser> _io;  // a failing constructor frees it too
    OutputContext _output;
    Packet _packet;
    std::int64_t _frames = 0;  // given so far
    bool _open = false;  // header written, trailer not yet
};

}  // namespace av
