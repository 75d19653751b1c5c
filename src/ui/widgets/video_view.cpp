// The view's frames, grading, keys, flash and drops; the crop box and the painting have files of their own.
#include "video_view.h"

#include "core/base/file_checks.h"
#include "presentation/i18n.h"
#include "ui/widgets/file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QVariantAnimation>

namespace widgets {

// Keeps a frame at most 1600 wide and, in fast mode, a smaller copy, and turns one of them into
// _image whenever the frame, the grade or one of the two modes changes. Those setters end in
// _recook(), which picks the source through _nguon(), grades it through _cooked() and asks for a
// repaint. The flash is a strength that the animation runs from 1 down to 0. Drag and drop both
// judge their data through _drop_path(), and Enter or Escape closes the crop box only in crop
// mode.
VideoView::VideoView(QWidget* parent)
    : QWidget(parent),
      _flash_anim(new QVariantAnimation(this)),
      _text_drop(i18n::t(QStringLiteral("video.drop"))),
      _text_kinds(i18n::t(QStringLiteral("video.kinds")))
{
    setMinimumSize(360, 200);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);

    _flash_anim->setDuration(450);
    _flash_anim->setStartValue(1.0);
    _flash_anim->setEndValue(0.0);
    _flash_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(_flash_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _flash = value.toDouble();
        update();
    });
}

QImage VideoView::_thu_lai(const QImage& image, int width)
{
    if (image.isNull() || image.width() <= width)
        return image;
    return image.scaledToWidth(width, Qt::SmoothTransformation);
}

void VideoView::set_image(const QImage& image)
{
    _raw = _thu_lai(image, XEM_W);
    // The small copy is made from the already shrunk _raw, so a frame 3840 wide goes to 1600 and
    // then to 640. Outside fast mode it is emptied, so no copy of an earlier frame lingers.
    _raw_nhanh = _nhanh ? _thu_lai(_raw, XEM_NHANH) : QImage();
    _recook();
}

void VideoView::set_grade(grade::Grade& grade)
{
    _grade = &grade;
    _recook();
}

void VideoView::set_nhanh(bool on)
{
    if (on == _nhanh)
        return;
    _nhanh = on;
    _raw_nhanh = on ? _thu_lai(_raw, XEM_NHANH) : QImage();
    _recook();
}

void VideoView::set_crop_mode(bool on)
{
    _crop_mode = on;
    _grip.clear();
    _grab_at.reset();
    _grab_box.reset();
    setMouseTracking(on);
    setCursor(Qt::ArrowCursor);
    _recook();
}

void VideoView::flash()
{
    // start() does nothing on an animation that is still running, so without the stop a second
    // save during the fade would not restart it.
    _flash_anim->stop();
    _flash = 1.0;
    _flash_anim->start();
    update();
}

const QImage& VideoView::_nguon() const
{
    return _nhanh && !_raw_nhanh.isNull() ? _raw_nhanh : _raw;
}

QImage VideoView::_cooked(const QImage& image) const
{
    if (image.isNull())
        return image;
    // Under the crop box the whole frame must stay visible: colour only, no geometry.
    if (_crop_mode)
        return grade::paint_colour(image, *_grade);
    return grade::render(image, *_grade);
}

void VideoView::_recook()
{
    _image = _cooked(_nguon());
    update();
}

void VideoView::keyPressEvent(QKeyEvent* event)
{
    if (_crop_mode) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit cropClosed(true);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            emit cropClosed(false);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

std::optional<QString> VideoView::_drop_path(const QMimeData* data)
{
    if (!data || data->hasFormat(BOARD_DRAG))
        return std::nullopt;
    // The first local file decides alone: whatever openable() answers for it is returned, and
    // later URLs are not looked at.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return file_checks::openable(url);
    return std::nullopt;
}

void VideoView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!_drop_path(event->mimeData()) || !accept_as_copy(event)) {
        event->ignore();
        return;
    }
    _drag_active = true;
    update();
}

void VideoView::dragLeaveEvent(QDragLeaveEvent* event)
{
    _drag_active = false;
    update();
    QWidget::dragLeaveEvent(event);
}

void VideoView::dropEvent(QDropEvent* event)
{
    _drag_active = false;
    update();
    const std::optional<QString> path = _drop_path(event->mimeData());
    if (!path || !accept_as_copy(event))
        return;
    emit fileDropped(*path);
}

}  // namespace widgets
