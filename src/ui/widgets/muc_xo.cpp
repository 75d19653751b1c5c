/*
 * Paints each popup row without calling the base delegate's paint, so a row shows its fill and
 * display text and nothing else. The base class is still asked for the size hint.
 */
#include "muc_xo.h"

#include "presentation/theme.h"

#include <QPainter>
#include <algorithm>

namespace widgets {

_MucXo::_MucXo(std::function<int()> current, QObject* parent)
    : QStyledItemDelegate(parent), _current(std::move(current))
{
}

void _MucXo::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // One pixel off the top and bottom turns a 30-pixel row into a 28-pixel fill and keeps
    // neighbouring fills apart.
    const QRectF row = QRectF(option.rect).adjusted(0, 1, 0, -1);
    // Asked again at every paint, so the delegate holds no copy of the row that could go stale.
    const bool current = index.row() == _current();
    // The popup's selection follows the mouse and the arrow keys: either way it is the row about to be chosen.
    const bool pointed = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Tested first, so the row in use keeps its accent fill even when pointed at.
    if (current) {
        painter->setBrush(QColor(theme::ACCENT));
        painter->drawRoundedRect(row, BO, BO);
    } else if (pointed) {
        painter->setBrush(QColor(255, 255, 255, 20));
        painter->drawRoundedRect(row, BO, BO);
    }
    painter->setFont(option.font);
    painter->setPen(current ? QColor(Qt::white) : QColor(theme::TEXT));
    const QRectF text_box = row.adjusted(TEXT_X, 0, -TEXT_X, 0);
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       int(text_box.width()));
    painter->drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QSize _MucXo::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    // A hint of 22 pixels becomes 30, while one of 36 stays.
    return {hint.width(), std::max(hint.height(), MIN_H)};
}

}  // namespace widgets
