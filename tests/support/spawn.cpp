/*
 * Starts a child process with its standard error on a pipe, collects that text until the child
 * closes it or time runs out, then reaps the child and reports exit code and peak memory. A failed
 * start returns early with the default exit code of -1.
 */
#include "spawn.h"

#include <QDeadlineTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace spawn {

Result run(const QString& program, const QStringList& args, const QString& folder, int timeout_ms)
{
    Result result;
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& arg : args)
        words.push_back(arg.toLocal8Bit());
    // These pointers lead into words, which must stay unchanged until the spawn; the list ends
    // with a null pointer as exec requires.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipe_ends[2];
    // Both ends close on exec, so the child keeps just the copy made as descriptor 2. A stray
    // write end would hold back the end of file the loop below waits for.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    const QByteArray where = QFile::encodeName(folder);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, where.constData());
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (started != 0) {
        ::close(pipe_ends[0]);
        result.errors = QByteArray("cannot start ") + argv[0] + ": " + std::strerror(started);
        return result;
    }

    // Its standard error until it closes it, within the time limit.
    const QDeadlineTimer deadline(timeout_ms);
    bool timed_out = false;
    for (;;) {
        pollfd wait{pipe_ends[0], POLLIN, 0};
        // The time left is kept at 0 or above, because poll takes a negative timeout as no limit.
        const int ready = ::poll(&wait, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        char chunk[4096];
        const ssize_t got = ::read(pipe_ends[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes mean that the write end is closed.
        if (got <= 0)
            break;
        result.errors.append(chunk, got);
    }
    ::close(pipe_ends[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // wait4 reports the usage of this one child, which getrusage could not separate from earlier
    // children.
    result.peak_kb = usage.ru_maxrss;
    result.finished = !timed_out && WIFEXITED(status);
    result.exit_code = result.finished ? WEXITSTATUS(status) : -1;
    if (timed_out)
        result.errors.prepend(QByteArray(argv[0]) + " did not finish in time\n");
    return result;
}

}  // namespace spawn
