// One export described by value: which stretch of which source, at which settings, graded how. The window, the
// batch and "--export" each describe what the user asked for as a `Cut` and make the job with `from`, the one
// place where marked frames become the source's own times and an asked size is fitted to the source. Two equal
// jobs make the same GIF: the window reuses its preview GIF while the job it was made for equals the current one.
#pragma once

#include "core/av/media.h"
#include "core/export/encoder.h"
#include "core/grade/grade.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

// IN and OUT, both included, as frame indices into the source's frame table.
struct FrameSpan {
    std::int64_t in_f = 0;
    std::int64_t out_f = 0;

    std::int64_t frames() const { return out_f - in_f + 1; }
    bool operator==(const FrameSpan&) const = default;
};

// A stretch in seconds from the source's first frame: the command line's bounds, a batch job's whole video.
struct TimeSpan {
    double start = 0.0;
    double duration = 0.0;

    bool operator==(const TimeSpan&) const = default;
};

// What the user asked for, in the units they gave it.
struct Cut {
    std::variant<FrameSpan, TimeSpan> span;
    encoder::Settings settings;
    // A size still to fit to the source; none when the settings' size is this source's already (the window's
    // controls fit every size as it is set, so that the fields show it).
    std::optional<encoder::SizeAsk> size;
    grade::Grade grade;
};

struct ExportJob {
    QString source;
    std::optional<FrameSpan> frames;  // the marked frames, when the cut was given in frames
    double start = 0.0;               // seconds of source from its first frame
    double duration = 0.0;
    encoder::Settings settings;
    std::optional<grade::Grade> grade;  // none for a flat grade

    // The marked frames timed by the frame table (`media::frame_time`): a variable rate's mean says nothing of
    // where frame N is.
    static ExportJob from(const Cut& cut, const media::MediaInfo& source, const media::PtsTable& pts = {});

    // How long the GIF plays: the stretch at the settings' speed.
    double played_seconds() const { return duration / settings.played_speed(); }
    bool operator==(const ExportJob& other) const;
};
