/*
 * Keeps the queue in _jobs and draws job i in list row i, so a new order or membership has to
 * reach both. chay_tiep marks one job DANG and emits xin_chay; the receiver answers with
 * bao_tien_do and at last bao_xong, which starts the next job while _dang_chay holds. dung_han
 * breaks that chain. Thumbnails run beside it: a worker's pictures land in _anh by path, so they
 * outlast sorting and clearing.
 */
#include "batch_panel.h"

#include "anh_thread.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "ui/widgets/batch_delegate.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/nut_sort.h"

#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace batch {

namespace {

constexpr int WAIT_MS = 1500;  // the longest a closing window waits for the thumbnail worker

// The date the "created" order sorts by. A missing file counts as 1970 and so ends up behind newer
// ones; where the file system records no birth time, the last change stands in.
QDateTime created(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return QDateTime::fromSecsSinceEpoch(0);
    const QDateTime born = file.birthTime();
    return born.isValid() ? born : file.lastModified();
}

}  // namespace

const QStringList& BatchPanel::KINDS()
{
    static const QStringList kinds{".mov", ".mp4", ".m4v", ".mxf", ".mkv", ".avi", ".webm",
                                   ".mpg", ".mpeg", ".ts",  ".mts", ".m2ts", ".wmv", ".flv"};
    return kinds;
}

// The first of each pair is stored under batch_sort and compared in _xep, so a renamed key has to
// change there too.
const QList<std::pair<QString, QString>>& BatchPanel::SORTS()
{
    static const QList<std::pair<QString, QString>> sorts{{"them", "batch.sort_added"},
                                                          {"created", "batch.sort_created"},
                                                          {"name", "batch.sort_name"}};
    return sorts;
}

BatchPanel::BatchPanel(const ButtonFactory& make_button, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FetchPanel"));
    setMinimumWidth(240);
    setAcceptDrops(true);

    auto* title = new QLabel(i18n::t(QStringLiteral("batch.title")));
    title->setObjectName(QStringLiteral("GroupTitle"));
    widgets::NutSort::Items items;
    for (const auto& [key, label] : SORTS())
        items.append({key, i18n::t(label)});
    // With no stored choice the order is "them", which sorts nothing.
    _sort = new widgets::NutSort(items, settings::get(QStringLiteral("batch_sort"), QStringLiteral("them")).toString(),
                                 i18n::t(QStringLiteral("batch.sort")), theme::CTRL_H);
    connect(_sort, &widgets::NutSort::doi, this, [this](const QString& key) {
        settings::set(QStringLiteral("batch_sort"), key);
        _xep();
    });
    auto* header = new QHBoxLayout;
    header->setSpacing(theme::TIGHT);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(_sort);

    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("DlList"));
    _list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _list->setItemDelegate(new widgets::BatchDelegate(_list));
    _list->setIconSize(widgets::BatchDelegate::THUMB);
    _list->setUniformItemSizes(false);
    _list->setSpacing(0);
    // The hint label is a child of the list outside any layout, so the filter watches for resizes
    // to place it again.
    _list->installEventFilter(this);
    // Rows are dragged into the order the user wants them run in.
    _list->setDragDropMode(QAbstractItemView::InternalMove);
    _list->setDefaultDropAction(Qt::MoveAction);
    connect(_list->model(), &QAbstractItemModel::rowsMoved, this, &BatchPanel::_theo_hang);

    _empty = new QLabel(i18n::t(QStringLiteral("batch.empty")), _list);
    _empty->setObjectName(QStringLiteral("PresetNote"));
    _empty->setWordWrap(true);
    _empty->setAlignment(Qt::AlignCenter);
    // Lets mouse events through to the list beneath the hint.
    _empty->setAttribute(Qt::WA_TransparentForMouseEvents);

    _counter = new QLabel;
    _counter->setObjectName(QStringLiteral("Faint"));
    _clear = make_button(QStringLiteral("trash"), i18n::t(QStringLiteral("batch.clear")), false);
    _clear->setFixedHeight(theme::CTRL_H);
    connect(_clear, &QToolButton::clicked, this, &BatchPanel::don);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::PAD, theme::PAD, theme::PAD, theme::PAD);
    column->setSpacing(theme::GAP);
    column->addLayout(header);
    column->addWidget(_list, 1);
    column->addWidget(_counter);
    column->addWidget(_clear);
    // Comes last because it touches the list, the hint, the counter and the Clear button, which
    // must all exist by then.
    _ve_lai();
}

BatchPanel::~BatchPanel() = default;

// Finds a job by its exact path, or gives null. The pointer leads into the storage of _jobs, so it
// must not be kept across an append, a sort or an assignment to the list.
Job* BatchPanel::_job(const QString& path)
{
    for (Job& job : _jobs)
        if (job.path == path)
            return &job;
    return nullptr;
}

void BatchPanel::them(const QStringList& paths)
{
    bool added = false;
    for (const QString& path : paths) {
        // Each new job is appended at once, so this also catches repeats within one call: {a, b,
        // a} adds a and b.
        if (_job(path))
            continue;
        Job job;
        job.path = path;
        _jobs.append(job);
        added = true;
    }
    if (!added)
        return;
    _xep();
    _xin_anh();
}

void BatchPanel::_xep()
{
    // "them" matches neither branch and leaves the jobs as they stand, new ones at the end. The
    // other orders sort stably, so equal names or dates keep their places; "created" puts the
    // newest first.
    const QString order = _sort->currentData();
    if (order == QStringLiteral("name"))
        std::stable_sort(_jobs.begin(), _jobs.end(),
                         [](const Job& a, const Job& b) { return a.ten().toLower() < b.ten().toLower(); });
    else if (order == QStringLiteral("created"))
        std::stable_sort(_jobs.begin(), _jobs.end(),
                         [](const Job& a, const Job& b) { return created(a.path) > created(b.path); });
    _rebuild_rows();
    _ve_lai();
}

void BatchPanel::_rebuild_rows()
{
    // Fills the list from _jobs with blank items that _ve_dong then completes. Selection is lost,
    // since every item is new.
    _list->clear();
    for (int row = 0; row < _jobs.size(); ++row) {
        _list->addItem(new QListWidgetItem);
        _ve_dong(row);
    }
}

// Here the rows lead and _jobs follows: each row's path, kept under Qt::UserRole, looks up its
// job, and the copies are gathered in row order.
void BatchPanel::_theo_hang()
{
    QList<Job> ordered;
    for (int row = 0; row < _list->count(); ++row)
        if (const Job* job = _job(_list->item(row)->data(Qt::UserRole).toString()))
            ordered.append(*job);
    // Rows that do not account for every job leave the old order in force, so no job is dropped.
    if (ordered.size() != _jobs.size())
        return;
    _jobs = ordered;
    _ve_lai();
}

void BatchPanel::don()
{
    QList<Job> keep;
    for (const Job& job : std::as_const(_jobs))
        if (job.trang_thai == CHO || job.trang_thai == DANG)
            keep.append(job);
    // With two waiting and one finished, keep holds 2 of 3 and the finished job goes. Called
    // again, it holds 2 of 2, so nothing was finished or failed and the second pass keeps just a
    // running job.
    if (keep.size() == _jobs.size()) {
        keep.clear();
        for (const Job& job : std::as_const(_jobs))
            if (job.trang_thai == DANG)
                keep.append(job);
    }
    _jobs = keep;
    _rebuild_rows();
    _ve_lai();
}

void BatchPanel::chay_tiep()
{
    for (Job& job : _jobs) {
        if (job.trang_thai != CHO)
            continue;
        // All state is set before the signal, because the receiver may call bao_xong while the
        // emit is still under way, as for an unreadable video, and that starts the next job from
        // there.
        _dang_chay = true;
        job.trang_thai = DANG;
        job.phan_tram = 0;
        _ve_lai();
        emit xin_chay(job.path);
        // Leaves the loop at once, both to hand over a single job and because the receiver may
        // have changed the queue meanwhile.
        return;
    }
    _dang_chay = false;
    _ve_lai();
}

void BatchPanel::bao_tien_do(const QString& path, int percent)
{
    Job* job = _job(path);
    // A report that arrives after the job was stopped or ended is dropped.
    if (!job || job->trang_thai != DANG)
        return;
    job->phan_tram = std::clamp(percent, 0, 100);
    // The job's offset in _jobs is its row number, so a progress step redraws one row and not the
    // whole column.
    _ve_dong(int(job - _jobs.data()));
}

void BatchPanel::bao_xong(const QString& path, const QString& ra, const QString& loi)
{
    // A path no longer in the queue changes no job, but a running queue still goes on below.
    if (Job* job = _job(path)) {
        job->trang_thai = loi.isEmpty() ? XONG : HONG;
        job->ra = ra;
        job->loi = loi;
    }
    _ve_lai();
    // After dung_han the flag is false, so a result that comes late does not start the queue
    // again.
    if (_dang_chay)
        chay_tiep();
}

// Resets the queue's own state only; cancelling the export is up to the window.
void BatchPanel::dung_han()
{
    for (Job& job : _jobs)
        if (job.trang_thai == DANG) {
            job.trang_thai = CHO;
            job.phan_tram = 0;
        }
    _dang_chay = false;
    _ve_lai();
}

int BatchPanel::cho_chay() const
{
    return int(std::count_if(_jobs.begin(), _jobs.end(), [](const Job& job) { return job.trang_thai == CHO; }));
}

// Brings the hint, counter, Clear button and rows in line with _jobs, and emits doi_khac each
// time, changed or not.
void BatchPanel::_ve_lai()
{
    _empty->setVisible(_jobs.isEmpty());
    _place_empty();
    if (_jobs.isEmpty()) {
        _counter->clear();
    } else {
        const auto count = [this](const QString& state) {
            return int(std::count_if(_jobs.begin(), _jobs.end(), [&](const Job& job) { return job.trang_thai == state; }));
        };
        const int hong = count(HONG);
        // The failed part is a text of its own, left empty at zero. Five jobs with three done and
        // one failed give tong 5, xong 3 and the batch.some_bad text for 1.
        const QString bad = hong ? i18n::t(QStringLiteral("batch.some_bad"), {{QStringLiteral("n"), hong}}) : QString();
        _counter->setText(i18n::t(QStringLiteral("batch.count"), {{QStringLiteral("tong"), int(_jobs.size())},
                                                                 {QStringLiteral("xong"), count(XONG)},
                                                                 {QStringLiteral("hong"), bad}}));
    }
    _clear->setEnabled(!_jobs.isEmpty() && !_dang_chay);
    emit doi_khac();
    // Bounded by both lengths, so a list shorter than the queue is not read past its end.
    for (int row = 0; row < _jobs.size() && row < _list->count(); ++row)
        _ve_dong(row);
}

void BatchPanel::_ve_dong(int row)
{
    QListWidgetItem* item = _list->item(row);
    if (!item || row >= _jobs.size())
        return;
    const Job& job = _jobs[row];
    QString meta;
    // Stays at -1 for every job that is not running.
    int progress = -1;
    if (job.trang_thai == CHO) {
        meta = i18n::t(QStringLiteral("batch.waiting"));
    } else if (job.trang_thai == DANG) {
        meta = i18n::t(QStringLiteral("batch.doing"), {{QStringLiteral("n"), job.phan_tram}});
        progress = job.phan_tram;
    } else if (job.trang_thai == XONG) {
        meta = i18n::t(QStringLiteral("batch.done_one"), {{QStringLiteral("name"), QFileInfo(job.ra).fileName()}});
    } else {
        // The row shows the first 60 characters of the error; the tooltip below has it in full.
        meta = i18n::t(QStringLiteral("batch.failed_one"), {{QStringLiteral("err"), job.loi.left(60)}});
    }
    item->setData(Qt::UserRole, job.path);
    item->setData(widgets::BatchDelegate::TITLE, job.ten());
    item->setData(widgets::BatchDelegate::META, meta);
    item->setData(widgets::BatchDelegate::PHAN_TRAM, progress);
    // A video with no picture yet and one whose thumbnail failed both give a null image here, and
    // so an empty icon.
    const QImage picture = _anh.value(job.path);
    item->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
    // The error comes first, then the written file, then the source path.
    item->setToolTip(!job.loi.isEmpty() ? job.loi : !job.ra.isEmpty() ? job.ra : job.path);
}

void BatchPanel::_xin_anh()
{
    // One worker at a time: videos added meanwhile wait for its xong, which calls this method
    // again.
    if (_anh_thread && _anh_thread->running())
        return;
    QStringList wanted;
    for (const Job& job : std::as_const(_jobs))
        if (!_anh.contains(job.path) && !_da_thu.contains(job.path))
            wanted.append(job.path);
    if (wanted.isEmpty())
        return;
    // Marked before the worker starts, so a video is asked for once even if it yields nothing.
    // This also ends the chain of rounds, as wanted comes out empty.
    for (const QString& video : std::as_const(wanted))
        _da_thu.insert(video);
    _anh_thread = std::make_unique<AnhThread>(wanted);
    connect(_anh_thread->sig(), &AnhSignals::co_anh, this, &BatchPanel::_co_anh);
    // Videos added while it ran are covered by the next round.
    connect(_anh_thread->sig(), &AnhSignals::xong, this, &BatchPanel::_xin_anh);
    _anh_thread->start();
}

void BatchPanel::_co_anh(const QString& video, const QImage& picture)
{
    // Stored even if the job has been cleared since, so adding the video again finds its picture.
    _anh.insert(video, picture);
    for (int row = 0; row < _jobs.size(); ++row)
        if (_jobs[row].path == video)
            _ve_dong(row);
}

void BatchPanel::dong_luong()
{
    if (!_anh_thread)
        return;
    const bool was_running = _anh_thread->running();
    _anh_thread->cancel();
    QElapsedTimer waited;
    waited.start();
    // The worker looks at its stop flag only between videos, so this wait gives the poster in
    // progress time to finish.
    while (was_running && _anh_thread->running() && waited.elapsed() < WAIT_MS)
        QThread::msleep(5);
}

QStringList BatchPanel::_videos_in(const QMimeData* data)
{
    QStringList videos;
    if (!data || !data->hasUrls())
        return videos;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // The ending is tested before the disk is asked, and isFile then turns away a folder named
        // like "clip.mov".
        const bool video = std::any_of(KINDS().begin(), KINDS().end(), [&](const QString& kind) {
            return path.endsWith(kind, Qt::CaseInsensitive);
        });
        // Paths are made absolute because the queue tells videos apart by path alone.
        if (video && QFileInfo(path).isFile())
            videos.append(QFileInfo(path).absoluteFilePath());
    }
    return videos;
}

namespace {

// A drag of local videos is taken as a copy: the files are only read.
template <typename Event>
void take_videos(Event* event)
{
    if (BatchPanel::_videos_in(event->mimeData()).isEmpty())
        return event->ignore();
    // Set explicitly, since a drop that ended as a move could lead the source to remove the
    // originals.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace

void BatchPanel::dragEnterEvent(QDragEnterEvent* event)
{
    take_videos(event);
}

void BatchPanel::dragMoveEvent(QDragMoveEvent* event)
{
    take_videos(event);
}

void BatchPanel::dropEvent(QDropEvent* event)
{
    const QStringList videos = _videos_in(event->mimeData());
    if (videos.isEmpty())
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The videos are queued before vua_tha goes out, so its receivers find them in jobs().
    them(videos);
    emit vua_tha();
}

bool BatchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _list && event->type() == QEvent::Resize)
        _place_empty();
    // The resize is only observed; passing it on lets the list still lay itself out.
    return QFrame::eventFilter(watched, event);
}

void BatchPanel::_place_empty()
{
    // In the list's own coordinates, since the label is its child: full height, inset by GAP at
    // the left and right.
    _empty->setGeometry(_list->rect().adjusted(theme::GAP, 0, -theme::GAP, 0));
}

}  // namespace batch
