// The adjust column: light, colour, transform and crop, each on a card of its own in the order people work (the
// light first, then the colour, then the framing), with the Reset button and the output size under the cards.
// The handlers that keep the grade, the controls and the preview in step are in adjust_grade.cpp.
#include "ui/main_window.h"

#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "ui/widgets/metrics.h"
#include "ui/widgets/quiet_slider.h"
#include "ui/widgets/scrub_edit.h"
#include "ui/widgets/slider_row.h"
#include "ui/widgets/tap_label.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

// Order matters here: the panel opens a new card whenever the group key differs from the row
// before, so rows of one group must stand together or their title would appear twice. The first
// entry of each row is the field name under which its value is set and its control is stored.
const QList<MainWindow::GradeRow>& MainWindow::GRADE_ROWS()
{
    static const QList<GradeRow> rows{
        {QLatin1StringView("exposure"), QLatin1StringView("grade.g_light"), QLatin1StringView("grade.exposure")},
        {QLatin1StringView("contrast"), QLatin1StringView("grade.g_light"), QLatin1StringView("grade.contrast")},
        {QLatin1StringView("highlight"), QLatin1StringView("grade.g_light"), QLatin1StringView("grade.highlight")},
        {QLatin1StringView("shadow"), QLatin1StringView("grade.g_light"), QLatin1StringView("grade.shadow")},
        {QLatin1StringView("temp"), QLatin1StringView("grade.g_colour"), QLatin1StringView("grade.temp")},
        {QLatin1StringView("tint"), QLatin1StringView("grade.g_colour"), QLatin1StringView("grade.tint")},
        {QLatin1StringView("saturation"), QLatin1StringView("grade.g_colour"), QLatin1StringView("grade.saturation")},
    };
    return rows;
}

// Builds the panel from top to bottom with two local helpers: open_card() starts a titled card and
// add_row() fills whichever card was opened last. The timer `_grade_hen` and the button
// `btn_grade_tgl` are connected near the end, so both must exist before this runs. The panel is
// created without a parent and returned for the caller to place.
QFrame* MainWindow::_build_grade_panel()
{
    grade_panel = new QFrame;
    grade_panel->setObjectName(QStringLiteral("Sidebar"));
    grade_panel->setMinimumWidth(RIGHT_W);
    auto* outer = new QVBoxLayout(grade_panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("SideScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content follow the width of the viewport, which is needed because the horizontal
    // scroll bar is switched off.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("SideContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(theme::PAD, theme::PAD, theme::PAD, theme::GAP);
    column->setSpacing(theme::GAP);
    // The content already has its layout at this point, as QScrollArea requires; rows added to
    // that layout later still show.
    scroll->setWidget(content);

    // Shared by both helpers through capture by reference. It is null until the first open_card(),
    // so add_row() must not be called before that.
    QVBoxLayout* card = nullptr;
    const auto open_card = [&](const QString& title_key) {
        // Extra space goes between cards only; the first one starts right at the top margin.
        if (card)
            column->addSpacing(theme::SPACE[0]);
        auto* title = new QLabel(i18n::t(title_key));
        title->setObjectName(QStringLiteral("GroupTitle"));
        column->addWidget(title);
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("Card"));
        card = new QVBoxLayout(frame);
        card->setContentsMargins(theme::GAP, theme::GAP, theme::GAP, theme::GAP);
        card->setSpacing(4);
        column->addWidget(frame);
    };
    const auto add_row = [&](QLatin1StringView field, QLatin1StringView label_key, int lower, int upper,
                             bool bipolar) {
        const QString name(field);
        // A fine step for the narrow ranges, a whole unit for zoom and rotation.
        const double step = upper - lower <= 200 ? 0.5 : 1.0;
        // The ranges of -100 to 100 (width 200) and 0 to 95 get the step of 0.5, while zoom with a
        // width of 375 and rotation with 360 get 1.0.
        auto* row = new widgets::SliderRow(i18n::t(QString(label_key)), lower, upper, 0, nullptr, bipolar, true, true, step);
        // The name is captured by value because the lambda outlives this call; one pair of
        // handlers thus serves all the slider rows.
        connect(row, &widgets::SliderRow::valueChanged, this, [this, name](int v) { _grade_set(name, v); });
        connect(row, &widgets::SliderRow::resetAsked, this, [this, name] { _grade_reset_one({name}); });
        // Dragging the slider and scrubbing the number box report to the same handler, true at the
        // start and false at the end of a slider drag.
        connect(row->slider, &QSlider::sliderPressed, this, [this] { _grade_keo(true); });
        connect(row->slider, &QSlider::sliderReleased, this, [this] { _grade_keo(false); });
        connect(row->edit, &widgets::ScrubEdit::scrubbing, this, &MainWindow::_grade_keo);
        // Stored by field name so that code outside this function can find the row; the X and Y
        // boxes are kept apart in `_grade_scrubs`.
        _grade_rows.insert(name, row);
        card->addWidget(row);
    };

    // Starts empty and so differs from the first group key, which makes the first row open a card
    // before anything is added.
    QLatin1StringView group;
    for (const GradeRow& row : GRADE_ROWS()) {
        if (row.group_key != group) {
            group = row.group_key;
            open_card(QString(group));
        }
        add_row(row.field, row.label_key, -100, 100, true);
    }

    open_card(QStringLiteral("grade.g_transform"));
    // Zoom runs from 25 to 400 with no zero in its range, hence not bipolar; rotation below is
    // symmetric about zero.
    add_row(QLatin1StringView("zoom"), QLatin1StringView("grade.zoom"), 25, 400, false);
    // Goes into the transform card between zoom and rotation, because `card` still points at the
    // card opened above.
    card->addLayout(_build_position_row());
    add_row(QLatin1StringView("rotate"), QLatin1StringView("grade.rotate"), -180, 180, true);

    open_card(QStringLiteral("grade.g_crop"));
    // One slider per edge, each stopping at 95, so a single edge cannot take away the whole
    // picture.
    for (const auto& [field, label_key] : {
             std::pair{QLatin1StringView("crop_l"), QLatin1StringView("grade.crop_left")},
             std::pair{QLatin1StringView("crop_r"), QLatin1StringView("grade.crop_right")},
             std::pair{QLatin1StringView("crop_t"), QLatin1StringView("grade.crop_top")},
             std::pair{QLatin1StringView("crop_b"), QLatin1StringView("grade.crop_bottom")},
         })
        add_row(field, label_key, 0, 95, false);
    card->addSpacing(4);
    chk_crop = new QCheckBox(i18n::t(QStringLiteral("grade.drag_crop")));
    chk_crop->setToolTip(i18n::t(QStringLiteral("grade.drag_tip")));
    connect(chk_crop, &QCheckBox::toggled, this, &MainWindow::_toggle_crop_drag);
    card->addWidget(chk_crop);

    column->addSpacing(4);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(theme::TIGHT);
    btn_grade_reset = new QPushButton(i18n::t(QStringLiteral("grade.reset")));
    btn_grade_reset->setObjectName(QStringLiteral("Primary"));
    btn_grade_reset->setFixedHeight(theme::CTRL_H);
    btn_grade_reset->setCursor(Qt::PointingHandCursor);
    // Showing and hiding the button never moves the size line beside it.
    QSizePolicy keep = btn_grade_reset->sizePolicy();
    // A hidden widget normally gives up its place in the layout; this keeps it reserved.
    keep.setRetainSizeWhenHidden(true);
    btn_grade_reset->setSizePolicy(keep);
    // Hidden from the start, after the size policy is set, so its place is already kept the first
    // time the row is laid out.
    btn_grade_reset->hide();
    connect(btn_grade_reset, &QPushButton::clicked, this, &MainWindow::reset_grade);
    foot->addWidget(btn_grade_reset);
    // Pushes the size text to the right end while the button stays at the left.
    foot->addStretch();
    lbl_grade_size = new QLabel;
    lbl_grade_size->setObjectName(QStringLiteral("Muted"));
    lbl_grade_size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    foot->addWidget(lbl_grade_size);
    column->addLayout(foot);
    // Takes up the spare height, so the cards stay together at the top in a tall window.
    column->addStretch();

    connect(_grade_hen, &QTimer::timeout, this, &MainWindow::_grade_ve);
    connect(btn_grade_tgl, &QToolButton::toggled, this, &MainWindow::_toggle_grade);
    grade_panel->hide();
    // Called last, when the rows, the position boxes, the Reset button and the size label have all
    // been created.
    _sync_grade();
    return grade_panel;
}

// Puts two number boxes behind one caption instead of two slider rows. The boxes feed the same set
// and drag handlers as the sliders, but are registered in `_grade_scrubs` under "off_x" and
// "off_y".
QHBoxLayout* MainWindow::_build_position_row()
{
    const QString label = i18n::t(QStringLiteral("grade.offset"));
    auto* row = new QHBoxLayout;
    row->setSpacing(widgets::ROW_GAP);
    auto* caption = new widgets::TapLabel(label + QLatin1Char(':'));
    caption->setObjectName(QStringLiteral("Muted"));
    caption->setFixedWidth(widgets::LABEL_W);
    // A double click on the shared caption resets both axes in one call, not one after the other.
    connect(caption, &widgets::TapLabel::doubleClicked, this,
            [this] { _grade_reset_one({QStringLiteral("off_x"), QStringLiteral("off_y")}); });
    row->addWidget(caption);
    for (const auto& [field, mark_text] : {std::pair{QStringLiteral("off_x"), QStringLiteral("X")},
                                           std::pair{QStringLiteral("off_y"), QStringLiteral("Y")}}) {
        auto* mark = new QLabel(mark_text);
        mark->setObjectName(QStringLiteral("TileName"));
        row->addWidget(mark);
        auto* box = new widgets::ScrubEdit(-100, 100);
        box->setFixedWidth(56);
        // The visible X or Y is a separate label, so the box itself needs a name for screen
        // readers; the field name tells the two apart.
        box->setAccessibleName(label + QLatin1Char(' ') + field);
        box->setToolTip(i18n::t(QStringLiteral("grade.scrub_tip")));
        // Copies the field name into the lambda, since the pair it refers to is gone once the loop
        // has ended.
        connect(box, &widgets::ScrubEdit::edited, this, [this, name = field](double v) { _grade_set(name, v); });
        connect(box, &widgets::ScrubEdit::scrubbing, this, &MainWindow::_grade_keo);
        _grade_scrubs.insert(field, box);
        row->addWidget(box);
    }
    // Keeps the caption and both boxes packed to the left when the column is wider than they need.
    row->addStretch();
    return row;
}

}  // namespace app
