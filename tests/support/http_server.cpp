/*
 * Serves prepared responses on the loopback address and records the requests it gets. The test's
 * thread and the server's thread share one State, the table of routes and the list of requests,
 * and touch it under its lock. The constructor sets up the listener on the server's thread and
 * waits until it is ready. Then serve() collects a request head for a connection, looks up the
 * route and lets answer() write the reply and close. make_certificates() produces the files the
 * constructor takes for TLS.
 */
#include "http_server.h"

#include "spawn.h"

#include <QFile>
#include <QMutexLocker>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

namespace http {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

void answer(QTcpSocket* socket, const Response& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.length)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + response.body);
    // The socket closes after the pending bytes have been written, so the body is not cut short.
    // With no Content-Length this close is what marks the end of the body.
    socket->disconnectFromHost();
}

void serve(QTcpSocket* socket, const std::shared_ptr<Server::State>& state)
{
    // A head can arrive in several pieces, so the bytes gather here until the blank line is seen.
    // The handler shares ownership of the buffer, which lives as long as the connection does.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, state, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        buffer->clear();
        Request request;
        // "GET /a?b=1 HTTP/1.1" gives the method "GET" and the path "/a?b=1"; the query stays part
        // of the route's key. value() returns empty bytes where a malformed line has too few
        // words.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        Response response;
        {
            // The response is copied out under the lock and sent after it is released, so route()
            // and requests() do not wait for the network. The method is recorded but plays no part
            // in the choice.
            QMutexLocker locker(&state->lock);
            state->requests.append(request);
            response = state->routes.value(request.path, Response(404, "{\"message\": \"Not Found\"}"));
        }
        if (!response.stall)
            answer(socket, response);
    });
}

}  // namespace

Server::Server(const QString& certificate, const QString& key)
    : _state(std::make_shared<State>()), _thread(std::make_unique<QThread>())
{
    // The server is made and listens on its own thread, and dies with it.
    auto* home = new QObject;
    // The move comes before any child is made, because a QObject's children must live on its
    // thread. When the thread finishes, deleting home takes the listener with it.
    home->moveToThread(_thread.get());
    QObject::connect(_thread.get(), &QThread::finished, home, &QObject::deleteLater);
    _thread->start();
    // The call blocks until the lambda has run on the server's thread. That makes the captures by
    // reference valid and guarantees that _origin is set when the constructor returns. The thread
    // must already be running, or the wait would not end.
    QMetaObject::invokeMethod(
        home,
        [&] {
            const bool tls = !certificate.isEmpty();
            QTcpServer* server = nullptr;
            if (tls) {
                auto* ssl = new QSslServer(home);
                QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
                configuration.setLocalCertificateChain(QSslCertificate::fromPath(certificate));
                QFile key_file(key);
                if (key_file.open(QIODevice::ReadOnly))
                    configuration.setPrivateKey(QSslKey(&key_file, QSsl::Ec));
                // The server asks clients for no certificate; whether a client checks the server's
                // is up to the client.
                configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
                ssl->setSslConfiguration(configuration);
                server = ssl;
            } else {
                server = new QTcpServer(home);
            }
            // With no port given the system picks a free one, so several servers can run side by
            // side.
            if (!server->listen(QHostAddress::LocalHost))
                qFatal("test server: cannot listen: %s", qPrintable(server->errorString()));
            _origin = QStringLiteral("%1://127.0.0.1:%2").arg(tls ? "https" : "http").arg(server->serverPort());
            const std::shared_ptr<State> state = _state;
            QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [server, state] {
                // One signal may stand for several waiting connections, so the queue is emptied.
                while (QTcpSocket* socket = server->nextPendingConnection())
                    serve(socket, state);
            });
        },
        Qt::BlockingQueuedConnection);
}

Server::~Server()
{
    // The thread must have ended before its QThread is destroyed, since Qt aborts the program
    // otherwise.
    _thread->quit();
    _thread->wait();
}

QString Server::origin() const
{
    return _origin;
}

void Server::route(const QByteArray& path, const Response& response)
{
    // A later response for the same path replaces the earlier one, also while the server runs.
    QMutexLocker locker(&_state->lock);
    _state->routes.insert(path, response);
}

QList<Request> Server::requests() const
{
    QMutexLocker locker(&_state->lock);
    return _state->requests;
}

Certificates make_certificates(const QString& folder)
{
    const auto openssl = [&folder](const QStringList& args) {
        const spawn::Result run = spawn::run(QStringLiteral("openssl"), args, folder, 60000);
        if (!run.finished || run.exit_code != 0)
            qFatal("openssl %s failed: %s", qPrintable(args.join(' ')), run.errors.constData());
    };
    // Without a passphrase on the keys the tools and the server can read them unattended. The key
    // type matches the QSsl::Ec the constructor expects.
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    openssl(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Vellumo test CA"});
    openssl(QStringList{"req"} + ec + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"});
    QFile extensions(folder + "/server.ext");
    if (!extensions.open(QIODevice::WriteOnly) || extensions.write("subjectAltName=IP:127.0.0.1\n") < 0)
        qFatal("cannot write the certificate extensions");
    // Closing flushes the text to disk before openssl reads it in the next step.
    extensions.close();
    openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
             "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
    return {folder + "/ca.pem", folder + "/server.pem", folder + "/server.key"};
}

}  // namespace http
