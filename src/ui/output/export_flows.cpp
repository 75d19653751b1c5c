// Export, copy and the preview GIF they share. One build runs at a time; the preview file in the cache is reused
// while nothing that shapes the GIF has changed, so copying and then exporting a cut encodes it once. Cancel
// never waits for the worker: it is cut loose and winds down on its own.
#include "ui/main_window.h"

#include "ui/batch/batch_panel.h"
#include "ui/output/ahead_build.h"

#include "platform/clipboard.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "ui/alert.h"
#include "ui/error_words.h"
#include "ui/file_copy.h"
#include "ui/formats.h"
#include "ui/unique_path.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/the_dang_chay.h"
#include "ui/widgets/thanh_chay.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace app {

bool MainWindow::_preview_fresh() const
{
    return info && _preview_done && *_preview_done == _cut.job() && QFileInfo::exists(_preview_path);
}

// Forgets the key only. The file stays on disk, but no later call will accept it until a preview
// build completes.
void MainWindow::_invalidate_preview()
{
    _preview_done.reset();
}

void MainWindow::export_gif()
{
    if (_batch_takes_export())
        return;
    if (export_thread) {
        _huy_ngay();
        return;
    }
    if (!info) {
        toast(i18n::t(QStringLiteral("msg.no_file")));
        return;
    }
    const QString proposed = unique_path(QDir(settings::gif_dir()).filePath(encoder::suggest_name(info->path, st)));
    QString path = QFileDialog::getSaveFileName(this, i18n::t(QStringLiteral("dlg.save_gif")), proposed, QStringLiteral("GIF (*.gif)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        path += QLatin1String(".gif");
    settings::remember_dir(path);
    if (_preview_fresh()) {
        _export_preview_to(path);
        return;
    }
    // The GIF built ahead is this cut's: the export waits for it instead of encoding it again.
    if (!_wait_for_ahead([this, path] { _export_preview_to(path); }))
        _start_render(path, {}, false);
}

bool MainWindow::_wait_for_ahead(const std::function<void()>& then)
{
    std::optional<AheadBuild::Running> ahead = _ahead->take(_cut.job());
    if (!ahead)
        return false;
    _stop_playback();
    _watch_render(ahead->worker, ahead->job, then, true, ahead->percent);
    return true;
}

void MainWindow::_export_preview_to(const QString& path)
{
    // The cached GIF is the one asked for. It takes the destination's place only once it is whole there, so a
    // failed copy leaves no half file and the user's old file untouched.
    if (const QString error = copy_file(_preview_path, path); !error.isEmpty()) {
        alert(this, i18n::t(QStringLiteral("dyn.write_failed"), {{QStringLiteral("err"), error}}));
        return;
    }
    _finish_export(QFileInfo(path).size());
}

void MainWindow::copy_gif(const std::function<void()>& after, bool to_board)
{
    if (export_thread) {
        _huy_ngay();
        return;
    }
    // Cleared before the build starts, so a paste while it runs does not bring back the earlier
    // content.
    if (!_preview_fresh())
        clipboard::clear();
    make_gif([this, after, to_board] {
        _finish_gif(to_board);
        if (after)
            after();
    });
}

void MainWindow::make_gif(const std::function<void()>& then)
{
    if (export_thread)
        return;
    if (!info) {
        toast(i18n::t(QStringLiteral("msg.no_file")));
        return;
    }
    if (_preview_fresh()) {
        then();
        return;
    }
    if (_wait_for_ahead(then))
        return;
    QDir().mkpath(QFileInfo(_preview_path).absolutePath());
    _start_render(_preview_path, then, true);
}

void MainWindow::_finish_gif(bool to_board)
{
    // The clipboard gets a separately named copy, because the next preview build writes to
    // _preview_path again. QFile::copy refuses to overwrite, hence the unique name; if copying
    // fails, the preview itself is offered.
    QString path = unique_path(QDir(settings::folders().CACHE_DIR).filePath(encoder::suggest_name(info->path, st)));
    if (!QFile::copy(_preview_path, path))
        path = _preview_path;
    const clipboard::CopyResult copied = clipboard::copy_gif(path);
    if (!copied.ok) {
        // Only the extra copy is removed. The preview is still valid for another try.
        if (path != _preview_path)
            QFile::remove(path);
        alert(this, i18n::t(QStringLiteral("dyn.clip_failed"), {{QStringLiteral("err"), copied.error}}));
        return;
    }
    _clipboard_file = path;
    if (to_board)
        _remember_clip(path);
    toast(i18n::t(QStringLiteral("msg.copied")));
}

void MainWindow::_start_render(const QString& destination, const std::function<void()>& then, bool preview)
{
    _stop_playback();
    _ahead->give_way();  // a build ahead of another cut gives way at once
    const ExportJob job = _cut.job();
    auto worker = std::make_shared<ExportThread>(job, destination);
    // The stretch's pictures, when the build ahead has them all: nothing to decode again.
    if (std::shared_ptr<StoreFill> pictures = _ahead->whole_pictures(job))
        worker->make_from(std::move(pictures));
    _watch_render(worker, job, then, preview);
    worker->start();
}

void MainWindow::_watch_render(const std::shared_ptr<ExportThread>& worker, const ExportJob& job,
                               const std::function<void()>& then, bool preview, int percent)
{
    // Each handler first checks that its worker is still the current one: a worker cut loose never speaks.
    ExportThread* const id = worker.get();
    ExportSignals* carrier = worker->sig();
    connect(carrier, &ExportSignals::progress, this, [this, id](int percent) {
        if (export_thread.get() == id)
            _on_render_progress(percent);
    });
    connect(carrier, &ExportSignals::done, this, [this, id, then, preview](const QString&, qint64 size) {
        if (export_thread.get() == id)
            _on_render_done(size, then, preview);
    });
    connect(carrier, &ExportSignals::failed, this, [this, id](const QString& message, const vellumo::Words& words) {
        if (export_thread.get() == id)
            _on_render_failed(in_words(message, words));
    });
    connect(carrier, &ExportSignals::cancelled, this, [this, id] {
        if (export_thread.get() == id)
            _on_render_cancelled();
    });
    export_thread = worker;
    _render_job = job;
    _bat_pill();
    _pill_pct = percent;
    _ve_lai_pill();
    _dat_nut_chay(true);
}

// The copy button doubles as the cancel button, so it stays enabled during a build while the other
// two are locked.
void MainWindow::_dat_nut_chay(bool running)
{
    const bool has = info.has_value();
    btn_copy->setText(i18n::t(running ? QStringLiteral("dl.cancel") : QStringLiteral("act.copy")));
    btn_copy->set_hint(running ? QString() : i18n::phim(QStringLiteral("⌘C")));
    btn_copy->setEnabled(running || has);
    btn_export->setText(i18n::t(QStringLiteral("act.export")));
    btn_export->setEnabled(!running && has);
    btn_board->setText(i18n::t(QStringLiteral("act.board")));
    btn_board->setEnabled(!running && has);
}

void MainWindow::_on_render_progress(int percent)
{
    _pill_pct = percent;
    _ve_lai_pill();
}

// Export_thread is emptied first, so the buttons and any continuation that follows see no build in
// progress.
void MainWindow::_end_render()
{
    export_thread.reset();
    _dat_nut_chay(false);
    _tat_pill();
    _sync_readout();
}

void MainWindow::_on_render_done(qint64 size, const std::function<void()>& then, bool preview)
{
    if (!preview) {
        _finish_export(size);
        return;
    }
    _end_render();
    _preview_done = _render_job;
    _sync_readout();
    if (then)
        then();
}

// Also reached from export_gif without a worker, when the cached file was copied; resetting an
// empty export_thread does nothing.
void MainWindow::_finish_export(qint64 size)
{
    _end_render();
    toast(i18n::t(QStringLiteral("dyn.exported"), {{QStringLiteral("size"), human_size(size)}}));
}

void MainWindow::_on_render_failed(const QString& message)
{
    _end_render();
    alert(this, i18n::t(QStringLiteral("msg.export_failed")) + QStringLiteral("\n\n") + message);
}

void MainWindow::_on_render_cancelled()
{
    _end_render();
    // The stopped build may have been writing to _preview_path, so an older key must not vouch for
    // that file.
    _invalidate_preview();
    toast(i18n::t(QStringLiteral("msg.cancelled")));
}

void MainWindow::_huy_ngay()
{
    if (!export_thread)
        return;
    export_thread->cut_loose();
    _bo_lai.removeIf([](const std::shared_ptr<ExportThread>& old) { return old.use_count() == 1; });
    _bo_lai.append(export_thread);
    _end_render();
    _invalidate_preview();
    toast(i18n::t(QStringLiteral("msg.cancelled")));
}

}  // namespace app
