// Choosing the interface language and the default preset in the preferences, and reopening the program so that
// a new language takes effect.
#include "ui/main_window.h"

#include "core/export/encoder.h"
#include "platform/settings.h"
#include "platform/updater.h"
#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "ui/alert.h"
#include "ui/single_instance.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace app {

namespace {

constexpr int QUIT_AFTER_RELAUNCH_MS = 300;

bool offered(const QString& code)
{
    return i18n::LANGS_BY_CODE().contains(code);
}

// Asks, in the language just chosen, whether to reopen now.
bool ask_reopen(QWidget* parent, const QString& lang)
{
    const QString title = i18n::t_in(lang, QStringLiteral("lang.restart_t"));
    QMessageBox box(parent);
    box.setIconPixmap(icons::app_logo(64));
    box.setWindowTitle(title);
    box.setText(title);
    box.setTextFormat(Qt::RichText);
    box.setInformativeText(_spaced(i18n::t_in(lang, QStringLiteral("lang.restart_b"),
                                              {{QStringLiteral("name"), i18n::LANGS_BY_CODE().value(lang)}})));
    QPushButton* now = box.addButton(i18n::t_in(lang, QStringLiteral("lang.restart_now")), QMessageBox::AcceptRole);
    QPushButton* later = box.addButton(i18n::t_in(lang, QStringLiteral("lang.restart_later")), QMessageBox::RejectRole);
    box.setDefaultButton(now);
    box.setEscapeButton(later);
    box.exec();
    return box.clickedButton() == now;
}

}  // namespace

void MainWindow::_set_default_preset(const QString& key)
{
    settings::set(QStringLiteral("default_preset"), key);
    // With a clip open its own preset stays; the new default applies to the next start or the next clip-less moment.
    if (!info)
        _pick_preset(key);
    for (const encoder::Preset& preset : encoder::PRESETS) {
        if (key == QLatin1String(preset.key))
            toast(i18n::t(QStringLiteral("dyn.preset_saved"),
                          {{QStringLiteral("name"), i18n::t(QString::fromLatin1(preset.title_key))}}));
    }
}

void MainWindow::_pick_language(const QString& code)
{
    settings::set(QStringLiteral("language"), code);
    const QString meant = offered(code) ? code : i18n::_system_lang();
    if (meant == i18n::LANG())
        return;  // nothing on screen would change
    QWidget* over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    if (ask_reopen(over, meant) && !_relaunch())
        alert(over, i18n::t_in(meant, QStringLiteral("lang.cant_restart")));
}

bool MainWindow::_relaunch()
{
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    bool started = false;
#ifdef Q_OS_MACOS
    if (const std::optional<QString> bundle = updater::app_bundle()) {
        QStringList open{QStringLiteral("-n"), *bundle};
        if (!arguments.isEmpty())
            open << QStringLiteral("--args") << arguments;
        started = QProcess::startDetached(QStringLiteral("open"), open);
    } else
#endif
    {
        // The new copy must not find this one still guarding the single instance, or it would only knock.
        SingleInstance* guard = SingleInstance::held();
        if (guard)
            guard->release();
        started = QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
        if (!started && guard)
            guard->reclaim();
    }
    if (!started)
        return false;
    QTimer::singleShot(QUIT_AFTER_RELAUNCH_MS, this, &MainWindow::_quit_after_update);
    return true;
}

}  // namespace app
