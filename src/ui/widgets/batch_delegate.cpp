/*
 * Paints a queue row wholly from the data of its model index, without calling the base class's
 * paint. sizeHint derives the row height from the thumbnail, and paint works inward from the
 * rectangle the view hands it: frame, thumbnail, then the text to its right. The progress is read
 * before the text is placed, because a bar makes the block taller and moves both lines.
 */
#include "batch_delegate.h"

#include "fonts.h"
#include "metrics.h"
#include "presentation/theme.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QPainter>
#include <algorithm>
#include <optional>

namespace widgets {

namespace {

constexpr int BAR_TOP = 6;  // between the second line and the progress bar

// The progress of a row, when it has one.
std::optional<int> progress(const QModelIndex& index)
{
    bool ok = false;
    // Absent or non-numeric data leaves ok false and counts as no progress, as does a negative
    // number; 0 is a real progress and still gets a track.
    const int percent = index.data(BatchDelegate::PHAN_TRAM).toInt(&ok);
    if (!ok || percent < 0)
        return std::nullopt;
    return std::min(percent, 100);
}

}  // namespace

QSize BatchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The viewport, not the whole view: a row as wide as the view would call for a horizontal scroll bar.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    // 47 + 2 * 8 = 63 pixels, with or without a progress bar, so a row keeps its height when its
    // job starts or ends.
    return {width, THUMB.height() + 2 * PAD};
}

void BatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The view uses one painter for its rows, so pen, brush, font and render hint must be put back
    // by the restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // A 2-pixel gap below every row.
    const QRectF frame = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -2.5);
    painter->setPen(QPen(QColor(selected ? theme::ACCENT : hovered ? theme::STROKE : theme::STROKE_SOFT), 1.0));
    painter->setBrush(selected ? QBrush(QColor(theme::PANEL_2)) : QBrush(Qt::NoBrush));
    painter->drawRoundedRect(frame, 8, 8);

    const QRect thumb(option.rect.topLeft() + QPoint(PAD, PAD), THUMB);
    const QIcon poster = index.data(Qt::DecorationRole).value<QIcon>();
    if (poster.isNull()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 60));
        painter->drawRoundedRect(QRectF(thumb), 4, 4);
    } else {
        poster.paint(painter, thumb, Qt::AlignCenter);
    }

    // QRect::right() is the last pixel inside, one short of the edge, hence the + 1: the text
    // starts 8 + 84 + 12 = 104 pixels from the row's left.
    const double left = thumb.right() + 1 + GAP;
    const QRectF text_area(left, frame.top() + PAD, frame.right() - PAD - left, frame.height() - 2 * PAD);
    const std::optional<int> percent = progress(index);
    const double block = 2 * LIST_LINE + (percent ? BAR_TOP + VACH : 0);
    // Centres the lines and the bar as one block; a bar adds 6 + 3 = 9 pixels, so the text moves
    // up by 4.5.
    const double top = text_area.top() + (text_area.height() - block) / 2;
    const QFont font = _font_dong(option.font);
    const QFontMetrics metrics(font);
    const int text_w = int(text_area.width());
    painter->setFont(font);

    const QRectF first(text_area.left(), top, text_area.width(), LIST_LINE);
    painter->setPen(QColor(selected || hovered ? theme::TEXT : theme::TEXT_DIM));
    painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(TITLE).toString(), Qt::ElideMiddle, text_w));
    const QRectF second = first.translated(0, LIST_LINE);
    painter->setPen(QColor(theme::TEXT_FAINT));
    painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(META).toString(), Qt::ElideRight, text_w));

    if (percent) {
        const QRectF track(text_area.left(), second.bottom() + BAR_TOP, text_area.width(), VACH);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 41));
        painter->drawRoundedRect(track, VACH / 2.0, VACH / 2.0);
        // At 0 percent the track stays empty; at 50 the fill covers half its width.
        if (*percent > 0) {
            painter->setBrush(QColor(theme::ACCENT));
            painter->drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * *percent / 100, VACH)),
                                     VACH / 2.0, VACH / 2.0);
        }
    }
    painter->restore();
}

}  // namespace widgets
