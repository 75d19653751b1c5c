#include "o_nhap.h"

#include "field_box.h"

#include <QPainter>

namespace widgets {

ONhap::ONhap(QWidget* parent) : QLineEdit(parent)
{
    // The style sheet then draws no background and no border, so the two frames never overlap.
    setProperty("muot", true);
    setAttribute(Qt::WA_Hover);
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
