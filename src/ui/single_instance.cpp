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

QByteArray SingleInstance::activation_token()
{
    const QByteArray wayland = qgetenv("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qgetenv("DESKTOP_STARTUP_ID") : wayland;
}

QByteArray SingleInstance::_message(const Knock& knock)
{
    QByteArray message("len");
    if (!knock.token.isEmpty() && !knock.token.contains('\n') && !knock.token.contains(' '))
        message += ' ' + knock.token;
    if (!knock.path.isEmpty())
        message += '\n' + knock.path.toUtf8();
    return message;
}

SingleInstance::Knock SingleInstance::_knock_of(const QByteArray& message)
{
    if (message.size() > MAX_MESSAGE)
        return {};
    const qsizetype line_end = message.indexOf('\n');
    const QByteArray first = line_end < 0 ? message : message.first(line_end);
    if (first != "len" && !first.startsWith("len "))
        return {};
    Knock knock;
    knock.token = first.mid(4);
    if (line_end >= 0)
        knock.path = QString::fromUtf8(message.mid(line_end + 1));
    return knock;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& name, const Knock& knock)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(WAIT_MS)) {
        socket.write(_message(knock));
        socket.flush();
        socket.waitForBytesWritten(WAIT_MS);
        socket.disconnectFromServer();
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
        const Knock knock = _knock_of(*received);
        emit knocked(knock.path, knock.token);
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
