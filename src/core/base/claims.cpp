#include "core/base/claims.h"

#include <atomic>
#include <map>
#include <mutex>

namespace claims {

namespace {

std::mutex _KHOA;
// Never destroyed: a worker still running when the process ends may release its claim after static
// destructors ran.
std::map<QString, std::uint64_t>& _CHU = *new std::map<QString, std::uint64_t>;
std::atomic<std::uint64_t> next_id{1};

// Under the lock: the claim `id` holds on `path`, or the end of the register.
std::map<QString, std::uint64_t>::iterator held(const QString& path, std::uint64_t id)
{
    const auto it = _CHU.find(path);
    return it != _CHU.end() && it->second == id ? it : _CHU.end();
}

}  // namespace

std::uint64_t claim(const QString& path)
{
    const std::uint64_t id = next_id++;
    const std::lock_guard lock(_KHOA);
    _CHU[path] = id;
    return id;
}

bool while_owner(const QString& path, std::uint64_t id, const std::function<void()>& step)
{
    const std::lock_guard lock(_KHOA);
    if (held(path, id) == _CHU.end())
        return false;
    step();
    return true;
}

bool release(const QString& path, std::uint64_t id, const std::function<void()>& step)
{
    const std::lock_guard lock(_KHOA);
    const auto it = held(path, id);
    if (it == _CHU.end())
        return false;
    _CHU.erase(it);
    if (step)
        step();
    return true;
}

}  // namespace claims
