/*
 * Runs one process synchronously: it starts the tool, feeds it the whole input, waits for its end
 * or the limit, then gathers both output streams and the exit status into a Result.
 */
#include "tool.h"

#include <QProcess>

namespace tool {

Result run(const QString& program, const QStringList& arguments, int limit_ms, const QByteArray& input)
{
    QProcess process;
    process.start(program, arguments);
    Result result;
    if (!process.waitForStarted()) {
        result.start_error = process.errorString();
        return result;
    }
    result.started = true;
    process.write(input);
    process.closeWriteChannel();
    // The wait also returns false for a process that has already ended, so the state decides
    // whether it really ran over its limit.
    if (!process.waitForFinished(limit_ms < 0 ? -1 : limit_ms) && process.state() != QProcess::NotRunning) {
        result.timed_out = true;
        process.kill();
        process.waitForFinished();
    }
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    if (!result.timed_out && process.exitStatus() == QProcess::NormalExit)
        result.exit_code = process.exitCode();
    return result;
}

}  // namespace tool
