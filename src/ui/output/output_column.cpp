// The output column: the three presets, the custom size, rate and quality, and the foot with the readout and the
// build buttons.
// Every control writes `st`; `_syncing` keeps the code's own writes into the controls from counting as edits.
#include "ui/main_window.h"

#include "core/base/numbers.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "ui/constants.h"
#include "ui/formats.h"
#include "ui/widgets/hop_chon.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/metrics.h"
#include "ui/widgets/o_nhap.h"
#include "ui/widgets/preset_card.h"
#include "ui/widgets/quiet_slider.h"
#include "ui/widgets/slider_row.h"
#include "ui/widgets/thanh_chay.h"
#include "ui/widgets/video_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace app {

namespace {

// For plain lookups by a fixed key. Texts with placeholders to fill, such as dyn.original_dim,
// call i18n::t directly with their values.
QString tr_key(const char* key)
{
    return i18n::t(QLatin1String(key));
}

// The object name is what a style sheet can select the label by. The label starts without a parent
// and gets one when its layout is installed on a widget.
QLabel* named_label(const QString& text, const char* name)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The limits the "fit under" list offers, in bytes as chat and mail count them.
constexpr std::array<std::int64_t, 4> FIT_LIMITS{5'000'000, 8'000'000, 10'000'000, 25'000'000};

// A row of the custom card: the caption "{name}:" at the label width, then its controls.
QHBoxLayout* captioned_row(const char* name_key)
{
    // Created without a parent: the caller must add the row to another layout, which then owns it.
    auto* row = new QHBoxLayout;
    row->setSpacing(widgets::ROW_GAP);
    QLabel* caption = named_label(tr_key(name_key) + QLatin1Char(':'), "Muted");
    // One fixed width for every caption, so the controls of all the custom card's rows start at
    // the same x.
    caption->setFixedWidth(widgets::LABEL_W);
    row->addWidget(caption);
    return row;
}

// A drop-down of the custom card, named for assistive tools.
widgets::HopChon* choice_box(const char* name_key)
{
    auto* box = new widgets::HopChon(nullptr, false);
    box->setFixedHeight(widgets::ROW_H);
    box->setCursor(Qt::PointingHandCursor);
    box->setAccessibleName(tr_key(name_key));
    return box;
}

// The frame's layout is always a QVBoxLayout. _build_sidebar casts layout() back to that type
// without a check, so another kind of layout here would break those casts.
QFrame* card_frame(int spacing)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("Card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(theme::GAP, theme::GAP, theme::GAP, theme::GAP);
    column->setSpacing(spacing);
    return card;
}

// Shared by _sync_controls and _on_fps_slider, so a rate reads the same whether the code or the
// user set it.
QString fps_text(double fps)
{
    return vn(numbers::general(fps));
}

// Both kinds of foot button get this whole sheet, and the object name decides which rules apply.
// _foot_button fills %1 to %5 by position: accent, accent on hover, accent when pressed, the faint
// text both disabled rules share, and the ghost button's text. A colour added here needs its
// argument added there in the same place.
const char* FOOT_STYLE = R"(
QToolButton#PrimaryTool { background: %1; color: #ffffff; font-size: 13px; font-weight: 600; border: none;
    border-radius: 7px; padding: 0px 14px; }
QToolButton#PrimaryTool:hover { background: %2; }
QToolButton#PrimaryTool:pressed { background: %3; }
QToolButton#PrimaryTool:disabled { background: rgba(255, 255, 255, 0.08); color: %4; }
QToolButton#GhostTool { background: rgba(255, 255, 255, 0.10); color: %5; font-size: 12px; font-weight: 500;
    border: none; border-radius: 7px; padding: 0px 12px; }
QToolButton#GhostTool:hover { background: rgba(255, 255, 255, 0.15); }
QToolButton#GhostTool:pressed { background: rgba(255, 255, 255, 0.20); }
QToolButton#GhostTool:disabled { background: rgba(255, 255, 255, 0.05); color: %4; }
)";

}  // namespace

// `primary` picks the object name, and through it the half of FOOT_STYLE that applies, as well as
// the icon's colour. The height set here is only a starting value, which the caller may replace.
widgets::KeyButton* MainWindow::_foot_button(const QString& kind, const QString& text, bool primary,
                                            const QString& hint)
{
    auto* button = new widgets::KeyButton(hint, 11, QColor(255, 255, 255, 179));
    button->setObjectName(primary ? QStringLiteral("PrimaryTool") : QStringLiteral("GhostTool"));
    button->setText(text);
    button->setIcon(icons::icon(kind, primary ? QStringLiteral("#ffffff") : QString(theme::TEXT), 16));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(theme::CTRL_H_BIG);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(QString::fromLatin1(FOOT_STYLE)
                              .arg(theme::ACCENT, theme::ACCENT_HOVER, theme::ACCENT_DIM, theme::TEXT_FAINT, theme::TEXT));
    return button;
}

// Builds the column from the top down and keeps the controls in members for the sync methods to
// write to. Everything but the foot goes into a scroll area. Sizes and texts are placeholders
// until _fill_dim_combo, _sync_controls and _sync_readout run; only the fit row shows its stored
// value at once.
QFrame* MainWindow::_build_sidebar()
{
    side = new QFrame;
    side->setObjectName(QStringLiteral("Sidebar"));
    side->setMinimumWidth(RIGHT_W);
    auto* outer = new QVBoxLayout(side);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("SideScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the column's width, and as the horizontal bar is off, anything with a
    // larger minimum width would be cut off rather than scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolled down to a sliver rather than asking the tier for a scroll bar's height: the foot below needs it.
    scroll->setMinimumHeight(1);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("SideContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(theme::PAD, theme::PAD, theme::PAD, theme::GAP);
    column->setSpacing(theme::GAP);

    column->addWidget(named_label(tr_key("side.preset"), "GroupTitle"));
    auto* card_row = new QHBoxLayout;
    card_row->setSpacing(theme::TIGHT);
    for (const encoder::Preset& preset : encoder::PRESETS) {
        // The second argument numbers the cards from 1 in the order of PRESETS. It is taken from
        // the size of `cards`, so each card must be appended before the next is made.
        auto* card = new widgets::PresetCard(preset, static_cast<int>(cards.size()) + 1, nullptr, true);
        connect(card, &widgets::PresetCard::picked, this, &MainWindow::_pick_preset);
        card_row->addWidget(card, 1);
        cards.append(card);
    }
    column->addLayout(card_row);

    column->addSpacing(theme::SPACE[0]);
    column->addWidget(named_label(tr_key("side.custom"), "GroupTitle"));
    QFrame* custom = card_frame(theme::TIGHT);
    auto* custom_rows = static_cast<QVBoxLayout*>(custom->layout());

    cmb_dim = choice_box("side.size");
    // The list's data are heights, with two special values: -1 for the source's own size and 0 for
    // a custom one. This entry is added before the signal is connected, as the first item of an
    // empty list changes the current index.
    cmb_dim->addItem(QStringLiteral("—"), -1);
    connect(cmb_dim, &QComboBox::currentIndexChanged, this, &MainWindow::_on_dim_combo);
    QHBoxLayout* size_row = captioned_row("side.size");
    size_row->addWidget(cmb_dim, 1);
    custom_rows->addLayout(size_row);

    QHBoxLayout* wh_row = captioned_row("side.wh");
    auto make_field = [this](const char* name_key, const QString& which) {
        auto* field = new widgets::ONhap(nullptr, widgets::ROW_H);
        field->setAlignment(Qt::AlignCenter);
        field->setAccessibleName(tr_key(name_key));
        // editingFinished comes on Enter or on leaving the field, not with each key, so a
        // half-typed number is not taken. The side is captured by value because the handler
        // outlives this call.
        connect(field, &QLineEdit::editingFinished, this, [this, which] { _on_size_typed(which); });
        return field;
    };
    ed_w = make_field("side.width", QStringLiteral("w"));
    ed_h = make_field("side.height", QStringLiteral("h"));
    wh_row->addWidget(ed_w, 1);
    wh_row->addWidget(named_label(QStringLiteral("×"), "Faint"));
    wh_row->addWidget(ed_h, 1);
    custom_rows->addLayout(wh_row);

    // The slider's value is an index into FPS_STEPS, not a rate: _on_fps_slider turns it into one
    // and nearest_fps_index turns a rate back.
    sl_fps = new widgets::SliderRow(QStringLiteral("FPS"), 0, static_cast<int>(encoder::FPS_STEPS.size()) - 1, 3);
    connect(sl_fps, &widgets::SliderRow::valueChanged, this, &MainWindow::_on_fps_slider);
    sl_q = new widgets::SliderRow(tr_key("side.quality"), 10, 100, 70);
    connect(sl_q, &widgets::SliderRow::valueChanged, this, &MainWindow::_on_quality_slider);
    custom_rows->addWidget(sl_fps);
    custom_rows->addWidget(sl_q);
    _build_fit_row(custom_rows);
    column->addWidget(custom);
    // Takes up the spare height, so the groups stay together at the top of the scroll area.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The readout sits in the foot with the buttons, outside the scroll area: what the export will make and the
    // buttons that make it stay in sight however little room the adjust column or the board leave this tier.
    auto* foot = new QWidget;
    foot->setObjectName(QStringLiteral("SideFoot"));
    auto* foot_rows = new QVBoxLayout(foot);
    foot_rows->setContentsMargins(theme::PAD, theme::GAP, theme::PAD, theme::PAD);
    foot_rows->setSpacing(theme::TIGHT);
    foot_rows->addWidget(named_label(tr_key("side.info"), "GroupTitle"));
    QFrame* readout = card_frame(4);
    // Each name serves twice: after "side." it is the caption's text key, and alone it is the key
    // in `rows`. _sync_readout looks the labels up by the same names and uses them without a
    // check, so a name changed here must change there too.
    for (const char* name : {"range", "dur", "speed", "est"}) {
        auto* row = new QHBoxLayout;
        // The joined QByteArray lives until the end of the full statement, so the pointer from
        // constData() stays good throughout the tr_key call.
        row->addWidget(named_label(tr_key((QByteArray("side.") + name).constData()), "Muted"));
        row->addStretch(1);
        QLabel* value = named_label(QStringLiteral("—"), "Summary");
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        static_cast<QVBoxLayout*>(readout->layout())->addLayout(row);
        rows.insert(QLatin1String(name), value);
    }
    foot_rows->addWidget(readout);
    foot_rows->addSpacing(theme::GAP);
    bar_export = new widgets::ThanhChay;
    bar_export->setObjectName(QStringLiteral("DlgBar"));
    bar_export->setFixedHeight(18);
    bar_export->setRange(0, 100);
    // A hidden widget takes no room in its layout, so the buttons sit right below the readout
    // until the bar is shown.
    bar_export->hide();
    foot_rows->addWidget(bar_export);

    btn_copy = _foot_button(QStringLiteral("copy"), tr_key("act.copy"), true, i18n::phim(QStringLiteral("⌘C")));
    btn_copy->setToolTip(tr_key("act.copy_tip"));
    connect(btn_copy, &QToolButton::clicked, this, [this] { copy_gif(); });
    foot_rows->addWidget(btn_copy);
    btn_export = _foot_button(QStringLiteral("download"), tr_key("act.export"), false);
    // Replaces the height _foot_button set, as for the board button below, which leaves copy the
    // only one at CTRL_H_BIG.
    btn_export->setFixedHeight(theme::CTRL_H);
    btn_export->setToolTip(tr_key("act.export_tip"));
    connect(btn_export, &QToolButton::clicked, this, &MainWindow::export_gif);
    btn_board = _foot_button(QStringLiteral("copy"), tr_key("act.board"), false);
    btn_board->setFixedHeight(theme::CTRL_H);
    btn_board->setToolTip(tr_key("act.board_tip"));
    connect(btn_board, &QToolButton::clicked, this, &MainWindow::show_board);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    pair->addWidget(btn_export, 1);
    pair->addWidget(btn_board, 1);
    foot_rows->addLayout(pair);
    outer->addWidget(foot);
    return side;
}

// Must create both the list and the field before its closing _sync_fit, which writes to both. The
// parameter `rows` is the card's layout and hides the member of the same name, which holds the
// readout's labels.
void MainWindow::_build_fit_row(QVBoxLayout* rows)
{
    cmb_fit = choice_box("side.fit");
    cmb_fit->addItem(tr_key("side.fit_off"), qlonglong(0));
    // The caption is a whole-number division, 8'000'000 / 1'000'000 giving "8 MB", so a limit that
    // is not a whole number of millions would be shown rounded down.
    for (const std::int64_t limit : FIT_LIMITS)
        cmb_fit->addItem(QStringLiteral("%1 MB").arg(limit / 1'000'000), qlonglong(limit));
    // The same -1 as TYPED in fit_under.cpp; the two must stay equal, or choosing this entry would
    // store -1 as a limit instead of opening the field.
    cmb_fit->addItem(tr_key("side.fit_typed"), qlonglong(-1));
    // Connected only once the list is full. The first addItem moves the current index to 0, and
    // _on_fit_combo would take that for a choice of "off" and write 0 over the stored limit.
    connect(cmb_fit, &QComboBox::currentIndexChanged, this, &MainWindow::_on_fit_combo);
    ed_fit = new widgets::ONhap(nullptr, widgets::ROW_H);
    ed_fit->setAlignment(Qt::AlignCenter);
    ed_fit->setAccessibleName(tr_key("side.fit_value"));
    ed_fit->setPlaceholderText(QStringLiteral("12M"));
    connect(ed_fit, &QLineEdit::editingFinished, this, &MainWindow::_on_fit_typed);
    QHBoxLayout* row = captioned_row("side.fit");
    row->addWidget(cmb_fit, 1);
    row->addWidget(ed_fit, 1);
    rows->addLayout(row);
    // Shows the stored limit and hides the field unless it is needed. A stored 12'000'000 is in no
    // entry, so the list goes to the typed one and the field reads 12M.
    _sync_fit();
}

// Rebuilds the size list for the loaded source. clear() and the first addItem both change the
// current index, hence `_syncing`; its former value is put back, not false, so a caller already
// holding it keeps its guard. The list is left on its first entry, and _sync_controls then picks
// the right one.
void MainWindow::_fill_dim_combo()
{
    const bool was = std::exchange(_syncing, true);
    cmb_dim->clear();
    const int w = info ? info->width : 0;
    const int h = info ? info->height : 0;
    cmb_dim->addItem(w ? i18n::t(QStringLiteral("dyn.original_dim"), {{QStringLiteral("w"), w}, {QStringLiteral("h"), h}})
                       : tr_key("side.original"),
                     -1);
    // Only steps below the source's height are offered: for a source 1080 high, a step of 1080 is
    // skipped, since the first entry stands for it. With no source h is 0 and no step is added.
    for (const int s : DIM_STEPS) {
        if (h == 0 || s >= h)
            continue;
        const QString height_name = QString::number(s) + QLatin1Char('p');
        const auto title = DIM_PRESET().constFind(s);
        const QString name =
            title == DIM_PRESET().constEnd() ? height_name : i18n::t(*title) + QLatin1Char(' ') + height_name;
        // The same call _on_dim_combo makes for this height, so the size in the caption is the one
        // the choice asks for.
        const QSize out = encoder::fit(QSize(w, h), {encoder::Side::height, static_cast<double>(s)});
        cmb_dim->addItem(QStringLiteral("%1, %2×%3").arg(name).arg(out.width()).arg(out.height()), s);
    }
    cmb_dim->addItem(tr_key("side.custom_dim"), 0);
    _syncing = was;
}

// A stored key counts only if a preset still has it; otherwise the last preset is the default.
// PRESETS must not be empty, as back() needs an element.
QString MainWindow::_preset_default() const
{
    const QString stored = settings::get(QStringLiteral("default_preset")).toString();
    for (const encoder::Preset& preset : encoder::PRESETS) {
        if (stored == QLatin1String(preset.key))
            return stored;
    }
    return QLatin1String(encoder::PRESETS.back().key);
}

void MainWindow::_pick_preset(const QString& key)
{
    _cut.pick_preset(key);
}

void MainWindow::_clear_preset()
{
    _cut.let_preset_go();
}

// Lights the picked card, or none. With no preset the size list goes to its custom entry even when
// the height matches a listed step. _sync_controls picks the entry by height alone, so if it runs
// after this, it undoes that.
void MainWindow::_show_preset()
{
    const QLatin1String picked(preset_key ? encoder::preset_by_key(*preset_key).key : "");
    for (widgets::PresetCard* card : cards)
        card->set_on(preset_key && QLatin1String(card->preset.key) == picked);
    if (preset_key)
        return;
    // Until _fill_dim_combo has run the list holds only its placeholder, so findData gives -1 and
    // the list is left alone.
    const int custom = cmb_dim->findData(0);
    if (custom >= 0 && cmb_dim->currentIndex() != custom) {
        // Without the guard this move would reach _on_dim_combo with datum 0, which lets the
        // preset go once more.
        const bool was = std::exchange(_syncing, true);
        cmb_dim->setCurrentIndex(custom);
        _syncing = was;
    }
}

// Writes `st` into the controls, the opposite way to the handlers below. Each way out must put
// `_syncing` back, the early return without a source included, or later edits would be ignored.
void MainWindow::_sync_controls()
{
    const bool was = std::exchange(_syncing, true);
    // A dash without a source, and an empty field for a side that is 0.
    const auto field_text = [this](int value) {
        if (!info)
            return QStringLiteral("—");
        return value ? QString::number(value) : QString();
    };
    ed_w->setText(field_text(st.width));
    ed_h->setText(field_text(st.height));
    sl_fps->set_value_silently(encoder::nearest_fps_index(st.fps));
    sl_q->set_value_silently(st.quality);
    if (!info) {
        cmb_dim->setCurrentIndex(0);
        _syncing = was;
        return;
    }
    // The entry is found by height alone, in three tries. With a source 1080 high, 720 finds its
    // own step if listed, 1080 is no step and falls to the original entry (-1), and 500 ends at
    // custom (0).
    int item = cmb_dim->findData(st.height);
    if (item < 0 && st.height == info->height)
        item = cmb_dim->findData(-1);
    if (item < 0)
        item = cmb_dim->findData(0);
    cmb_dim->setCurrentIndex(item);
    // The slider can only stand on a step, so the text is written from `st` itself: a rate between
    // two steps still shows as it is.
    sl_fps->set_text(fps_text(st.fps));
    sl_q->set_text(QString::number(st.quality));
    _syncing = was;
}

// Ignores the code's own moves, a list without a source, and the index -1 that an emptied list
// reports. Choosing custom changes no size; it only lets the preset go.
void MainWindow::_on_dim_combo(int index)
{
    if (_syncing || !info || index < 0)
        return;
    const int datum = cmb_dim->itemData(index).toInt();
    if (datum == 0) {
        _clear_preset();
        return;
    }
    // -1 becomes the source's own height here, so the original size takes the same path as a
    // listed step.
    _cut.set_size(encoder::fit(QSize(info->width, info->height),
                               {encoder::Side::height, static_cast<double>(datum == -1 ? info->height : datum)}));
}

// Only the side just typed is held; encoder::fit works out the size from it and the source, so the
// other field's text is not read.
void MainWindow::_on_size_typed(const QString& side_name)
{
    if (_syncing || !info)
        return;
    const QString text = (side_name == QLatin1String("w") ? ed_w : ed_h)->text().trimmed();
    bool number = true;
    // An empty field counts as 0 without going through toInt, so `number` stays true. It then
    // falls under the minimum of 2, and _sync_controls puts the current size back.
    const int value = text.isEmpty() ? 0 : text.toInt(&number);
    if (!number)
        return;
    if (value < 2) {
        _sync_controls();
        return;
    }
    // Held at the source's size (a stray digit would ask for 8520 across), which the field then shows, as the
    // size list never offers more.
    const encoder::Side held = side_name == QLatin1String("w") ? encoder::Side::width : encoder::Side::height;
    _cut.set_size(encoder::fit(QSize(info->width, info->height), {held, static_cast<double>(value)}));
}

void MainWindow::_on_fps_slider(int index)
{
    if (_syncing)
        return;
    // Clamped before the cast to an unsigned index, where a -1 would turn into a huge number and
    // read outside the table.
    const double fps = encoder::FPS_STEPS[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(encoder::FPS_STEPS.size()) - 1))];
    sl_fps->set_text(fps_text(fps));
    _cut.set_rate(fps);
}

// Unlike the rate, the slider's value is the quality itself, within the 10 to 100 set when the
// slider was made.
void MainWindow::_on_quality_slider(int value)
{
    if (_syncing)
        return;
    sl_q->set_text(QString::number(value));
    _cut.set_quality(value);
}

// Hands the current grade to the video view again; without a source it does nothing.
void MainWindow::_ve_lai_khung_xem()
{
    if (info)
        video->set_grade(grade);
}

}  // namespace app
