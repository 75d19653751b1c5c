// Asking the release feed and downloading from it, over Qt Network with certificate verification.
#include "core/base/error.h"
#include "core/base/numbers.h"
#include "updater_internal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSslCertificate>
#include <memory>

namespace updater {

namespace {

// Ten redirects are followed; an eleventh raises.
constexpr int MAX_REDIRECTS = 10;
const QByteArray API_ACCEPT = "application/vnd.github+json";
const QByteArray DOWNLOAD_ACCEPT = "application/octet-stream";

QString release_host()
{
    // A sealed (packaged) build never reads the environment of the machine it runs on.
    const bool baked = !identity::current()._BAKED_CHANNEL.value_or(QString()).isEmpty();
    const QString from_environment = qEnvironmentVariable("VELLUMO_UPDATE_HOST");
    // The quoted name above is the environment variable; the bare one here is a macro holding the
    // host as a string literal, set at build time.
    return !baked && !from_environment.isEmpty() ? from_environment : QStringLiteral(VELLUMO_UPDATE_HOST);
}

QString shipped_roots()
{
#ifdef Q_OS_MACOS
    // In a bundle the executable lies in Contents/MacOS, so this leads to Contents/Resources.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/cacert.pem");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/cacert.pem");
#endif
}

bool same_origin(const QUrl& a, const QUrl& b)
{
    // A missing port counts as 443, so an https address with ":443" and one without it are the
    // same origin.
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(443) == b.port(443);
}

QString timeout_text(const Feed& feed, const QUrl& url)
{
    return QStringLiteral("hết thời gian chờ: %1 giây không nhận được gì từ %2")
        .arg(numbers::general(feed.timeout_ms / 1000.0), url.host());
}

[[noreturn]] void malformed(const QString& reason)
{
    throw vellumo::Error(QStringLiteral("phản hồi của kho cập nhật không đọc được: ") + reason);
}

}  // namespace

const Feed& feed()
{
    // Built at the first call, so a host named in the environment must be set before then.
    static const Feed feed = [] {
        const identity::Identity& id = identity::current();
        Feed made;
        made.api = QUrl(release_host() + QStringLiteral("/repos/%1/releases/latest").arg(id.UPDATE_REPO));
        made.version = id.APP_VERSION;
        made.token = id.UPDATE_TOKEN;
        made.tls = ssl_context();
        return made;
    }();
    return feed;
}

QSslConfiguration tls_trusting(const QString& roots)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (QFileInfo(roots).isFile()) {
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(roots, QSsl::Pem);
        // The given certificates replace the system's instead of joining them. A file with no
        // readable certificate leaves the system's in place.
        if (!certificates.isEmpty())
            tls.setCaCertificates(certificates);
    }
    return tls;
}

const QSslConfiguration& ssl_context()
{
    static const QSslConfiguration tls = tls_trusting(shipped_roots());
    return tls;
}

// Worked out anew for each address: the token goes along only over https to the feed's own origin,
// so a download redirected to another host carries none.
Headers _headers(const Feed& feed, const QUrl& url, const QByteArray& accept)
{
    Headers headers{
        {"User-Agent", "Vellumo/" + feed.version.toUtf8()},
        {"Accept", accept},
    };
    if (!feed.token.isEmpty() && url.scheme() == QLatin1String("https") && same_origin(url, feed.api))
        headers.append({"Authorization", "Bearer " + feed.token.toUtf8()});
    return headers;
}

// Runs a nested event loop until the reply ends. `read` is called whenever data arrives and once
// more after the end, possibly with nothing left, and must take what it wants from the reply each
// time. Returns false when `read` stopped the transfer; network errors, time-outs and refused
// redirects raise.
bool _fetch(const Feed& feed, const QUrl& address, const QByteArray& accept, const Reader& read)
{
    QNetworkAccessManager manager;
    QUrl url = address;
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(url);
        for (const auto& [name, value] : _headers(feed, url, accept))
            request.setRawHeader(name, value);
        request.setSslConfiguration(feed.tls);
        // Limits the silence between pieces of data, not the whole transfer, so a slow but steady
        // download may last longer.
        request.setTransferTimeout(feed.timeout_ms);
        // Redirects are followed by this loop so that every hop gets its own headers and passes
        // the checks below.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const std::unique_ptr<QNetworkReply> reply(manager.get(request));

        const auto is_redirect = [&reply] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return status >= 300 && status < 400;
        };
        bool stopped = false;
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
            // A redirect's body is kept from `read`, or it would end up in the caller's data.
            if (!stopped && !is_redirect() && !read(*reply)) {
                // Set before abort(), which emits its signals at once and could otherwise call
                // `read` again.
                stopped = true;
                reply->abort();
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished will not emit again, and the loop would then never
        // quit.
        if (!reply->isFinished())
            loop.exec();

        // Tested before the error: the abort above also leaves OperationCanceledError, which would
        // be reported as a time-out.
        if (stopped)
            return false;
        if (reply->error() == QNetworkReply::OperationCanceledError)  // only the transfer time-out cancels
            throw vellumo::Error(timeout_text(feed, url));
        if (reply->error() != QNetworkReply::NoError)
            throw vellumo::Error(reply->errorString());
        // Hands over the tail that the readyRead calls left unread.
        if (!is_redirect())
            return read(*reply);

        // A relative redirect address is completed from the current one.
        const QUrl target = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        if (redirects >= MAX_REDIRECTS || !target.isValid())
            throw vellumo::Error(QStringLiteral("quá nhiều lần chuyển hướng từ ") + address.toDisplayString());
        // Once on https, a redirect may not drop to another scheme; the check applies at every
        // hop.
        if (url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https"))
            throw vellumo::Error(QStringLiteral("máy chủ chuyển sang địa chỉ không mã hoá: ") + target.toDisplayString());
        url = target;
    }
}

std::optional<Release> latest(const Feed& feed)
{
    QByteArray body;
    _fetch(feed, feed.api, API_ACCEPT, [&body](QNetworkReply& reply) {
        body += reply.readAll();
        return true;
    });
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        malformed(error.errorString());
    const QJsonValue tag = document.object().value(QLatin1String("tag_name"));
    if (!document.isObject() || !tag.isString())
        malformed(QStringLiteral("không có tag_name"));

    QString version = tag.toString();
    // Strips the tag for the returned release only; the comparison takes the tag as it is, since
    // parse_version reads just the digits: "v1.10.2" counts as 1, 10, 2.
    while (version.startsWith(QLatin1Char('v')) || version.startsWith(QLatin1Char('V')))
        version.remove(0, 1);
    // Comes before the search for an archive, so a release that is not newer raises nothing when
    // it has no .zip.
    if (!is_newer(tag.toString(), feed.version))
        return std::nullopt;

    const QJsonObject release = document.object();
    for (const QJsonValue& value : release.value(QLatin1String("assets")).toArray()) {
        const QJsonObject asset = value.toObject();
        if (!asset.value(QLatin1String("name")).toString().endsWith(QLatin1String(".zip")))
            continue;
        // A private feed's public address answers 404; its API address serves the file to the token.
        const QString address = asset.value(feed.token.isEmpty() ? QLatin1String("browser_download_url")
                                                                 : QLatin1String("url"))
                                    .toString();
        return Release{version, release.value(QLatin1String("body")).toString().trimmed(), address};
    }
    throw vellumo::Error(QStringLiteral("bản phát hành không kèm file .zip"));
}

void download(const QString& url, const QString& dest, const Progress& on_progress, const Feed& feed)
{
    // Writes to a temporary file; `dest` changes only at commit, and any exception before it
    // discards what was written.
    QSaveFile file(dest);
    if (!file.open(QIODevice::WriteOnly))
        throw vellumo::Error(file.errorString());
    qint64 done = 0;
    QString write_error;
    const bool complete = _fetch(feed, QUrl(url), DOWNLOAD_ACCEPT, [&](QNetworkReply& reply) {
        // 0 when the server sends no length, so `on_progress` must cope with an unknown total.
        const qint64 total = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // Whole chunks while the body streams in; what is left once it is complete.
        while (reply.bytesAvailable() >= CHUNK || (reply.isFinished() && reply.bytesAvailable() > 0)) {
            // With 600000 bytes waiting in mid-transfer, two chunks of 262144 are taken and 75712
            // stay until more arrives or the reply ends.
            const QByteArray chunk = reply.read(CHUNK);
            if (file.write(chunk) != chunk.size()) {
                write_error = file.errorString();
                return false;
            }
            done += chunk.size();
            if (on_progress)
                on_progress(done, total);
        }
        return true;
    });
    // The reader returns false only after a failed write, so `write_error` is set here.
    if (!complete)
        throw vellumo::Error(write_error);
    if (!file.commit())
        throw vellumo::Error(file.errorString());
}

}  // namespace updater
