/*
 * Draws one picture that shows the application's controls side by side in chosen states. The
 * helpers fill the column of a real window, which is shown, given the focus and grabbed; then the
 * open size list, the queue rows and the alert are taken as separate pictures and stacked to its
 * right. States that need a pointer or a running job are set by hand. The order matters: the focus
 * and the open list need the window on screen, so they come after it is shown. Two helpers return
 * a widget the caller needs again at that point.
 */
#include "sheet_controls.h"

#include "core/export/encoder.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "sheet_parts.h"
#include "ui/alert.h"
#include "ui/tool_buttons.h"
#include "ui/widgets/batch_delegate.h"
#include "ui/widgets/hop_chon.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/metrics.h"
#include "ui/widgets/nut_sort.h"
#include "ui/widgets/o_nhap.h"
#include "ui/widgets/preset_card.h"
#include "ui/widgets/scrub_edit.h"
#include "ui/widgets/slider_row.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

using sheet::named;
using sheet::row;

namespace {

// The loop gives one card each for the plain, the chosen and the switched-off state, from the
// first three presets. The last card leaves out the final argument, to show the other form of the
// card next to them.
void preset_cards(QVBoxLayout* column)
{
    QHBoxLayout* line = row(column, QStringLiteral("preset cards"));
    for (int i = 0; i < 3; ++i) {
        auto* card = new widgets::PresetCard(encoder::PRESETS[std::size_t(i)], i, nullptr, true);
        card->setFixedWidth(124);
        card->set_on(i == 1);
        card->set_off(i == 2);
        line->addWidget(card);
    }
    auto* listed = new widgets::PresetCard(encoder::PRESETS[0], 0);
    listed->setFixedWidth(200);
    line->addWidget(listed);
    line->addStretch();
}

void slider_rows(QVBoxLayout* column)
{
    QHBoxLayout* line = row(column, QStringLiteral("slider rows"));
    // The slider runs over the positions 0 to 7 while its text shows a frame rate, so the label
    // has to be set by hand.
    auto* rate = new widgets::SliderRow(QStringLiteral("Frame rate"), 0, 7, 3);
    rate->set_text(QStringLiteral("12,5 fps"));
    line->addWidget(rate, 1);
    // Zero is the middle of this range, and the next row adds values on either side of it: −20 and
    // 60.
    auto* zero = new widgets::SliderRow(QStringLiteral("Exposure"), -100, 100, 0, nullptr, true, true, true);
    line->addWidget(zero, 1);
    line = row(column, QString());
    auto* minus = new widgets::SliderRow(QStringLiteral("Tint"), -100, 100, -20, nullptr, true, true, true);
    line->addWidget(minus, 1);
    auto* off = new widgets::SliderRow(QStringLiteral("Disabled"), -100, 100, 60, nullptr, true, false, true);
    off->setEnabled(false);
    line->addWidget(off, 1);
}

// Returns the field to be given the focus once the window shows.
QWidget* fields(QVBoxLayout* column)
{
    QHBoxLayout* line = row(column, QStringLiteral("number boxes"));
    // Only remembered here: the window is not shown yet and could not give the box the active
    // focus. The caller uses the result without a check, so the list of states must keep its
    // "focus" entry.
    QWidget* focused = nullptr;
    for (const char* state : {"rest", "hover", "focus", "disabled"}) {
        auto* box = new widgets::ScrubEdit(-100, 100);
        box->set_value(42);
        box->setFixedWidth(56);
        line->addWidget(box);
        // No pointer is over the window while it is grabbed. This attribute is what Qt's styles
        // read for hovering, so setting it brings out the hover look.
        if (qstrcmp(state, "hover") == 0)
            box->setAttribute(Qt::WA_UnderMouse);
        if (qstrcmp(state, "focus") == 0)
            focused = box;
        box->setEnabled(qstrcmp(state, "disabled") != 0);
    }
    // No focus state here, as only one widget in a window can have the focus and the number box
    // above takes it.
    for (const char* state : {"rest", "hover", "disabled"}) {
        auto* field = new widgets::ONhap;
        field->setText(QStringLiteral("1280"));
        field->setFixedSize(72, widgets::ROW_H);
        if (qstrcmp(state, "hover") == 0)
            field->setAttribute(Qt::WA_UnderMouse);
        field->setEnabled(qstrcmp(state, "disabled") != 0);
        line->addWidget(field);
    }
    line->addStretch();
    return focused;
}

// Returns the size box, whose list is opened later. Its current row is 3 of 0 to 4, so one row is
// left after it for the highlight; shortening the list would break that.
widgets::HopChon* drop_downs(QVBoxLayout* column)
{
    QHBoxLayout* line = row(column, QStringLiteral("drop-downs"));
    auto* sizes = new widgets::HopChon(nullptr, false);
    sizes->addItems({QStringLiteral("2160p"), QStringLiteral("1440p  · High"), QStringLiteral("1080p  · High"),
                     QStringLiteral("720p  · Medium"), QStringLiteral("480p  · Low")});
    sizes->setCurrentIndex(3);
    sizes->setFixedSize(150, 28);
    line->addWidget(sizes);
    // Shows what a box of 150 px does with a text that does not fit.
    auto* long_one = new widgets::HopChon(nullptr, false);
    long_one->addItem(QStringLiteral("A language name far too long to fit"));
    long_one->setFixedSize(150, 28);
    line->addWidget(long_one);
    auto* centred = new widgets::HopChon;
    centred->addItem(QStringLiteral("Centred"));
    centred->setFixedSize(120, 28);
    line->addWidget(centred);
    auto* off = new widgets::HopChon(nullptr, false);
    off->addItem(QStringLiteral("Disabled"));
    off->setEnabled(false);
    off->setFixedSize(120, 28);
    line->addWidget(off);
    line->addStretch();
    return sizes;
}

// An empty kind leaves the button without an icon. The default hint colour is white at alpha 102,
// fainter than the 179 given to the wide button below.
widgets::KeyButton* key_button(const QString& kind, const QString& text, const QString& hint, int hint_px = 10,
                               const QColor& colour = QColor(255, 255, 255, 102))
{
    auto* button = named(new widgets::KeyButton(hint, hint_px, colour), "TrimTool");
    button->setText(text);
    if (!kind.isEmpty()) {
        button->setIcon(icons::icon(kind, theme::AMBER, 16));
        button->setIconSize(QSize(16, 16));
    }
    return button;
}

void buttons(QVBoxLayout* column)
{
    QHBoxLayout* line = row(column, QStringLiteral("key buttons"));
    line->addWidget(key_button(QStringLiteral("mark_in"), QStringLiteral("Set IN"), QStringLiteral("I")));
    line->addWidget(key_button(QStringLiteral("mark_out"), QStringLiteral("Set OUT"), QStringLiteral("O")));
    auto* clear = key_button(QStringLiteral("trash"), QStringLiteral("Clear"), QStringLiteral("⌥X"));
    clear->setEnabled(false);
    line->addWidget(clear);
    line->addWidget(key_button(QStringLiteral("mark_in"), QStringLiteral("No hint"), QString()));
    auto* wide = key_button(QString(), QStringLiteral("Export"), QStringLiteral("⌘E"), 11, QColor(255, 255, 255, 179));
    wide->setFixedWidth(140);
    line->addWidget(wide);
    line->addStretch();

    line = row(column, QStringLiteral("bar buttons"));
    line->addWidget(app::bar_button(QStringLiteral("wand"), QStringLiteral("Adjust"), 15, true));
    QToolButton* on = app::bar_button(QStringLiteral("sliders"), QStringLiteral("Settings"), 15, true);
    // Qt ignores this call on a button that is not checkable. The same kind of button stands
    // unchecked before it for comparison.
    on->setChecked(true);
    line->addWidget(on);
    line->addWidget(app::bar_button(QStringLiteral("gear"), QStringLiteral("Preferences"), 15));
    line->addWidget(app::tool_button(QStringLiteral("search"), QStringLiteral("Fit"), 18));
    line->addWidget(new widgets::NutSort({{QStringLiteral("added"), QStringLiteral("Date added")}},
                                         QStringLiteral("added"), QStringLiteral("Sort")));
    line->addStretch();
}

// Five queue rows painted straight by the row painter: their states cannot all be had from one live list.
QPixmap batch_rows()
{
    // What one row is painted from. A percent of −1 goes with the rows that have no progress to
    // show, the waiting and the broken one; 0 is a job that has begun.
    struct Row {
        const char* title;
        const char* meta;
        int percent;
        bool poster;
        QStyle::State state;
    };
    const Row rows[] = {
        {"holiday clip with a rather long name.mp4", "Waiting · 720p", -1, false, QStyle::State_Enabled},
        {"interview_take_03.mov", "Starting · 1080p", 0, true, QStyle::State_Enabled},
        {"drone.mp4", "Exporting · 40 %", 40, true, QStyle::State_Enabled | QStyle::State_Selected},
        {"cat.webm", "Done · 3,4 MB", 100, true, QStyle::State_Enabled | QStyle::State_MouseOver},
        {"broken.avi", "Can't read this file", -1, false, QStyle::State_Enabled},
    };
    const int width = 360, height = 63;
    QPixmap sheet(width, height * int(std::size(rows)));
    sheet.fill(QColor(theme::PANEL));
    QPixmap poster(84, 47);
    // A new pixmap holds undefined pixels, so the gradient has to cover all of it. Painting is
    // ended explicitly before the pixmap is copied into the icons.
    QPainter poster_painter(&poster);
    QLinearGradient sky(0, 0, 84, 47);
    sky.setColorAt(0, QColor(QStringLiteral("#3fb6ff")));
    sky.setColorAt(1, QColor(QStringLiteral("#1b3b6f")));
    poster_painter.fillRect(poster.rect(), sky);
    poster_painter.end();

    QStandardItemModel model;
    widgets::BatchDelegate painter_of_rows;
    QPainter painter(&sheet);
    int y = 0;
    for (const Row& job : rows) {
        // The model takes over the item when it is appended, so nothing is deleted here.
        auto* item = new QStandardItem;
        item->setData(QString::fromUtf8(job.title), widgets::BatchDelegate::TITLE);
        item->setData(QString::fromUtf8(job.meta), widgets::BatchDelegate::META);
        item->setData(job.percent, widgets::BatchDelegate::PHAN_TRAM);
        if (job.poster)
            item->setIcon(QIcon(poster));
        model.appendRow(item);
        // Does the work of a list view by hand: each row gets its own rectangle, 63 px below the
        // one before, and its state flags. The index is that of the item just appended, always the
        // last one.
        QStyleOptionViewItem option;
        option.rect = QRect(0, y, width, height);
        option.state = job.state;
        option.font = QApplication::font();
        painter_of_rows.paint(&painter, option, model.index(model.rowCount() - 1, 0));
        y += height;
    }
    return sheet;
}

// The application's own box as the alert shows it, grabbed while it waits for an answer.
QPixmap alert_shot()
{
    QPixmap shot;
    QTimer::singleShot(0, [&shot] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        shot = box->grab();
        box->close();
    });
    app::alert(nullptr,
               QStringLiteral("The clip “**holiday <4K>.mov**” is long.\nIts GIF may be large.\n\nExport anyway?"),
               true);
    return shot;
}

}  // namespace

QPixmap controls_sheet(QApplication& app)
{
    // Lives on the stack and owns the controls, which go with it at the end. The pictures taken
    // from them are independent and stay valid.
    QWidget window;
    window.setFixedWidth(900);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    preset_cards(column);
    slider_rows(column);
    QWidget* focused = fields(column);
    widgets::HopChon* sizes = drop_downs(column);
    buttons(column);
    column->addStretch();

    window.show();
    window.activateWindow();
    focused->setFocus();
    // Showing, activating and focusing take effect through queued events. Without this step the
    // grab could miss the focus look.
    app.processEvents();
    const QPixmap controls = window.grab();

    // The size list open, the pointer on the row after the current one.
    sizes->showPopup();
    // Moves only the highlight in the open list; the box itself keeps its current entry.
    QAbstractItemView* list = sizes->view();
    list->setCurrentIndex(list->model()->index(4, 0));
    app.processEvents();
    // The view sits inside a popup window of its own, so grabbing that window includes the frame
    // around the list.
    const QPixmap popup = list->window()->grab();
    sizes->hidePopup();

    const QPixmap rows = batch_rows();
    const QPixmap box = alert_shot();

    const int side = std::max({popup.width(), rows.width(), box.width()});
    // The 32 are a margin of 16 on each side of the right column, which is as wide as its widest
    // part. The 64 are 16 above the first part and 16 after each of the three, matching the steps
    // of y below.
    QPixmap sheet(controls.width() + side + 32,
                  std::max(controls.height(), popup.height() + rows.height() + box.height() + 64));
    sheet.fill(QColor(theme::BG));
    QPainter painter(&sheet);
    painter.drawPixmap(0, 0, controls);
    int y = 16;
    for (const QPixmap* part : {&popup, &rows, &box}) {
        painter.drawPixmap(controls.width() + 16, y, *part);
        y += part->height() + 16;
    }
    return sheet;
}
