/*
 * Flattens a cut into plain values, with the size settled and the span in seconds, and compares
 * two such jobs field by field.
 */
#include "core/export/export_job.h"

ExportJob ExportJob::from(const Cut& cut, const media::MediaInfo& source, const media::PtsTable& pts)
{
    ExportJob job;
    job.source = source.path;
    job.settings = cut.settings;
    if (cut.size) {
        const QSize size = encoder::fit(QSize(source.width, source.height), *cut.size);
        job.settings.width = size.width();
        job.settings.height = size.height();
    }
    if (!cut.grade.flat())
        job.grade = cut.grade;
    if (const auto* frames = std::get_if<FrameSpan>(&cut.span)) {
        job.frames = *frames;
        job.start = media::frame_time(source, pts, frames->in_f);
        // Ends where the frame after OUT begins, so that OUT keeps its own time on screen: IN 10
        // and OUT 19 make 10 frames, timed from frame 10 to frame 20.
        job.duration = media::frame_time(source, pts, frames->in_f + frames->frames()) - job.start;
    } else {
        const TimeSpan& times = std::get<TimeSpan>(cut.span);
        job.start = times.start;
        job.duration = times.duration;
    }
    return job;
}

bool ExportJob::operator==(const ExportJob& other) const
{
    // Grades are compared by their keys; two jobs without one match, and a job without one never
    // matches a graded job.
    const auto grade_key = [](const std::optional<grade::Grade>& grade) {
        return grade ? std::optional(grade->key()) : std::nullopt;
    };
    // With `frames` compared too, a stretch marked in frames never equals one given in seconds,
    // even at the same times.
    return source == other.source && frames == other.frames && start == other.start &&
           duration == other.duration && settings == other.settings && grade_key(grade) == grade_key(other.grade);
}
