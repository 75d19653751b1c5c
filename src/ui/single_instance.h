// One window per user and build channel: a second start knocks on the first copy's local socket, which then
// brings its window forward, and ends. On Linux the socket lives in the user's runtime folder and only the user
// may connect, so another user's copy neither answers the knock nor has its socket taken for a stale one.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr int WAIT_MS = 400;

    // The socket of this build channel: "Vellumo-{channel}-mot-ban", in the user's runtime folder on Linux.
    static QString server_name(const QString& channel);

    // Knocks on a running copy. Nothing when one answered; else this copy's server, to keep for the whole run.
    static std::unique_ptr<SingleInstance> claim(const QString& name);

    ~SingleInstance() override;

    bool listening() const { return _server.isListening(); }

    // The guard this copy holds, if any.
    static SingleInstance* held();
    // Lets the socket go, so that a copy started next claims it instead of knocking on this one, which is about
    // to quit; `reclaim` listens again when that copy could not start.
    void release();
    void reclaim();

signals:
    // A later copy knocked.
    void knocked();

private:
    explicit SingleInstance(const QString& name);

    QString _name;
    QLocalServer _server;
};
