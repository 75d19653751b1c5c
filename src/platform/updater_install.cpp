// Installing an update into a packaged bundle: download, unpack, check, then a separate script swaps the
// bundle once this program has quit (a running program cannot replace the folder it runs from).
#include "core/base/error.h"
#include "tool.h"
#include "updater_internal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace updater {

namespace {

// Shown by install when app_bundle finds no packaged bundle to replace.
const QString SOURCE_RUN =
    QStringLiteral("đang chạy từ mã nguồn nên không tự cập nhật được — chỉ bản đóng gói .app mới làm được");

// A folder in the temporary directory that outlives this object: the swap script removes it.
QString kept_temporary_folder(const QString& prefix)
{
    // QTemporaryDir replaces the six X's with random characters, so a folder left by an earlier
    // run never collides with this one.
    QTemporaryDir folder(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (!folder.isValid())
        throw vellumo::Error(folder.errorString());
    // Without this the destructor would delete the folder on return, and the caller would hold a
    // path to nothing.
    folder.setAutoRemove(false);
    return folder.path();
}

void unpack(const QString& archive, const QString& into)
{
    if (!QDir().mkpath(into))
        throw vellumo::Error(QStringLiteral("giải nén hỏng: không tạo được ") + into);
    // ditto restores the symbolic links, permissions and extended attributes stored in the zip,
    // which a signed bundle depends on.
    const tool::Result ditto =
        tool::run(QStringLiteral("ditto"), {QStringLiteral("-x"), QStringLiteral("-k"), archive, into}, -1);
    // A tool that never started has written no errors, so its start error is shown instead; real
    // output is cut to 120 characters.
    if (!ditto.succeeded())
        throw vellumo::Error(QStringLiteral("giải nén hỏng: ") +
                             (ditto.started ? ditto.errors.trimmed().left(120) : ditto.start_error));
}

// The shallowest ".app" folder, in name order at each depth.
QString find_bundle(const QString& root)
{
    // Searches breadth first: `level` holds the folders of one depth and `next` collects their
    // children. With a/Other.app and Vellumo.app under the root, Vellumo.app is returned before a
    // is opened. The search never enters a .app folder, so helper apps nested in a bundle are not
    // picked.
    QStringList level{root};
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString& folder : level) {
            // Skipping symbolic links keeps the walk inside the root and free of cycles.
            const QFileInfoList children =
                QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo& child : children) {
                if (child.fileName().endsWith(QLatin1String(".app")))
                    return child.absoluteFilePath();
                next << child.absoluteFilePath();
            }
        }
        level = next;
    }
    throw vellumo::Error(QStringLiteral("trong file zip không có .app nào"));
}

// On failure this removes only the script's own folder and throws; `work` stays with the caller,
// whose catch block clears it. Once the script has started, both folders belong to the script.
void _swap(const QString& new_bundle, const QString& target, const QString& work)
{
    // The script cannot live in `work`, because it deletes `work` while bash is still reading it.
    const QString own = kept_temporary_folder(QStringLiteral("vellumo-swap-"));
    const auto fail = [&own](const QString& message) {
        QDir(own).removeRecursively();
        throw vellumo::Error(message);
    };
    QFile script(own + QStringLiteral("/swap.sh"));
    if (!script.open(QIODevice::WriteOnly) || script.write(SWAP_SCRIPT.toUtf8()) < 0 ||
        !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                               QFileDevice::ExeOther))
        fail(QStringLiteral("không ghi được script tráo: ") + script.errorString());
    // Closing flushes the buffered text, so that bash finds the script on disk.
    script.close();

    // Detached in a session of its own, so that it survives this program's exit.
    QProcess swap;
    swap.setProgram(QStringLiteral("/bin/bash"));
    // The order must match $1 to $5 at the top of the script. Each item reaches bash as one
    // argument, so paths with spaces need no quoting here.
    swap.setArguments({script.fileName(), QString::number(QCoreApplication::applicationPid()), new_bundle, target,
                       work, own});
    swap.setStandardInputFile(QProcess::nullDevice());
    swap.setStandardOutputFile(QProcess::nullDevice());
    swap.setStandardErrorFile(QProcess::nullDevice());
    if (!swap.startDetached())
        fail(QStringLiteral("không chạy được script tráo: ") + swap.errorString());
}

}  // namespace

// kill -0 sends no signal and only tests whether the process exists; 100 rounds of 0.3 seconds
// make a wait of about 30 seconds at most. An old "$target.old" goes first, since mv would
// otherwise put the bundle inside it. The installed bundle is renamed rather than deleted, so that
// it can be moved back when the second mv fails.
const QString SWAP_SCRIPT = QStringLiteral(R"(#!/bin/bash
# Swaps an unpacked update into place once the program that started this script has quit.
pid="$1"; new="$2"; target="$3"; work="$4"; own="$5"
old="$target.old"

for ((round = 0; round < 100; round++)); do
	kill -0 "$pid" 2>/dev/null || break
	sleep 0.3
done

rm -rf -- "$old"
mv -- "$target" "$old" || exit 1
if ! mv -- "$new" "$target"; then
	mv -- "$old" "$target"
	exit 1
fi
rm -rf -- "$old" "$work"
xattr -dr com.apple.quarantine "$target" >/dev/null 2>&1
open -n "$target"
# The pause lets this shell finish reading the script before its folder goes.
(sleep 5; rm -rf -- "$own") >/dev/null 2>&1 &
exit 0
)");

// Returns as soon as the swap script is waiting, so the caller has to quit the program soon
// afterwards.
void install(const QString& url, const Progress& on_progress)
{
    const std::optional<QString> bundle = app_bundle();
    if (!bundle)
        throw vellumo::Error(SOURCE_RUN);
    _install(*bundle, url, on_progress, feed());
}

void _install(const QString& own_bundle, const QString& url, const Progress& on_progress, const Feed& feed)
{
    // macOS can run a quarantined app from a randomised read-only location; replacing that path
    // would not touch the bundle the user installed.
    if (translocated(own_bundle))
        throw vellumo::Error(TRANSLOCATED_HINT);
    // The parent folder matters because the script renames the bundle within it.
    const QString parent = QFileInfo(own_bundle).absolutePath();
    if (!QFileInfo(parent).isWritable())
        throw vellumo::Error(QStringLiteral("không ghi được vào %1 — kéo Vellumo vào thư mục Applications rồi mở lại từ đó")
                                 .arg(parent));
    // Only a signed copy can tell whether the download comes from the same hands.
    const QString team = signing_team(own_bundle);
    if (team.isEmpty())
        throw vellumo::Error(QStringLiteral("bản đang chạy không có chữ ký nên không tự cập nhật được — hãy cập nhật bằng tay"));

    const QString work = kept_temporary_folder(QStringLiteral("vellumo-update-"));
    // Until _swap succeeds this function owns `work`, so a failure in any step removes the archive
    // and the unpacked files before the error goes on.
    try {
        const QString archive = work + QStringLiteral("/update.zip");
        download(url, archive, on_progress, feed);
        const QString unpacked = work + QStringLiteral("/unpacked");
        unpack(archive, unpacked);
        const QString new_bundle = find_bundle(unpacked);
        // Both checks throw on a mismatch and must come before _swap, after which nothing looks at
        // the new bundle again.
        _verify(new_bundle);
        _verify_signature(new_bundle, team);
        _swap(new_bundle, own_bundle, work);
    } catch (...) {
        QDir(work).removeRecursively();
        throw;
    }
}

}  // namespace updater
