// Encodes palette frames into a looping GIF. The file is written beside its destination and takes the
// destination's place in one rename only when it is committed; until then a file already there is untouched.
#pragma once

#include "av.h"

#include <QSaveFile>
#include <QSize>
#include <memory>

namespace av {

class GifWriter {
public:
    // Opens the output; throws vellumo::Error when the destination cannot be written.
    GifWriter(const QString& destination, QSize size, double fps);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Encodes one frame; every frame lasts exactly one interval of the output rate.
    void write(AVFrame* frame);
    // Flushes the encoder and writes the trailer. The file is complete but not yet in place.
    void finish();
    // Moves the finished file into place.
    void commit();

private:
    struct IoCloser {
        void operator()(AVIOContext* io) const;
    };

    QSaveFile _file;
    AVRational _rate;
    CodecContext _encoder;
    std::unique_ptr<AVIOContext, IoCloser> _io;  // a failing constructor frees it too
    OutputContext _output;
    Packet _packet;
    std::int64_t _next_pts = 0;
    bool _open = false;  // header written, trailer not yet
};

}  // namespace av
