// The first picture of a clip as each part of the program makes it: the capture, the view's decoder, the
// timeline tiles, the reverse cache, the preview proxy and both GIF engines. Tests compare them with what
// the ffmpeg tool shows, so that the preview and the GIF show the source as it is meant to be seen.
#pragma once

#include "core/export/encoder.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace every_picture {

struct Picture {
    QString maker;  // which part made it
    QImage image;   // null when it made none
};

// media::probe's width × height of `clip`.
QSize probed(const QString& clip);

// The first frame of a GIF of the first 0.2 s of `clip` at `size` by `engine`, written to `gif`; null
// when the export fails.
QImage first_gif_frame(const QString& clip, const QString& gif, QSize size, encoder::Engine engine);

// Frame 0 of `clip` from every maker, each at the size it works at; files go into `folder`.
QList<Picture> of(const QString& clip, const QString& folder);

// The first picture the ffmpeg tool makes of `clip`, with `filters` (-vf) when given, in packed RGB.
QImage by_ffmpeg(const QString& clip, const QString& folder, const QString& filters = {},
                 const QStringList& input_options = {});

// The first maker whose picture is missing, differs in shape from `reference` by more than a pixel or
// two, or differs from `reference` scaled to its size by more than `tolerance` levels on average; empty
// when every one looks like it. The text says by how much.
QString first_unlike(const QList<Picture>& pictures, const QImage& reference, double tolerance);

}  // namespace every_picture
