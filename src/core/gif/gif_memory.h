// What one export with Vellumo's engine holds in memory, checked before it starts: a size whose frames
// cannot fit is refused in words, with what it would need, instead of failing deep inside a run.
#pragma once

#include <QSize>
#include <cstdint>

namespace gif {

// Bytes the engine holds at most for pictures of `size` with `threads` workers: the pictures being
// converted and those the remapping still reads, the indices the writer still compresses, the grain's
// smoothed colours.
std::uint64_t memory_needed(QSize size, int threads);

// Bytes this process can still get: the memory the system has available, within its own limits
// (ulimit -v, -d). The largest value when it cannot tell.
std::uint64_t memory_obtainable();

// Throws vellumo::Error (err.too_big) when memory_needed is more than `obtainable`.
void require_memory(QSize size, int threads, std::uint64_t obtainable = memory_obtainable());

}  // namespace gif
