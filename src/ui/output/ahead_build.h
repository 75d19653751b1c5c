// The GIF built ahead: while the user looks at a marked cut that has rested for a moment, its GIF is built in the
// background into the cache's preview file, so that Copy, Export and Board find it ready. The build is the export
// of the same cut (the same engine and bytes), in the background class of threads (thread_priority.h) so that the
// view and the interface keep their pace. Any change of the cut stops it at once; the newest cut wins. It waits
// while the window is hidden or minimised, on battery power, and while another build runs; it is off when the user
// turned it off in the preferences. Playback (either way) and timeline drags come first: while they run no build
// starts, and a running one is paused where it is and goes on when they end.
#pragma once

#include "core/export/export_thread.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

namespace app {

class MainWindow;

class AheadBuild : public QObject {
    Q_OBJECT

public:
    // How long a cut stays the same before its build starts: longer than a held key's first repeat (660 ms on
    // X, 500 ms in GNOME), so nudging a slider with the keyboard builds nothing between the steps.
    static constexpr int REST_MS = 700;

    // A build handed over to a flow that now waits for it, with the progress it had made.
    struct Running {
        std::shared_ptr<ExportThread> worker;
        ExportJob job;
        int percent = 0;
    };

    explicit AheadBuild(MainWindow& window);

    // The window may show another cut now: a build of any other stops at once, and a cut that rests gets built.
    void look();
    // The running build when it makes `job`, raised out of the background class (where the system lets it) since
    // the user waits for it now; it is no longer this object's. None otherwise, and a build of another job is
    // stopped.
    std::optional<Running> take(const ExportJob& job);
    // Stops the running build and the rest.
    void stop();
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
    std::optional<ExportJob> _worker_job;  // what the running build makes
    int _percent = 0;
    std::optional<ExportJob> _seen;    // the job at the last look
    std::optional<ExportJob> _failed;  // a job whose build failed: not tried again while it stays
    bool _deferred = false;  // a rest ended while playback or a drag ran
};

}  // namespace app
