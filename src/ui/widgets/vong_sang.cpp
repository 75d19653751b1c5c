/*
 * Keeps a rounded outline over the widget given as parent, which must not be null. sang and the
 * filter on the parent's events both use _cover to match its size and rise above its siblings.
 * Mouse events pass through to the region.
 */
#include "vong_sang.h"

#include "presentation/theme.h"

#include <QEvent>
#include <QPainter>

namespace widgets {

VongSang::VongSang(QWidget* region) : QWidget(region)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    hide();
    region->installEventFilter(this);
}

void VongSang::sang(bool on)
{
    if (on)
        _cover();
    setVisible(on);
}

void VongSang::_cover()
{
    setGeometry(parentWidget()->rect());
    raise();
}

bool VongSang::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        const QEvent::Type type = event->type();
        // A new child is stacked above its siblings, so ChildAdded must raise the outline again.
        if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::ChildAdded)
            _cover();
    }
    return QWidget::eventFilter(watched, event);
}

void VongSang::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(theme::ACCENT), DAY));
    painter.setBrush(Qt::NoBrush);
    const double half = DAY / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), BO, BO);
}

}  // namespace widgets
