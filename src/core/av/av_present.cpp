// What a source's pictures need to look as the user expects them: the decision, made once per source from
// the stream's description, and the picture filters it calls for. next_frame applies them.
#include "core/av/av.h"

#include <cmath>

namespace av {

namespace {

// Brightness the tone mapper takes for SDR white, in nits: linear light 1.0 is 100 nits.
constexpr int SDR_WHITE_NITS = 100;

bool interlaced(AVFieldOrder order)
{
    return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
}

bool hdr(AVColorTransferCharacteristic transfer)
{
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

}  // namespace

QSize square_size(QSize stored, AVRational pixel_aspect)
{
    if (pixel_aspect.num <= 0 || pixel_aspect.den <= 0 || pixel_aspect.num == pixel_aspect.den)
        return stored;
    const double aspect = av_q2d(pixel_aspect);
    if (aspect > 1.0)
        return {even_size(static_cast<int>(std::lround(stored.width() * aspect))), even_size(stored.height())};
    return {even_size(stored.width()), even_size(static_cast<int>(std::lround(stored.height() / aspect)))};
}

Presentation presentation(AVFormatContext* format, const AVStream* stream)
{
    Presentation shown;
    shown.orientation = orientation(stream);
    const AVRational aspect = av_guess_sample_aspect_ratio(format, const_cast<AVStream*>(stream), nullptr);
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den)
        shown.pixel_aspect = aspect;
    const AVCodecParameters* par = stream->codecpar;
    shown.deinterlace = interlaced(field_order_of(par->field_order));
    if (const AVColorTransferCharacteristic transfer = transfer_of(par->color_trc); hdr(transfer)) {
        const AVColorPrimaries primaries = primaries_of(par->color_primaries);
        const AVColorSpace space = space_of(par->color_space);
        shown.hdr_transfer = transfer;
        shown.hdr_primaries = primaries != AVCOL_PRI_UNSPECIFIED ? primaries : AVCOL_PRI_BT2020;
        shown.hdr_matrix = space != AVCOL_SPC_UNSPECIFIED ? space : AVCOL_SPC_BT2020_NCL;
        shown.full_range = range_of(par->color_range) == AVCOL_RANGE_JPEG;
    }
    return shown;
}

std::vector<FilterStep> Presentation::filters(QSize scaled) const
{
    std::vector<FilterStep> steps;
    // Fields are woven back where they were stored, before anything moves rows.
    if (deinterlace)
        steps.push_back({"bwdif", QStringLiteral("mode=send_frame:parity=auto:deint=interlaced")});
    if (hdr_transfer != 0) {
        // To linear light in floating point, into BT.709 primaries, compressed by Hable's curve into SDR's
        // range, then coded as BT.709 video. zscale takes FFmpeg's numbers for colour descriptions, and
        // needs the primaries it keeps told as well.
        const QString shrink = scaled.isEmpty() ? QString()
                                                : QStringLiteral(":w=%1:h=%2:filter=lanczos")
                                                      .arg(scaled.width())
                                                      .arg(scaled.height());
        steps.push_back({"zscale", QStringLiteral("tin=%1:pin=%2:p=%2:min=%3:rin=%4:t=linear:npl=%5")
                                           .arg(hdr_transfer)
                                           .arg(hdr_primaries)
                                           .arg(hdr_matrix)
                                           .arg(full_range ? QStringLiteral("full") : QStringLiteral("limited"))
                                           .arg(SDR_WHITE_NITS) +
                                       shrink});
        steps.push_back({"format", QStringLiteral("gbrpf32le")});
        steps.push_back({"zscale", QStringLiteral("p=bt709")});
        steps.push_back({"tonemap", QStringLiteral("tonemap=hable:desat=0")});
        steps.push_back({"zscale", QStringLiteral("t=bt709:m=bt709:r=limited")});
        steps.push_back({"format", QStringLiteral("yuv444p")});
    }
    return steps;
}

QSize Presentation::shown(QSize stored) const
{
    const AVRational aspect = orientation.transpose ? AVRational{pixel_aspect.den, pixel_aspect.num} : pixel_aspect;
    return square_size(orientation.shown(stored), aspect);
}

QSize shown_size(const Source& source)
{
    return source.shown.shown(QSize(source.decoder->width, source.decoder->height));
}

Colours shown_colours(const Source& source)
{
    if (source.shown.hdr_transfer != 0)
        return {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709};
    const AVCodecParameters* par = source.stream->codecpar;
    return {primaries_of(par->color_primaries), transfer_of(par->color_trc), space_of(par->color_space)};
}

}  // namespace av
