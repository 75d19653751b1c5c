#include "arguments.h"

#include <QFile>
#include <QHash>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace arguments {

namespace {

// Arguments that are no text, by what `exact` made of them. Never destroyed: read until the process ends.
QHash<QString, QByteArray>& untextual()
{
    static auto* held = new QHash<QString, QByteArray>;
    return *held;
}

QString exact_one(const char* bytes)
{
    const QString text = QFile::decodeName(bytes);
#ifdef Q_OS_LINUX
    if (QFile::encodeName(text) != QByteArray(bytes)) {
        untextual().insert(text, QByteArray(bytes));
        // O_PATH: no read, so a pipe or a device is not opened here; the checks on the path still see it.
        const int fd = ::open(bytes, O_PATH | O_CLOEXEC);
        if (fd >= 0) {
            const QString through = QStringLiteral("/proc/self/fd/%1").arg(fd);
            untextual().insert(through, QByteArray(bytes));
            return through;
        }
    }
#endif
    return text;
}

}  // namespace

QByteArray bytes_of(const QString& text)
{
    return untextual().value(text);
}

QStringList exact(int argc, char** argv)
{
    QStringList texts;
    for (int i = 0; i < argc; ++i)
        texts << exact_one(argv[i]);
    return texts;
}

}  // namespace arguments
