/*
 * Confirms at run time that the loaded FFmpeg libraries fit the headers this program was built
 * with, and that the parts it looks up by name are there. load() compares versions first, then
 * probes encoders, muxers and filters through require(), and the first failure throws an AvError,
 * so later checks do not run. On success it joins the running versions into one line of text.
 */
#include "core/av/av_layer.h"

#include "core/base/error.h"

#include <QStringList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

namespace av_layer {

namespace {

struct Library {
    const char* name;
    unsigned built;    // the version the program was compiled against
    unsigned running;  // the version loaded now
};

QString version_text(unsigned version)
{
    return QStringLiteral("%1.%2.%3").arg(AV_VERSION_MAJOR(version)).arg(AV_VERSION_MINOR(version)).arg(AV_VERSION_MICRO(version));
}

void require(bool present, const QString& what)
{
    // The lookups passed in return pointers, and a null one converts to false here.
    if (!present)
        throw vellumo::AvError(QStringLiteral("thiếu ") + what);
}

}  // namespace

QString load()
{
    const Library libraries[] = {
        {"libavutil", LIBAVUTIL_VERSION_INT, avutil_version()},
        {"libavcodec", LIBAVCODEC_VERSION_INT, avcodec_version()},
        {"libavformat", LIBAVFORMAT_VERSION_INT, avformat_version()},
        {"libavfilter", LIBAVFILTER_VERSION_INT, avfilter_version()},
        {"libswscale", LIBSWSCALE_VERSION_INT, swscale_version()},
    };
    QStringList versions;
    for (const Library& library : libraries) {
        // FFmpeg keeps its binary interface within a major version, so only that number has to
        // agree: built 57.28.100 runs with 57.40.100, but 58.0.100 throws.
        if (AV_VERSION_MAJOR(library.built) != AV_VERSION_MAJOR(library.running)) {
            throw vellumo::AvError(QStringLiteral("%1 %2 không khớp bản đã dựng %3")
                                       .arg(QLatin1String(library.name), version_text(library.running),
                                            version_text(library.built)));
        }
        // The running version is reported, not the built one, since minor and micro may differ.
        versions << QStringLiteral("%1 %2").arg(QLatin1String(library.name), version_text(library.running));
    }

    require(avcodec_find_encoder(AV_CODEC_ID_GIF), QStringLiteral("bộ mã hoá gif"));
    require(avcodec_find_encoder_by_name("libx264"), QStringLiteral("bộ mã hoá libx264"));
    require(av_guess_format("gif", nullptr, nullptr), QStringLiteral("bộ ghi gif"));
    require(av_guess_format("mov", nullptr, nullptr), QStringLiteral("bộ ghi mov"));
    for (const char* filter : {"buffer", "buffersink", "setpts", "fps", "scale", "reverse", "split", "palettegen",
                               "paletteuse"})
        require(avfilter_get_by_name(filter), QStringLiteral("bộ lọc ") + QLatin1String(filter));
    return versions.join(QStringLiteral(" · "));
}

}  // namespace av_layer
