#include "core/gif/gif_memory.h"

#include "core/base/error.h"
#include "core/base/numbers.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace gif {

namespace {

constexpr std::uint64_t UNKNOWN = std::numeric_limits<std::uint64_t>::max();

// A field of /proc/meminfo in bytes ("MemAvailable:   123456 kB"), or UNKNOWN.
std::uint64_t meminfo(const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return UNKNOWN;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(field + ':'))
            continue;
        bool ok = false;
        const std::uint64_t kb = line.mid(field.size() + 1).trimmed().split(' ').value(0).toULongLong(&ok);
        return ok ? kb * 1024 : UNKNOWN;
    }
    return UNKNOWN;
}

// What is left under a soft limit of the process, given what it uses already.
std::uint64_t left_under(int resource, std::uint64_t used)
{
    rlimit limit {};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UNKNOWN;
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// The process's address space in bytes (the first field of /proc/self/statm, in pages).
std::uint64_t address_space()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toULongLong() * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

QString gigabytes(std::uint64_t bytes)
{
    return numbers::fixed(static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0), 1) + QStringLiteral(" GB");
}

}  // namespace

std::uint64_t memory_needed(QSize size, int threads)
{
    const std::uint64_t pixels = std::uint64_t(std::max(0, size.width())) * std::uint64_t(std::max(0, size.height()));
    const std::uint64_t workers = static_cast<std::uint64_t>(std::max(1, threads));
    // Converting and remapping: about one picture a worker and the one being taken; the writer: half as
    // many frames of indices as workers, with the one on screen and the one before; one frame of smoothing.
    const std::uint64_t pictures = workers + 1;
    const std::uint64_t indices = workers / 2 + 3;
    return pixels * (3 * pictures + indices + 3);
}

std::uint64_t memory_obtainable()
{
    const std::uint64_t used = address_space();
    return std::min({meminfo("MemAvailable"), left_under(RLIMIT_AS, used), left_under(RLIMIT_DATA, used)});
}

void require_memory(QSize size, int threads, std::uint64_t obtainable)
{
    const std::uint64_t needed = memory_needed(size, threads);
    if (needed <= obtainable)
        return;
    const QString w = QString::number(size.width());
    const QString h = QString::number(size.height());
    const QString need = gigabytes(needed);
    const QString have = gigabytes(obtainable);
    throw vellumo::Error(
        QStringLiteral("Không đủ bộ nhớ cho GIF cỡ %1×%2: cần khoảng %3, chỉ còn %4. Hãy chọn cỡ nhỏ hơn.").arg(w, h, need, have),
        {QStringLiteral("err.too_big"),
         {{QStringLiteral("w"), w}, {QStringLiteral("h"), h}, {QStringLiteral("need"), need}, {QStringLiteral("free"), have}}});
}

}  // namespace gif
