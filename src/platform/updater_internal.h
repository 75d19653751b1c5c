// The updater's inner steps, shared by its files and reached by its tests.
#pragma once

#include "core/base/identity.h"
#include "updater.h"

#include <QByteArray>
#include <utility>

class QNetworkReply;

namespace updater {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// User-Agent, Accept, and the bearer token only when there is one and the request goes over HTTPS to the
// feed's own host.
Headers _headers(const Feed& feed, const QUrl& url, const QByteArray& accept);

// Called as the body arrives, and once more when it is complete (reply.isFinished()); false stops the transfer.
using Reader = std::function<bool(QNetworkReply& reply)>;
// GETs `url`, following redirects by hand so that each hop gets its own headers (the token never leaves the
// feed's host) and HTTPS never falls back to plain HTTP. Raises on any network or HTTP error; returns false
// when the reader stopped the transfer.
bool _fetch(const Feed& feed, const QUrl& url, const QByteArray& accept, const Reader& read);

// Checks an unpacked bundle's Info.plist against this program: identifier, else name, and a newer version.
void _verify(const QString& bundle, const identity::Identity& id = identity::current());
// The signing team in `codesign -dv` details, or empty when it is not set.
QString parse_team(const QString& details);
// The team that signed `bundle`, or empty when it is unsigned, ad hoc signed or cannot be read.
QString signing_team(const QString& bundle);
// A downloaded bundle must carry a valid signature of the running bundle's team before anything of it runs.
void _verify_signature(const QString& bundle, const QString& team);

// install() for the running bundle `own_bundle`, checked before anything is downloaded.
void _install(const QString& own_bundle, const QString& url, const Progress& on_progress, const Feed& feed);

// The swap script. Arguments: the program's process id, the new bundle, the installed bundle (target),
// the work folder, the script's own folder.
extern const QString SWAP_SCRIPT;

// The rows of `ps -Ao pid=,etime=,args=` that run an executable named `app_name` inside a bundle.
QList<ProcessRow> process_rows(const QString& ps_output, const QString& app_name);

}  // namespace updater
