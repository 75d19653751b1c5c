// Where this program runs from, and whether it may update itself there.
#include "updater_internal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace updater {

const QString TRANSLOCATED_HINT = QStringLiteral(
    "Vellumo đang chạy từ một BẢN SAO TẠM do macOS tạo ra — chuyện này xảy ra khi mở app thẳng từ file DMG "
    "hoặc từ Downloads, và bản sao đó không ghi đè được.\n\n"
    "Kéo Vellumo vào thư mục Applications, mở lại từ đó rồi cập nhật.");

std::optional<QString> bundle_containing(const QString& path)
{
    // Empty when the path does not exist, so such a path has no bundle.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return std::nullopt;
    // Starts at the parent, so `path` itself is not tested. From
    // Vellumo.app/Contents/MacOS/Vellumo it tries MacOS, then Contents, then Vellumo.app; of
    // nested bundles the innermost wins.
    for (QDir folder = QFileInfo(real).dir(); !folder.isRoot(); folder.cdUp()) {
        if (folder.dirName().endsWith(QLatin1String(".app")))
            return folder.absolutePath();
    }
    return std::nullopt;
}

std::optional<QString> app_bundle()
{
#ifdef Q_OS_MACOS
    return bundle_containing(QCoreApplication::applicationFilePath());
#else
    return std::nullopt;  // only a macOS bundle updates itself
#endif
}

bool enabled()
{
    // Decided once per run. The order matters: the signing team is asked last, when a bundle is
    // known to exist.
    static const bool offered = [] {
        const std::optional<QString> bundle = app_bundle();
        return identity::current().FEATURES.updates && bundle && !signing_team(*bundle).isEmpty();
    }();
    return offered;
}

bool translocated(const QString& bundle)
{
    // macOS runs a translocated app from a temporary read-only location whose path has this folder
    // in it.
    return bundle.contains(QLatin1String("/AppTranslocation/"));
}

bool translocated()
{
    const std::optional<QString> bundle = app_bundle();
    return bundle && translocated(*bundle);
}

}  // namespace updater
