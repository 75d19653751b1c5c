#include "startup.h"

#include "core/base/identity.h"
#include "core/base/leftovers.h"
#include "platform/settings.h"
#include "platform/updater.h"
#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"
#include "ui/main_window.h"
#include "ui/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPixmap>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <shobjidl.h>
#endif

namespace app {

namespace {

// The window icon: the logo at every size a system may ask for.
const QList<int> WINDOW_ICON_SIZES{16, 24, 32, 48, 64, 128, 256};

void set_taskbar_identity(const QString& channel)
{
#ifdef Q_OS_WIN
    const std::wstring id = QStringLiteral("Orvane.Vellumo.%1").arg(channel).toStdWString();
    SetCurrentProcessExplicitAppUserModelID(id.c_str());  // a failure only groups the taskbar differently
#else
    Q_UNUSED(channel);
#endif
}

}  // namespace

QIcon logo_icon(const QList<int>& sizes)
{
    QIcon icon;
    for (const int size : sizes)
        icon.addPixmap(icons::app_logo(size));
    return icon;
}

QFont app_font()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QStringList families{font.family(), QStringLiteral(".AppleSystemUIFont"), QStringLiteral("SF Pro Text"),
                         QStringLiteral("SF Pro Display"), QStringLiteral("Helvetica Neue")};
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // The sizes of the look were tuned on the macOS system font; Inter has its metrics.
    families.prepend(QStringLiteral("Inter"));
#endif
    font.setFamilies(families);
    font.setPointSize(11);
    return font;
}

QString combo_arrow_rule(const QString& folder)
{
    // A restyled combo box loses the native arrow, and a style sheet takes an arrow only as an image file. A
    // missing arrow is better than a program that does not open, so every failure gives no rule.
    const QPixmap arrow = icons::pixmap(QStringLiteral("chevron_down"), theme::TEXT_DIM, 10);
    if (arrow.isNull() || !QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(QStringLiteral("combo-arrow.png"));
    if (!arrow.save(path, "PNG"))
        return {};
    // Quoted, since a cache folder may have spaces in its path; url() wants forward slashes.
    return QStringLiteral("\nQComboBox::down-arrow { image: url(\"%1\"); width: 10px; height: 10px; }\n")
        .arg(QDir::fromNativeSeparators(path));
}

bool _has_display(const QString& platform, const QString& display, const QString& wayland, const QString& runtime)
{
    // "xcb", "wayland", "wayland;xcb", "xcb:option": the plug-ins that need a display server; the others do not.
    const QString first = platform.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
    if (!first.isEmpty() && first != QLatin1String("xcb") && !first.startsWith(QLatin1String("wayland")))
        return true;
    if (!display.isEmpty() || !wayland.isEmpty())
        return true;
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("wayland-0")));
}

bool has_display()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return _has_display(qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                        qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
#endif
}

int no_display()
{
    std::fputs("Vellumo: no display could be opened; start it in a desktop session, under xvfb-run, or with "
               "QT_QPA_PLATFORM=offscreen.\n",
               stderr);
    return 1;
}

void catch_display_failure()
{
    static QtMessageHandler earlier = nullptr;
    earlier = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // A display that is named but cannot be reached: Qt gives up on its platform plug-in with a fatal message.
        if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin")))
            std::_Exit(no_display());
        if (earlier)
            earlier(type, context, text);
        else
            std::fputs(qPrintable(qFormatLogMessage(type, context, text) + QLatin1Char('\n')), stderr);
    });
}

void bring_forward(QWidget* window, const QByteArray& token)
{
    // Qt's Wayland plug-in hands this variable to the compositor with the activation request (and then drops it).
    if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token);
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

QString command_line_clip(const QString& argument)
{
    return argument.isEmpty() ? QString() : QFileInfo(argument).absoluteFilePath();
}

int main(int argc, char** argv)
{
    const identity::Identity& id = identity::current();
    QApplication application(argc, argv);
    QApplication::setApplicationName(id.APP_NAME);
    // The installed desktop entry's id: Wayland shells group the window under its launcher by it (X11 shells use
    // the window class, which follows the application name).
    QGuiApplication::setDesktopFileName(id.BUNDLE_ID);
#ifdef Q_OS_WIN
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#endif
    settings::ensure_dirs();  // the combo arrow is drawn into the cache folder
    application.setStyleSheet(theme::QSS() + combo_arrow_rule(settings::folders().CACHE_DIR));
#ifndef Q_OS_MACOS
    set_taskbar_identity(id.CHANNEL);
    QApplication::setWindowIcon(logo_icon(WINDOW_ICON_SIZES));
#endif
    QApplication::setFont(app_font());
    i18n::set_lang(i18n::current());

    const QString asked = command_line_clip(QApplication::arguments().value(1));

    // macOS keeps one copy of an application by itself; elsewhere the guard does.
    std::unique_ptr<SingleInstance> guard;
#ifndef Q_OS_MACOS
    guard = SingleInstance::claim(SingleInstance::server_name(id.CHANNEL), {asked, SingleInstance::activation_token()});
    if (!guard)
        return 0;
#endif
    // What a crash or a kill left behind; a copy still running would own it, and the guard says none is.
    leftovers::sweep(settings::folders().CACHE_DIR);
    leftovers::keep_register_in(settings::folders().HOME_DIR);
    leftovers::sweep_registered();

    MainWindow window;
#ifndef Q_OS_MACOS
    window.setWindowIcon(QApplication::windowIcon());
#endif
    if (guard)
        QObject::connect(guard.get(), &SingleInstance::knocked, &window,
                         [&window](const QString& path, const QByteArray& token) {
            bring_forward(&window, token);
            if (!path.isEmpty())
                window.load(path);
        });
    window.show();

    QTimer::singleShot(800, [] { updater::close_orphans(); });
    if (!asked.isEmpty())
        QTimer::singleShot(120, &window, [&window, asked] { window.load(asked); });
    return QApplication::exec();
}

}  // namespace app
