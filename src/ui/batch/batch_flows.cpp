// The window's side of the batch column: each job the column hands over is exported here with the window's
// current settings fitted to that video, one at a time, into the GIF folder or, for the board, the cache.
#include "ui/main_window.h"

#include "batch_panel.h"
#include "core/base/error.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "ui/error_words.h"
#include "ui/unique_path.h"

#include <QDir>

namespace app {

std::optional<ExportJob> MainWindow::_batch_job(const QString& path) const
{
    media::MediaInfo probed;
    try {
        probed = media::probe(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Written as a negated comparison so that a NaN duration is rejected too.
    if (probed.width <= 0 || probed.height <= 0 || !(probed.duration > 0))
        return std::nullopt;

    // The height is kept and the width follows each video's own shape, so portrait and landscape clips in one
    // batch both come out right.
    encoder::Settings settings;
    encoder::SizeAsk size{encoder::Side::height, 0.0};
    if (preset_key) {
        const encoder::Preset& preset = encoder::preset_by_key(*preset_key);
        settings = preset.settings(0, 0);
        size.length = preset.height;
    } else {
        settings = st;
        // With a window height of 480 a 1080-line video is asked for at 480; with 0 it keeps its
        // own 1080.
        size.length = st.height > 0 ? st.height : probed.height;
    }
    // Set after the branch, so the window's speed and direction and the stored engine apply to a
    // preset as well.
    settings.speed = st.speed;
    settings.reverse = st.reverse;
    settings.engine = settings::engine();
    // The span is the whole video and the grade a default one: the window's own grade does not
    // reach batch jobs.
    return ExportJob::from({TimeSpan{0.0, probed.duration}, settings, size, grade::Grade{}}, probed);
}

// Runs one job of the queue. An unreadable video is reported as failed at once, while a busy
// exporter stops the queue and leaves the job waiting.
void MainWindow::_batch_chay(const QString& path)
{
    if (export_thread) {
        batch->dung_han();
        toast(i18n::t(QStringLiteral("batch.busy")));
        return;
    }
    const std::optional<ExportJob> run = _batch_job(path);
    if (!run) {
        batch->bao_xong(path, QString(), i18n::t(QStringLiteral("dyn.unreadable_short")));
        return;
    }
    const QString folder = _lo_board ? settings::folders().CACHE_DIR : settings::gif_dir();
    QDir().mkpath(folder);
    const QString destination = unique_path(QDir(folder).filePath(encoder::suggest_name(path, run->settings)));

    auto worker = std::make_shared<ExportThread>(*run, destination);
    ExportSignals* carrier = worker->sig();
    connect(carrier, &ExportSignals::progress, batch, [this, path](int percent) { batch->bao_tien_do(path, percent); });
    // The job is captured by value because the handler runs after this method has returned.
    connect(carrier, &ExportSignals::done, this, [this, path, run = *run](const QString& written, qint64) {
        _batch_xong(path, written, QString(), run);
    });
    connect(carrier, &ExportSignals::failed, this,
            [this, path, run = *run](const QString& message, const vellumo::Words& words) {
                _batch_xong(path, QString(), in_words(message, words), run);
            });
    connect(carrier, &ExportSignals::cancelled, this,
            [this, path, run = *run] { _batch_xong(path, QString(), QString(), run); });
    _batch_thread = worker;
    // Started last, when the signals are connected and _batch_thread already holds the worker.
    worker->start();
}

// The two strings tell the endings apart: a written path means success, an error means failure,
// and both empty means cancelled.
void MainWindow::_batch_xong(const QString& job, const QString& written, const QString& error, const ExportJob& run)
{
    // Released before bao_xong, which may start the next job and store its worker here; a later
    // reset would drop that new worker.
    _batch_thread.reset();
    if (written.isEmpty() && error.isEmpty())
        return;  // cancelled: the stop already put the job back
    const bool to_board = _lo_board;
    batch->bao_xong(job, written, error);
    if (!written.isEmpty() && to_board) {
        _ghi_clip_lo(written, run.settings, run.duration);
        _open_board();
    }
    // The queue has ended, so the board flag is cleared and the next run writes to the GIF folder
    // unless the board asks again.
    if (!batch->dang_chay()) {
        _lo_board = false;
        const int done = int(std::count_if(batch->jobs().begin(), batch->jobs().end(),
                                           [](const batch::Job& one) { return one.trang_thai == batch::XONG; }));
        if (done > 0)
            toast(i18n::t(QStringLiteral("batch.all_done"), {{QStringLiteral("n"), done}}));
    }
}

void MainWindow::_batch_dung()
{
    if (_batch_thread) {
        _batch_thread->cut_loose();
        // _bo_lai keeps a reference to the detached worker, so the reset below does not destroy
        // it.
        _bo_lai.append(_batch_thread);
        _batch_thread.reset();
    }
    batch->dung_han();
    _lo_board = false;
}

// True means the batch has dealt with the export request: it stopped a running queue, started a
// waiting one, or said that another export is busy. False leaves the request to the caller.
bool MainWindow::_batch_takes_export()
{
    if (batch->dang_chay()) {
        _batch_dung();
        return true;
    }
    if (_dich != QStringLiteral("hang") || batch->cho_chay() == 0)
        return false;
    if (export_thread)
        toast(i18n::t(QStringLiteral("batch.busy")));
    else
        batch->chay_tiep();
    return true;
}

// Unlike the export request, this one never stops a running queue; it answers false and the caller
// carries on.
bool MainWindow::_batch_takes_board()
{
    if (_dich != QStringLiteral("hang") || export_thread || batch->cho_chay() == 0 || batch->dang_chay())
        return false;
    // Set before chay_tiep, since _batch_chay reads it to choose between the cache and the GIF
    // folder.
    _lo_board = true;
    _open_board();
    batch->chay_tiep();
    return true;
}

}  // namespace app
