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

SingleInstance::SingleInstance(const QString& name)
{
    // Nobody answered, so a socket of this name was left by a copy that crashed.
    QLocalServer::removeServer(name);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen leaves this copy running without the guard.
    _server.listen(name);
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server.nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
        }
        emit knocked();
    });
}
