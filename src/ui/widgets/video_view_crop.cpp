// The crop box of the video view: where it lies on screen, which grip a point touches, and the drags.
#include "video_view.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

// Maps the grade's crop box, held as fractions of the picture, to the screen and turns mouse drags
// back into fractions. A press in crop mode stores the grip, the point and the box; each move
// computes a new box from those three and writes it to the grade, and a release ends the drag.
// _grab_box is the sign that a drag is running: while it is empty, moves only set the cursor.
constexpr double MIN_SIDE = 0.02;  // the narrowest box a drag leaves, as a fraction of the frame

Qt::CursorShape cursor_for(const QString& grip)
{
    if (grip == QLatin1String("tl") || grip == QLatin1String("br"))
        return Qt::SizeFDiagCursor;
    if (grip == QLatin1String("tr") || grip == QLatin1String("bl"))
        return Qt::SizeBDiagCursor;
    if (grip == QLatin1String("t") || grip == QLatin1String("b"))
        return Qt::SizeVerCursor;
    if (grip == QLatin1String("l") || grip == QLatin1String("r"))
        return Qt::SizeHorCursor;
    if (grip == QLatin1String("in"))
        return Qt::SizeAllCursor;
    return Qt::ArrowCursor;
}

}  // namespace

QRectF VideoView::_fit_rect() const
{
    if (_image.isNull())
        return QRectF(rect());
    // The smaller ratio keeps the whole picture in view: 1600×900 in a view of 800×600 gets 0.5,
    // so it is drawn 800×450 with 75 pixels free above and below.
    const double scale = std::min(double(width()) / _image.width(), double(height()) / _image.height());
    const double w = _image.width() * scale;
    const double h = _image.height() * scale;
    return {(width() - w) / 2.0, (height() - h) / 2.0, w, h};
}

QRectF VideoView::_box_rect() const
{
    const QRectF fit = _fit_rect();
    const QRectF box = _grade->crop_box();
    return {fit.left() + box.x() * fit.width(), fit.top() + box.y() * fit.height(), box.width() * fit.width(),
            box.height() * fit.height()};
}

QString VideoView::_hit(const QPointF& point) const
{
    const QRectF box = _box_rect();
    // Reaches 8 pixels to either side of an edge, 3 more than the drawn handle, so a near miss
    // still grabs it.
    const double g = GRIP + 3;
    const bool left = std::abs(point.x() - box.left()) <= g;
    const bool right = std::abs(point.x() - box.right()) <= g;
    const bool top = std::abs(point.y() - box.top()) <= g;
    const bool bottom = std::abs(point.y() - box.bottom()) <= g;
    if (box.adjusted(-g, -g, g, g).contains(point)) {
        // Corners before edges, and edges before the inside, so a thin box can still be resized.
        if (top && left)
            return QStringLiteral("tl");
        if (top && right)
            return QStringLiteral("tr");
        if (bottom && left)
            return QStringLiteral("bl");
        if (bottom && right)
            return QStringLiteral("br");
        if (top)
            return QStringLiteral("t");
        if (bottom)
            return QStringLiteral("b");
        if (left)
            return QStringLiteral("l");
        if (right)
            return QStringLiteral("r");
    }
    return box.contains(point) ? QStringLiteral("in") : QString();
}

QRectF VideoView::_dragged_box(const QRectF& box, const QString& grip, double dx, double dy)
{
    double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    if (grip == QLatin1String("in")) {
        // The box slides without changing size: at x 0.7 and width 0.25, a move by 0.2 stops at
        // 0.75, where the right edge meets the frame.
        x = std::min(std::max(0.0, x + dx), 1.0 - w);
        y = std::min(std::max(0.0, y + dy), 1.0 - h);
        return {x, y, w, h};
    }
    // Each letter moves one edge; the opposite edge stays where it was.
    for (const QChar side : grip) {
        if (side == QLatin1Char('l')) {
            // The left edge stops at 0 or MIN_SIDE short of the right one. With x 0.2 and width
            // 0.5, a move by 0.9 gives x 0.68 and width 0.02, and the right edge stays at 0.7.
            const double nx = std::min(std::max(0.0, x + dx), x + w - MIN_SIDE);
            w += x - nx;
            x = nx;
        } else if (side == QLatin1Char('r')) {
            w = std::min(std::max(MIN_SIDE, w + dx), 1.0 - x);
        } else if (side == QLatin1Char('t')) {
            const double ny = std::min(std::max(0.0, y + dy), y + h - MIN_SIDE);
            h += y - ny;
            y = ny;
        } else if (side == QLatin1Char('b')) {
            h = std::min(std::max(MIN_SIDE, h + dy), 1.0 - y);
        }
    }
    return {x, y, w, h};
}

void VideoView::mousePressEvent(QMouseEvent* event)
{
    if (_crop_mode && event->button() == Qt::LeftButton) {
        _grip = _hit(event->position());
        if (!_grip.isEmpty()) {
            _grab_at = event->position().toPoint();
            _grab_box = _grade->crop_box();
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void VideoView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_crop_mode) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (!_grab_box) {
        setCursor(cursor_for(_hit(event->position())));
        return;
    }
    const QRectF fit = _fit_rect();
    // A view squeezed to nothing would make the divisions below blow up.
    if (fit.width() < 1 || fit.height() < 1)
        return;
    // Always from the box at the press, so the grade's rounding to whole percents never accumulates.
    const QPointF moved = event->position() - QPointF(*_grab_at);
    const QRectF box = _dragged_box(*_grab_box, _grip, moved.x() / fit.width(), moved.y() / fit.height());
    _grade->set_crop_box(box.x(), box.y(), box.width(), box.height());
    emit cropChanged();
    // A repaint is enough: in crop mode the picture is graded without geometry, so moving the box
    // does not change _image.
    update();
}

void VideoView::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release ends the drag; the box needs no last write, since each move has already
    // stored it.
    if (_grab_box) {
        _grab_box.reset();
        _grab_at.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace widgets
