// One window per user and build channel: a second start knocks on the first copy's local socket, handing over the
// video it was asked to open and the desktop's activation token it was started with, and ends; the first copy brings
// its window forward and opens that video. On Linux the socket lives in the user's runtime folder and only the user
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
    static constexpr int MAX_MESSAGE = 64 * 1024;  // a knock longer than this carries nothing

    // The socket of this build channel: "Vellumo-{channel}-mot-ban", in the user's runtime folder on Linux.
    static QString server_name(const QString& channel);

    // What a later copy hands over: the video to open (absolute; empty for none) and the token the desktop started it
    // with (empty for none), without which a Wayland compositor does not let the first window come forward.
    struct Knock {
        QString path;
        QByteArray token;
    };

    // Knocks on a running copy, handing it `knock`. Nothing when a copy answered; else this copy's server, to keep
    // for the whole run.
    static std::unique_ptr<SingleInstance> claim(const QString& name, const Knock& knock = {});

    // The desktop's activation token of this process: XDG_ACTIVATION_TOKEN (Wayland), else DESKTOP_STARTUP_ID (X11).
    static QByteArray activation_token();

    // The knock's bytes: "len", a space and the token when there is one (a token with a line feed or a space is
    // left out), then a line feed and the path in UTF-8 when there is one.
    static QByteArray _message(const Knock& knock);
    // What a knock carried; empty for a bare knock and for anything else.
    static Knock _knock_of(const QByteArray& message);

    ~SingleInstance() override;

    bool listening() const { return _server.isListening(); }

    // The guard this copy holds, if any.
    static SingleInstance* held();
    // Lets the socket go, so that a copy started next claims it instead of knocking on this one, which is about
    // to quit; `reclaim` listens again when that copy could not start.
    void release();
    void reclaim();

signals:
    // A later copy knocked, asking to open `path` (empty: nothing to open), started with the activation `token`.
    void knocked(const QString& path, const QByteArray& token);

private:
    explicit SingleInstance(const QString& name);
    // Reads one knock to its end and reports it.
    void _hear(QLocalSocket* socket);

    QString _name;
    QLocalServer _server;
};
