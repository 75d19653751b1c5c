/*
 * Lays out a spinner, a text and a number in a fixed-height pill that lets mouse events through to
 * whatever lies beneath; dat refills it, and the number stays hidden until one is given.
 */
#include "the_dang_chay.h"

#include "fonts.h"
#include "vong_quay.h"

#include <QHBoxLayout>
#include <QLabel>

namespace widgets {

TheDangChay::TheDangChay(QWidget* parent)
    : QFrame(parent), vong(new VongQuay(this)), lbl(new QLabel(this)), lbl_so(new QLabel(this))
{
    setObjectName(QStringLiteral("Pill"));
    setFixedHeight(CAO);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl->setObjectName(QStringLiteral("PillText"));
    lbl_so->setObjectName(QStringLiteral("PillStat"));
    lbl_so->setFont(tabular(lbl_so->font()));
    lbl_so->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 14, 0);
    row->setSpacing(10);
    row->addWidget(vong);
    row->addWidget(lbl);
    row->addWidget(lbl_so);
}

void TheDangChay::dat(const QString& text, const QString& so)
{
    lbl->setText(text);
    lbl_so->setText(so);
    lbl_so->setVisible(!so.isEmpty());
    // The pill resizes itself here because the new text or the hidden number changes its size
    // hint.
    adjustSize();
}

}  // namespace widgets
