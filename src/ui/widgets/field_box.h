// The rounded field box that text fields, number boxes and drop-downs paint themselves, because the style sheet
// draws rounded corners without antialiasing; and the drop-down chevron.
#pragma once

#include <QColor>

class QPainter;
class QWidget;

namespace widgets {

inline constexpr double BO_O = 6.0;  // corner radius of the field box

struct FieldColours {
    QColor fill;
    QColor outline;
};

// The box colours for the widget's state: disabled, then focused, then under the mouse, then at rest.
FieldColours mau_o(const QWidget* widget, bool focused);

// The box on the widget's whole rectangle, its 1-pixel outline wholly inside.
void ve_o(QPainter& painter, const QWidget* widget, bool focused = false, double radius = BO_O);

// The chevron of a drop-down, 8 pixels wide from x, on the widget's vertical centre.
void ve_mui_ten(QPainter& painter, const QWidget* widget, double x);

}  // namespace widgets
