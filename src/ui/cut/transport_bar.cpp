// The transport bar above the timeline: the time code at the left, the play cluster in the middle whatever the
// width, and loop, reverse, speed and frame grab at the right.
#include "ui/main_window.h"

#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "ui/tool_buttons.h"
#include "ui/widgets/fonts.h"
#include "ui/widgets/timeline.h"

#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace app {

namespace {

// The fixed side keeps the neighbours in place when the icon changes, as when play turns to pause
// inside its 37 by 37 square.
QToolButton* square_button(const char* kind, const char* tip_key, int icon, int side, bool checkable = false)
{
    QToolButton* button = tool_button(QLatin1String(kind), i18n::t(QLatin1String(tip_key)), icon, checkable);
    button->setFixedSize(side, side);
    return button;
}

QLabel* time_label(const char* name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setFont(widgets::tabular(label->font()));
    return label;
}

}  // namespace

// The returned frame has no parent, so the caller must place it. Labels and buttons start without
// one too; they become children of the frame once their layouts are added to its row.
QFrame* MainWindow::_build_transport()
{
    transport = new QFrame;
    transport->setObjectName(QStringLiteral("BottomBar"));
    transport->setFixedHeight(44);

    lbl_tc = time_label("Timecode", QStringLiteral("00:00:00"));
    // Replaced by _set_current with the time of the last frame, not the duration: 250 frames at 25
    // per second end on frame 249, shown as 00:00:09.
    lbl_total = time_label("TimecodeDim", QStringLiteral("/ 00:00:00"));

    btn_to_in = square_button("jump_start", "play.to_in", 22, 33);
    btn_prev = square_button("step_back", "play.prev", 22, 33);
    btn_play = square_button("play", "play.toggle", 24, 37);
    // The same icon call as in _stop_playback, so the button looks alike before the first playback
    // and after one.
    btn_play->setIcon(icons::icon(QStringLiteral("play"), theme::TEXT, 24));
    btn_next = square_button("step_fwd", "play.next", 22, 33);
    btn_to_out = square_button("jump_end", "play.to_out", 22, 33);
    // IN and OUT are read at the click, so the jumps follow later trimming. A jump leaves playback
    // running, while step() stops it first.
    connect(btn_to_in, &QToolButton::clicked, this, [this] { seek(_cut.in_f()); });
    connect(btn_prev, &QToolButton::clicked, this, [this] { step(-1); });
    connect(btn_play, &QToolButton::clicked, this, [this] { toggle_play(); });
    connect(btn_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(btn_to_out, &QToolButton::clicked, this, [this] { seek(_cut.out_f()); });

    btn_loop = square_button("loop", "play.loop", 20, 30, true);
    // Set before the connection, so the starting state does not come back through _set_loop.
    btn_loop->setChecked(loop);
    connect(btn_loop, &QToolButton::toggled, this, [this](bool on) { _set_loop(on); });
    btn_reverse = square_button("reverse", "play.reverse", 20, 30, true);
    // toggled also fires when code calls setChecked, which is why _on_cut_changed blocks the
    // button's signals while it copies st.reverse here. Otherwise _set_reverse would run a second
    // time.
    connect(btn_reverse, &QToolButton::toggled, this, &MainWindow::_set_reverse);

    btn_speed = new QToolButton;
    btn_speed->setObjectName(QStringLiteral("SpeedBtn"));
    btn_speed->setFixedHeight(28);
    btn_speed->setText(QStringLiteral("100%"));
    btn_speed->setToolTip(i18n::t(QStringLiteral("play.speed_tip")));
    btn_speed->setCursor(Qt::PointingHandCursor);
    btn_speed->setPopupMode(QToolButton::InstantPopup);
    _speed_menu = new QMenu(btn_speed);
    for (const widgets::Timeline::Speed& choice : widgets::Timeline::SPEEDS()) {
        QAction* action = _speed_menu->addAction(choice.label);
        action->setCheckable(true);
        action->setData(choice.value);
        // The value is copied into the lambda because `choice` is a reference that ends with the
        // loop.
        connect(action, &QAction::triggered, this, [this, value = choice.value] { _set_speed(value); });
    }
    // No action group ties the entries together, and a click flips only the clicked entry's own
    // mark, even switching off the current speed's. The marks are therefore worked out afresh
    // before the menu shows.
    connect(_speed_menu, &QMenu::aboutToShow, this, [this] { _sync_speed_menu(); });
    // The open menu holds the pointer, so on X11 the button never hears it leave and would keep its hover.
    connect(_speed_menu, &QMenu::aboutToHide, btn_speed, [this] {
        // aboutToHide comes before the menu is gone, so the check waits for the next turn of the
        // event loop. With btn_speed as context, the call is dropped if the button is destroyed
        // first.
        QTimer::singleShot(0, btn_speed, [this] {
            if (!btn_speed->rect().contains(btn_speed->mapFromGlobal(QCursor::pos()))) {
                btn_speed->setAttribute(Qt::WA_UnderMouse, false);
                // Clearing the attribute does not repaint by itself.
                btn_speed->update();
            }
        });
    });
    // setMenu does not take ownership; the menu is freed through its parent, btn_speed.
    btn_speed->setMenu(_speed_menu);

    btn_grab = square_button("camera", "play.grab", 20, 30);
    connect(btn_grab, &QToolButton::clicked, this, &MainWindow::capture_frame);
    // The holder gives this one button 3 extra pixels at its right, which the row's common spacing
    // could not do.
    auto* grab_holder = new QWidget;
    auto* holder_row = new QHBoxLayout(grab_holder);
    holder_row->setContentsMargins(0, 0, 3, 0);
    holder_row->addWidget(btn_grab);

    auto* left = new QHBoxLayout;
    left->setSpacing(0);
    left->addWidget(lbl_tc);
    left->addSpacing(theme::SPACE[0]);
    left->addWidget(lbl_total);
    left->addStretch();

    auto* centre = new QHBoxLayout;
    centre->setSpacing(6);
    for (QWidget* button : {btn_to_in, btn_prev, btn_play, btn_next, btn_to_out})
        centre->addWidget(button);

    auto* right = new QHBoxLayout;
    right->setSpacing(8);
    right->addStretch();
    // The casts give the braced list a single element type, as it mixes QToolButton and QWidget
    // pointers.
    for (QWidget* control : {static_cast<QWidget*>(btn_loop), static_cast<QWidget*>(btn_reverse),
                             static_cast<QWidget*>(btn_speed), grab_holder})
        right->addWidget(control);

    auto* row = new QHBoxLayout(transport);
    row->setContentsMargins(theme::PAD, theme::SPACE[0], theme::PAD, 2);
    row->setSpacing(0);
    // The two sides stretch alike, so the play cluster stays in the middle.
    row->addLayout(left, 1);
    row->addLayout(centre, 0);
    row->addLayout(right, 1);
    return transport;
}

void MainWindow::_sync_speed_menu()
{
    // setChecked does not emit triggered, so marking an entry never calls _set_speed. A speed that
    // matches no entry leaves them all unmarked.
    for (QAction* action : _speed_menu->actions())
        action->setChecked(std::abs(action->data().toDouble() - st.speed) < 1e-6);
}

}  // namespace app
