#include "support/threads.h"

#include <QDir>
#include <QFile>

namespace threads {

QList<Thread> all()
{
    QList<Thread> found;
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!file.open(QIODevice::ReadOnly))
            continue;  // it ended meanwhile
        const QByteArray line = file.readAll();
        // The fields after the thread's name, which may hold spaces: the state, then utime and stime as the
        // 12th and 13th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 13 && !fields[0].isEmpty())
            found.append({tid.toInt(), fields[0].at(0), fields[11].toLongLong() + fields[12].toLongLong()});
    }
    return found;
}

}  // namespace threads
