// The cut the window shows and edits, kept apart from every widget (as an editor keeps its timeline model apart
// from its view): the open source, IN and OUT, the export settings with the preset they came from, the grade and
// the edit history. An edit of any of it ends in one `changed` signal naming what changed; the window's regions
// (timeline, output column, adjust column, transport, view) follow that signal instead of telling each other.
#pragma once

#include "core/av/media.h"
#include "core/export/encoder.h"
#include "core/export/export_job.h"
#include "core/grade/grade.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <optional>

namespace app {

class CutModel : public QObject {
    Q_OBJECT

public:
    enum Change {
        Range = 0x1,     // IN or OUT
        Settings = 0x2,  // any value of the export settings
        Size = 0x4,      // the output size (with Settings)
        Preset = 0x8,    // the preset the settings follow, or none
        Grade = 0x10,
        Limit = 0x20,    // the size the GIF must fit under
    };
    Q_DECLARE_FLAGS(Changes, Change)

    // What undo and redo walk through: the range, the speed and the direction.
    struct EditState {
        int in_f = 0;
        int out_f = 0;
        double speed = 1.0;
        bool reverse = false;
        bool operator==(const EditState&) const = default;
    };

    std::optional<media::MediaInfo> info;  // the open source
    media::PtsTable pts;                   // its frame table
    encoder::Settings st;
    std::optional<QString> preset_key;  // absent while the values are the user's own
    grade::Grade grade;
    QList<EditState> history;
    int hist_i = -1;  // the entry on screen; -1 while the history is empty

    int in_f() const { return _range.in_f; }
    int out_f() const { return _range.out_f; }
    // Frames from IN to OUT, both included.
    int sel_frames() const { return _range.out_f - _range.in_f + 1; }
    void set_range(int in_f, int out_f);

    // The preset's settings for the open source (its rate, quality and size); speed and direction stay.
    void pick_preset(const QString& key);
    // Values of the user's own: each lets the preset go.
    void set_size(QSize size);
    void set_rate(double fps);
    void set_quality(int quality);
    void let_preset_go();
    // Speed and direction belong to the transport and survive every preset change.
    void set_speed(double speed);
    void set_reverse(bool on);
    // The grade or the size limit were edited in place.
    void touch(Changes what);

    EditState edit_state() const { return {in_f(), out_f(), st.speed, st.reverse}; }
    // Records the edit state unless it is the one already at the cursor; a new entry cuts the redo branch.
    void record();
    // The history of a freshly opened source: its one current state, none without a source.
    void reset_history();
    // The state one step back or forward, now at the cursor; none at the history's end.
    std::optional<EditState> step_back();
    std::optional<EditState> step_forward();

    // The export of the cut (a source must be open), with the encoder and the size limit the settings file holds.
    ExportJob job() const;

signals:
    void changed(app::CutModel::Changes what);

private:
    FrameSpan _range;
};

}  // namespace app

Q_DECLARE_OPERATORS_FOR_FLAGS(app::CutModel::Changes)
