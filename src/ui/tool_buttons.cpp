/*
 * Builds the buttons in two layers: bar_button takes a finished tool_button and adds an object
 * name and a shadow that follows the checked state.
 */
#include "tool_buttons.h"

#include "presentation/icons.h"

#include <QGraphicsDropShadowEffect>
#include <QToolButton>

namespace app {

QToolButton* tool_button(const QString& kind, const QString& tip, int size, bool checkable)
{
    // Created without a parent, so the caller must give it one, for instance through a layout, or
    // delete it.
    auto* button = new QToolButton;
    button->setIcon(icons::icon(kind, theme::TEXT_DIM, size));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCheckable(checkable);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* bar_button(const QString& kind, const QString& tip, int size, bool checkable)
{
    QToolButton* button = tool_button(kind, tip, size, checkable);
    // A style sheet can select these buttons by this name.
    button->setObjectName(QStringLiteral("BarTool"));
    auto* shadow = new QGraphicsDropShadowEffect(button);
    shadow->setBlurRadius(3);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 43));
    // The button takes ownership of the effect, so the shadow lives as long as the button.
    button->setGraphicsEffect(shadow);
    // What is pressed down casts no shadow.
    QObject::connect(button, &QToolButton::toggled, shadow, [shadow](bool checked) { shadow->setEnabled(!checked); });
    return button;
}

}  // namespace app
