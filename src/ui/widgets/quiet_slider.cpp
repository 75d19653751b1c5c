/*
 * Replaces the slider's wheel handling by passing a copy of the event to the viewport of the
 * nearest enclosing scroll area.
 */
#include "quiet_slider.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QWheelEvent>

namespace widgets {

QuietSlider::QuietSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void QuietSlider::wheelEvent(QWheelEvent* event)
{
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(up);
        if (!area)
            continue;
        QWidget* viewport = area->viewport();
        // The position must be in the viewport's coordinates: (5, 5) on a slider at (20, 300)
        // there becomes (25, 305).
        const QPointF at = mapTo(viewport, event->position());
        QWheelEvent moved(at, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                          event->modifiers(), event->phase(), event->inverted(), event->source(),
                          event->pointingDevice());
        QCoreApplication::sendEvent(viewport, &moved);
        // Accepting stops the original from also travelling up to the same area.
        event->accept();
        return;
    }
    // No scrolling column: let the wheel travel on to the parent.
    event->ignore();
}

}  // namespace widgets
