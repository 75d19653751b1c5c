/*
 * Turns the first SIGINT or SIGTERM during an export into a cancel, and a further one into an
 * immediate exit. The handler and Watch share the signal number and job pointer at file level, so
 * only one Watch may live at a time. A mode creates it, calls watch before running the job, then
 * returns stopped() if received() is not 0.
 */
#include "stop_signals.h"

#include "console.h"
#include "core/export/export_thread.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace stop_signals {

namespace {

volatile std::sig_atomic_t arrived = 0;
std::atomic<ExportThread*> running{nullptr};
static_assert(std::atomic<ExportThread*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

void on_signal(int number)
{
    ExportThread* job = running.load();
    if (arrived != 0 || !job)
        ::_exit(128 + number);
    // Stored before the cancel, so that once the cancelled run returns, received() already tells a
    // stop from a failure.
    arrived = number;
    job->cancel();
}

void handle(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

Watch::Watch()
{
    arrived = 0;
    handle(on_signal);
}

Watch::~Watch()
{
    running = nullptr;
    handle(SIG_DFL);
}

void Watch::watch(ExportThread& job)
{
    running = &job;
}

int Watch::received() const
{
    return arrived;
}

int Watch::stopped() const
{
    const int number = arrived;
    console::error_line(QStringLiteral("đã dừng (%1): không để lại file nào").arg(number == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM")));
    return 128 + number;
}

}  // namespace stop_signals
