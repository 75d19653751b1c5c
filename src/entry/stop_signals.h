// Ctrl+C (SIGINT) and SIGTERM during a command-line export: the export is cancelled, so that what it made is
// removed, and the mode then ends with 128 + the signal and a line saying it was stopped.
#pragma once

#include <QString>

class ExportThread;

namespace stop_signals {

// Watches for the two signals while it lives. Before `watch`, a signal ends the process at once (nothing
// has been made yet); a second signal does too (the register sweeps what is left at the next start).
class Watch {
public:
    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // The export a signal cancels, from now until the Watch ends.
    void watch(ExportThread& job);
    // The signal that came, or 0.
    int received() const;
    // The exit status for it (130, 143) after printing "đã dừng …" on standard error.
    int stopped() const;
};

}  // namespace stop_signals
