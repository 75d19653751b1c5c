#include "o_nhap.h"

#include "field_box.h"

#include <QEvent>
#include <QPainter>

namespace widgets {

ONhap::ONhap(QWidget* parent, int height) : QLineEdit(parent), _height(height)
{
    // The style sheet then draws no background and no border, so the two frames never overlap.
    setProperty("muot", true);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(_height);
}

bool ONhap::event(QEvent* event)
{
    const bool handled = QLineEdit::event(event);
    // Styling a line edit puts the style sheet's minimum height in place of the fixed one: restore ours.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setFixedHeight(_height);
    return handled;
}

void ONhap::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        ve_o(painter, this, hasFocus());
    }
    QLineEdit::paintEvent(event);
}

}  // namespace widgets
