#include "arguments.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace arguments {

namespace {

QString exact_one(const char* bytes)
{
    const QString text = QFile::decodeName(bytes);
#ifdef Q_OS_LINUX
    if (QFile::encodeName(text) != QByteArray(bytes)) {
        // O_PATH: no read, so a pipe or a device is not opened here; the checks on the path still see it.
        const int fd = ::open(bytes, O_PATH | O_CLOEXEC);
        if (fd >= 0)
            return QStringLiteral("/proc/self/fd/%1").arg(fd);
    }
#endif
    return text;
}

}  // namespace

QStringList exact(int argc, char** argv)
{
    QStringList texts;
    for (int i = 0; i < argc; ++i)
        texts << exact_one(argv[i]);
    return texts;
}

}  // namespace arguments
