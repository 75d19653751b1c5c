// Runs a tool (ffmpeg, openssl, mount) to its end with posix_spawn. QProcess forks, and ThreadSanitizer's
// fork hook fails in a program with threads running; a spawn never forks, so every build can make its clips.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace spawn {

// False in a ThreadSanitizer build: QProcess's start crashes its fork hook there, so what needs QProcess
// (the program started as a user starts it) is skipped in that build.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool QPROCESS_WORKS = false;
#else
inline constexpr bool QPROCESS_WORKS = true;
#endif
#else
inline constexpr bool QPROCESS_WORKS = true;
#endif

struct Result {
    bool finished = false;  // false when it could not start, was killed by a signal or ran past the time limit
    int exit_code = -1;
    QByteArray errors;      // its standard error
    long peak_kb = 0;       // its peak resident memory
};

// Runs `program` (looked up on PATH) with `args` in `folder` (the current one when empty), its standard
// input and output on /dev/null; stops it after `timeout_ms`.
Result run(const QString& program, const QStringList& args, const QString& folder = {}, int timeout_ms = 120000);

}  // namespace spawn
