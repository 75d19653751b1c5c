// After an update the new version closes old instances still running from the bundle it replaced.
#include "core/base/identity.h"
#include "tool.h"
#include "updater_internal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#ifdef Q_OS_MACOS
#include <csignal>
#endif

namespace updater {

namespace {

// Slack for comparing ages that ps gives in whole seconds.
constexpr qint64 STARTED_BEFORE_SECONDS = 5;
const QString MACOS_FOLDER = QStringLiteral("/Contents/MacOS/");

// Refuses empty text, signs below zero and numbers too large for 64 bits, so callers never see a
// negative count.
std::optional<qint64> whole_number(const QString& text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok && number >= 0 ? std::optional<qint64>(number) : std::nullopt;
}

}  // namespace

// Reads the elapsed time of ps, [[days-]hours:]minutes:seconds. For "2-03:04:05" the days give
// 172800 and the rest folds as (3 * 60 + 4) * 60 + 5 = 11045, in all 183845 seconds. One bad part
// makes the whole text invalid.
std::optional<qint64> parse_etime(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype dash = trimmed.lastIndexOf(QLatin1Char('-'));
    qint64 days = 0;
    if (dash >= 0) {
        const std::optional<qint64> parsed = whole_number(trimmed.left(dash));
        if (!parsed)
            return std::nullopt;
        days = *parsed;
    }
    qint64 seconds = 0;
    // Without a dash `dash` is -1, so mid(0) keeps the whole text.
    for (const QString& part : trimmed.mid(dash + 1).split(QLatin1Char(':'))) {
        const std::optional<qint64> value = whole_number(part);
        if (!value)
            return std::nullopt;
        seconds = seconds * 60 + *value;
    }
    return days * 86400 + seconds;
}

QList<ProcessRow> process_rows(const QString& ps_output, const QString& app_name)
{
    // Only the first two fields end at a space; the third takes the rest of the line, arguments
    // included.
    static const QRegularExpression ROW(QStringLiteral("^\\s*(\\S+)\\s+(\\S+)\\s+(.+)$"));
    QList<ProcessRow> rows;
    for (const QString& line : ps_output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch fields = ROW.match(line);
        if (!fields.hasMatch())
            continue;
        // The command line up to its first space: a bundle path with a space in it is not recognised.
        const QString executable = fields.captured(3).section(QLatin1Char(' '), 0, 0);
        // For /Applications/Vellumo.app/Contents/MacOS/Vellumo the part before the match,
        // /Applications/Vellumo.app, becomes the row's bundle.
        const qsizetype inside = executable.indexOf(MACOS_FOLDER);
        if (inside < 0 || !executable.endsWith(app_name))
            continue;
        const std::optional<qint64> pid = whole_number(fields.captured(1));
        const std::optional<qint64> age = parse_etime(fields.captured(2));
        if (pid && age)
            rows.append({*pid, *age, executable.left(inside)});
    }
    return rows;
}

// Picks a process when its bundle no longer exists on disk, or when it runs from this bundle's
// path but started clearly earlier. The path alone cannot tell, since the swap puts the new
// version where the old one was. With own_age 3, a row aged 8 is left alone and one aged 9 is
// picked.
QList<qint64> orphan_pids(const QList<ProcessRow>& rows, qint64 own_pid, const QString& own_bundle, qint64 own_age)
{
    QList<qint64> pids;
    for (const ProcessRow& row : rows) {
        if (row.pid == own_pid)
            continue;
        const bool swapped_away = !QFileInfo::exists(row.bundle);
        const bool replaced_here = row.bundle == own_bundle && row.age > own_age + STARTED_BEFORE_SECONDS;
        if (swapped_away || replaced_here)
            pids << row.pid;
    }
    return pids;
}

int close_orphans()
{
#ifdef Q_OS_MACOS
    const std::optional<QString> bundle = app_bundle();
    if (!bundle)
        return 0;
    const tool::Result ps = tool::run(QStringLiteral("ps"), {QStringLiteral("-Ao"), QStringLiteral("pid=,etime=,args=")}, 5000);
    // When ps fails the list is empty, so no process is signalled.
    const QList<ProcessRow> rows = ps.succeeded() ? process_rows(ps.output, identity::current().APP_NAME) : QList<ProcessRow>();
    const qint64 own_pid = QCoreApplication::applicationPid();
    qint64 own_age = 0;
    for (const ProcessRow& row : rows) {
        if (row.pid == own_pid)
            own_age = row.age;
    }
    const QList<qint64> pids = orphan_pids(rows, own_pid, *bundle, own_age);
    // SIGTERM can be handled, so an old instance may still shut down in its own way. The count
    // returned is of the processes chosen, not of those that have ended.
    for (const qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    return static_cast<int>(pids.size());
#else
    return 0;
#endif
}

}  // namespace updater
