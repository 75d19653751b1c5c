#include "core/base/leftovers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace leftovers {

namespace {

// Never destroyed: an export cut loose may still end while the process does.
QMutex& register_lock()  // the threads of this process; flock() keeps other processes out
{
    static auto* lock = new QMutex;
    return *lock;
}

QString& register_path()
{
    static auto* path = new QString;
    return *path;
}

// The register, locked against other processes for the life of this object.
class Locked {
public:
    Locked() : _fd(register_path().isEmpty() ? -1 : ::open(QFile::encodeName(register_path()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (_fd >= 0 && ::flock(_fd, LOCK_EX) != 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    ~Locked()
    {
        if (_fd >= 0)
            ::close(_fd);  // also lets the lock go
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    bool ok() const { return _fd >= 0; }

    QList<QByteArray> lines() const
    {
        QByteArray all;
        char buffer[4096];
        ::lseek(_fd, 0, SEEK_SET);
        for (ssize_t n; (n = ::read(_fd, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        return all.split('\n');
    }

    void rewrite(const QList<QByteArray>& lines) const
    {
        QByteArray all;
        for (const QByteArray& line : lines)
            if (!line.isEmpty())
                all += line + '\n';
        if (::ftruncate(_fd, 0) != 0)
            return;
        ::lseek(_fd, 0, SEEK_SET);
        for (qsizetype done = 0; done < all.size();) {
            const ssize_t n = ::write(_fd, all.constData() + done, static_cast<size_t>(all.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }

private:
    int _fd;
};

// An entry: "pid<TAB>seconds since the epoch<TAB>the destination, percent-encoded".
struct Entry {
    qint64 pid = 0;
    qint64 since = 0;
    QString destination;
};

bool parse(const QByteArray& line, Entry& entry)
{
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 3)
        return false;
    bool pid_ok = false;
    bool since_ok = false;
    entry.pid = fields[0].toLongLong(&pid_ok);
    entry.since = fields[1].toLongLong(&since_ok);
    entry.destination = QUrl::fromPercentEncoding(fields[2]);
    return pid_ok && since_ok && entry.pid > 0 && !entry.destination.isEmpty();
}

bool has_ended(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// QSaveFile's fallback names a temporary after its file, a dot and six letters or digits.
int remove_temporaries(const Entry& entry)
{
    const QFileInfo destination(entry.destination);
    const QDir folder = destination.absoluteDir();
    const QRegularExpression named(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(destination.fileName())));
    int removed = 0;
    for (const QFileInfo& file : folder.entryInfoList({destination.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden)) {
        // Only what was written while that export ran: an older file of that shape is someone else's.
        if (named.match(file.fileName()).hasMatch() && file.lastModified().toSecsSinceEpoch() >= entry.since - 1)
            removed += QFile::remove(file.absoluteFilePath()) ? 1 : 0;
    }
    return removed;
}

}  // namespace

int sweep(const QString& folder)
{
    const QDir dir(folder);
    // QSaveFile's fallback appends a dot and six random letters or digits to the file's name.
    const QStringList patterns{QStringLiteral("proxy_*") + QLatin1String(PROXY_PART_SUFFIX),
                               QStringLiteral("*.gif.??????")};
    int removed = 0;
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden))
        removed += QFile::remove(dir.filePath(name)) ? 1 : 0;
    return removed;
}

void keep_register_in(const QString& folder)
{
    const QMutexLocker guard(&register_lock());
    register_path() = folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral(".temporaries"));
}

int sweep_registered()
{
    const QMutexLocker guard(&register_lock());
    const Locked file;
    if (!file.ok())
        return 0;
    int removed = 0;
    QList<QByteArray> kept;
    for (const QByteArray& line : file.lines()) {
        Entry entry;
        if (!parse(line, entry))
            continue;
        if (has_ended(entry.pid))
            removed += remove_temporaries(entry);
        else
            kept << line;
    }
    file.rewrite(kept);
    return removed;
}

Registered::Registered(const QString& destination)
    : _line(QByteArray::number(static_cast<qint64>(::getpid())) + '\t' +
            QByteArray::number(QDateTime::currentSecsSinceEpoch()) + '\t' +
            QUrl::toPercentEncoding(QFileInfo(destination).absoluteFilePath()))
{
    const QMutexLocker guard(&register_lock());
    const Locked file;
    if (!file.ok())
        return;
    QList<QByteArray> lines = file.lines();
    lines << _line;
    file.rewrite(lines);
}

Registered::~Registered()
{
    const QMutexLocker guard(&register_lock());
    const Locked file;
    if (!file.ok())
        return;
    QList<QByteArray> lines = file.lines();
    lines.removeOne(_line);
    file.rewrite(lines);
}

}  // namespace leftovers
