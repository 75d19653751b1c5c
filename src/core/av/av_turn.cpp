// Quarter turns and mirrors of decoded pictures, done on the planes of the picture's own pixel format so
// the colour is untouched and the cost is one copy.
#include "core/av/av.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace av {

// Reads the linear part of the display matrix and reduces it to a transpose followed by mirrors,
// the form turn() works with.
Orientation orientation(const AVStream* stream)
{
    size_t size = 0;
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    // A missing matrix, or one shorter than its nine 32-bit entries, gives the default Orientation
    // and the entries are not read.
    if (!matrix || size < 9 * sizeof(int32_t))
        return {};
    // A displayed point is (a·x + c·y, b·x + d·y) of the stored one, shifted into the picture.
    const double a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
    // Small means under 1/64 of the other entry: 1000 against 65536 passes because 64000 is less,
    // 1024 does not. The comparison is strict, so two zeros fail and an all-zero matrix matches
    // neither case below.
    const auto small = [](double value, double against) { return std::abs(value) * 64 < std::abs(against); };
    // Stored x still drives displayed x, so the signs of a and d give the mirrors. A half turn has
    // both negative and becomes {false, true, true}.
    if (small(b, a) && small(c, d))
        return {false, a < 0, d < 0};
    // Displayed x now comes from stored y through c, and displayed y from stored x through b. With
    // b = 65536 and c = -65536 the result is {true, true, false}, a clockwise quarter turn.
    if (small(a, b) && small(d, c))
        return {true, c < 0, b < 0};
    // Skews and angles that are not near a quarter turn get the default Orientation.
    return {};
}

namespace {

// Bytes of one pixel (or one chroma sample pair) in `plane`, or 0 when the plane's pixels are not whole
// bytes of the same size, which a per-pixel copy cannot move.
int element_bytes(const AVPixFmtDescriptor* desc, int plane)
{
    int step = 0;
    for (int c = 0; c < desc->nb_components; ++c) {
        if (desc->comp[c].plane != plane)
            continue;
        // Components that share a plane must advance by the same step. NV12's two chroma
        // components both step 2, so its second plane gives 2 and each pair moves as one element.
        if (step != 0 && step != desc->comp[c].step)
            return 0;
        step = desc->comp[c].step;
    }
    // Stays 0 when no component lives in the plane, which turnable() treats as a refusal.
    return step;
}

bool turnable(const AVPixFmtDescriptor* desc, Orientation how)
{
    // Bitstream formats give their steps in bits, hardware frames hold no ordinary planes to copy,
    // and palette formats keep a colour table beside the pixels.
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)))
        return false;
    // 4:2:2 chroma is halved across but not down. Transposed, it would be halved down but not
    // across, which the same pixel format cannot describe, so turn() converts such a frame first.
    if (how.transpose && desc->log2_chroma_w != desc->log2_chroma_h)
        return false;
    for (int plane = 0; plane < av_pix_fmt_count_planes(static_cast<AVPixelFormat>(av_pix_fmt_desc_get_id(desc))); ++plane) {
        if (element_bytes(desc, plane) == 0)
            return false;
    }
    return true;
}

// Chroma planes of a YUV format are subsampled; luma, alpha and RGB planes are not.
bool subsampled(const AVPixFmtDescriptor* desc, int plane)
{
    // Component 0 is luma in YUV formats, so its plane is full size. This test comes first so that
    // packed formats, with chroma in the same plane, also count as full size.
    if (desc->flags & AV_PIX_FMT_FLAG_RGB || desc->comp[0].plane == plane)
        return false;
    return (desc->nb_components > 1 && desc->comp[1].plane == plane) ||
           (desc->nb_components > 2 && desc->comp[2].plane == plane);
}

// BYTES is a compile-time constant, so each memcpy has a fixed size. Width and height count
// elements of this plane, not pixels of the frame, while the pitches are in bytes.
template <int BYTES>
void turn_plane(const uint8_t* from, int from_pitch, int width, int height, uint8_t* to, int to_pitch,
                Orientation how)
{
    const int shown_w = how.transpose ? height : width;
    const int shown_h = how.transpose ? width : height;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = from + static_cast<std::ptrdiff_t>(y) * from_pitch;
        for (int x = 0; x < width; ++x) {
            // Transpose comes first and the mirrors act on displayed coordinates, the order
            // orientation() assumes. In a 4×2 plane with transpose and mirror_x the shown size is
            // 2×4: stored (3, 0) becomes (0, 3), then (1, 3).
            int tx = how.transpose ? y : x;
            int ty = how.transpose ? x : y;
            if (how.mirror_x)
                tx = shown_w - 1 - tx;
            if (how.mirror_y)
                ty = shown_h - 1 - ty;
            std::memcpy(to + static_cast<std::ptrdiff_t>(ty) * to_pitch + tx * BYTES, row + x * BYTES, BYTES);
        }
    }
}

void turn_plane(int bytes, const uint8_t* from, int from_pitch, int width, int height, uint8_t* to, int to_pitch,
                Orientation how)
{
    // Turns the run-time element size into a template argument. A size outside this list, such as
    // 16, throws ENOSYS.
    switch (bytes) {
    case 1: return turn_plane<1>(from, from_pitch, width, height, to, to_pitch, how);
    case 2: return turn_plane<2>(from, from_pitch, width, height, to, to_pitch, how);
    case 3: return turn_plane<3>(from, from_pitch, width, height, to, to_pitch, how);
    case 4: return turn_plane<4>(from, from_pitch, width, height, to, to_pitch, how);
    case 6: return turn_plane<6>(from, from_pitch, width, height, to, to_pitch, how);
    case 8: return turn_plane<8>(from, from_pitch, width, height, to, to_pitch, how);
    default: throw vellumo::AvError(AVERROR(ENOSYS));
    }
}

// A copy of `frame` in a pixel format whose planes a per-pixel copy can turn, same colour description.
Frame turnable_copy(const AVFrame* frame)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Neither target subsamples chroma, so both pass the transpose test in turnable(). Both hold 8
    // bits a component, so a deeper source loses precision here.
    const AVPixelFormat to = desc && (desc->flags & AV_PIX_FMT_FLAG_RGB) ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUV444P;
    Frame copy = make_frame();
    copy->format = to;
    copy->width = frame->width;
    copy->height = frame->height;
    // The buffer is allocated from the format and size, so those must be set before this call.
    check(av_frame_get_buffer(copy.get(), 0));
    check(av_frame_copy_props(copy.get(), frame));
    Scaler scaler;
    check(sws_scale(scaler.get(frame, QSize(frame->width, frame->height), to, range_of(frame->color_range)), frame->data,
                    frame->linesize, 0, frame->height, copy->data, copy->linesize));
    return copy;
}

}  // namespace

void turn(AVFrame* frame, Orientation how)
{
    if (how.upright())
        return;
    Frame converted;
    const AVFrame* from = frame;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!turnable(desc, how)) {
        // converted owns the copy and must live as long as from points into it. The descriptor is
        // fetched again because the copy has another pixel format.
        converted = turnable_copy(frame);
        from = converted.get();
        desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(from->format));
    }

    Frame out = make_frame();
    out->format = from->format;
    const QSize shown = how.shown(QSize(from->width, from->height));
    out->width = shown.width();
    out->height = shown.height();
    check(av_frame_get_buffer(out.get(), 0));
    check(av_frame_copy_props(out.get(), from));
    // The copied properties include the display matrix. It would ask for a turn on pixels that are
    // already turned.
    av_frame_remove_side_data(out.get(), AV_FRAME_DATA_DISPLAYMATRIX);
    // Width and height trade places, so a 4:3 pixel becomes 3:4.
    if (how.transpose)
        out->sample_aspect_ratio = {from->sample_aspect_ratio.den, from->sample_aspect_ratio.num};

    const int planes = av_pix_fmt_count_planes(static_cast<AVPixelFormat>(from->format));
    for (int plane = 0; plane < planes; ++plane) {
        const bool sub = subsampled(desc, plane);
        // Chroma sizes round up, so an odd edge keeps its last sample: 1081 rows halved give 541,
        // not 540.
        const int width = sub ? AV_CEIL_RSHIFT(from->width, desc->log2_chroma_w) : from->width;
        const int height = sub ? AV_CEIL_RSHIFT(from->height, desc->log2_chroma_h) : from->height;
        turn_plane(element_bytes(desc, plane), from->data[plane], from->linesize[plane], width, height,
                   out->data[plane], out->linesize[plane], how);
    }
    // The source planes may belong to frame itself, so it is released only after the copy.
    // av_frame_move_ref overwrites its target without freeing it, which makes the unref necessary.
    // An exception before this point leaves frame as it was.
    av_frame_unref(frame);
    av_frame_move_ref(frame, out.get());
}

}  // namespace av
