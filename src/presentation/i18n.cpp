#include "i18n.h"

#include "core/numbers.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <clocale>

#ifdef Q_OS_MACOS
#include <QProcess>
#endif

namespace i18n {

namespace {

QString& lang_in_force()
{
    static QString lang = QString::fromLatin1(FALLBACK);
    return lang;
}

QString formatted(const QVariant& value, QStringView spec)
{
    if (spec == u".0f")
        return QString::number(numbers::round_half_even(value.toDouble()));
    if (spec == u"g")
        return numbers::general(value.toDouble());
    return value.toString();
}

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

}  // namespace

const QMap<QString, QString>& LANGS_BY_CODE()
{
    static const QMap<QString, QString> names = [] {
        QMap<QString, QString> map;
        for (const Language& language : LANGS)
            map.insert(QString::fromUtf8(language.code), QString::fromUtf8(language.name));
        return map;
    }();
    return names;
}

const QString& LANG()
{
    return lang_in_force();
}

void set_lang(const QString& code)
{
    lang_in_force() = code;
}

QString t(const QString& key, const Values& values)
{
    return phim(t_in(LANG(), key, values));
}

QString t_in(const QString& lang, const QString& key, const Values& values)
{
    const QString text = _text(T(), lang, key);
    // A key is never formatted: it has no placeholders.
    return values.isEmpty() ? text : _fill(text, values);
}

QString phim(const QString& text)
{
#ifdef Q_OS_WIN
    return _phim_win(text);
#else
    return text;
#endif
}

QString _phim_win(const QString& text)
{
    QString result = text;
    for (const KeySymbol& symbol : PHIM_WIN)
        result.replace(QString::fromUtf8(symbol.mac), QString::fromUtf8(symbol.windows));
    return result;
}

QString _text(const Table& table, const QString& lang, const QString& key)
{
    const auto row = table.constFind(key);
    if (row == table.constEnd())
        return key;
    const QString own = row->value(lang);
    if (!own.isEmpty())
        return own;
    const QString english = row->value(QString::fromLatin1(FALLBACK));
    return english.isEmpty() ? key : english;
}

QString _fill(const QString& text, const Values& values)
{
    static const QRegularExpression placeholder(QStringLiteral(R"(\{([A-Za-z_]\w*)(?::([^{}]*))?\})"));
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const auto& named) { return named.first == match.capturedView(1); });
        // A placeholder nobody gave a value for stays visible rather than vanishing.
        if (value == values.end())
            continue;
        result += QStringView(text).sliced(done, match.capturedStart() - done);
        result += formatted(value->second, match.capturedView(2));
        done = match.capturedEnd();
    }
    result += QStringView(text).sliced(done);
    return result;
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

QMap<QString, QStringList> missing(const Table& table)
{
    QMap<QString, QStringList> gaps;
    for (const Language& language : LANGS) {
        const QString code = QString::fromUtf8(language.code);
        QStringList keys;
        for (auto row = table.constBegin(); row != table.constEnd(); ++row) {
            if (row->value(code).isEmpty())
                keys << row.key();
        }
        if (!keys.isEmpty())
            gaps.insert(code, keys);
    }
    return gaps;
}

}  // namespace i18n
