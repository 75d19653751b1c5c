// The colour stage's per-channel lookup tables: exposure, contrast, highlights, shadows, temperature and
// tint baked into one 256-entry table per channel, built once per combination and shared by every
// thread that grades.
#pragma once

#include "core/grade/grade.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace grade {

struct Tables {
    using Table = std::array<std::uint8_t, 256>;
    Table blue;
    Table green;
    Table red;
};

// The tables for `grade`'s six table fields, computed afresh.
Tables build_tables(const Grade& grade);

// The same from the cache; built and inserted on a miss. A table stays valid while its holder keeps it,
// even when another thread empties the cache meanwhile.
std::shared_ptr<const Tables> tables(const Grade& grade);

// How many combinations the cache holds now (never more than 33).
std::size_t cached_tables();

}  // namespace grade
