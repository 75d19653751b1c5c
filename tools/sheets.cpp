// Draws three sheets to look at: every icon kind at 16, 24 and 48 px in TEXT_DIM, ACCENT and the AI gradient with
// the logo at four sizes, a set of sample widgets under the application's style sheet, and the program's own
// controls in their states (sheet_controls.cpp).
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "sheet_controls.h"
#include "sheet_parts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using sheet::named;
using sheet::row;

// Lays the icons out as a grid, one row per kind and one column for each colour and size pair,
// with a strip of logos below. Everything is painted into a pixmap, so no window is needed, but a
// running application is. The captions and the cells walk the colours and sizes in the same nested
// order, which is what keeps each caption above its own column.
QPixmap icon_sheet()
{
    const QStringList kinds = icons::kinds();
    const QList<int> sizes{16, 24, 48};
    const QList<QString> colors{theme::TEXT_DIM, theme::ACCENT, icons::AI};
    const int name_w = 110, cell = 56, row_h = 56;
    // Three sizes in three colours make nine columns, so the width is 110 + 56 * 9 = 614. Adding a
    // size or colour widens the sheet by itself, but a size above 56 would spill out of its cell.
    const int width = name_w + cell * int(sizes.size() * colors.size());
    const QList<int> logos{16, 31, 56, 256};
    const int logo_h = 256 + 40;
    // 30 px for the captions, 56 for each kind, then the logo strip, whose 296 px hold the largest
    // logo with 20 px above and below it.
    const int height = 30 + row_h * int(kinds.size()) + logo_h;

    QPixmap sheet(width, height);
    sheet.fill(QColor(theme::BG));
    QPainter painter(&sheet);
    painter.setPen(QColor(theme::TEXT_DIM));
    int x = name_w;
    for (const QString& color : colors) {
        for (const int size : sizes) {
            // A plain colour is captioned with the three characters after its first one, enough to
            // tell the columns apart in 56 px. The AI value gets a fixed word instead.
            painter.drawText(QRect(x, 4, cell, 20), Qt::AlignCenter, QStringLiteral("%1 %2").arg(size).arg(
                color == icons::AI ? QStringLiteral("AI") : color.mid(1, 3)));
            x += cell;
        }
    }
    int y = 30;
    for (const QString& kind : kinds) {
        painter.setPen(QColor(theme::TEXT));
        painter.drawText(QRect(6, y, name_w - 8, row_h), Qt::AlignVCenter | Qt::AlignLeft, kind);
        x = name_w;
        for (const QString& color : colors) {
            for (const int size : sizes) {
                painter.fillRect(QRect(x + 2, y + 2, cell - 4, row_h - 4), QColor(theme::PANEL));
                // The spare space is halved to centre the icon: a 16 px icon starts 20 px into the
                // 56 px cell, a 48 px one only 4 px in, just inside the panel tile that is inset
                // by 2.
                painter.drawPixmap(x + (cell - size) / 2, y + (row_h - size) / 2, icons::pixmap(kind, color, size));
                x += cell;
            }
        }
        y += row_h;
    }
    x = 10;
    for (const int size : logos) {
        // Logos share a horizontal centre line: the 16 px one is dropped by 120, the 256 px one by
        // 0. Their left edges fall at 10, 46, 97 and 173, so the last ends at 429, within the 614
        // px width.
        painter.drawPixmap(x, y + 20 + (256 - size) / 2, icons::app_logo(size));
        x += size + 20;
    }
    return sheet;
}

// `checked` both makes the button checkable and switches it on; left false, it gives an ordinary
// push button. The button has no parent until it is added to a row.
QPushButton* push(const char* name, const QString& text, bool checked = false)
{
    auto* button = named(new QPushButton(text), name);
    // Must come before setChecked, which has no effect on a button that is not checkable.
    button->setCheckable(checked);
    button->setChecked(checked);
    return button;
}

// Without `kind` the button keeps its default style and shows the text alone. With it, the text
// decides whether the icon stands by itself or beside the words.
QToolButton* tool(const char* name, const QString& text, const QString& kind = {})
{
    auto* button = named(new QToolButton, name);
    button->setText(text);
    if (!kind.isEmpty()) {
        button->setIcon(icons::icon(kind, theme::TEXT_DIM, 16));
        button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

// Builds the widgets, shows them for real and grabs the result, then does the same for a menu and
// a message box and pastes the three pictures together. The window is local, so it deletes the
// widgets its layouts have given it when the function returns.
QPixmap widget_sheet(QApplication& app)
{
    QWidget window;
    window.setFixedWidth(900);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    QHBoxLayout* line = row(column, QStringLiteral("push"));
    line->addWidget(push("Primary", QStringLiteral("Copy GIF")));
    auto* primary_off = push("Primary", QStringLiteral("Disabled"));
    primary_off->setEnabled(false);
    line->addWidget(primary_off);
    line->addWidget(push("Ghost", QStringLiteral("Ghost")));
    line->addWidget(push("GhostUp", QStringLiteral("GhostUp")));
    line->addWidget(push("TinyGhost", QStringLiteral("Tiny")));
    line->addWidget(push("Seg", QStringLiteral("Seg")));
    line->addWidget(push("Seg", QStringLiteral("Seg on"), true));
    line->addStretch();

    line = row(column, QStringLiteral("tool"));
    line->addWidget(tool("BarTool", {}, QStringLiteral("wand")));
    auto* bar_on = tool("BarTool", {}, QStringLiteral("sliders"));
    bar_on->setCheckable(true);
    bar_on->setChecked(true);
    line->addWidget(bar_on);
    line->addWidget(tool("BarTool", {}, QStringLiteral("gear")));
    line->addWidget(tool("Seg2", QStringLiteral("Seg2")));
    auto* seg2_on = tool("Seg2", QStringLiteral("Seg2 on"));
    seg2_on->setCheckable(true);
    seg2_on->setChecked(true);
    line->addWidget(seg2_on);
    line->addWidget(tool("TrimTool", QStringLiteral("Set IN"), QStringLiteral("mark_in")));
    line->addWidget(tool("PlainTool", QStringLiteral("Plain")));
    auto* speed = tool("SpeedBtn", QStringLiteral("50%"));
    // Style sheet selectors can match dynamic properties, but they are evaluated when the widget
    // is polished. Setting the property before the window is shown avoids having to repolish.
    speed->setProperty("on", true);
    line->addWidget(speed);
    line->addWidget(tool("SpeedBtn", QStringLiteral("100%")));
    auto* sort = tool("SortBtn", {}, QStringLiteral("sort"));
    sort->setFixedSize(34, 34);
    line->addWidget(sort);
    line->addWidget(tool("ZoomStep", QStringLiteral("+")));
    // An empty object name matches no id selector, so this button is styled only by rules that
    // don't depend on its name.
    auto* loop = tool("", {}, QStringLiteral("loop"));
    loop->setCheckable(true);
    loop->setChecked(true);
    loop->setFixedSize(30, 30);
    loop->setIconSize(QSize(20, 20));
    line->addWidget(loop);
    line->addStretch();

    line = row(column, QStringLiteral("check"));
    auto* checked = new QCheckBox(QStringLiteral("Checked"));
    checked->setChecked(true);
    line->addWidget(checked);
    line->addWidget(new QCheckBox(QStringLiteral("Unchecked")));
    auto* check_off = new QCheckBox(QStringLiteral("Disabled"));
    check_off->setEnabled(false);
    line->addWidget(check_off);
    line->addStretch();

    line = row(column, QStringLiteral("slider"));
    // Captures `line` by reference, so each slider goes into whichever row is current at the call.
    // The value 30 in -100 to 100 puts the handle at 65% of the track, off centre.
    const auto slider = [&](const char* name, bool enabled) {
        auto* s = named(new QSlider(Qt::Horizontal), name);
        s->setRange(-100, 100);
        s->setValue(30);
        s->setEnabled(enabled);
        s->setFixedWidth(150);
        line->addWidget(s);
    };
    slider("", true);
    slider("Bi", true);
    slider("", false);
    slider("ZoomSlider", true);
    line->addStretch();

    line = row(column, QStringLiteral("edit"));
    auto* edit = new QLineEdit(QStringLiteral("Line edit"));
    line->addWidget(edit);
    auto* focused = new QLineEdit(QStringLiteral("Focused"));
    line->addWidget(focused);
    auto* placeholder = new QLineEdit;
    placeholder->setPlaceholderText(QStringLiteral("Placeholder"));
    line->addWidget(placeholder);
    auto* edit_off = new QLineEdit(QStringLiteral("Disabled"));
    edit_off->setEnabled(false);
    line->addWidget(edit_off);
    line->addWidget(named(new QLineEdit(QStringLiteral("12")), "NumBox"));

    line = row(column, QStringLiteral("combo"));
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("English"), QStringLiteral("Tiếng Việt")});
    line->addWidget(combo);
    auto* combo_off = new QComboBox;
    combo_off->addItem(QStringLiteral("Disabled"));
    combo_off->setEnabled(false);
    line->addWidget(combo_off);
    line->addStretch();

    line = row(column, QStringLiteral("progress"));
    for (const char* name : {"", "DlgBar", "Progress"}) {
        auto* bar = named(new QProgressBar, name);
        bar->setValue(40);
        // Compares the characters, not the pointers, so only the DlgBar sample shows its
        // percentage.
        bar->setTextVisible(QLatin1String(name) == QLatin1String("DlgBar"));
        line->addWidget(bar);
    }

    line = row(column, QStringLiteral("labels"));
    for (const char* name : {"ClipName", "ClipMeta", "GroupTitle", "Timecode", "TcChip", "Badge", "Muted"})
        line->addWidget(named(new QLabel(QLatin1String(name)), name));
    line->addStretch();

    line = row(column, QStringLiteral("status"));
    for (const char* tone : {"ok", "busy", "bad"}) {
        auto* chip = named(new QFrame, "StatusChip");
        auto* inside = new QHBoxLayout(chip);
        inside->setContentsMargins(8, 4, 12, 4);
        auto* dot = named(new QFrame, "StatusDot");
        dot->setFixedSize(6, 6);
        auto* text = named(new QLabel(QLatin1String(tone)), "StatusText");
        inside->addWidget(dot);
        inside->addWidget(text);
        // A dynamic property is not inherited by child widgets, so the frame, dot and text each
        // get the tone. The casts give the braced list one element type.
        for (QWidget* part : {static_cast<QWidget*>(chip), static_cast<QWidget*>(dot), static_cast<QWidget*>(text)})
            part->setProperty("tone", QLatin1String(tone));
        line->addWidget(chip);
    }
    line->addWidget(named(new QLabel(QStringLiteral("Toast: copied")), "Toast"));
    line->addStretch();

    line = row(column, QStringLiteral("cards"));
    for (const char* state : {"", "on", "off"}) {
        auto* card = named(new QFrame, "Preset");
        // The empty state sets no property at all and shows the plain card; the others set a true
        // property named "on" or "off".
        if (*state)
            card->setProperty(state, true);
        card->setFixedSize(140, 68);
        auto* inside = new QVBoxLayout(card);
        inside->addWidget(named(new QLabel(QStringLiteral("Full HD %1").arg(QLatin1String(state))), "PresetTitle"));
        inside->addWidget(named(new QLabel(QStringLiteral("1080p · 30 fps")), "PresetSpec"));
        inside->addWidget(named(new QLabel(QStringLiteral("sharpest")), "Faint"));
        line->addWidget(card);
    }
    auto* card = named(new QFrame, "Card");
    card->setProperty("picked", true);
    card->setFixedSize(100, 68);
    line->addWidget(card);
    line->addStretch();

    window.show();
    window.activateWindow();
    // Focus shows only in an active window, hence the activation first. The events are then
    // processed so that layout, focus and painting can settle before the grab.
    focused->setFocus();
    app.processEvents();
    QPixmap widgets = window.grab();

    QMenu menu;
    menu.addAction(QStringLiteral("Preferences…"));
    menu.addAction(QStringLiteral("Check for updates…"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("About"));
    // popup returns at once, where exec would block until the menu closed. The first action is
    // then made active to show the highlighted state.
    menu.popup(QPoint(0, 0));
    menu.setActiveAction(menu.actions().first());
    app.processEvents();
    const QPixmap menu_shot = menu.grab();

    QMessageBox alert(QMessageBox::NoIcon, QStringLiteral("Vellumo"), QStringLiteral("Can’t read this file."),
                      QMessageBox::Ok);
    alert.setIconPixmap(icons::app_logo(64));
    // Shown without exec for the same reason: the function has to go on and grab it.
    alert.show();
    app.processEvents();
    const QPixmap alert_shot = alert.grab();

    const int side = std::max(menu_shot.width(), alert_shot.width());
    // The menu sits above the alert, right of the widgets, with 16 px gaps. For a menu 100 high
    // and an alert 140 high, the alert starts at 132 and ends at 272, and 16 more gives 288 = 100
    // + 140 + 48.
    QPixmap sheet(widgets.width() + side + 32,
                  std::max(widgets.height(), menu_shot.height() + alert_shot.height() + 48));
    sheet.fill(QColor(theme::BG));
    QPainter painter(&sheet);
    painter.drawPixmap(0, 0, widgets);
    painter.drawPixmap(widgets.width() + 16, 16, menu_shot);
    painter.drawPixmap(widgets.width() + 16, menu_shot.height() + 32, alert_shot);
    return sheet;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Set before any widget exists, so all the samples are styled from the start.
    app.setStyleSheet(theme::QSS());
    // Read after QApplication is built, because that removes Qt's own options from argc and argv:
    // after "-platform offscreen out", argv[1] is "out". With no argument the current folder is
    // used.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const QString icons_png = folder.filePath(QStringLiteral("icons.png"));
    const QString widgets_png = folder.filePath(QStringLiteral("widgets.png"));
    const QString controls_png = folder.filePath(QStringLiteral("controls.png"));
    // Stops at the first sheet that can't be saved, so later ones are not drawn and earlier files
    // stay on disk. The folder is not created here; a missing one makes the save fail and the
    // program return 1.
    if (!icon_sheet().save(icons_png) || !widget_sheet(app).save(widgets_png) ||
        !controls_sheet(app).save(controls_png)) {
        QTextStream(stderr) << "vellumo_sheets: cannot write into " << folder.absolutePath() << "\n";
        return 1;
    }
    QTextStream(stdout) << icons_png << "\n" << widgets_png << "\n" << controls_png << "\n";
    return 0;
}
