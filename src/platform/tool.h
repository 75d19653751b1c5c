// Runs a command-line tool to its end, with a time limit, and collects what it printed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tool {

struct Result {
    bool started = false;
    bool timed_out = false;
    int exit_code = -1;  // -1 unless the tool ended by itself
    QString output;      // standard output
    QString errors;      // standard error
    QString start_error; // the system's text when the tool could not be started

    bool succeeded() const { return exit_code == 0; }
};

// `program` is looked up on PATH unless it is a path. `limit_ms` < 0 waits as long as the tool runs; a tool
// over its limit is killed. `input` is written to its standard input, which is then closed.
Result run(const QString& program, const QStringList& arguments, int limit_ms, const QByteArray& input = {});

}  // namespace tool
