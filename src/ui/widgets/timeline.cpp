// The timeline's state, geometry, tile grid, mouse handling, context menu and drops; painting is in
// timeline_paint.cpp.
#include "timeline.h"

#include "core/base/numbers.h"
#include "presentation/i18n.h"
#include "ui/widgets/file_drop.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace widgets {

// The table is built once for the whole run and shared, so the references handed out stay valid
// and the labels keep the language of the first call.
const std::vector<Timeline::Speed>& Timeline::SPEEDS()
{
    // Built on first use, after the language of the run is fixed.
    static const std::vector<Speed> speeds{{0.3, QStringLiteral("30%")},
                                           {0.5, QStringLiteral("50%")},
                                           {1.0, i18n::t(QStringLiteral("speed.normal"))},
                                           {1.5, QStringLiteral("150%")},
                                           {2.0, QStringLiteral("200%")}};
    return speeds;
}

// Endings are in lower case with their dot, because _duong_tha lowers the file name before it
// compares; an entry with a capital letter would match nothing.
const QStringList& Timeline::DUOI()
{
    static const QStringList endings{
        QStringLiteral(".mov"), QStringLiteral(".mp4"),  QStringLiteral(".m4v"),  QStringLiteral(".mxf"),
        QStringLiteral(".mkv"), QStringLiteral(".avi"),  QStringLiteral(".webm"), QStringLiteral(".mpg"),
        QStringLiteral(".mpeg"), QStringLiteral(".ts"),  QStringLiteral(".mts"),  QStringLiteral(".m2ts"),
        QStringLiteral(".wmv"), QStringLiteral(".flv"),  QStringLiteral(".gif")};
    return endings;
}

Timeline::Timeline(QWidget* parent) : QWidget(parent)
{
    // The sum is 100 pixels. The strip starts 6 pixels below the ruler and ends at 90, which
    // leaves room beneath it for the handles and the playhead line, both of which reach 3 pixels
    // past it.
    setFixedHeight(RULER_H + STRIP_H + 16);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt sends moves only while a button is held, and the handles could not
    // light up under a resting pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

// ---- state ----

void Timeline::set_clip(int frames, double rate, double ratio)
{
    // At least one frame, so that total - 1 is a valid upper bound for the clamps in the other
    // methods.
    total = std::max(1, frames);
    fps = rate > 0 ? rate : 25.0;
    aspect = ratio > 0 ? ratio : 16.0 / 9.0;
    pos = 0;
    in_f = 0;
    out_f = total - 1;
    _thumbs.clear();
    // A zero step means no grid: tile_span stays empty until mark_thumbs fixes a new one for this
    // clip.
    _tile_step = 0.0;
    build = 1.0;
    zoom = 1.0;
    view_start = 0;
    update();
}

// Emits no seeked, so a caller that follows playback does not get its own position back. At zoom 1
// the whole clip is in view and no scrolling is needed.
void Timeline::set_pos(int frame)
{
    frame = std::clamp(frame, 0, total - 1);
    if (frame == pos)
        return;
    pos = frame;
    if (zoom > 1.0)
        ensure_visible(frame);
    update();
}

// With a range of 10 to 50 in 100 frames, frame 60 gives 60 to 99 as a restart and 49 to 50 as a
// drag.
void Timeline::set_in(int frame, bool restart)
{
    frame = std::clamp(frame, 0, total - 1);
    if (restart && frame >= out_f) {
        // A new range starts here; the old one is forgotten.
        in_f = frame;
        out_f = total - 1;
    } else {
        // A dragged IN stops one frame before OUT, so an overshoot never moves a carefully placed OUT.
        in_f = std::min(frame, std::max(0, out_f - 1));
    }
    update();
    emit trimChanged();
}

// The mirror of set_in: with a range of 40 to 80, frame 20 gives 0 to 20 as a restart and 40 to 41
// as a drag.
void Timeline::set_out(int frame, bool restart)
{
    frame = std::clamp(frame, 0, total - 1);
    if (restart && frame <= in_f) {
        out_f = frame;
        in_f = 0;
    } else {
        out_f = std::max(frame, in_f + 1);
    }
    update();
    emit trimChanged();
}

void Timeline::reset_trim()
{
    in_f = 0;
    out_f = total - 1;
    update();
    emit trimChanged();
}

// The range is stored as given, without the clamping of set_in and set_out, so the caller has to
// pass frames of the clip in the right order.
void Timeline::show_range(int in, int out)
{
    if (in == in_f && out == out_f)
        return;
    in_f = in;
    out_f = out;
    update();
}

int Timeline::sel_frames() const
{
    // Both ends belong to the range: 10 to 19 is 10 frames.
    return std::max(1, out_f - in_f + 1);
}

int Timeline::view_len() const
{
    // 1000 frames at zoom 4 show 250. The minimum is applied last, so a clip of 5 frames still has
    // a view of 12, longer than the clip itself.
    const auto shown = numbers::round_half_even(double(total) / zoom);
    return int(std::max<std::int64_t>(MIN_VISIBLE, std::min<std::int64_t>(total, shown)));
}

double Timeline::max_zoom() const
{
    // The zoom at which view_len comes down to MIN_VISIBLE: 100 for 1200 frames. The floor of 1
    // keeps the bounds of the clamp in set_zoom in order for very short clips.
    return std::max(1.0, double(total) / MIN_VISIBLE);
}

void Timeline::set_zoom(double value, std::optional<int> anchor)
{
    // The zoom has to be set before the view is centred, since _center_on takes the new view
    // length from it.
    zoom = std::clamp(value, 1.0, max_zoom());
    _center_on(anchor.value_or(pos));
}

void Timeline::ensure_visible(int frame)
{
    if (frame < view_start || frame >= view_start + view_len())
        _center_on(frame);
}

void Timeline::_center_on(int frame)
{
    // With 1000 frames and 250 in view, frame 400 gives start 275, while frame 950 is held at 750
    // so that the view ends with the clip. The outer maximum covers a view longer than the clip,
    // where the difference is negative.
    const int start = std::max(0, std::min(frame - view_len() / 2, total - view_len()));
    if (start != view_start) {
        view_start = start;
        update();
        emit viewMoved();
    } else {
        update();
    }
}

void Timeline::set_build(double ratio)
{
    ratio = std::clamp(ratio, 0.0, 1.0);
    // The comparison is with the last ratio taken, not the last one reported, so small steps add
    // up: after 0.500, 0.503 is dropped and 0.505 repaints.
    if (std::abs(ratio - build) <= 0.004)
        return;
    build = ratio;
    update();
}

void Timeline::set_speed(double value, bool reversed)
{
    speed = value;
    reverse = reversed;
    update();
}

// ---- geometry ----

QRectF Timeline::_strip() const
{
    // The width stays at least 1 even in a widget narrower than its margins, because other methods
    // divide by it.
    return QRectF(PAD, RULER_H + 6, std::max(1, width() - 2 * PAD), STRIP_H);
}

double Timeline::_x_of(int frame) const
{
    const QRectF strip = _strip();
    const int len = view_len();
    if (total <= 1 || len <= 1)
        return strip.left();
    // The first visible frame sits on the left edge and the last on the right, hence len - 1
    // intervals: 100 frames on 990 pixels are 10 pixels apart. A frame out of view gets an x
    // outside the strip.
    return strip.left() + strip.width() * double(frame - view_start) / double(len - 1);
}

int Timeline::_frame_at(double x) const
{
    const QRectF strip = _strip();
    const double ratio = strip.width() > 0 ? (x - strip.left()) / strip.width() : 0.0;
    // The inverse of _x_of. An x beyond the strip is extrapolated and held only to the clip, not
    // to the view: at 10 pixels a frame, 30 pixels left of the strip means three frames before
    // view_start, if the clip has them.
    const auto frame = view_start + numbers::round_half_even(ratio * double(view_len() - 1));
    return int(std::clamp<std::int64_t>(frame, 0, total - 1));
}

QString Timeline::_hit(double x) const
{
    const double d_in = std::abs(x - _x_of(in_f));
    const double d_out = std::abs(x - _x_of(out_f));
    if (std::min(d_in, d_out) <= GRAB)
        return d_in <= d_out ? QStringLiteral("in") : QStringLiteral("out");
    return QStringLiteral("head");
}

// ---- thumbnail tiles ----

int Timeline::thumb_count()
{
    // A 16:9 clip gets tiles about 110 pixels wide, so a strip of 1168 pixels takes 11. The floor
    // of 24 keeps a tall, narrow picture from asking for a great many tiles.
    const double tile_w = std::max(24.0, STRIP_H * aspect);
    _thumb_n = std::clamp(int(std::ceil(_strip().width() / tile_w)), 3, 80);
    return _thumb_n;
}

double Timeline::tile_step(int n) const
{
    return double(view_len()) / std::max(1, n);
}

void Timeline::mark_thumbs(int n)
{
    const double step = tile_step(n);
    // A tile number means a frame only together with the step: tile 3 starts at frame 75 with a
    // step of 25 but at 30 with a step of 10. Pictures of another step would therefore show the
    // wrong moment. Panning leaves the step alone and keeps them.
    if (std::abs(step - _tile_step) > 1e-9) {
        _thumbs.clear();
        _tile_step = step;
    }
    _thumb_n = std::max(1, n);
}

void Timeline::clear_thumbs()
{
    // The grid itself stays, so missing_thumbs lists the tiles again at once.
    _thumbs.clear();
    update();
}

std::pair<int, int> Timeline::tile_span(double ahead) const
{
    if (_tile_step <= 0)
        return {0, -1};
    // With a step of 25, 1000 frames and a view of 250 from frame 100, the span is tiles 4 to 13;
    // with one view width ahead it is 0 to 23.
    const double pad = view_len() * ahead;
    const double low = std::max(0.0, view_start - pad);
    const double high = std::min(double(total), view_start + view_len() + pad);
    // The tile of the last frame the span reaches: none begins at the clip's end.
    const double last_frame = std::ceil(high) - 1;
    return {int(std::floor(low / _tile_step)), int(std::floor(last_frame / _tile_step))};
}

std::vector<int> Timeline::missing_thumbs(double ahead) const
{
    const auto [first, last] = tile_span(ahead);
    std::vector<int> missing;
    for (int k = first; k <= last; ++k)
        if (!_thumbs.count(k))
            missing.push_back(k);
    if (missing.empty())
        return missing;
    // The middle is counted in tiles and compared with each tile's centre, k + 0.5. The division
    // is sound because without a grid the span is empty and the method has already returned. The
    // stable sort keeps the lower tile first on a tie.
    const double middle = (view_start + view_len() / 2.0) / _tile_step;
    std::stable_sort(missing.begin(), missing.end(), [middle](int a, int b) {
        return std::abs(a + 0.5 - middle) < std::abs(b + 0.5 - middle);
    });
    return missing;
}

void Timeline::set_thumb(int tile, const QImage& image)
{
    _thumbs[tile] = image;
    const double step = _tile_step > 0 ? _tile_step : 1.0;
    const double middle = view_start + view_len() / 2.0;
    // Distance is measured from the current view, so the picture just stored can itself be the one
    // that goes.
    while (int(_thumbs.size()) > TILE_CAP) {
        const auto farthest = std::max_element(_thumbs.begin(), _thumbs.end(), [&](const auto& a, const auto& b) {
            return std::abs((a.first + 0.5) * step - middle) < std::abs((b.first + 0.5) * step - middle);
        });
        _thumbs.erase(farthest);
    }
    update();
}

// ---- mouse ----

void Timeline::mousePressEvent(QMouseEvent* event)
{
    if (total <= 1)
        return;
    const double x = event->position().x();
    if (event->button() == Qt::MiddleButton) {
        if (zoom <= 1.0)
            return;
        // Each move is worked out from this starting point rather than from the previous move, so
        // rounding to whole frames does not add up during a long pan.
        _pan_x = x;
        _pan_from = view_start;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // The target is chosen once, at the press, so a handle stays held when the pointer crosses the
    // other one. scrubStarted goes out before the first seeked.
    _drag = _hit(x);
    emit scrubStarted();
    _apply(x);
}

void Timeline::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (_pan_x) {
        // The picture follows the pointer: 100 pixels to the left on a strip of 1000 with 250
        // frames in view moves the start 25 frames later.
        const auto shift = numbers::round_half_even((*_pan_x - x) * view_len() / std::max(1.0, _strip().width()));
        const int start = int(std::clamp<std::int64_t>(_pan_from + shift, 0, std::max(0, total - view_len())));
        if (start != view_start) {
            view_start = start;
            update();
            emit viewMoved();
        }
        return;
    }
    if (!_drag.isEmpty()) {
        _apply(x);
        return;
    }
    _set_hover(total > 1 ? _hit(x) : QString());
}

void Timeline::mouseReleaseEvent(QMouseEvent* event)
{
    if (_pan_x && event->button() == Qt::MiddleButton) {
        _pan_x.reset();
        setCursor(Qt::PointingHandCursor);
        emit viewMoved();
        return;
    }
    _drag.clear();
    emit scrubEnded();
}

void Timeline::leaveEvent(QEvent* event)
{
    // With the target emptied, the next move inside counts as a change and sets the cursor anew.
    _hover.clear();
    update();
    QWidget::leaveEvent(event);
}

void Timeline::_set_hover(const QString& target)
{
    if (target == _hover)
        return;
    _hover = target;
    const bool handle = target == QLatin1String("in") || target == QLatin1String("out");
    setCursor(handle ? Qt::SplitHCursor : Qt::PointingHandCursor);
    update();
}

// The ends move without restart, so they cannot cross, and the playhead takes the end as it was
// limited: dragging IN to 70 with OUT at 50 puts both IN and playhead at 49. pos is written
// directly, not through set_pos, because recentring the view in mid-drag would change the frame
// under a pointer that has not moved. trimChanged comes before seeked.
void Timeline::_apply(double x)
{
    const int frame = _frame_at(x);
    if (_drag == QLatin1String("in")) {
        set_in(frame);
        pos = in_f;
    } else if (_drag == QLatin1String("out")) {
        set_out(frame);
        pos = out_f;
    } else {
        pos = frame;
    }
    update();
    emit seeked(pos);
}

// ---- context menu ----

QMenu* Timeline::_speed_menu()
{
    // popup returns at once, so the menu has to outlive the handler that opens it; it deletes
    // itself when closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(i18n::t(QStringLiteral("play.speed")))->setEnabled(false);
    menu->addSeparator();
    for (const Speed& choice : SPEEDS()) {
        QAction* action = menu->addAction(choice.label);
        action->setCheckable(true);
        // A speed that is not among the choices leaves them all unchecked. A pick only emits
        // speedPicked; the speed shown changes when set_speed is called.
        action->setChecked(std::abs(choice.value - speed) < 1e-6);
        connect(action, &QAction::triggered, this, [this, value = choice.value] { emit speedPicked(value); });
    }
    return menu;
}

void Timeline::contextMenuEvent(QContextMenuEvent* event)
{
    const double x = event->pos().x();
    if (total <= 1 || x < _x_of(in_f) - GRAB || x > _x_of(out_f) + GRAB)
        return;
    // The menu takes the button's release, so the drag that the press began ends here.
    if (!_drag.isEmpty()) {
        _drag.clear();
        emit scrubEnded();
    }
    _speed_menu()->popup(event->globalPos());
}

// ---- drops ----

std::optional<QString> Timeline::_duong_tha(const QMimeData* data)
{
    // The first match wins, and its path keeps its own case: for a web link, a.txt and B.MOV, the
    // result is the path of B.MOV.
    if (!data)
        return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QString name = path.toLower();
        if (std::any_of(DUOI().begin(), DUOI().end(), [&name](const QString& ending) { return name.endsWith(ending); }))
            return path;
    }
    return std::nullopt;
}

void Timeline::dragEnterEvent(QDragEnterEvent* event)
{
    if (_duong_tha(event->mimeData()))
        accept_as_copy(event);
    else
        event->ignore();
}

void Timeline::dragMoveEvent(QDragMoveEvent* event)
{
    if (_duong_tha(event->mimeData()))
        accept_as_copy(event);
    else
        event->ignore();
}

void Timeline::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = _duong_tha(event->mimeData());
    // fileDropped is sent only when accept_as_copy has also said yes; otherwise the drop is
    // ignored.
    if (path && accept_as_copy(event))
        emit fileDropped(*path);
    else
        event->ignore();
}

}  // namespace widgets
