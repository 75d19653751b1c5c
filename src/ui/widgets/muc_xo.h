// The row painter of a drop-down's popup: the value in use keeps an accent pill while the mouse moves, and the
// row under the mouse is only greyed.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace widgets {

class _MucXo : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr double BO = 6.0;   // corner radius of a row's fill
    static constexpr int MIN_H = 30;    // least row height
    static constexpr int TEXT_X = 10;   // text inset at left and right

    // `current` tells the row of the value in use.
    explicit _MucXo(std::function<int()> current, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::function<int()> _current;
};

}  // namespace widgets
