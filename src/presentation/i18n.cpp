/*
 * Looks up interface texts by key and language and fills in their named placeholders. t calls
 * t_in, which picks a text through _text and passes it to _fill when there are values; t then
 * sends the result through phim for the platform's key names. The language is one static string,
 * written by set_lang and read by LANG without a lock, so it must not change while other threads
 * translate.
 */
#include "i18n.h"

#include "core/base/numbers.h"

#include <QRegularExpression>
#include <algorithm>

namespace i18n {

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation.
QString& lang_in_force()
{
    static QString lang = QString::fromLatin1(FALLBACK);
    return lang;
}

// Knows two specs; with any other, or none, the value appears as its plain text. Halves go to the
// even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
QString formatted(const QVariant& value, QStringView spec)
{
    if (spec == u".0f")
        return QString::number(numbers::round_half_even(value.toDouble()));
    if (spec == u"g")
        return numbers::general(value.toDouble());
    return value.toString();
}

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
    // Key words are put in after filling, so symbols inside a value are converted too.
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
#ifdef Q_OS_MACOS
    return text;
#else
    // Outside macOS keyboards say Ctrl, Alt and Shift, on Linux as on Windows.
    return _phim_win(text);
#endif
}

QString _phim_win(const QString& text)
{
    // "⇧⌘S" becomes "Shift+Ctrl+S".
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
    // An empty text counts as absent, the same rule that `missing` uses.
    const QString own = row->value(lang);
    if (!own.isEmpty())
        return own;
    const QString english = row->value(QString::fromLatin1(FALLBACK));
    return english.isEmpty() ? key : english;
}

QString _fill(const QString& text, const Values& values)
{
    // The name must start with a letter or underscore, so "{0}" stays literal text.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{([A-Za-z_]\w*)(?::([^{}]*))?\})"));
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const auto& named) { return named.first == match.capturedView(1); });
        // A placeholder nobody gave a value for stays visible rather than vanishing.
        if (value == values.end())
            continue;
        // `done` does not move past a placeholder that was skipped, so it is copied here with the
        // text after it: "{a}/{b}" with only b = 3 gives "{a}/3". Inserted values are not searched
        // for placeholders again.
        result += QStringView(text).sliced(done, match.capturedStart() - done);
        result += formatted(value->second, match.capturedView(2));
        done = match.capturedEnd();
    }
    result += QStringView(text).sliced(done);
    return result;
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
