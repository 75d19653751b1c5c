// The widths of the three columns, the height shares of the right column's tiers, and the slide that brings a
// column in or takes it out. The window never changes size for this: the cut column gives and takes the width.
#include "ui/main_window.h"

#include "core/base/numbers.h"
#include "ui/widgets/bong_cot.h"

#include <QEasingCurve>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <algorithm>

namespace app {

namespace {

QList<QWidget*> right_tiers(const MainWindow& w)
{
    return {w.side, w.grade_panel, w.board};
}

bool any_on(const QList<QWidget*>& tiers)
{
    return std::any_of(tiers.begin(), tiers.end(), [](QWidget* tier) { return !tier->isHidden(); });
}

void follow(QToolButton* toggle, bool on)
{
    // Menu, shortcut and button stay in step; the toggle's own handler sees a request it has already met.
    if (toggle->isChecked() != on)
        toggle->setChecked(on);
}

}  // namespace

void MainWindow::_wire_columns()
{
    btn_side_tgl->setEnabled(true);
    btn_board_tgl->setEnabled(true);
    connect(btn_side_tgl, &QToolButton::toggled, this, &MainWindow::_toggle_side);
    connect(btn_board_tgl, &QToolButton::toggled, this, &MainWindow::_toggle_board);
    connect(_body, &QSplitter::splitterMoved, this, &MainWindow::_remember_board_width);
    QTimer::singleShot(0, this, [this] { _fit_body(); });
}

void MainWindow::_fit_body(bool slide)
{
    if (_body->count() < 3)
        return;
    const int side = !_right->isHidden() && _sap_an != _right ? _right_w : 0;
    int left = !_left->isHidden() && _sap_an != _left ? _fetch_w : 0;
    const int handles = _body->handleWidth() * 2;
    const int floor = khung_xem->minimumWidth();
    const int room = _body->width() - handles - side;
    // The left column gives way in steps until the cut column has its minimum; the right one never does.
    while (left > room - floor && left > 0)
        left = std::max(0, left - 20);
    const QList<int> target{left, std::max(floor, room - left), side};
    if (_body->sizes() == target && !_truot_may)
        return;
    if (slide)
        _truot(target);
    else if (!_truot_may)
        _body->setSizes(target);
}

void MainWindow::_fit_right(bool slide)
{
    const QList<QWidget*> tiers = right_tiers(*this);
    if (_sap_an != _right) {
        const bool on = any_on(tiers);
        if (on && _right->isHidden() && slide && !_truot_goc.contains(_right)) {
            // Comes in from nothing: held at width 0 until the slide widens it.
            _truot_goc.insert(_right, {_right->minimumWidth(), _right->maximumWidth()});
            _right->setMinimumWidth(0);
            _right->setMaximumWidth(0);
        }
        _right->setVisible(on);
    }
    const qsizetype shown = std::count_if(tiers.begin(), tiers.end(), [](QWidget* t) { return !t->isHidden(); });
    if (shown >= 2) {
        const int share = std::max(1, _right->height()) / int(shown);
        QList<int> heights;
        for (QWidget* tier : tiers)
            heights.append(tier->isHidden() ? 0 : share);
        _right->setSizes(heights);
    }
    _fit_body(slide);
}

void MainWindow::_fit_left(bool)
{
}

void MainWindow::_toggle_fetch(bool)
{
}

void MainWindow::_toggle_batch(bool)
{
}

void MainWindow::_show_tier(QWidget* tier, void (MainWindow::*fit)(bool))
{
    // Showing a tier of a column that is sliding out keeps the column: the tiers that were asked away go now,
    // the one asked back stays, and the column slides back from where it is.
    if (_sap_an && _sap_an->isAncestorOf(tier)) {
        for (QWidget* leaving : std::as_const(_sap_an_tang))
            if (leaving != tier)
                leaving->hide();
        _sap_an = nullptr;
        _sap_an_tang.clear();
    }
    tier->show();
    (this->*fit)(true);
}

void MainWindow::_giau_tang(QWidget* tier, QSplitter* column, const QList<QWidget*>& tiers,
                            void (MainWindow::*fit)(bool))
{
    const bool others = std::any_of(tiers.begin(), tiers.end(),
                                    [tier](QWidget* other) { return other != tier && !other->isHidden(); });
    if (others || column->isHidden()) {
        tier->hide();
        (this->*fit)(false);
        return;
    }
    _sap_an = column;
    _sap_an_tang = {tier};
    (this->*fit)(true);
}

void MainWindow::_toggle_tier(QWidget* tier, bool on)
{
    if (on)
        _show_tier(tier, &MainWindow::_fit_right);
    else if (!tier->isHidden() && !(_sap_an == _right && _sap_an_tang.contains(tier)))
        _giau_tang(tier, _right, right_tiers(*this), &MainWindow::_fit_right);
}

void MainWindow::_toggle_side(bool on)
{
    _toggle_tier(side, on);
    follow(btn_side_tgl, on);
}

void MainWindow::_toggle_board(bool on)
{
    if (on && board->isHidden()) {
        // Tiles made for the width the board is about to have, so the slide in never resizes them.
        board->resize(_right_w, std::max(1, board->height()));
        board->refill(clips);
    }
    _toggle_tier(board, on);
    follow(btn_board_tgl, on);
}

void MainWindow::_truot(const QList<int>& target)
{
    const QList<int> start = _body->sizes();
    if (start.size() != target.size()) {
        _body->setSizes(target);
        return;
    }
    if (_truot_may) {
        if (target == _truot_dich)
            return;  // already on its way there
        // The interrupted slide's end never runs; the limits it overrode stay recorded for this one.
        _truot_may->stop();
        _truot_may->deleteLater();
        _truot_may = nullptr;
    }

    QList<QWidget*> sliding;
    for (int i : {0, 2}) {
        QWidget* column = _body->widget(i);
        if (start[i] == target[i] && !_truot_goc.contains(column))
            continue;
        if (!_truot_goc.contains(column))
            _truot_goc.insert(column, {column->minimumWidth(), column->maximumWidth()});
        sliding.append(column);
    }
    // Snapshots of columns no longer leaving are stale.
    for (auto it = _bong.begin(); it != _bong.end();) {
        if (target[_body->indexOf(it.key())] == 0) {
            ++it;
            continue;
        }
        delete it.value();
        it = _bong.erase(it);
    }
    // The board holds its layout and reads nothing until its column's slide is over.
    board->set_sliding(sliding.contains(_right));
    if (sliding.isEmpty()) {
        _body->setSizes(target);
        return;
    }

    for (QWidget* column : std::as_const(sliding)) {
        const int i = _body->indexOf(column);
        if (target[i] == 0 && start[i] > 0 && !_bong.contains(column)) {
            auto* bong = new widgets::BongCot(column->grab(), i == 0, column);
            bong->setGeometry(0, 0, start[i], column->height());
            bong->show();
            bong->raise();
            _bong.insert(column, bong);
        }
        column->setMinimumWidth(0);
        column->setMaximumWidth(std::max(0, start[i]));
    }

    const int total = start[0] + start[1] + start[2];
    _truot_dich = target;
    _truot_may = new QVariantAnimation(this);
    _truot_may->setStartValue(0.0);
    _truot_may->setEndValue(1.0);
    _truot_may->setDuration(TRUOT_MS);
    _truot_may->setEasingCurve(QEasingCurve::OutCubic);
    connect(_truot_may, &QVariantAnimation::valueChanged, this, [this, start, target, total, sliding](const QVariant& k) {
        QList<int> sizes = start;
        for (QWidget* column : sliding) {
            const int i = _body->indexOf(column);
            const double width = start[i] + (target[i] - start[i]) * k.toDouble();
            sizes[i] = std::max<int>(0, int(numbers::round_half_even(width)));
            column->setMaximumWidth(sizes[i]);
        }
        sizes[1] = std::max(0, total - sizes[0] - sizes[2]);
        _body->setSizes(sizes);
        for (auto it = _bong.cbegin(); it != _bong.cend(); ++it)
            it.value()->resize(it.key()->maximumWidth(), it.key()->height());
    });
    connect(_truot_may, &QVariantAnimation::finished, this, &MainWindow::_end_truot);
    _truot_may->start();
}

void MainWindow::_end_truot()
{
    board->set_sliding(false);
    qDeleteAll(_bong);
    _bong.clear();
    for (auto it = _truot_goc.cbegin(); it != _truot_goc.cend(); ++it) {
        it.key()->setMinimumWidth(it.value().first);
        it.key()->setMaximumWidth(it.value().second);
    }
    _truot_goc.clear();
    _truot_may->deleteLater();
    _truot_may = nullptr;
    _truot_dich.clear();
    if (_sap_an) {
        for (QWidget* tier : std::as_const(_sap_an_tang))
            tier->hide();
        _sap_an->hide();
        _sap_an = nullptr;
        _sap_an_tang.clear();
    }
    _fit_body();
}

void MainWindow::_remember_board_width()
{
    if (_truot_may)
        return;
    if (!_right->isHidden() && _right->width() > 0)
        _right_w = _right->width();
    if (!_left->isHidden())
        _fetch_w = _left->width();
}

}  // namespace app
