// A small HTTP/1.1 server on 127.0.0.1, plain or over TLS, on a thread of its own so that a test may block
// in the code under test (or wait for a child process) while it answers.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <memory>
#include <utility>

class QThread;

namespace http {

struct Response {
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    Response(int status = 200, const QByteArray& body = {}, const Headers& headers = {})
        : status(status), body(body), headers(headers)
    {
    }

    int status;
    QByteArray body;
    Headers headers;
    bool length = true;  // send Content-Length; else the end of the body is the end of the connection
    bool stall = false;  // read the request and never answer
};

struct Request {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
};

class Server {
public:
    // Plain HTTP, or TLS with the PEM certificate and key files when they are given.
    explicit Server(const QString& certificate = {}, const QString& key = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // "http://127.0.0.1:port" or "https://127.0.0.1:port".
    QString origin() const;
    // Answers GET `path` (with its query) with `response`; other paths get 404.
    void route(const QByteArray& path, const Response& response);
    QList<Request> requests() const;

    struct State {
        mutable QMutex lock;
        QMap<QByteArray, Response> routes;
        QList<Request> requests;
    };

private:
    std::shared_ptr<State> _state;
    std::unique_ptr<QThread> _thread;
    QString _origin;
};

// A test certificate authority and a server certificate it signed for 127.0.0.1, written into `folder`
// by the openssl tool: folder/ca.pem, folder/server.pem, folder/server.key.
struct Certificates {
    QString ca;
    QString certificate;
    QString key;
};
Certificates make_certificates(const QString& folder);

}  // namespace http
