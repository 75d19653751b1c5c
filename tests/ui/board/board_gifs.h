// GIFs for the board's tests, made the way the program makes them: a generated clip through the export worker.
#pragma once

#include "ui/board/clip.h"

#include <QList>
#include <QSize>
#include <QString>

namespace board_gifs {

// Exports `frames` frames of a numbered clip of `size` into `path` with the real export worker; returns the path.
QString make(const QString& path, QSize size = {160, 90}, int frames = 6);

// A board entry for a file as the window records one.
board::Clip clip_for(const QString& path, const QString& spec = QStringLiteral("90p · 10 fps · 0,6 s"));

// `count` board entries named clip_1.gif … in `folder`, copies of one exported GIF, oldest first.
QList<board::Clip> many(const QString& folder, int count, QSize size = {160, 90});

}  // namespace board_gifs
