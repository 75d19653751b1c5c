// The GIF built ahead: while the user looks at a marked cut that has rested for a moment, its GIF is built in the
// background into the cache's preview file, so that Copy, Export and Board find it ready. The build is the export
// of the same cut (the same engine and bytes), in the background class of threads (thread_priority.h) so that the
// view and the interface keep their pace. Any change of the cut stops it at once; the newest cut wins. It waits
// while the window is hidden or minimised, on battery power, and while another build runs; it is off when the user
// turned it off in the preferences. Playback (either way) and timeline drags come first: while they run no build
// starts, and a running one is paused where it is and goes on when they end. The stretch's pictures are decoded
// once (store_fill.h) for the build and the readout's prediction both, and kept while the cut's stretch, rate and
// size stay: a change of quality alone builds again without decoding.
#pragma once

#include "core/export/export_thread.h"
#include "core/export/store_fill.h"
#include "ui/output/size_prediction.h"

#include <QObject>
#include <QTimer>
#include <future>
#include <memory>
#include <optional>

namespace app {

class MainWindow;

class AheadBuild : public QObject {
    Q_OBJECT

public:
    // How long a cut stays the same before its build starts: as long as the readout's prediction waits, so that
    // both read the pictures one decode makes. A held key's first repeat (660 ms on X) stops a build begun
    // meanwhile, which in the background class cost nobody any time.
    static constexpr int REST_MS = SizePrediction::DELAY_MS;

    // A build handed over to a flow that now waits for it, with the progress it had made.
    struct Running {
        std::shared_ptr<ExportThread> worker;
        ExportJob job;
        int percent = 0;
    };

    explicit AheadBuild(MainWindow& window);
    // A window torn down without closing stops its build too.
    ~AheadBuild() override;

    // The window may show another cut now: a build of any other stops at once, and a cut that rests gets built.
    void look();
    // Whether a build of `job` is due after the rest or running: its exact size is coming.
    bool building(const ExportJob& job) const;
    // The running build when it makes `job`, raised out of the background class (where the system lets it) since
    // the user waits for it now; it is no longer this object's. None otherwise, and a build of another job is
    // stopped.
    std::optional<Running> take(const ExportJob& job);
    // The pictures of `job`'s stretch for a worker that makes its GIF or prediction: those kept, or a fill
    // started now while the job rests and a build may run; none otherwise.
    std::shared_ptr<StoreFill> pictures(const ExportJob& job);
    // The pictures kept for `job`, only when they are all decoded: a build nobody else waits for may take them.
    std::shared_ptr<StoreFill> whole_pictures(const ExportJob& job) const;
    // Stops the running build and the rest, and lets the pictures go.
    void stop();
    // A build of the window's own starts: the running build and the rest stop, the pictures stay.
    void give_way();
    // Playback or a timeline drag started or ended: a running build pauses or goes on, and a cut that rested
    // meanwhile rests anew once they are over.
    void transport_changed();
    // The build running now, if any.
    const std::shared_ptr<ExportThread>& running() const { return _worker; }
    bool resting() const { return _rest.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The preference, the window on screen, mains power, no build of the window's own and no batch job.
    bool _may_build() const;
    // Playback or a timeline drag runs, or reverse playback is getting ready: the view needs the processor.
    bool _transport_busy() const;
    void _rested();
    void _start(const ExportJob& job);
    void _cancel();

    MainWindow& _w;
    QTimer _rest;
    std::shared_ptr<ExportThread> _worker;
    std::shared_ptr<StoreFill> _fill;  // the pictures of the last stretch that rested, decoding or decoded
    std::optional<ExportJob> _worker_job;  // what the running build makes
    int _percent = 0;
    std::optional<ExportJob> _seen;    // the job at the last look
    std::optional<ExportJob> _failed;  // a job whose build failed: not tried again while it stays
    bool _deferred = false;  // a rest ended while playback or a drag ran
};

}  // namespace app
