#include "desktop.h"

#include "core/base/error.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace app {

void open_folder(const QString& path)
{
#ifdef Q_OS_MACOS
    if (!QProcess::startDetached(QStringLiteral("open"), {path}))
        throw vellumo::Error(QStringLiteral("Không mở được thư mục: %1").arg(path));
#else
    // The shell's open action on Windows, xdg-open or the desktop's own opener elsewhere; never through a shell.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw vellumo::Error(QStringLiteral("Không mở được thư mục: %1").arg(path));
#endif
}

void copy_text(const QString& text)
{
#ifdef Q_OS_MACOS
    // Qt's clipboard on macOS only promises the data to other programs and loses it when the program quits.
    QProcess pbcopy;
    pbcopy.start(QStringLiteral("pbcopy"), {});
    if (!pbcopy.waitForStarted())
        throw vellumo::Error(QStringLiteral("Không chạy được pbcopy: %1").arg(pbcopy.errorString()));
    pbcopy.write(text.toUtf8());
    pbcopy.closeWriteChannel();
    pbcopy.waitForFinished();
#else
    QGuiApplication::clipboard()->setText(text);
#endif
}

}  // namespace app
