// "--dllcheck": which FFmpeg libraries this program finds and loads, folder by folder.
#include "console.h"
#include "core/av/av_layer.h"
#include "core/base/error.h"
#include "modes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace modes {

namespace {

QFileInfoList files_in(const QString& folder, const QStringList& patterns)
{
    return QDir(folder).entryInfoList(patterns, QDir::Files, QDir::Name);
}

void count_dlls(const QString& folder)
{
    // A missing folder is only printed; it does not change the exit code.
    if (!QFileInfo(folder).isDir()) {
        console::line(QStringLiteral("  %1 -> KHÔNG CÓ").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    const qsizetype n = files_in(folder, {QStringLiteral("*.dll")}).size();
    console::line(QStringLiteral("  %1 -> %2 dll").arg(QDir::toNativeSeparators(folder)).arg(n));
}

}  // namespace

// Prints the folders, then tries the libraries singly, then loads FFmpeg as a whole. Only that
// last step decides the result: 0 when it loads, 2 when it throws, whatever the single loads said.
int dllcheck(int argc, char** argv)
{
    // applicationDirPath() needs an application object, so this comes before the folders are
    // worked out.
    const QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString libs = folder + QStringLiteral("/av.libs");
    const QString layer = folder + QStringLiteral("/av");

    console::line(QStringLiteral("thư mục app: ") + QDir::toNativeSeparators(folder));
    for (const QString& each : {folder, libs, layer})
        count_dlls(each);

    // One library at a time: a failed load names the exact file that is missing or broken.
    for (const QFileInfo& dll : files_in(libs, {QStringLiteral("*.dll")})) {
        // Destroying a QLibrary does not unload it, so what loads here stays in the process for
        // the libraries after it and for av_layer::load().
        QLibrary library(dll.filePath());
        if (library.load())
            console::line(QStringLiteral("  nạp được: ") + dll.fileName());
        else
            console::line(QStringLiteral("  HỎNG    : %1 -> %2").arg(dll.fileName(), library.errorString()));
    }

    // These modules are listed, not loaded, under the suffixes used on the different platforms.
    const QFileInfoList modules =
        files_in(layer, {QStringLiteral("*.dll"), QStringLiteral("*.pyd"), QStringLiteral("*.so"), QStringLiteral("*.dylib")});
    // At most three names in name order are shown as a sample; an empty folder prints none.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, modules.size()); ++i)
        console::line(QStringLiteral("  có sẵn: ") + modules.at(i).fileName());

    try {
        console::line(QStringLiteral("nạp FFmpeg OK — ") + av_layer::load());
        return 0;
    } catch (const vellumo::Error& error) {
        console::line(QStringLiteral("nạp FFmpeg HỎNG: ") + error.report());
        return 2;
    }
}

}  // namespace modes
