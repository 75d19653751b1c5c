// The row painter of the batch queue: a rounded frame, the poster thumbnail (or a dark placeholder), the job's
// title and status, and a thin progress bar while it has a progress.
#pragma once

#include <QSize>
#include <QStyledItemDelegate>

namespace widgets {

class BatchDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int TITLE = Qt::UserRole + 1;
    static constexpr int META = Qt::UserRole + 2;
    static constexpr int PHAN_TRAM = Qt::UserRole + 3;  // progress in percent; -1 or absent when none
    static constexpr int PAD = 8;
    static constexpr int GAP = 12;
    static constexpr QSize THUMB{84, 47};
    static constexpr int VACH = 3;  // progress bar height

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace widgets
