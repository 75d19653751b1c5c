// The bar under the timeline: the trim buttons and the timeline's zoom controls.
#include "ui/main_window.h"

#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "ui/tool_buttons.h"
#include "ui/widgets/key_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>

namespace app {

namespace {

// The button has no parent and no click handler yet: _build_bottom_bar connects it and hands it to
// a group.
QToolButton* zoom_step(const QString& text, const QString& tip)
{
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("ZoomStep"));
    button->setText(text);
    button->setToolTip(tip);
    button->setFixedSize(24, 24);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Makes one trim button with its icon, label and key hint, but connects nothing: the caller wires
// the click, so a new button does nothing until it has its own connect.
widgets::KeyButton* MainWindow::_trim_button(const QString& kind, const QString& text, const QString& key,
                                              const QString& tip)
{
    auto* button = new widgets::KeyButton(key, 10, QColor(255, 255, 255, 102));
    QIcon icon;
    const QPixmap amber = icons::pixmap(kind, theme::AMBER, 16);
    // Normal and Active share one pixmap, so the icon keeps its colour under the pointer. Disabled
    // gets its own grey one, as Qt would otherwise derive a disabled look from the amber.
    icon.addPixmap(amber, QIcon::Normal);
    icon.addPixmap(amber, QIcon::Active);
    icon.addPixmap(icons::pixmap(kind, QStringLiteral("#3a3a3c"), 16), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setText(text);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedHeight(26);
    button->setCursor(Qt::PointingHandCursor);
    button->setObjectName(QStringLiteral("TrimTool"));
    return button;
}

// Builds the bar and fills the window's button and slider members, so code that uses those members
// must run after it. The frame is returned without a parent, and the caller has to place it in the
// window. Labels and tips are looked up once, here; a later change of language does not reach them
// by itself.
QFrame* MainWindow::_build_bottom_bar()
{
    _thanh_cat = new QFrame;
    _thanh_cat->setObjectName(QStringLiteral("BottomBar"));
    _thanh_cat->setFixedHeight(40);

    btn_in = _trim_button(QStringLiteral("mark_in"), i18n::t(QStringLiteral("trim.in")), QStringLiteral("I"),
                          i18n::t(QStringLiteral("trim.in_tip")));
    btn_out = _trim_button(QStringLiteral("mark_out"), i18n::t(QStringLiteral("trim.out")), QStringLiteral("O"),
                           i18n::t(QStringLiteral("trim.out_tip")));
    btn_reset = _trim_button(QStringLiteral("trash"), i18n::t(QStringLiteral("trim.clear")),
                             i18n::phim(QStringLiteral("⌥X")), i18n::t(QStringLiteral("trim.clear_tip")));

    btn_zoom_fit = tool_button(QStringLiteral("search"), i18n::t(QStringLiteral("zoom.fit")), 18);
    btn_zoom_fit->setFixedSize(24, 24);
    btn_zoom_out = zoom_step(QStringLiteral("−"), i18n::t(QStringLiteral("zoom.out")));
    sl_zoom = new QSlider(Qt::Horizontal);
    sl_zoom->setObjectName(QStringLiteral("ZoomSlider"));
    sl_zoom->setRange(0, 100);
    sl_zoom->setFixedSize(ZOOM_W, 24);
    sl_zoom->setToolTip(i18n::t(QStringLiteral("zoom.tip")));
    // A slider has no text for a screen reader to announce, so it borrows the tip, which must be
    // set before this line.
    sl_zoom->setAccessibleName(sl_zoom->toolTip());
    sl_zoom->setCursor(Qt::PointingHandCursor);
    btn_zoom_in = zoom_step(QStringLiteral("+"), i18n::t(QStringLiteral("zoom.in")));

    // A slider stretches by nature; held to its width, it would hand its share of a wider bar to the gaps
    // between the zoom controls instead.
    sl_zoom->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Marking in, marking out and clearing each do nothing until a clip's info is there, and
    // otherwise record a step in the edit history.
    connect(btn_in, &QToolButton::clicked, this, &MainWindow::mark_in);
    connect(btn_out, &QToolButton::clicked, this, &MainWindow::mark_out);
    connect(btn_reset, &QToolButton::clicked, this, &MainWindow::_reset_trim);
    connect(btn_zoom_fit, &QToolButton::clicked, this, &MainWindow::zoom_reset);
    connect(btn_zoom_out, &QToolButton::clicked, this, &MainWindow::zoom_out);
    connect(btn_zoom_in, &QToolButton::clicked, this, &MainWindow::zoom_in);
    // valueChanged also fires when code moves the slider, not only on a drag, so a setValue
    // elsewhere runs _on_zoom_slider too unless signals are blocked.
    connect(sl_zoom, &QSlider::valueChanged, this, &MainWindow::_on_zoom_slider);

    auto* row = new QHBoxLayout(_thanh_cat);
    row->setContentsMargins(theme::PAD, 2, theme::PAD, theme::TIGHT);
    // Zero spacing leaves the explicit PAD between the two groups as the only gap there.
    row->setSpacing(0);
    row->addWidget(_bar_group({btn_in, btn_out, btn_reset}, theme::SPACE[0]));
    row->addSpacing(theme::PAD);
    row->addWidget(_bar_group({btn_zoom_fit, btn_zoom_out, sl_zoom, btn_zoom_in}, theme::SPACE[0]));
    // The stretch takes the spare width of a wide window, which keeps both groups together at the
    // left.
    row->addStretch();
    return _thanh_cat;
}

}  // namespace app
