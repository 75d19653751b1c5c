#include "hop_chon.h"

#include "field_box.h"
#include "muc_xo.h"
#include "presentation/theme.h"

#include <QListView>
#include <QPainter>

namespace widgets {

namespace {

constexpr int TEXT_LEFT = 12;      // text start of the left-aligned form
constexpr int CHEVRON_RIGHT = 17;  // the chevron starts this far from the right edge

}  // namespace

HopChon::HopChon(QWidget* parent, bool centred) : QComboBox(parent), _centred(centred)
{
    setProperty("muot", true);
    setAttribute(Qt::WA_Hover);
    auto* list = new QListView;
    list->setItemDelegate(new _MucXo([this] { return currentIndex(); }, list));
    list->viewport()->setAttribute(Qt::WA_Hover);
    setView(list);
}

void HopChon::showPopup()
{
    // The popup window becomes frameless and translucent before it is first shown, so that the list's rounded
    // corners show and no native frame or shadow is drawn around them.
    QWidget* frame = view()->window();
    if (frame->objectName() != QLatin1String("KhungXo")) {
        frame->setObjectName(QStringLiteral("KhungXo"));
        frame->setStyleSheet(QStringLiteral("#KhungXo { background: transparent; border: none; }"));
        frame->setAttribute(Qt::WA_TranslucentBackground);
        frame->setWindowFlags(frame->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    }
    QComboBox::showPopup();
}

void HopChon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ve_o(painter, this, false);
    const int w = width();
    const QRect text_box = _centred ? QRect(TEN_W, 0, w - 2 * TEN_W, height())
                                    : QRect(TEXT_LEFT, 0, w - TEN_W - TEXT_LEFT, height());
    painter.setPen(QColor(isEnabled() ? theme::TEXT : theme::TEXT_FAINT));
    painter.setFont(font());
    const QString text = fontMetrics().elidedText(currentText(), Qt::ElideRight, text_box.width());
    painter.drawText(text_box, (_centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, text);
    ve_mui_ten(painter, this, w - CHEVRON_RIGHT);
}

}  // namespace widgets
