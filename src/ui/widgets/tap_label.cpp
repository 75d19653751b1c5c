/*
 * Turns a double-click on the caption into doubleClicked, bypassing QLabel's own handling, while
 * the hand cursor and tooltip announce the gesture.
 */
#include "tap_label.h"

#include "presentation/i18n.h"

#include <QMouseEvent>

namespace widgets {

TapLabel::TapLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(i18n::t(QStringLiteral("grade.tap_reset")));
}

void TapLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit doubleClicked();
}

}  // namespace widgets
