// One GIF on the clip board and the board's fixed sizes. The board keeps every GIF sent to it during the run;
// the window owns the list, the panel shows it.
#pragma once

#include "ui/widgets/video_view.h"

#include <QLatin1StringView>
#include <QMovie>
#include <QPointer>
#include <QString>
#include <cstdint>

namespace board {

inline constexpr int MAX_ITEMS = 25;     // clips kept on the board
inline constexpr int MIN_TILE = 72;      // narrowest tile, pixels
inline constexpr int MAX_TILE = 260;     // widest tile, pixels
inline constexpr int DEFAULT_COLS = 3;   // columns at start; the choice is not saved
// Marks a drag that comes from the board, so the program's own preview refuses it.
inline constexpr QLatin1StringView BOARD_DRAG = widgets::VideoView::BOARD_DRAG;

struct Clip {
    QString path;            // absolute path of the GIF, a temporary file in the cache folder
    QString name;            // the file's base name
    std::int64_t size = 0;   // bytes when it was added
    QString spec;            // one line describing the export that made it: 720p · 12,5 fps · 3,2 s
    QPointer<QMovie> movie;  // the animation a tile is playing it with, if any
};

}  // namespace board
