// One window per user and build channel: a second start knocks on the first copy's local socket, handing over the
// video it was asked to open, and ends; the first copy brings its window forward and opens that video. On Linux the socket lives in the user's runtime folder and only the user
// may connect, so another user's copy neither answers the knock nor has its socket taken for a stale one.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr int WAIT_MS = 400;
    static constexpr int MAX_MESSAGE = 64 * 1024;  // a knock longer than this carries no path

    // The socket of this build channel: "Vellumo-{channel}-mot-ban", in the user's runtime folder on Linux.
    static QString server_name(const QString& channel);

    // Knocks on a running copy, handing it `path` (absolute) when there is one. Nothing when a copy answered; else
    // this copy's server, to keep for the whole run.
    static std::unique_ptr<SingleInstance> claim(const QString& name, const QString& path = {});

    // The knock's bytes: "len", then a line feed and the path in UTF-8 when there is one.
    static QByteArray _message(const QString& path);
    // The path a knock carried; empty for a bare knock and for anything else.
    static QString _path_of(const QByteArray& message);

    ~SingleInstance() override;

    bool listening() const { return _server.isListening(); }

    // The guard this copy holds, if any.
    static SingleInstance* held();
    // Lets the socket go, so that a copy started next claims it instead of knocking on this one, which is about
    // to quit; `reclaim` listens again when that copy could not start.
    void release();
    void reclaim();

signals:
    // A later copy knocked, asking to open `path` (empty: nothing to open).
    void knocked(const QString& path);

private:
    explicit SingleInstance(const QString& name);
    // Reads one knock to its end and reports it.
    void _hear(QLocalSocket* socket);

    QString _name;
    QLocalServer _server;
};
