#include "core/grade/grade_tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace grade {

namespace {

constexpr double EV = 1.5;     // stops at full exposure
constexpr double TONE = 0.35;  // strength of highlights and shadows
constexpr double TEMP = 0.25;  // strength of temperature
constexpr double TINT = 0.2;   // strength of tint

// The cache is emptied before an insert once it holds more than this many combinations.
constexpr std::size_t CACHE_LIMIT = 32;

using TableKey = std::array<int, 6>;

TableKey table_key(const Grade& g)
{
    return {g.exposure, g.contrast, g.highlight, g.shadow, g.temp, g.tint};
}

struct Cache {
    std::mutex lock;
    std::map<TableKey, std::shared_ptr<const Tables>> entries;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

// Factors are worked out in double and meet the table values in single precision, so every thread and
// every build gets the same bytes.
float single(double factor)
{
    return static_cast<float>(factor);
}

float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float tone(int i, const Grade& g)
{
    float x = static_cast<float>(i) / 255.0f;
    if (g.exposure != 0)
        x = x * single(std::pow(2.0, g.exposure / 100.0 * EV));
    if (g.contrast != 0)
        x = (x - 0.5f) * single(1.0 + g.contrast / 100.0) + 0.5f;
    if (g.highlight != 0 || g.shadow != 0) {
        const float c = std::clamp(x, 0.0f, 1.0f);
        if (g.highlight != 0)
            x = x + single(g.highlight / 100.0 * TONE) * smooth(std::clamp((c - 0.5f) * 2.0f, 0.0f, 1.0f));
        if (g.shadow != 0)
            x = x + single(g.shadow / 100.0 * TONE) * smooth(std::clamp((0.5f - c) * 2.0f, 0.0f, 1.0f));
    }
    return x;
}

std::uint8_t entry(float x, float gain)
{
    return static_cast<std::uint8_t>(std::clamp(x * gain * 255.0f + 0.5f, 0.0f, 255.0f));
}

}  // namespace

Tables build_tables(const Grade& g)
{
    const double warm = g.temp / 100.0 * TEMP;
    const double green = -g.tint / 100.0 * TINT;
    const float gain_red = single(1.0 + warm - green * 0.5);
    const float gain_green = single(1.0 + green);
    const float gain_blue = single(1.0 - warm - green * 0.5);

    Tables tables;
    for (int i = 0; i < 256; ++i) {
        const float x = tone(i, g);
        tables.blue[i] = entry(x, gain_blue);
        tables.green[i] = entry(x, gain_green);
        tables.red[i] = entry(x, gain_red);
    }
    return tables;
}

std::shared_ptr<const Tables> tables(const Grade& g)
{
    const TableKey key = table_key(g);
    Cache& shared = cache();
    {
        const std::lock_guard guard(shared.lock);
        if (const auto found = shared.entries.find(key); found != shared.entries.end())
            return found->second;
    }
    // Built outside the lock so a miss never holds up another thread's lookup.
    auto built = std::make_shared<const Tables>(build_tables(g));
    const std::lock_guard guard(shared.lock);
    if (const auto found = shared.entries.find(key); found != shared.entries.end())
        return found->second;
    if (shared.entries.size() > CACHE_LIMIT)
        shared.entries.clear();
    shared.entries.emplace(key, built);
    return built;
}

std::size_t cached_tables()
{
    Cache& shared = cache();
    const std::lock_guard guard(shared.lock);
    return shared.entries.size();
}

}  // namespace grade
