// The output column's readout (what the GIF will be: range, length, speed, file size) and the foot buttons' states,
// recomputed after every change that alters the GIF or what the buttons can do.
#include "ui/main_window.h"

#include "ui/batch/batch_panel.h"
#include "ui/output/ahead_build.h"

#include "core/base/numbers.h"
#include "core/export/size_target.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "ui/formats.h"
#include "ui/widgets/hop_chon.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/o_nhap.h"
#include "ui/widgets/preset_card.h"
#include "ui/widgets/slider_row.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace app {

void MainWindow::_sync_readout()
{
    const bool busy = export_thread != nullptr;
    const bool has = info.has_value();

    const int queued = _dich == QStringLiteral("hang") ? batch->cho_chay() : 0;
    btn_export->setText(i18n::t(QStringLiteral("act.export")));
    btn_export->setEnabled(has || busy);
    if (batch->dang_chay()) {
        btn_export->setText(i18n::t(QStringLiteral("batch.stop")));
        btn_export->setEnabled(true);
    } else if (queued > 0) {
        btn_export->setText(queued == 1 ? i18n::t(QStringLiteral("batch.run_1"))
                                        : i18n::t(QStringLiteral("batch.run_n"), {{QStringLiteral("n"), queued}}));
        btn_export->setEnabled(!busy);
    }
    if (busy) {
        _dat_nut_chay(true);
    } else {
        btn_copy->setText(i18n::t(QStringLiteral("act.copy")));
        btn_copy->set_hint(i18n::phim(QStringLiteral("⌘C")));
        btn_copy->setEnabled(has);
        btn_board->setEnabled(has);
    }
    cmb_dim->setEnabled(has);
    ed_w->setEnabled(has);
    ed_h->setEnabled(has);
    sl_fps->setEnabled(has);
    sl_q->setEnabled(has);
    for (widgets::PresetCard* card : cards)
        card->set_off(!has);
    _ahead->look();  // every change of the cut ends here

    if (!has) {
        for (QLabel* value : std::as_const(rows))
            value->setText(QStringLiteral("—"));
        return;
    }
    const double fps = _fps();
    const int frames = _cut.sel_frames();
    const double secs = frames / fps;
    const double out_secs = secs / st.played_speed();

    rows[QStringLiteral("range")]->setText(_tc(_cut.in_f()) + QStringLiteral(" → ") + _tc(_cut.out_f()));
    QString length = dur_text(frames, fps);
    if (std::abs(st.speed - 1.0) > 0.000001)
        length += QStringLiteral("  →  ") + dur_text(numbers::round_half_even(out_secs * fps), fps);
    rows[QStringLiteral("dur")]->setText(length);
    QString speed = numbers::general(st.speed * 100) + QLatin1Char('%');
    if (st.reverse)
        speed += QStringLiteral("  ·  ") + i18n::t(QStringLiteral("misc.reverse_tag"));
    rows[QStringLiteral("speed")]->setText(speed);
    // Under a limit the build lands between nine tenths of it and all of it, unless even the smallest
    // settings, which the prediction is then made for, stay above it.
    const std::int64_t limit = settings::fit_under();
    const ExportJob key = _cut.job();
    const bool predicted = _predicted && _predicted->first == key;
    const QString limit_text = vn(numbers::general(double(limit) / 1e6)) + QStringLiteral(" MB");
    rows[QStringLiteral("est")]->setText(
        _preview_fresh() ? human_size(QFileInfo(_preview_path).size())
        : limit > 0 && predicted && _predicted->second > limit
            ? i18n::t(QStringLiteral("side.fit_cannot"),
                      {{QStringLiteral("limit"), limit_text}, {QStringLiteral("smallest"), human_size(_predicted->second)}})
        : limit > 0 ? i18n::t(QStringLiteral("side.fit_est"), {{QStringLiteral("limit"), limit_text}})
        : predicted ? QStringLiteral("~ ") + human_size(_predicted->second)
                    : QStringLiteral("~ ") + human_size(st.estimate_bytes(secs)));
    if (!_preview_fresh() && !predicted && _predict_for != key) {
        if (!_predict_timer) {
            _predict_timer = new QTimer(this);
            _predict_timer->setSingleShot(true);
            connect(_predict_timer, &QTimer::timeout, this, &MainWindow::_predict_size);
        }
        _predict_timer->start(PREDICT_DELAY_MS);
    }
}

void MainWindow::_predict_size()
{
    // A build running takes the cores; the readout refreshes when it ends, and asks again.
    if (!info || export_thread)
        return;
    const ExportJob key = _cut.job();
    if ((_predicted && _predicted->first == key) || _predict_for == key)
        return;
    if (_predict_job)
        _predict_job->cut_loose();
    // A window of the stretch stands in for it; a failed sample leaves the rough figure in place.
    const double duration = key.duration;
    ExportJob sampled = key;
    sampled.settings.max_bytes = 0;  // a sample is one plain build
    // Under a limit what matters before the build is whether anything fits at all.
    if (key.settings.max_bytes > 0)
        sampled.settings = size_target::smallest(sampled.settings);
    const size_target::Window window = size_target::sample_window(key.start, duration, sampled.settings);
    sampled.start = window.from;
    sampled.duration = window.length;
    QDir().mkpath(settings::folders().CACHE_DIR);
    const QString sample = QDir(settings::folders().CACHE_DIR).filePath(QStringLiteral("size sample.gif"));
    auto worker = std::make_shared<ExportThread>(sampled, sample);
    worker->set_threads(PREDICT_THREADS);
    worker->set_background(true);  // nobody waits for it: playback and the interface come first
    ExportThread* const id = worker.get();
    connect(worker->sig(), &ExportSignals::done, this, [this, id, key, sampled, window, duration](const QString& path, qint64) {
        if (_predict_job.get() != id)
            return;
        _predicted = std::pair(key, size_target::scaled_up(path, window, duration, sampled.settings));
        QFile::remove(path);
        _predict_job.reset();
        _predict_for.reset();
        _sync_readout();
    });
    const auto ended = [this, id] {
        if (_predict_job.get() == id) {
            _predict_job.reset();
            _predict_for.reset();
        }
    };
    connect(worker->sig(), &ExportSignals::failed, this, ended);
    connect(worker->sig(), &ExportSignals::cancelled, this, ended);
    _predict_job = worker;
    _predict_for = key;
    worker->start();
}

namespace {

// "720p · 12,5 fps · 3,0 s", with " · reversed" for a reversed GIF.
QString clip_spec(const encoder::Settings& settings, double secs)
{
    QString spec = vn(QStringLiteral("%1p · %2 fps · %3 s")
                          .arg(settings.height)
                          .arg(numbers::general(settings.fps), numbers::fixed(secs, 1)));
    if (settings.reverse)
        spec += QStringLiteral(" · ") + i18n::t(QStringLiteral("misc.reverse_tag"));
    return spec;
}

}  // namespace

void MainWindow::_remember_clip(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    _them_clip(path, clip_spec(st, _cut.sel_frames() / _fps() / st.played_speed()));
}

void MainWindow::_ghi_clip_lo(const QString& path, const encoder::Settings& job, double seconds)
{
    _them_clip(path, clip_spec(job, seconds / job.played_speed()));
}

void MainWindow::_them_clip(const QString& path, const QString& spec)
{
    // A GIF written again to the same path loses its old entry and joins the end, so the list runs
    // from oldest to newest, as the trimming below needs.
    clips.removeIf([&path](const board::Clip& clip) { return clip.path == path; });
    const QFileInfo file(path);
    clips.append({path, file.fileName(), file.size(), spec, nullptr});
    // Dropping an entry also deletes its GIF from disk.
    while (clips.size() > board::MAX_ITEMS) {
        const board::Clip oldest = clips.takeFirst();
        // The file on the system clipboard stays: a paste may still ask for it.
        if (oldest.path != _clipboard_file)
            QFile::remove(oldest.path);
    }
    if (board->isVisible())
        board->refill(clips);
}

}  // namespace app
