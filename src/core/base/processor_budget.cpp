#include "core/base/processor_budget.h"

#include <algorithm>
#include <thread>

namespace budget {

namespace {

constexpr int MOST_THREADS = 6;

}  // namespace

int worker_threads()
{
    return worker_threads(std::thread::hardware_concurrency());
}

int worker_threads(unsigned cores)
{
    const int count = cores == 0 ? VIEW_CORES : static_cast<int>(cores);
    return std::clamp(count - VIEW_CORES, 1, MOST_THREADS);
}

}  // namespace budget
