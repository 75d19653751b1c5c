#include "single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QString SingleInstance::server_name(const QString& channel)
{
    const QString stem = QStringLiteral("Vellumo-%1-mot-ban").arg(channel);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(stem);
    // Without a runtime folder the name lands in the shared temporary folder: the user id keeps it ours.
    return stem + QLatin1Char('-') + QString::number(getuid());
#else
    return stem;
#endif
}

QByteArray SingleInstance::_message(const QString& path)
{
    QByteArray message("len");
    if (!path.isEmpty())
        message += '\n' + path.toUtf8();
    return message;
}

QString SingleInstance::_path_of(const QByteArray& message)
{
    if (message.size() > MAX_MESSAGE || !message.startsWith("len\n"))
        return {};
    return QString::fromUtf8(message.mid(4));
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& name, const QString& path)
{
    QLocalSocket knock;
    knock.connectToServer(name);
    if (knock.waitForConnected(WAIT_MS)) {
        knock.write(_message(path));
        knock.flush();
        knock.waitForBytesWritten(WAIT_MS);
        knock.disconnectFromServer();
        return nullptr;
    }
    return std::unique_ptr<SingleInstance>(new SingleInstance(name));
}

namespace {

SingleInstance* the_guard = nullptr;

}  // namespace

SingleInstance::SingleInstance(const QString& name) : _name(name)
{
    the_guard = this;
    reclaim();
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server.nextPendingConnection())
            _hear(socket);
    });
}

SingleInstance::~SingleInstance()
{
    if (the_guard == this)
        the_guard = nullptr;
}

SingleInstance* SingleInstance::held()
{
    return the_guard;
}

void SingleInstance::release()
{
    _server.close();  // also removes the socket file
}

void SingleInstance::reclaim()
{
    // Nobody answered, so a socket of this name was left by a copy that crashed (or by this one).
    QLocalServer::removeServer(_name);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen leaves this copy running without the guard.
    _server.listen(_name);
}

void SingleInstance::_hear(QLocalSocket* socket)
{
    // The knock is whole once the later copy hangs up; one that never does, or says too much, is cut off.
    auto received = std::make_shared<QByteArray>();
    const auto take = [socket, received] {
        received->append(socket->read(MAX_MESSAGE + 1 - received->size()));
        return received->size() <= MAX_MESSAGE;
    };
    const auto finish = [this, socket, received, take, done = std::make_shared<bool>(false)] {
        if (*done)
            return;
        *done = true;
        take();
        socket->deleteLater();
        emit knocked(_path_of(*received));
    };
    connect(socket, &QLocalSocket::readyRead, socket, [socket, take] {
        if (!take())
            socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, this, finish);
    QTimer::singleShot(2 * WAIT_MS, socket, [socket] { socket->abort(); });
    if (socket->state() != QLocalSocket::ConnectedState)
        finish();
}
