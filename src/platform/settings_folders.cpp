/*
 * Works out where settings, posters, cache and downloads live, once per run. this_system gathers
 * what the platform reports and passes it to that platform's layout function; all of these end in
 * layout, which fixes the names inside the two base folders. Apart from the portable probe,
 * nothing here touches the disk: the paths may name folders that do not exist yet.
 */
#include "settings_folders.h"

#include "core/base/identity.h"

#include <QDir>
#include <QFile>

#if defined(Q_OS_WIN)
#include <QCoreApplication>
#elif !defined(Q_OS_MACOS)
#include <QStandardPaths>
#endif

namespace settings {

namespace {

// Keeps the settings of the two channels apart on macOS and Linux. A changed name would leave
// existing settings behind in the old folder.
QString app_folder_name(bool external)
{
    return external ? QStringLiteral("Vellumo") : QStringLiteral("Vellumo Internal");
}

// Settings and posters go under `app_dir`, cache and downloads under `home_dir`: "/a" and "/h"
// give "/a/settings.json" and "/h/Cache".
Folders layout(const QString& app_dir, const QString& home_dir, const QString& default_out)
{
    const QDir app(app_dir);
    const QDir home(home_dir);
    return {
        .APP_DIR = app_dir,
        .FILE = app.filePath(QStringLiteral("settings.json")),
        .HOME_DIR = home_dir,
        .CACHE_DIR = home.filePath(QStringLiteral("Cache")),
        .STREAM_DIR = home.filePath(QStringLiteral("Stream")),
        .THUMB_DIR = app.filePath(QStringLiteral("Thumbs")),
        .DEFAULT_OUT = default_out,
    };
}

Folders this_system()
{
#if defined(Q_OS_WIN)
    // Only a packaged build carries a baked channel; a development run never goes portable.
    const bool packaged = !identity::current()._BAKED_CHANNEL.value_or(QString()).isEmpty();
    // The probe creates the folder, so it must not run for a development build.
    const QString portable = packaged ? _portable_probe(QCoreApplication::applicationDirPath()) : QString();
    return _windows_folders(portable, qEnvironmentVariable("APPDATA"), QDir::homePath());
#elif defined(Q_OS_MACOS)
    return _macos_folders(identity::current().external(), QDir::homePath());
#else
    return _linux_folders(identity::current().external(),
                          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                          QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
#endif
}

}  // namespace

const Folders& folders()
{
    static const Folders fixed = this_system();
    return fixed;
}

Folders _windows_folders(const QString& portable, const QString& appdata, const QString& home)
{
    const QDir user(home);
    // With D:/V/Vellumo-Data as the portable folder, the settings file lies directly in it and the
    // cache in its Work/Cache; the default save folder is still the user's desktop.
    if (!portable.isEmpty())
        return layout(portable, QDir(portable).filePath(QStringLiteral("Work")), user.filePath(QStringLiteral("Desktop")));
    // One roaming folder for both channels.
    const QString roaming = appdata.isEmpty() ? home : appdata;
    return layout(QDir(roaming).filePath(QStringLiteral("Vellumo")), user.filePath(QStringLiteral("Documents/Vellumo")),
                  user.filePath(QStringLiteral("Desktop")));
}

Folders _macos_folders(bool external, const QString& home)
{
    const QDir user(home);
    return layout(user.filePath(QStringLiteral("Library/Application Support/") + app_folder_name(external)),
                  user.filePath(QStringLiteral("Documents/Vellumo")), user.filePath(QStringLiteral("Desktop")));
}

Folders _linux_folders(bool external, const QString& config, const QString& documents, const QString& desktop)
{
    return layout(QDir(config).filePath(app_folder_name(external)), QDir(documents).filePath(QStringLiteral("Vellumo")),
                  desktop);
}

QString _portable_probe(const QString& exe_dir)
{
    const QString portable = QDir(exe_dir).filePath(QStringLiteral("Vellumo-Data"));
    if (!QDir().mkpath(portable))
        return {};
    // mkpath also succeeds on an existing folder that cannot be written in, so a file is really
    // created. One that cannot be deleted again rules the folder out too.
    QFile probe(QDir(portable).filePath(QStringLiteral(".ghi-thu")));
    if (!probe.open(QIODevice::WriteOnly))
        return {};
    probe.close();
    return probe.remove() ? portable : QString();
}

}  // namespace settings
