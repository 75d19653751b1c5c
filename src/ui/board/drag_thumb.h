// A board tile's picture: the GIF playing from its animation's cached frames, scaled into the tile, and the handle
// that drags the file out of the program as a file reference.
#pragma once

#include <QLabel>
#include <QMovie>
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

class QMimeData;

namespace board {

// The thumbnail box for a tile width: max(60, tile - 16) wide, 9/16 of that high (halves to even), at least 34.
QSize thumb_box(int tile_width);
// A picture of `native` size scaled to fit inside `box`, keeping its aspect; each side truncated, at least 2.
QSize fit_inside(QSize native, QSize box);
// What a dragged tile carries: the file's local URL as a URL list, and the board's marker.
QMimeData* drag_data(const QString& path);

class DragThumb : public QLabel {
    Q_OBJECT

public:
    // Shows `movie` (caching all its frames, owned by the caller) of a GIF of `native` size.
    DragThumb(const QString& path, QMovie* movie, QSize native, QSize box, QWidget* parent = nullptr);

    QMovie* movie() const { return _movie; }
    // Resizes the box in place; the animation keeps running.
    void set_box(QSize box);
    // On plays the GIF; off stops it on its first frame (a frame from the middle would look like a hang), reading
    // that frame when it has not been read yet.
    void set_playing(bool on);
    // Stops on the first frame if it has been read already, and reads nothing: a tile that is being built or slid
    // in stays black until it is brought to the board's state.
    void rest();
    // Holds the animation where it is, for a board that nobody sees.
    void hold();
    // The rectangle the picture is drawn in.
    QRect picture_rect() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _drag();

    QString _path;
    QMovie* _movie;
    QSize _native;
    std::optional<QPoint> _press;
};

}  // namespace board
