// The window's frame: title and sizes, the members' timers, the order of construction, and the resize handling
// that the floating parts follow.
#include "ui/main_window.h"

#include "core/base/identity.h"
#include "core/base/processor_budget.h"
#include "platform/settings.h"
#include "ui/output/ahead_build.h"
#include "ui/output/size_prediction.h"
#include "ui/widgets/video_view.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

MainWindow::MainWindow() : _preview_path(QDir(settings::folders().CACHE_DIR).filePath(QStringLiteral("preview.gif")))
{
    const identity::Identity& id = identity::current();
    setWindowTitle(id.APP_NAME + QLatin1Char(' ') + id.APP_VERSION);
    resize(1560, 900);
    setMinimumSize(1040, 660);
    _make_timers();
    _ahead = new AheadBuild(*this);
    // A build running takes the cores; the readout refreshes when it ends, and asks again.
    _prediction = new SizePrediction(
        this,
        [this]() -> std::optional<ExportJob> {
            if (!info || export_thread)
                return std::nullopt;
            // On a few cores a sample would only hold back the build ahead, whose exact size is coming.
            const ExportJob job = _cut.job();
            if (budget::usable_cores() <= budget::VIEW_CORES && _ahead->building(job))
                return std::nullopt;
            return job;
        },
        [this](const ExportJob& job) { return _ahead->pictures(job); });
    connect(_prediction, &SizePrediction::predicted, this, &MainWindow::_sync_readout);
    connect(&_cut, &CutModel::changed, this, &MainWindow::_on_cut_changed);
    preset_key = _preset_default();

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The top bar comes first: it makes the clip labels that the cut page places.
    column->addWidget(_build_top_bar());
    stack = new QStackedWidget;
    stack->addWidget(_build_cut_page());
    column->addWidget(stack, 1);
    setCentralWidget(central);
    _build_feedback(central);
    _build_regions();
    _wire_columns();
    _wire_board();
    _dat_vung(QStringLiteral("xem"));
    _build_menubar();
    _install_shortcuts();

    // A press anywhere in the window chooses the region under it.
    qApp->installEventFilter(this);
    video->setFocus();
    _pick_preset(*preset_key);
    _arm_update_check();
    QTimer::singleShot(1500, this, &MainWindow::_sweep_cache);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::_cleanup_on_quit);
}

MainWindow::~MainWindow()
{
    // Tearing the window down hides it, which takes the focus off its widgets; a number box losing its focus
    // finishes its edit, and that must reach the handlers while the members they touch still exist.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Tearing down hides the window: the build ahead must not hear of it once the members are going.
    removeEventFilter(_ahead);
}

void MainWindow::_make_timers()
{
    play_timer = new QTimer(this);
    play_timer->setTimerType(Qt::PreciseTimer);  // playback is paced by the wall clock: ticks must not drift
    connect(play_timer, &QTimer::timeout, this, &MainWindow::_on_tick);
    pump_timer = new QTimer(this);
    pump_timer->setInterval(8);
    connect(pump_timer, &QTimer::timeout, this, &MainWindow::_pump_frames);
    _thumb_timer = new QTimer(this);
    _thumb_timer->setSingleShot(true);
    _thumb_timer->setInterval(280);
    connect(_thumb_timer, &QTimer::timeout, this, &MainWindow::_start_thumbs);
    _grade_hen = new QTimer(this);
    _grade_hen->setSingleShot(true);
    _grade_hen->setInterval(16);
    _toast_timer = new QTimer(this);
    _toast_timer->setSingleShot(true);
}

void MainWindow::_zoom_window()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    _fit_body();
    _place_toast();
    _place_pill();
    // The strip is re-tiled for the new width.
    if (info)
        _thumb_timer->start();
}

}  // namespace app
