// Checks of a downloaded bundle before anything of it is moved or run: what its Info.plist says it is, and
// who signed it.
#include "core/base/error.h"
#include "tool.h"
#include "updater_internal.h"

#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <plist/plist.h>

namespace updater {

namespace {

// Applies to each run of codesign separately, so a check followed by a team query may take up to
// twice this.
constexpr int CODESIGN_LIMIT_MS = 120000;

using Plist = std::unique_ptr<void, decltype(&plist_free)>;

// The top-level dictionary of a property list in XML or binary form.
Plist read_plist(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw vellumo::Error(file.errorString());
    const QByteArray bytes = file.readAll();
    plist_t root = nullptr;
    // An empty file skips the parser and leaves the root null, which the dictionary test below
    // rejects just like text that failed to parse.
    if (!bytes.isEmpty())
        plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    // Owned before the type test, so that the throw below still frees the tree.
    Plist plist(root, &plist_free);
    if (!PLIST_IS_DICT(plist.get()))
        throw vellumo::Error(QStringLiteral("không phải property list dạng từ điển"));
    return plist;
}

// A string entry of a dictionary; nothing when it is absent or not a string.
std::optional<QString> string_entry(const Plist& dictionary, const char* key)
{
    // The node is borrowed from the dictionary and must not be freed here. An absent key gives
    // null, which the string test turns away.
    plist_t node = plist_dict_get_item(dictionary.get(), key);
    if (!PLIST_IS_STRING(node))
        return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    // The characters belong to the node; this copy lets the result outlive the property list.
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

}  // namespace

void _verify(const QString& bundle, const identity::Identity& id)
{
    // The lambda runs at once, which keeps `info` const while failures to open, parse or find a
    // dictionary all get the same prefix.
    const Plist info = [&bundle] {
        try {
            return read_plist(bundle + QStringLiteral("/Contents/Info.plist"));
        } catch (const vellumo::Error& error) {
            throw vellumo::Error(QStringLiteral("bản tải về thiếu Info.plist: ") + error.message());
        }
    }();
    const std::optional<QString> identifier = string_entry(info, "CFBundleIdentifier");
    if (identifier && *identifier != id.BUNDLE_ID)
        throw vellumo::Error(QStringLiteral("bản tải về là %1, không phải %2").arg(*identifier, id.BUNDLE_ID));
    const std::optional<QString> name = string_entry(info, "CFBundleName");
    // An identifier that matched settles the question, so a different name beside it is ignored.
    if (!identifier && name && *name != id.APP_NAME)
        throw vellumo::Error(QStringLiteral("bản tải về tên '%1', không phải '%2'").arg(*name, id.APP_NAME));
    // The short version string is preferred, and the build version stands in only when it is
    // absent.
    std::optional<QString> version = string_entry(info, "CFBundleShortVersionString");
    if (!version)
        version = string_entry(info, "CFBundleVersion");
    if (version && !is_newer(*version, id.APP_VERSION))
        throw vellumo::Error(QStringLiteral("bản tải về (%1) không mới hơn bản đang chạy").arg(*version));
}

QString parse_team(const QString& details)
{
    // The multiline option lets ^ and $ match at each line of the output.
    // "TeamIdentifier=ABCDE12345" gives ABCDE12345, while "not set" or no such line gives an empty
    // text.
    static const QRegularExpression TEAM(QStringLiteral("^TeamIdentifier=(.*)$"), QRegularExpression::MultilineOption);
    const QString team = TEAM.match(details).captured(1).trimmed();
    return team == QLatin1String("not set") ? QString() : team;
}

// A failed run and a missing team look the same to callers: _install refuses to go on, and
// _verify_signature sees a mismatch.
QString signing_team(const QString& bundle)
{
    const tool::Result details =
        tool::run(QStringLiteral("codesign"), {QStringLiteral("-dv"), QStringLiteral("--verbose=2"), bundle},
                  CODESIGN_LIMIT_MS);
    // codesign writes its details to the error stream.
    return details.succeeded() ? parse_team(details.errors) : QString();
}

// Asks two questions in turn. A valid signature only shows that the contents match what somebody
// signed, so the signer's team is compared as well. `team` must not be empty, or an ad hoc signed
// bundle would match it; _install rules that out beforehand.
void _verify_signature(const QString& bundle, const QString& team)
{
    const tool::Result check = tool::run(
        QStringLiteral("codesign"),
        {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), bundle}, CODESIGN_LIMIT_MS);
    if (!check.succeeded()) {
        // The order matters: a run that never started or ran out of time has no verdict in its
        // output to quote. Otherwise the last 200 characters are kept.
        const QString reason = !check.started  ? check.start_error
                               : check.timed_out ? QStringLiteral("codesign không trả lời")
                                                 : (check.errors + check.output).trimmed().right(200);
        throw vellumo::Error(QStringLiteral("chữ ký của bản tải về không hợp lệ: ") + reason);
    }
    const QString signer = signing_team(bundle);
    if (signer != team) {
        throw vellumo::Error(QStringLiteral("bản tải về do %1 ký, không phải nhóm %2 của bản đang chạy")
                                 .arg(signer.isEmpty() ? QStringLiteral("người lạ") : QStringLiteral("nhóm ") + signer,
                                      team));
    }
}

}  // namespace updater
