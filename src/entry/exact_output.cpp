/*
 * Lets an export write to a path that a QString can carry, then gives the file a name made of raw
 * bytes. The constructor builds two spellings of one temporary file, commit() renames it, and the
 * destructor removes it unless that succeeded.
 */
#include "exact_output.h"

#include "core/base/error.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

ExactOutput::ExactOutput(const QByteArray& name)
    : _name(name.startsWith('/') ? name : QFile::encodeName(QDir::currentPath()) + '/' + name)
{
    const qsizetype slash = _name.lastIndexOf('/');
    // For "/a.gif" the slash is at 0 and the folder is the root itself.
    const QByteArray folder = slash > 0 ? _name.left(slash) : QByteArray("/");
    const QByteArray leaf = QByteArray(".vellumo-") + QByteArray::number(::getpid()) + ".gif";
    _stand_in_bytes = folder + '/' + leaf;
    QString folder_text = QFile::decodeName(folder);
    if (QFile::encodeName(folder_text) != folder) {
        // A folder whose own name is no text is reached through the open folder.
        _folder = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (_folder >= 0)
            folder_text = QStringLiteral("/proc/self/fd/%1").arg(_folder);
    }
    _stand_in = folder_text + QLatin1Char('/') + QString::fromLatin1(leaf);
}

ExactOutput::~ExactOutput()
{
    if (!_committed)
        ::unlink(_stand_in_bytes.constData());
    if (_folder >= 0)
        ::close(_folder);
}

void ExactOutput::commit()
{
    if (::rename(_stand_in_bytes.constData(), _name.constData()) != 0)
        throw vellumo::write_failed(shown(), errno);
    _committed = true;
}

QString ExactOutput::shown() const
{
    return QFile::decodeName(_name);
}
