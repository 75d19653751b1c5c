// "--selftest <file>": proves on this machine that the build probes video and reads its frame table.
#include "console.h"
#include "core/error.h"
#include "core/media.h"
#include "core/numbers.h"
#include "modes.h"

namespace modes {

int selftest(const QString& path)
{
    media::MediaInfo info;
    try {
        info = media::probe(path);
    } catch (const vellumo::Error& error) {
        console::line(QStringLiteral("KHÔNG MỞ ĐƯỢC: ") + error.message());
        return 2;
    }
    console::line(QStringLiteral("%1: %2x%3 · %4 fps · %5")
                      .arg(info.name)
                      .arg(info.width)
                      .arg(info.height)
                      .arg(numbers::general(info.fps), info.codec_label()));
    const media::PtsTable pts = media::probe_pts(path);
    console::line(QStringLiteral("đọc bảng pts OK — %1 frame").arg(media::frame_count(info, pts)));
    return 0;
}

}  // namespace modes
