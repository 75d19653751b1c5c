// The top bar: the logo, the status chip, the column toggles and the gear menu. It also makes the clip labels,
// which the clip strip places.
#include "ui/main_window.h"

#include "core/base/identity.h"
#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "ui/tool_buttons.h"
#include "ui/widgets/drag_bar.h"
#include "ui/widgets/fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace app {

namespace {

// The button is returned without a parent; it gets one when _build_top_bar puts it into a laid-out
// group.
QToolButton* column_toggle(const QString& kind, const QString& tip_key)
{
    QToolButton* button = bar_button(kind, i18n::t(tip_key), 15, true);
    // A hidden toggle keeps its place, so the others never shift.
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    // sizePolicy() returns a copy, so the changed policy takes effect only once it is set back.
    button->setSizePolicy(policy);
    return button;
}

// Qt matches style sheet rules on a dynamic property when a widget is polished, not when the
// property changes. Dropping the style and applying it again makes a new "tone" show.
void restyle(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace

// The layout makes the group the parent of each widget, in list order from left to right. The
// group itself has no parent until the caller places it.
QWidget* MainWindow::_bar_group(const QList<QWidget*>& widgets, int spacing)
{
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("BarGroup"));
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    return group;
}

// Has to run before _build_menubar, whose column items read the toggles made here and connect to
// them.
QWidget* MainWindow::_build_top_bar()
{
    const QString name = identity::current().APP_NAME;
    top_bar = new widgets::DragBar;
    top_bar->setObjectName(QStringLiteral("TopBar"));
    top_bar->setFixedHeight(theme::BAR_H);

    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("BarLogo"));
    logo->setPixmap(icons::app_logo(31));
    logo->setToolTip(name);
    logo->setAccessibleName(name);

    lbl_status = new QFrame;
    lbl_status->setObjectName(QStringLiteral("StatusChip"));
    // Set before the chip is first polished, so no restyle is needed here; later tones go through
    // set_status.
    lbl_status->setProperty("tone", QStringLiteral("ok"));
    _status_dot = new QFrame;
    _status_dot->setObjectName(QStringLiteral("StatusDot"));
    _status_dot->setFixedSize(6, 6);
    _status_text = new QLabel;
    _status_text->setObjectName(QStringLiteral("StatusText"));
    auto* chip = new QHBoxLayout(lbl_status);
    chip->setContentsMargins(8, 4, 12, 4);
    chip->setSpacing(8);
    chip->addWidget(_status_dot);
    chip->addWidget(_status_text);
    lbl_status->hide();

    btn_grade_tgl = column_toggle(QStringLiteral("wand"), QStringLiteral("bar.toggle_grade"));
    btn_side_tgl = column_toggle(QStringLiteral("sliders"), QStringLiteral("bar.toggle_side"));
    btn_side_tgl->setChecked(true);
    btn_board_tgl = column_toggle(QStringLiteral("panel"), QStringLiteral("bar.toggle_board"));
    btn_gear = bar_button(QStringLiteral("gear"), i18n::t(QStringLiteral("prefs.title")), 15);
    // A press opens the menu at once, so the button needs no click handler of its own.
    btn_gear->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership, so the button is made the menu's parent here and deletes
    // it.
    auto* gear_menu = new QMenu(btn_gear);
    connect(gear_menu->addAction(i18n::t(QStringLiteral("menu.prefs"))), &QAction::triggered, this,
            [this] { show_prefs(QStringLiteral("out")); });
    connect(gear_menu->addAction(i18n::t(QStringLiteral("menu.update"))), &QAction::triggered, this,
            [this] { check_update(true); });
    gear_menu->addSeparator();
    connect(gear_menu->addAction(i18n::t(QStringLiteral("menu.about"))), &QAction::triggered, this,
            [this] { show_prefs(QStringLiteral("about")); });
    btn_gear->setMenu(gear_menu);

    auto* row = new QHBoxLayout(top_bar);
    row->setContentsMargins(20, 0, 16, 0);
    row->setSpacing(16);
    row->addWidget(logo);
    row->addStretch();
    row->addStretch();
    row->addWidget(lbl_status, 0, Qt::AlignVCenter);  // a chip, not a band the bar's height
    // Grouping keeps these four 4 pixels apart while the row keeps 16 between its own items.
    row->addWidget(_bar_group({btn_grade_tgl, btn_side_tgl, btn_board_tgl, btn_gear}, 4));

    // Neither label joins this row, so both stay without a parent until placed. Their first texts
    // are those for no open clip.
    lbl_file = new QLabel(i18n::t(QStringLiteral("bar.no_file")));
    lbl_file->setObjectName(QStringLiteral("ClipNameOver"));
    lbl_meta = new QLabel(i18n::t(QStringLiteral("bar.drop_hint")));
    lbl_meta->setObjectName(QStringLiteral("ClipMetaOver"));
    lbl_meta->setFont(widgets::tabular(lbl_meta->font()));
    return top_bar;
}

// An empty text returns before the tone is touched, so the hidden chip keeps its last one; the
// next non-empty text sets it anew.
void MainWindow::set_status(const QString& text, const QString& tone)
{
    if (text.isEmpty()) {
        lbl_status->hide();
        _status_text->clear();
        return;
    }
    _status_text->setText(text);
    // A property is not inherited by child widgets, so frame, dot and text each carry the tone.
    // The casts give the list one element type.
    for (QWidget* part : {static_cast<QWidget*>(lbl_status), static_cast<QWidget*>(_status_dot),
                          static_cast<QWidget*>(_status_text)}) {
        part->setProperty("tone", tone);
        restyle(part);
    }
    // Shown last, so a hidden chip appears with its new text and tone already in place.
    lbl_status->show();
}

}  // namespace app
