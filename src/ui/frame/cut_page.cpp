// The cut page: the three columns side by side, the cut column's rows, and the tiers of the two side columns.
// The columns and rows that other parts of the window fill are placed here as frames of their final name and size.
#include "ui/main_window.h"

#include "ui/batch/batch_panel.h"
#include "ui/chong_dai.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"

#include <QFrame>
#include <QSplitter>
#include <QVBoxLayout>

namespace app {

// Stacks the tiers of a side column from top to bottom, and the splitter becomes their parent.
// Equal stretch factors share out added height evenly; for the right column, _fit_right also sets
// equal heights whenever two or more tiers are showing.
QSplitter* MainWindow::_build_stack_column(const QList<QWidget*>& tiers)
{
    auto* column = new QSplitter(Qt::Vertical);
    column->setObjectName(QStringLiteral("RightStack"));
    column->setHandleWidth(12);
    // Dragging a handle cannot squeeze a tier to nothing, so a tier leaves the column only by
    // being hidden, which is the state the column layout code tests.
    column->setChildrenCollapsible(false);
    for (QWidget* tier : tiers) {
        column->addWidget(tier);
        column->setStretchFactor(column->count() - 1, 1);
    }
    return column;
}

// Needs lbl_file and lbl_meta to exist already, since _build_clip_strip places them. The video and
// the timeline are created and connected before the rows that hold them are put together.
QWidget* MainWindow::_build_cut_column()
{
    khung_xem = new QWidget;
    // _fit_body reads this minimum back as the floor below which the cut column is not planned,
    // narrowing the left column first to respect it.
    khung_xem->setMinimumWidth(MIN_CUT_W);
    video = new widgets::VideoView;
    video->set_grade(grade);
    connect(video, &widgets::VideoView::cropChanged, this, &MainWindow::_crop_dragged);
    connect(video, &widgets::VideoView::cropClosed, this, &MainWindow::_crop_closed);
    timeline = new widgets::Timeline;
    timeline->setAcceptDrops(true);
    connect(video, &widgets::VideoView::fileDropped, this, &MainWindow::load);
    connect(timeline, &widgets::Timeline::fileDropped, this, &MainWindow::load);
    connect(timeline, &widgets::Timeline::seeked, this, [this](int frame) { seek(frame); });
    // Refreshes the preview state and the readout only; recording an undo step is left to
    // operations such as mark_in, which call _push_history themselves.
    connect(timeline, &widgets::Timeline::trimChanged, this, &MainWindow::_on_trim_changed);
    connect(timeline, &widgets::Timeline::scrubStarted, this, &MainWindow::_pause_for_scrub);
    connect(timeline, &widgets::Timeline::scrubEnded, this, &MainWindow::_end_scrub);
    connect(timeline, &widgets::Timeline::viewMoved, this, &MainWindow::_thumbs_soon);
    connect(timeline, &widgets::Timeline::speedPicked, this, &MainWindow::_set_speed);
    _dai = new _ChongDai;
    _dai->addWidget(timeline);
    _dai->addWidget(new QWidget);  // the internal channel's edit strip

    auto* rows = new QVBoxLayout(khung_xem);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(_build_clip_strip());
    // The only row with a stretch factor, so extra window height goes to the picture.
    rows->addWidget(video, 1);
    rows->addWidget(_build_transport());
    rows->addWidget(_dai);
    rows->addWidget(_build_bottom_bar());
    return khung_xem;
}

QWidget* MainWindow::_build_cut_page()
{
    fetch_panel = new QWidget;
    batch = new batch::BatchPanel([this](const QString& kind, const QString& text, bool primary) {
        return _foot_button(kind, text, primary);
    });
    connect(batch, &batch::BatchPanel::xin_chay, this, &MainWindow::_batch_chay);
    connect(batch, &batch::BatchPanel::doi_khac, this, &MainWindow::_sync_readout);
    connect(batch, &batch::BatchPanel::vua_tha, this, [this] { _dat_vung(QStringLiteral("hang")); });
    trans = new QWidget;
    _left = _build_stack_column({fetch_panel, batch, trans});
    // Tiers and column are hidden explicitly, because _fit_body gives a hidden left column a width
    // of 0.
    for (QWidget* tier : {fetch_panel, static_cast<QWidget*>(batch), trans})
        tier->hide();
    _left->hide();

    _build_sidebar();
    _build_grade_panel();
    board = new board::ClipboardPanel;
    // Starts hidden; _toggle_board fills it with clips when it is asked for.
    board->hide();
    _right = _build_stack_column({side, grade_panel, board});

    _body = new QSplitter(Qt::Horizontal);
    _body->setObjectName(QStringLiteral("Body"));
    // _fit_body takes both handles off the width: a body 1000 wide leaves 998 for the columns.
    _body->setHandleWidth(1);
    _body->setChildrenCollapsible(false);
    // The order is fixed: _fit_body and _truot address the columns by index, 0 for left, 1 for cut
    // and 2 for right.
    _body->addWidget(_left);
    _body->addWidget(_build_cut_column());
    _body->addWidget(_right);
    // Only the middle column stretches, so resizing the window leaves the side columns at their
    // widths while the cut column has room to give.
    _body->setStretchFactor(0, 0);
    _body->setStretchFactor(1, 1);
    _body->setStretchFactor(2, 0);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_body);
    return page;
}

}  // namespace app
