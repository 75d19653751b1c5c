// The interface texts: one table of Vietnamese and English texts looked up by dotted key, and the language
// of the run. The language is fixed at start-up and never changes while the program runs.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace i18n {

struct Language {
    const char* code;
    const char* name;  // the language's own name for itself
};

// The offered languages, in the order of the Preferences list and of prefix matching.
inline constexpr Language LANGS[] = {{"vi", "Tiếng Việt"}, {"en", "English"}};
inline constexpr char FALLBACK[] = "en";

// Code to name, for the offered languages.
const QMap<QString, QString>& LANGS_BY_CODE();

// Strings that read the same in every language; checks of the table use them, the program never does.
inline constexpr const char* KEEP[] = {"Vellumo", "Shelfbay", "Reelgrab", "Cutdeck", "100%", "—", "×",
                                       "+", "−", "I", "O", "00:00:00"};

struct KeySymbol {
    const char* mac;
    const char* windows;
};

// The macOS key symbols of the table's shortcut hints and their Windows words, applied in this order.
inline constexpr KeySymbol PHIM_WIN[] = {{"⇧", "Shift+"}, {"⌘", "Ctrl+"}, {"⌥", "Alt+"}, {"⌃", "Ctrl+"}};

// A row maps a language code to its text; the table maps a key to its row.
using Row = QMap<QString, QString>;
using Table = QMap<QString, Row>;

// The table compiled into the program.
const Table& T();

// Named values for the placeholders of a text: {name}, or {secs:.0f} (whole number, halves to even) and
// {pct:g} (shortest general form) for numbers.
using Values = QList<std::pair<QString, QVariant>>;

// The language in force; FALLBACK until set_lang is called.
const QString& LANG();
// Fixes the language of the run. Called once at start-up, before any window is built and any worker
// starts, so that t can then be called from any thread.
void set_lang(const QString& code);

// The text of `key` in LANG: its own text, else the English one, else the key itself. Placeholders are
// filled when values are given and left as they are otherwise. Outside macOS the key symbols become words.
QString t(const QString& key, const Values& values = {});
// The same for a given language, without the Windows key words.
QString t_in(const QString& lang, const QString& key, const Values& values = {});

// The macOS key symbols of `text` as the words of Windows and Linux keyboards; the text unchanged on macOS.
QString phim(const QString& text);

// The language to use, from the setting `language` or else the system; a code that is not offered is
// rewritten to "auto". Read once at start-up for set_lang.
QString current();

// The system's language reduced to an offered code, or FALLBACK.
QString _system_lang();

// The offered code a language tag begins with (vi-VN → vi, English_United States → en), or an empty text.
QString _match(const QString& tag);

// For each offered language with gaps, the keys whose row lacks a text in it.
QMap<QString, QStringList> missing(const Table& table = T());

// The pieces of the above that do not depend on the system they run on.
QString _phim_win(const QString& text);
QString _text(const Table& table, const QString& lang, const QString& key);
QString _fill(const QString& text, const Values& values);
// The language tags in the output of `defaults read -g AppleLanguages` (or AppleLocale), in order.
QStringList _defaults_tags(const QString& output);
// The offered code of the first tag that has one, or FALLBACK.
QString _first_offered(const QStringList& tags);

}  // namespace i18n
