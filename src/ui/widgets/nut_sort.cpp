/*
 * Keeps one chosen key out of a fixed list and mirrors it in a menu and a tooltip. A triggered
 * action goes through _choose and an outside call through dat_khoa; both set _key and then call
 * _show_key. Actions are added in item order, and _show_key relies on that to match them by index.
 */
#include "nut_sort.h"

#include "presentation/icons.h"

#include <QMenu>
#include <algorithm>

namespace widgets {

namespace {

bool has_key(const NutSort::Items& items, const QString& key)
{
    return std::any_of(items.cbegin(), items.cend(), [&](const auto& item) { return item.first == key; });
}

}  // namespace

NutSort::NutSort(const Items& items, const QString& key, const QString& tip_stem, int size, QWidget* parent)
    : QToolButton(parent), _items(items), _stem(tip_stem)
{
    setObjectName(QStringLiteral("SortBtn"));
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setIcon(icons::icon(QStringLiteral("sort"), theme::TEXT_DIM, 16));
    setIconSize(QSize(16, 16));
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    for (const auto& [item_key, label] : _items) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        // The key is captured by value, since the loop's bindings are gone when the action fires.
        connect(action, &QAction::triggered, this, [this, item_key = item_key] { _choose(item_key); });
    }
    setMenu(menu);
    // With an empty list the key is an empty string. _show_key reads menu(), so it must run after
    // setMenu.
    _key = has_key(_items, key) ? key : _items.isEmpty() ? QString() : _items.first().first;
    _show_key();
}

void NutSort::dat_khoa(const QString& key)
{
    if (!has_key(_items, key))
        return;
    _key = key;
    _show_key();
}

void NutSort::_choose(const QString& key)
{
    // Choosing the checked item again unchecks it: put the mark back and say nothing.
    const bool changed = key != _key;
    _key = key;
    _show_key();
    if (changed)
        emit doi(key);
}

void NutSort::_show_key()
{
    QString label;
    const QList<QAction*> actions = menu()->actions();
    for (qsizetype i = 0; i < _items.size(); ++i) {
        const bool current = _items[i].first == _key;
        // setChecked emits toggled but not triggered, so this does not lead back into _choose.
        actions[i]->setChecked(current);
        if (current)
            label = _items[i].second;
    }
    const QString tip = label.isEmpty() ? _stem : _stem + QStringLiteral(" · ") + label;
    setToolTip(tip);
    setAccessibleName(tip);
}

}  // namespace widgets
