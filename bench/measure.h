// What every benchmark needs: a median over runs and a quiet run of an FFmpeg tool.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace measure {

// Median wall time of each work over `runs` rounds, in milliseconds. The works take turns within a round,
// so a change in the machine's load weighs on all of them alike and their ratios hold.
inline std::vector<double> medians_ms(int runs, const std::vector<std::function<void()>>& works)
{
    std::vector<std::vector<double>> times(works.size());
    for (int i = 0; i < runs; ++i)
        for (std::size_t w = 0; w < works.size(); ++w) {
            QElapsedTimer timer;
            timer.start();
            works[w]();
            times[w].push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    std::vector<double> medians;
    for (std::vector<double>& series : times) {
        std::sort(series.begin(), series.end());
        medians.push_back(series[series.size() / 2]);
    }
    return medians;
}

inline double median_ms(int runs, const std::function<void()>& work)
{
    return medians_ms(runs, {work}).front();
}

// Runs `program` to its end; false (with its error output printed) when it fails.
inline bool run_tool(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                     QByteArray* err = nullptr)
{
    QProcess process;
    process.start(program, args);
    const bool ran = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                     process.exitCode() == 0;
    const QByteArray errors = process.readAllStandardError();
    if (!ran) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), errors.constData());
        return false;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = errors;
    return true;
}

}  // namespace measure
