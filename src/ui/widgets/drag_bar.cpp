#include "drag_bar.h"

#include <QMouseEvent>
#include <QWindow>

namespace widgets {

void DragBar::mousePressEvent(QMouseEvent* event)
{
    // Buttons take their own presses, so only the bar's empty parts, the logo and the status chip get here.
    QWindow* handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle && handle->startSystemMove()) {
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

}  // namespace widgets
