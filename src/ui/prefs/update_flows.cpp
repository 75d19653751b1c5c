// The window's side of updating: the release check on a background thread, where its outcome is shown, the
// install offer, and the quit that lets the swap script replace the program.
#include "ui/main_window.h"

#include "core/base/error.h"
#include "core/base/identity.h"
#include "core/base/worker.h"
#include "platform/settings.h"
#include "platform/updater.h"
#include "presentation/i18n.h"
#include "ui/alert.h"
#include "ui/prefs/update_hint.h"
#include "ui/release_notes.h"
#include "ui/update_signals.h"
#include "ui/widgets/thanh_chay.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdlib>

namespace app {

namespace {

constexpr int AUTO_CHECK_MS = 6000;
constexpr int ASKING_TOAST_MS = 1400;
// Leaves the "updated" toast on screen for a moment before the windows close.
constexpr int QUIT_AFTER_DONE_MS = 700;
constexpr int HARD_EXIT_MS = 400;

// The text a failure carries: ours, or the system's own for network and certificate errors.
QString failure_text(const std::exception& failure)
{
    // Needs the exception by reference: a copy as std::exception would lose the real type, and the
    // cast would not find our message.
    if (const auto* error = dynamic_cast<const vellumo::Error*>(&failure))
        return error->message();
    return QString::fromUtf8(failure.what());
}

}  // namespace

void MainWindow::_arm_update_check()
{
    // All three conditions are tested now, not when the timer fires. The timer belongs to the
    // window, so it dies with it.
    if (settings::get(QStringLiteral("auto_update_check"), true).toBool() && updater::enabled() &&
        updater::check_due())
        QTimer::singleShot(AUTO_CHECK_MS, this, [this] { check_update(false); });
}

void MainWindow::check_update(bool manual)
{
    // A build without the updates feature never asks the network; it says so only to a user who
    // pressed the button.
    if (!identity::current().FEATURES.updates) {
        if (manual)
            alert(this, i18n::t(QStringLiteral("update.internal")));
        return;
    }
    // One check at a time: a press during a running check is dropped, and that check still reports
    // with the `manual` value it was started with.
    if (_checking)
        return;
    _checking = true;
    if (manual)
        toast(i18n::t(QStringLiteral("prefs.asking")), ASKING_TOAST_MS);

    std::shared_ptr<UpdateSignals> carrier = make_carrier<UpdateSignals>();
    _update_signals = carrier;
    // `manual` travels with the connection, so the result is shown the way this particular check
    // was asked for.
    connect(carrier.get(), &UpdateSignals::result, this,
            [this, manual](const QVariant& found, const QString& error) { _on_update_result(found, error, manual); });
    worker::start("vellumo-update", [carrier] {
        QVariant found;
        QString error;
        try {
            // No release leaves `found` invalid, which _on_update_result reads as being up to
            // date. A failure fills `error` instead, and that is tested first.
            const std::optional<updater::Release> release = updater::latest();
            if (release)
                found = QVariant::fromValue(*release);
        } catch (const std::exception& failure) {
            error = failure_text(failure);
        }
        UpdateSignals* const sig = carrier.get();
        // The result goes through post instead of being emitted straight from the worker thread,
        // as the handler touches widgets.
        carrier->post([sig, found, error] { emit sig->result(found, error); });
    });
    // A failed check counts for the daily schedule too.
    updater::mark_checked();
}

void MainWindow::_on_update_result(const QVariant& found, const QString& error, bool manual)
{
    // Cleared before any message is shown, because the paths below return early; a flag left set
    // would block later checks.
    _checking = false;
    _update_signals.reset();
    const auto to_label = [this](const QString& text) {
        // The label exists only while the update page does, so it may be null here.
        if (_update_label)
            _update_label->setText(text);
    };
    const QString running = identity::current().APP_VERSION;

    if (!error.isEmpty()) {
        const QString message = i18n::t(QStringLiteral("dyn.check_failed"), {{QStringLiteral("err"), error}});
        to_label(message);
        // An automatic check that fails or finds nothing stays quiet apart from the label; only a
        // new version interrupts the user.
        if (manual)
            alert(this, message);
        return;
    }
    if (!found.isValid()) {
        const QString message = i18n::t(QStringLiteral("dyn.up_to_date"), {{QStringLiteral("ver"), running}});
        to_label(message);
        if (manual)
            toast(message);
        return;
    }

    const auto release = found.value<updater::Release>();
    to_label(i18n::t(QStringLiteral("dyn.new_version"), {{QStringLiteral("ver"), release.version}}));
    // An English interface gets the English half of the notes, any other language the first half.
    // An empty result is replaced by a general note.
    QString notes = _pick_lang(release.notes, i18n::LANG() == QLatin1String("en"));
    if (notes.isEmpty())
        notes = i18n::t(QStringLiteral("dyn.update_note"));
    QString body = i18n::t(QStringLiteral("dyn.update_body"),
                           {{QStringLiteral("ver"), release.version}, {QStringLiteral("now"), running}}) +
                   _bulleted(notes);
    // This copy cannot install the release, so the message carries the hint and offers no install.
    if (!updater::enabled()) {
        alert(this, body + QStringLiteral("\n\n") + manual_update_hint());
        return;
    }
    if (updater::translocated()) {
        alert(this, body + QStringLiteral("\n\n") + updater::TRANSLOCATED_HINT);
        return;
    }
    // The answer to this question decides whether the download starts.
    if (alert(this, body + i18n::t(QStringLiteral("dlg.install_now")), true))
        _install_update(release.url);
}

void MainWindow::_install_update(const QString& url)
{
    std::shared_ptr<UpdateSignals> carrier = make_carrier<UpdateSignals>();
    _update_signals = carrier;
    // The download's progress shows in the export column's footer bar; an unknown size keeps it at 0.
    bar_export->setRange(0, 100);
    bar_export->setValue(0);
    bar_export->show();
    connect(carrier.get(), &UpdateSignals::progress, this, [this](qint64 done, qint64 total) {
        // Multiplied before dividing, as whole-number division would otherwise give 0 until the
        // end: 3,000,000 of 12,000,000 bytes gives 25. A total of 0 or less is never divided by.
        bar_export->setValue(total > 0 ? int(done * 100 / total) : 0);
    });
    connect(carrier.get(), &UpdateSignals::done, this, &MainWindow::_on_install_done);
    connect(carrier.get(), &UpdateSignals::failed, this, &MainWindow::_on_install_failed);
    worker::start("vellumo-install", [carrier, url] {
        UpdateSignals* const sig = carrier.get();
        try {
            updater::install(url, [carrier, sig](qint64 done, qint64 total) {
                carrier->post([sig, done, total] { emit sig->progress(done, total); });
            });
            // Reached only when install returned without throwing, so a run ends in either done or
            // failed, not both.
            carrier->post([sig] { emit sig->done(); });
        } catch (const std::exception& failure) {
            // The text is taken inside the catch block, because the exception no longer exists
            // when the posted function runs.
            carrier->post([sig, text = failure_text(failure)] { emit sig->failed(text); });
        }
    });
}

void MainWindow::_on_install_done()
{
    bar_export->hide();
    toast(i18n::t(QStringLiteral("prefs.updated")));
    QTimer::singleShot(QUIT_AFTER_DONE_MS, this, &MainWindow::_quit_after_update);
}

void MainWindow::_on_install_failed(const QString& message)
{
    // The program keeps running; the quit is scheduled only by _on_install_done.
    bar_export->hide();
    alert(this, i18n::t(QStringLiteral("dyn.update_failed"), {{QStringLiteral("msg"), message}}));
}

void MainWindow::_quit_after_update()
{
    // Closing the other windows ends nested modal loops (the preferences, a message box); a plain quit would
    // only leave the innermost one and keep the program alive beside its successor.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // This window is left out of the loop and closed last, once the dialogs above it are gone.
        if (window != this && window->isVisible())
            window->close();
    }
    close();
    QCoreApplication::quit();
    // If an event loop is still running after this delay, the process is ended at once, without
    // running destructors of static objects.
    QTimer::singleShot(HARD_EXIT_MS, [] { std::quick_exit(0); });
}

}  // namespace app
