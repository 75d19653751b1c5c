/*
 * Sizes worker pools from the machine's hardware thread count; the affinity-aware count is
 * separate and does not feed into it.
 */
#include "core/base/processor_budget.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace budget {

namespace {

constexpr int MOST_THREADS = 6;

}  // namespace

int worker_threads()
{
    return worker_threads(std::thread::hardware_concurrency());
}

int usable_cores()
{
#ifdef __linux__
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return CPU_COUNT(&cores);
#endif
    // Also reached on Linux when the affinity call fails; hardware_concurrency may return 0, hence
    // the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

int worker_threads(unsigned cores)
{
    const int count = cores == 0 ? VIEW_CORES : static_cast<int>(cores);
    // 8 cores give 4 threads, 4 or fewer still give 1, and 10 or more stay at 6.
    return std::clamp(count - VIEW_CORES, 1, MOST_THREADS);
}

}  // namespace budget
