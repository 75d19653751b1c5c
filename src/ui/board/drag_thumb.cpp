#include "drag_thumb.h"

#include "clip.h"
#include "core/base/numbers.h"
#include "presentation/theme.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace board {

QSize thumb_box(int tile_width)
{
    const int width = std::max(60, tile_width - 16);
    const int height = std::max<int>(34, int(numbers::round_half_even(width * 9.0 / 16.0)));
    return {width, height};
}

QSize fit_inside(QSize native, QSize box)
{
    if (native.isEmpty())
        return box;
    // Compared in integers, so that the side that fills the box is exactly the box's.
    const qint64 w = native.width(), h = native.height();
    if (w * box.height() >= h * box.width())
        return {box.width(), std::max<int>(2, int(h * box.width() / w))};
    return {std::max<int>(2, int(w * box.height() / h)), box.height()};
}

QMimeData* drag_data(const QString& path)
{
    auto* data = new QMimeData;
    // A list of file URLs is what file managers, chats and browsers take; they copy the file on drop, so the
    // temporary file may go when the program quits.
    data->setUrls({QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
    data->setData(QString(BOARD_DRAG), QByteArray("1"));
    return data;
}

DragThumb::DragThumb(const QString& path, QMovie* movie, QSize native, QSize box, QWidget* parent)
    : QLabel(parent), _path(path), _movie(movie), _native(native)
{
    connect(_movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    setCursor(Qt::OpenHandCursor);
    set_box(box);
}

void DragThumb::set_box(QSize box)
{
    setFixedSize(box);
    // Frames read from now on come at the new size; frames already cached are scaled when drawn.
    _movie->setScaledSize(fit_inside(_native, box));
    update();
}

void DragThumb::set_playing(bool on)
{
    if (on) {
        _movie->start();  // resumes a paused one
        return;
    }
    _movie->stop();
    _movie->jumpToFrame(0);
    update();
}

void DragThumb::rest()
{
    _movie->stop();
    // With every frame cached, the first one is there once any frame was read.
    if (_movie->currentFrameNumber() > 0)
        _movie->jumpToFrame(0);
    update();
}

void DragThumb::hold()
{
    if (_movie->state() == QMovie::Running)
        _movie->setPaused(true);
}

QRect DragThumb::picture_rect() const
{
    const QSize size = fit_inside(_native, this->size());
    return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()};
}

void DragThumb::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(frame, Qt::black);
    painter.save();
    painter.setClipPath(frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap picture = _movie->currentPixmap();
    if (!picture.isNull())
        painter.drawPixmap(picture_rect(), picture);
    painter.restore();
    painter.setPen(QPen(QColor(theme::STROKE_SOFT), 1));
    painter.drawPath(frame);
}

void DragThumb::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        _press = event->position().toPoint();
    QLabel::mousePressEvent(event);
}

void DragThumb::mouseMoveEvent(QMouseEvent* event)
{
    if (_press && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *_press).manhattanLength() >= QApplication::startDragDistance()) {
        _press.reset();
        if (QFileInfo::exists(_path))
            _drag();
        return;
    }
    QLabel::mouseMoveEvent(event);
}

void DragThumb::mouseReleaseEvent(QMouseEvent* event)
{
    _press.reset();
    QLabel::mouseReleaseEvent(event);
}

void DragThumb::_drag()
{
    auto* drag = new QDrag(this);
    drag->setMimeData(drag_data(_path));
    const QPixmap picture = grab();
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width(), picture.height()) / (2 * picture.devicePixelRatio()));
    setCursor(Qt::ClosedHandCursor);
    // The drag runs its own event loop, in which the board may be rebuilt and this tile deleted.
    const QPointer<DragThumb> self = this;
    drag->exec(Qt::CopyAction);
    if (self)
        setCursor(Qt::OpenHandCursor);
}

}  // namespace board
