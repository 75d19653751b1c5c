// An icon button with a menu of sort orders, in place of a wide drop-down for a choice made rarely.
#pragma once

#include <QList>
#include <QToolButton>
#include <utility>

namespace widgets {

class NutSort : public QToolButton {
    Q_OBJECT

public:
    using Items = QList<std::pair<QString, QString>>;  // key, translated label

    // Starts on `key` when it is one of the items, else on the first item.
    NutSort(const Items& items, const QString& key, const QString& tip_stem, int size = 28, QWidget* parent = nullptr);

    QString currentData() const { return _key; }
    // Sets a known key without emitting doi; an unknown one is ignored.
    void dat_khoa(const QString& key);

signals:
    void doi(const QString& key);

private:
    void _choose(const QString& key);
    // The check marks and the tooltip for the current key.
    void _show_key();

    Items _items;
    QString _key;
    QString _stem;
};

}  // namespace widgets
