// One clip on the board: the playing thumbnail, the file name, and the copy / save / drop strip that a right
// click shows over the picture.
#pragma once

#include "clip.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace board {

class DragThumb;

class ClipTile : public QFrame {
    Q_OBJECT

public:
    // Shows `clip` with `movie`, a GIF of `native` size, resting (see DragThumb::rest); records the movie in
    // `clip`.
    ClipTile(Clip& clip, QMovie* movie, QSize native, int tile_width, QWidget* parent = nullptr);

    const Clip& clip() const { return _clip; }
    DragThumb* thumb() const { return _thumb; }
    // The copy / save / drop strip; made at the first right click, so that a full board is quick to build.
    QWidget* actions() const { return _acts; }
    QLabel* name_label() const { return _name; }
    // Lays the tile out for a new width without rebuilding it.
    void set_width(int tile_width);
    void set_playing(bool on);
    void rest();
    void hold();

signals:
    void copy_again(const board::Clip& clip);
    void save_as(const board::Clip& clip);
    void remove(const board::Clip& clip);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QToolButton* _act(const QString& kind, const QString& tip_key, void (ClipTile::*signal)(const board::Clip&));
    void _make_actions();
    void _show_actions();

    Clip _clip;
    DragThumb* _thumb;
    QLabel* _name;
    QFrame* _acts = nullptr;
};

}  // namespace board
