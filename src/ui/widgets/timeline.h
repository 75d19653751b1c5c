// The strip under the video: a time ruler, the clip as a row of thumbnails, the IN→OUT range with its handles and
// badge, and the playhead. It holds the trim points and the view (zoom and first visible frame) and reports every
// change by signal; it never decodes. Thumbnails are cached on a tile grid anchored at frame 0, so panning keeps
// them; the clip control asks which tiles are missing and has the thumbnail worker fill them.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QMenu;
class QMimeData;
class QPainter;
class QRectF;

namespace widgets {

class Timeline : public QWidget {
    Q_OBJECT

public:
    static constexpr int PAD = 16;          // left and right margin of the strip
    static constexpr int RULER_H = 22;      // the ruler band
    static constexpr int STRIP_H = 62;      // the thumbnail strip, and the height of the pictures asked for
    static constexpr int GRAB = 12;         // a trim handle is grabbed within this many pixels
    static constexpr int MIN_VISIBLE = 12;  // fewest frames in view
    static constexpr int TILE_CAP = 600;    // most thumbnails kept
    static constexpr double TILE_AHEAD = 1.0;  // view widths on each side made in advance

    struct Speed {
        double value;
        QString label;
    };
    // The speed choices in menu order; the transport bar's speed menu uses them too.
    static const std::vector<Speed>& SPEEDS();
    // File-name endings a drop on the strip accepts.
    static const QStringList& DUOI();

    explicit Timeline(QWidget* parent = nullptr);

    // The clip's state. IN and OUT are the window's cut model's, shown here: a drag or a mark changes them here
    // and says so with trimChanged; a range set elsewhere (undo, redo) comes back through show_range.
    int total = 1;  // frames in the clip; 1 means no clip
    int pos = 0;    // the playhead
    int in_f = 0;   // first frame of the range
    int out_f = 0;  // last frame of the range, included
    double fps = 25.0;
    double aspect = 16.0 / 9.0;
    double speed = 1.0;    // for the badge and the context menu
    bool reverse = false;  // for the badge
    double build = 1.0;    // progress of the preview proxy; 1 shades nothing
    double zoom = 1.0;
    int view_start = 0;  // first visible frame

    void set_clip(int frames, double rate, double ratio);
    void set_pos(int frame);
    // `restart` is the Set IN / Set OUT command: a point beyond the other end starts a new range there.
    void set_in(int frame, bool restart = false);
    void set_out(int frame, bool restart = false);
    void reset_trim();
    // Shows a range set elsewhere; says nothing back.
    void show_range(int in, int out);
    int sel_frames() const;
    int view_len() const;
    double max_zoom() const;
    void set_zoom(double value, std::optional<int> anchor = std::nullopt);
    void ensure_visible(int frame);
    void set_build(double ratio);
    void set_speed(double value, bool reversed);

    // Tiles across the strip at its width.
    int thumb_count();
    // Frames per tile for `n` tiles across, at the current zoom.
    double tile_step(int n) const;
    // Fixes the grid for `n` tiles across; a new step drops every cached picture.
    void mark_thumbs(int n);
    // First and last tile needed for the view widened by `ahead` view widths on each side; (0, -1) without a grid.
    std::pair<int, int> tile_span(double ahead = 0.0) const;
    // Tiles of that span without a picture, the one nearest the view's middle first.
    std::vector<int> missing_thumbs(double ahead = 0.0) const;
    // Drops every cached picture, so that each tile is asked for again.
    void clear_thumbs();
    // Stores a picture; past TILE_CAP the ones farthest from the view's middle go.
    void set_thumb(int tile, const QImage& image);

    const std::map<int, QImage>& thumbs() const { return _thumbs; }
    double grid_step() const { return _tile_step; }
    const QString& drag_target() const { return _drag; }
    const QString& hover_target() const { return _hover; }
    bool panning() const { return _pan_x.has_value(); }

    // Geometry, public so that the rules can be checked on their own.
    QRectF _strip() const;
    double _x_of(int frame) const;
    int _frame_at(double x) const;
    // "in" or "out" for a handle within GRAB pixels (a tie goes to IN), else "head".
    QString _hit(double x) const;
    // The ruler's candidate steps in frames, fine to coarse.
    std::vector<int> _tick_steps() const;
    // The ruler's major step for the current view.
    int _major_step() const;
    QString _tick_label(int frame, bool with_frames) const;
    // One tick of the ruler; a major one carries its label.
    struct Tick {
        int frame;
        bool major;
        QString label;
    };
    // The ticks the ruler draws for the current view, left to right.
    std::vector<Tick> _ruler_ticks() const;
    // The badge's text: the range's length, a speed other than 100 %, the reverse tag.
    QString _badge_text() const;
    // The local file of a drag whose name ends in one of DUOI.
    static std::optional<QString> _duong_tha(const QMimeData* data);
    // The speed menu of the context menu, opened by it at the pointer.
    QMenu* _speed_menu();

signals:
    void seeked(int frame);
    void trimChanged();
    void scrubStarted();
    void scrubEnded();
    void fileDropped(const QString& path);
    void viewMoved();
    void speedPicked(double speed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _center_on(int frame);
    void _apply(double x);
    void _set_hover(const QString& target);

    void _paint_ruler(QPainter& painter) const;
    void _paint_thumbs(QPainter& painter) const;
    void _paint_shading(QPainter& painter) const;
    void _paint_badge(QPainter& painter) const;
    void _paint_playhead(QPainter& painter) const;
    void _handle(QPainter& painter, double x, bool is_in) const;

    std::map<int, QImage> _thumbs;  // tile number on the absolute grid → picture
    double _tile_step = 0.0;        // frames per tile of the grid in force; 0: no grid
    int _thumb_n = 0;
    QString _drag;   // "in", "out", "head" or empty: what the current drag moves
    QString _hover;  // the same for the pointer
    std::optional<double> _pan_x;  // pointer x at the start of a middle-button pan
    int _pan_from = 0;             // view start at that moment
};

}  // namespace widgets
