#include "i18n.h"

#include "platform/settings.h"

#include <QLocale>
#include <QRegularExpression>
#include <clocale>

#ifdef Q_OS_MACOS
#include <QProcess>
#endif

namespace i18n {

namespace {

// The C library's locale name, or LANG when the library runs in the plain C locale.
QString c_locale_tag()
{
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    const QString locale = name ? QString::fromLocal8Bit(name) : QString();
    if (!locale.isEmpty() && locale != u"C" && locale != u"POSIX")
        return locale;
    return qEnvironmentVariable("LANG");
}

#ifdef Q_OS_MACOS
// What `defaults read -g <key>` prints, or nothing when it fails or takes longer than two seconds.
QString user_default(const QString& key)
{
    QProcess process;
    process.start(QStringLiteral("defaults"), {QStringLiteral("read"), QStringLiteral("-g"), key});
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(500);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}
#endif

// The stored choice: a code or "auto", trimmed and lower-cased; an empty text when it is no text at all.
QString stored_choice()
{
    const QJsonValue value = settings::get(QStringLiteral("language"));
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("auto");
    if (!value.isString())
        return {};
    const QString choice = value.toString().trimmed().toLower();
    return choice.isEmpty() ? QStringLiteral("auto") : choice;
}

}  // namespace

QString current()
{
    const QString choice = stored_choice();
    if (LANGS_BY_CODE().contains(choice))
        return choice;
    // A code no longer offered (or never offered) falls back to the system's language from now on.
    if (choice != u"auto")
        settings::set(QStringLiteral("language"), QStringLiteral("auto"));
    return _system_lang();
}

QString _match(const QString& tag)
{
    const QString normal = tag.toLower().replace(u'_', u'-');
    for (const Language& language : LANGS) {
        const QString code = QString::fromUtf8(language.code);
        if (normal.startsWith(code))
            return code;
    }
    return {};
}

QStringList _defaults_tags(const QString& output)
{
    static const QRegularExpression tag(QStringLiteral("(?<![A-Za-z])[A-Za-z]{2}(?:[-_][A-Za-z]{2,4})?(?![A-Za-z])"));
    QStringList tags;
    for (const QRegularExpressionMatch& match : tag.globalMatch(output))
        tags << match.captured();
    return tags;
}

QString _first_offered(const QStringList& tags)
{
    for (const QString& tag : tags) {
        const QString code = _match(tag);
        if (!code.isEmpty())
            return code;
    }
    return QString::fromLatin1(FALLBACK);
}

QString _system_lang()
{
    // Every source in order of trust; the first tag that names an offered language decides.
    QStringList tags;
#ifdef Q_OS_MACOS
    for (const QString key : {QStringLiteral("AppleLanguages"), QStringLiteral("AppleLocale")})
        tags << _defaults_tags(user_default(key));
#endif
    // Qt's list comes before the C library's locale: a program started from the desktop may get no LANG.
    tags << QLocale::system().uiLanguages();
    tags << c_locale_tag();
    return _first_offered(tags);
}

}  // namespace i18n
