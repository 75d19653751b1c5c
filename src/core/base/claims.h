// The destination register: which worker last claimed each output path. A worker cut loose and still
// winding down must not move its file over, or remove, the file of a newer worker writing the same path.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace claims {

// A new claim on `path`, replacing any earlier one; returns the claimant's id.
std::uint64_t claim(const QString& path);

// Runs `step` under the register's lock when `id` still holds `path`; returns whether it ran.
bool while_owner(const QString& path, std::uint64_t id, const std::function<void()>& step);

// Removes the claim when `id` still holds `path`, and then runs `step` under the lock (removing the
// file, typically). Returns whether it did.
bool release(const QString& path, std::uint64_t id, const std::function<void()>& step = {});

}  // namespace claims
