// The updater: asks the release feed for a newer version and, for a packaged macOS bundle, downloads,
// checks and swaps it in place through a script that outlives the program. Every other build updates by hand.
#pragma once

#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace updater {

inline constexpr int TIMEOUT = 20;  // seconds allowed for each network operation
inline constexpr int CHECK_EVERY_DAYS = 1;
inline constexpr qint64 CHUNK = 262144;

extern const QString TRANSLOCATED_HINT;

// Where and how this program asks for releases.
struct Feed {
    QUrl api;              // the latest-release address
    QString version;       // the running version: compared with the release's, sent in the User-Agent
    QString token;         // bearer token of a private feed; empty in the external build
    QSslConfiguration tls; // whom to trust
    int timeout_ms = TIMEOUT * 1000;
};

// This build's feed: the release host of the build (a development run may name another one in
// VELLUMO_UPDATE_HOST), UPDATE_REPO, APP_VERSION, UPDATE_TOKEN and the process's TLS context.
const Feed& feed();

// The TLS client context of the process, made on first use: it trusts the root certificates shipped with
// the program when they are there, else the system's.
const QSslConfiguration& ssl_context();
// A context that trusts the certificates in the PEM file `roots`, or the system's when there is none.
QSslConfiguration tls_trusting(const QString& roots);

struct Release {
    QString version;  // the tag without its leading "v"
    QString notes;    // trimmed release notes
    QString url;      // where to download the archive
};

using Progress = std::function<void(qint64 done, qint64 total)>;

// The running application bundle (the nearest ".app" above the executable's real path), on macOS only.
std::optional<QString> app_bundle();
// The nearest folder above `path`, symbolic links followed, whose name ends in ".app".
std::optional<QString> bundle_containing(const QString& path);
// Self-installation is offered: updates on, a bundle, and a signed one (its signing team checks the download).
bool enabled();
bool translocated();
bool translocated(const QString& bundle);

// Seconds since the epoch of the last check (setting update_checked_at), 0 when absent or unreadable.
double last_checked();
void mark_checked();
// At least CHECK_EVERY_DAYS days have passed since the last check.
bool check_due();

// The newer release, or nothing when the running version is the newest. Raises when the feed cannot be
// asked, so an up-to-date installation is never confused with a failed check. Blocking.
std::optional<Release> latest(const Feed& feed = updater::feed());
// Fetches `url` into `dest` (replaced only when the whole body arrived), reporting after each chunk. Blocking.
void download(const QString& url, const QString& dest, const Progress& on_progress, const Feed& feed = updater::feed());
// Downloads, unpacks, checks and hands the bundle at `url` to the swap script. Blocking; the program must
// quit soon after it returns.
void install(const QString& url, const Progress& on_progress);
// Terminates left-over instances of the version an update replaced; returns how many were told to close.
int close_orphans();

using Version = QList<quint64>;
// The first four runs of digits; a text without digits is the single number 0.
Version parse_version(const QString& text);
bool is_newer(const QString& version, const QString& than);

// "[[days-]hours:]minutes:seconds" as seconds, or nothing when it does not read.
std::optional<qint64> parse_etime(const QString& text);

struct ProcessRow {
    qint64 pid = 0;
    qint64 age = 0;  // seconds since it started
    QString bundle;
};
// The processes to close: every other one whose bundle is gone from disk (swapped away), or that runs from
// this process's bundle path and started more than 5 seconds before it (the replaced version).
QList<qint64> orphan_pids(const QList<ProcessRow>& rows, qint64 own_pid, const QString& own_bundle, qint64 own_age);

}  // namespace updater
