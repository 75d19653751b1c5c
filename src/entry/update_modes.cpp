// "--updatetest" and "--updateinstall": prove that a packaged build reaches the release feed and can carry a
// whole update through without a window.
#include "console.h"
#include "core/base/error.h"
#include "modes.h"
#include "platform/updater.h"

#include <QCoreApplication>

namespace modes {

int updatetest(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the network layer needs one to run its event loop
    console::line(QStringLiteral("đang chạy ") + updater::feed().version);
    std::optional<updater::Release> release;
    try {
        release = updater::latest();
    } catch (const vellumo::Error& error) {
        console::line(QStringLiteral("HỎI KHÔNG ĐƯỢC: ") + error.message());
        return 2;
    }
    if (!release)
        console::line(QStringLiteral("hỏi GitHub OK — đang là bản mới nhất"));
    else
        console::line(QStringLiteral("hỏi GitHub OK — có bản %1: %2").arg(release->version, release->url.section(QLatin1Char('/'), -1)));
    return 0;
}

int updateinstall(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Nothing is caught for the user here: a failure ends the mode with its text on the error stream.
    try {
        const std::optional<updater::Release> release = updater::latest();
        if (!release) {
            console::line(QStringLiteral("đang là bản mới nhất, không có gì để cài"));
            return 1;
        }
        console::line(QStringLiteral("tải bản %1…").arg(release->version));
        updater::install(release->url, {});
        console::line(QStringLiteral("đã giao việc tráo cho script rời, thoát đây"));
        return 0;
    } catch (const vellumo::Error& error) {
        console::error_line(error.report());
        return 1;
    }
}

}  // namespace modes
