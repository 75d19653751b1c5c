// The clip board: every GIF sent to it during the run as a grid of animated tiles, newest top-left, 3, 4 or 5
// across. The window owns the clip list and the files; the panel shows them and reports what the user asks.
#pragma once

#include "clip.h"

#include <QFrame>
#include <QList>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;

namespace board {

class ClipTile;
class GridSlider;

class ClipboardPanel : public QFrame {
    Q_OBJECT

public:
    static constexpr int SETTLE_MS = 40;  // a resize re-lays the tiles once the resizing has settled

    explicit ClipboardPanel(QWidget* parent = nullptr);

    // Rebuilds the grid from a list, oldest first; clips whose file is gone stay in the list but get no tile.
    void refill(const QList<Clip>& clips);
    // 3, 4 or 5 across; a new count rebuilds the grid.
    void set_cols(int columns);
    // Plays or stops every tile, and remembers the choice for the next run.
    void set_animated(bool on);
    int tile_width() const { return _tile_w; }
    int cols() const { return _cols; }
    bool animated() const { return _animate; }
    // The tiles in grid order: the newest first.
    const QList<ClipTile*>& tiles() const { return _tiles; }
    QLabel* empty_label() const { return _empty; }
    GridSlider* slider() const { return _slider; }
    QLabel* grid_label() const { return _grid_label; }
    QToolButton* play_button() const { return _play; }
    QPushButton* clear_button() const { return _clear; }
    QScrollArea* scroll() const { return _scroll; }

signals:
    void copy_again(const board::Clip& clip);
    void save_as(const board::Clip& clip);
    void remove(const board::Clip& clip);
    void clear_all();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int _compute_tile_width() const;
    void _relayout();
    void _show_play_state();
    bool _playing() const { return _animate && isVisible(); }

    QList<Clip> _clips;
    QList<ClipTile*> _tiles;
    int _cols = DEFAULT_COLS;
    int _tile_w = MIN_TILE;
    bool _animate = false;
    QLabel* _grid_label;
    GridSlider* _slider;
    QToolButton* _play;
    QScrollArea* _scroll;
    QWidget* _grid_host;
    QGridLayout* _grid;
    QLabel* _empty;
    QPushButton* _clear;
    QTimer* _settle;
};

}  // namespace board
