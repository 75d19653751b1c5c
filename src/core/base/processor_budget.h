// How the processor is shared: cores kept for the view's decoder, threads for every other worker.
#pragma once

namespace budget {

// Processor cores left to the view's decoder by every other worker.
inline constexpr int VIEW_CORES = 4;
// Threads for decoders and encoders other than the view's: leaves four cores to the view, 1 … 6.
int worker_threads();
// Processor cores this process may run on (fewer than the machine has under `taskset` or a cgroup's set).
int usable_cores();
// The same for a machine with `cores` processors (0: unknown, taken as 4).
int worker_threads(unsigned cores);

}  // namespace budget
