// The clip board: every GIF sent to it during the run as a grid of animated tiles, newest top-left, 3, 4 or 5
// across. The window owns the clip list and the files; the panel shows them and reports what the user asks.
#pragma once

#include "clip.h"

#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QSize>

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
    // The window slides the board's column: until the slide is over the tiles keep their layout and read no
    // frame, however late and in whatever bursts the slide's steps come.
    void set_sliding(bool on);
    // Shown, and no longer held by a column slide: the tiles are playing or on their first frames. Until
    // then they read no frame, so that a board sliding in decodes nothing.
    bool awake() const { return _awake; }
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
    // A clip's animation with the frames it has read, kept across rebuilds of the grid, so that reopening the
    // board or adding one clip reads no GIF again.
    struct Animation {
        QMovie* movie = nullptr;
        QSize native;  // the GIF's own size
        std::int64_t bytes = 0;
        QDateTime modified;    // the file as the frames were read from it
        bool resized = false;  // some frames were read at an earlier size of the tile
    };

    int _compute_tile_width() const;
    // The animation for a clip's file at a thumbnail box: the kept one while file and size still match.
    Animation _animation_for(const QString& path, QSize box);
    // A column slide holds the panel narrower than it is (the splitter keeps it at its minimum width).
    bool _squeezed() const;
    void _settled();
    void _relayout();
    // Brings every tile to the board's state, one tile per turn of the event loop, newest first: a frame read
    // for one tile never holds up the interface for the others.
    void _wake_all();
    void _wake_next();
    void _show_play_state();

    QList<Clip> _clips;
    QList<ClipTile*> _tiles;
    QHash<QString, Animation> _animations;  // by path, for the tiles on the board
    QList<ClipTile*> _waking;               // tiles still to be brought to the board's state
    bool _awake = false;
    bool _sliding = false;
    int _seen_width = -1;     // the panel's width at its last layout while shown …
    int _seen_viewport = -1;  // … and its viewport's width then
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
    QTimer* _wake;
};

}  // namespace board
