// RAII holders and small helpers around the FFmpeg C API. Every flow uses these, so a failing step
// can never leak or double-free a context, and every negative return code becomes an AvError.
#pragma once

#include "core/base/error.h"

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace av {

struct FormatCloser { void operator()(AVFormatContext* p) const { avformat_close_input(&p); } };
struct OutputCloser { void operator()(AVFormatContext* p) const { avformat_free_context(p); } };
struct CodecCloser { void operator()(AVCodecContext* p) const { avcodec_free_context(&p); } };
struct FrameCloser { void operator()(AVFrame* p) const { av_frame_free(&p); } };
struct PacketCloser { void operator()(AVPacket* p) const { av_packet_free(&p); } };
struct GraphCloser { void operator()(AVFilterGraph* p) const { avfilter_graph_free(&p); } };
struct SwsCloser { void operator()(SwsContext* p) const { sws_freeContext(p); } };

using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputCloser>;  // a muxer; its custom I/O is not its own
using CodecContext = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;
using FilterGraph = std::unique_ptr<AVFilterGraph, GraphCloser>;
using Sws = std::unique_ptr<SwsContext, SwsCloser>;

// Throws AvError with error_text(code) when code is negative; returns code otherwise.
int check(int code);

Frame make_frame();
Packet make_packet();

// A colour or field field of a frame or stream as the value it holds, or `unknown` when that is none of the
// enum's (`count` is its _NB end): a damaged or fuzzed file can store any number there, and reading it as
// the enum type would not be defined.
template <typename Enum>
Enum known(const Enum& field, int count, Enum unknown)
{
    std::underlying_type_t<Enum> raw;
    std::memcpy(&raw, &field, sizeof raw);
    return static_cast<long long>(raw) >= 0 && static_cast<long long>(raw) < count ? static_cast<Enum>(raw) : unknown;
}
inline AVColorSpace space_of(const AVColorSpace& field) { return known(field, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED); }
inline AVColorRange range_of(const AVColorRange& field) { return known(field, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED); }
inline AVColorPrimaries primaries_of(const AVColorPrimaries& field) { return known(field, AVCOL_PRI_NB, AVCOL_PRI_UNSPECIFIED); }
inline AVColorTransferCharacteristic transfer_of(const AVColorTransferCharacteristic& field)
{
    return known(field, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED);
}
inline AVFieldOrder field_order_of(const AVFieldOrder& field) { return known(field, AV_FIELD_BT + 1, AV_FIELD_UNKNOWN); }

// Opens a file for demuxing and reads its stream information: the file of exactly that name
// (`file_checks::local_source`), through FFmpeg's file protocol only. Throws vellumo::Error for a name that
// is no file, or not a regular one (a FIFO would block the reader for good).
FormatContext open_input(const QString& path);

// Options that let FFmpeg open local files only (a protocol whitelist of "file"); the caller frees them.
AVDictionary* only_files();

// Index of the first video stream, or -1.
int first_video_stream(const AVFormatContext* format);

// How a decoder spreads its work over threads.
struct Threading {
    int count = 0;                                  // 0: FFmpeg picks
    int type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // An intra-only stream whose decoder can split a picture decodes in slices alone: as fast there, and it
    // holds one picture instead of one for each frame thread.
    bool intra_in_slices = false;
};

// The decoder for a stream's codec; throws AvError saying the codec is not supported when FFmpeg has none.
const AVCodec* find_decoder(const AVCodecParameters* codec);

// Opens a decoder for a stream with the given threading.
CodecContext open_decoder(const AVStream* stream, Threading threading = {});

// Sends `frame` to an encoder (null flushes it) and writes every packet that comes out to `stream` of the
// muxer, in the stream's time base. A `duration` above 0, in the encoder's time base, is given to each packet.
void encode_and_write(AVCodecContext* encoder, const AVFrame* frame, AVFormatContext* output, const AVStream* stream,
                      AVPacket* packet, std::int64_t duration = 0);

// The first video stream; throws vellumo::Error "File không có video stream." when there is none.
AVStream* video_stream(const FormatContext& format);

// How a stream's stored pictures are turned to be shown: an optional swap of rows and columns, then
// mirrors, as the stream's display matrix says (phones store portrait clips sideways).
struct Orientation {
    bool transpose = false;
    bool mirror_x = false;
    bool mirror_y = false;

    bool upright() const { return !transpose && !mirror_x && !mirror_y; }
    // A stored picture's size as displayed.
    QSize shown(QSize stored) const { return transpose ? stored.transposed() : stored; }
};

// The stream's display matrix read as quarter turns and mirrors; upright when it has none, or an angle
// that is not a multiple of 90 degrees.
Orientation orientation(const AVStream* stream);

// Turns a decoded picture as `how` says, in its own pixel format where the format allows it.
// Throws AvError when memory runs out or the picture cannot be converted.
void turn(AVFrame* frame, Orientation how);

// A stored picture's size in square pixels for a sample aspect ratio: the axis the pixels are long in is
// stretched, never the other squeezed, so a picture turned a quarter keeps its size turned. Even, at least 2.
QSize square_size(QSize stored, AVRational pixel_aspect);

class FilterChain;

// One libavfilter filter by name with its option string.
struct FilterStep {
    const char* name;
    QString options;
};

// How a source's pictures are made into what the user sees, decided once from the stream's description:
// deinterlaced and tone-mapped by libavfilter, then turned, with the pixel shape that gives their
// displayed size. Progressive SDR sources need no filter at all.
struct Presentation {
    Orientation orientation;
    AVRational pixel_aspect{0, 1};  // of the stored pixels; 0/1 when unknown, which counts as square
    bool deinterlace = false;       // interlaced fields, woven into one frame per frame
    // A PQ or HLG transfer, tone-mapped to BT.709 SDR; 0 (reserved) for none. Values of AVColorTransferCharacteristic.
    int hdr_transfer = 0;
    int hdr_primaries = 0;          // the colours the HDR pictures are described in (BT.2020 when untold)
    int hdr_matrix = 0;
    bool full_range = false;

    bool filtered() const { return deinterlace || hdr_transfer != 0; }
    // The libavfilter filters the decoded pictures go through, in order; none for a progressive SDR source.
    // A tone map that is given `scaled` (a size in the stored orientation) shrinks the pictures to it first.
    std::vector<FilterStep> filters(QSize scaled = {}) const;
    // A stored picture's size as displayed: turned, in square pixels.
    QSize shown(QSize stored) const;
};

Presentation presentation(AVFormatContext* format, const AVStream* stream);

// An open file with its first video stream and a decoder for it.
struct Source {
    FormatContext format;
    AVStream* stream = nullptr;
    CodecContext decoder;
    Presentation shown;        // next_frame hands out pictures as displayed
    // The displayed size the caller scales the pictures to anyway, when it is not their own: a tone-mapped
    // source is shrunk to fit it before the tone map, which works in floating point. Set before the first frame.
    QSize fit;
    int filter_threads = 0;    // threads of the picture filters, 0: FFmpeg picks
    std::shared_ptr<FilterChain> filters;  // made at the first picture that needs them
    bool filters_ended = false;
    bool filters_shrink = false;  // the filters hand out smaller pictures in square pixels
    std::int64_t damaged = 0;  // pictures next_frame found damaged: skipped, or delivered with flaws concealed
    bool intra_only = false;   // every frame stands alone (ProRes, MJPEG, DNxHD): none refers to another
    // Some packets carry only their decoding time (MPEG-4 ASP in AVI): a picture is then timed by the packet
    // that brought it out, which runs the decoder's reordering delay ahead of the picture's own slot.
    bool timed_by_decoding = false;
    // Packets, by time stamp and duration (0 when unknown), whose pictures the caller has no use for;
    // next_frame treats them like those timed before its `skip_before`. Empty: every packet counts.
    std::function<bool(std::int64_t pts, std::int64_t duration)> unneeded;
};

Source open_source(const QString& path, Threading threading = {});

// After a seek: the decoder and the picture filters forget the pictures they hold.
void flush(Source& source);

// The stream's first time stamp in seconds, 0 when it has none: times users and callers give count from
// the first frame, so a stream that starts late (an MPEG-TS at 11.4 s, an MP4 edit list) is offset by it.
double start_seconds(const AVStream* stream);

// Seeks backward to the key frame at or before frame `index` of the frame table `pts`: to its timestamp
// on the video stream when the table has the entry, else to index ÷ fps seconds after the first frame.
// Returns FFmpeg's code; the decoder's buffered frames are left to the caller.
int seek_frame(Source& source, const std::vector<std::int64_t>& pts, std::int64_t index, double fps);
// Seeks the file backward to the key frame at or before `seconds` of stream time (first frame's time
// included), aiming earlier where the format has no index. Returns FFmpeg's code.
int seek_seconds(Source& source, double seconds);

// The displayed size of the pictures next_frame hands out, as the stream describes them.
QSize shown_size(const Source& source);

// A colour description as FFmpeg's enumerations give it.
struct Colours {
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
};

// The colours of the pictures next_frame hands out: the stream's own, BT.709 once tone-mapped.
Colours shown_colours(const Source& source);

// Decodes on from the current read position into `frame`, as displayed (deinterlaced, tone-mapped, turned,
// its pixel shape set); false once the stream has run out (it then needs `flush` before it reads on).
// Frames that no other frame refers to and whose packets are timed before `skip_before` (or are
// `source.unneeded`) are not decoded at all: a seek that decodes forward to an exact frame would only
// throw them away. In an intra-only stream that is every such frame. A deinterlaced source decodes them
// all, since the deinterlacer looks at the neighbours of each frame.
// Damage is decoded past as a player does: a packet or frame that fails to decode is skipped and
// counted in `source.damaged`, and a run of failing reads counts as the end of the stream. Throws
// AvError only when memory runs out.
bool next_frame(Source& source, AVFrame* frame, std::int64_t skip_before = AV_NOPTS_VALUE);

// Sizes handed to the scaler are even and at least 2: `pixels` rounded down to even.
inline int even_size(int pixels)
{
    return pixels > 2 ? pixels - pixels % 2 : 2;
}

// One swscale set-up from frames of one kind to one size and pixel format, made again whenever what it
// converts changes, so a stream of frames pays for it once. One scaler serves one thread.
class Scaler {
public:
    // Converting to RGB follows the frame's own colour description. Converting to another format keeps
    // the frame's matrix and, unless `to_range` says otherwise, its range: the picture changes size and
    // layout, not colour. Throws AvError when the scaler cannot be set up.
    SwsContext* get(const AVFrame* from, QSize size, AVPixelFormat to,
                    AVColorRange to_range = AVCOL_RANGE_UNSPECIFIED);

private:
    Sws _sws;
    std::array<int, 9> _made_for{};
};

// Converts decoded frames to packed 24-bit RGB images that own their pixels. The scaler follows the
// frame's own colour description, so the preview, the capture and the export see the same pixels.
// The scaler set-up is kept between frames of the same format and size, so a stream of frames pays
// for it once; one converter serves one thread.
class RgbConverter {
public:
    // `frame` at `size`; when empty, its own size in square pixels. Throws AvError when the scaler cannot be set up.
    QImage convert(const AVFrame* frame, QSize size = {});

private:
    Scaler _scale;  // to the output size, in the frame's own pixel format
    Scaler _rgb;    // to packed RGB
    Frame _scaled;
    Frame _rgb_picture;
};

// One frame with a converter of its own.
QImage to_rgb888(const AVFrame* frame, QSize size = {});

}  // namespace av
