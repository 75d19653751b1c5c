#include "single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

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

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& name)
{
    QLocalSocket knock;
    knock.connectToServer(name);
    if (knock.waitForConnected(WAIT_MS)) {
        knock.write("len");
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
        while (QLocalSocket* socket = _server.nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
        }
        emit knocked();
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
