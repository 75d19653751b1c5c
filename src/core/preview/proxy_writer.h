// Writes the preview proxy: QuickTime, one H.264 stream in which every frame is a key frame, frames
// timed by the caller in the given time base. The file is written where it is asked; moving it into
// place is the builder's business.
#pragma once

#include "core/av/av.h"

#include <QSize>
#include <QString>

class ProxyWriter {
public:
    // Opens `path` for writing. The proxy is described in the colours of the pictures it is made of, so it
    // decodes to the same colours. Throws vellumo::AvError when the encoder or the file cannot be opened.
    ProxyWriter(const QString& path, QSize size, AVRational rate, AVRational time_base, int threads,
                const av::Colours& colours);
    // Closes the file, complete or not; it stays where it is.
    ~ProxyWriter();

    ProxyWriter(const ProxyWriter&) = delete;
    ProxyWriter& operator=(const ProxyWriter&) = delete;

    // Encodes one yuv420p frame of the proxy size, timed in the proxy time base, and writes what comes out.
    void write(const AVFrame* frame);
    // Flushes the encoder, writes the trailer and closes the file.
    void finish();

private:
    av::CodecContext _encoder;
    av::OutputContext _output;
    AVStream* _stream = nullptr;
    av::Packet _packet;
};
