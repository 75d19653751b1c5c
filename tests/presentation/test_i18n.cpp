// The text table, lookups with their fallbacks and placeholders, key symbols, and the system language.
#include "platform/settings.h"
#include "presentation/i18n.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <thread>
#include <vector>

using i18n::Values;

namespace {

// The language codes the tests pass to set_lang and t_in; each row of the table is also looked up
// by them.
const QString EN = QStringLiteral("en");
const QString VI = QStringLiteral("vi");

// The keys that source text passes to t and t_in as literals.
QStringList keys_used_in(const QString& source)
{
    // The word boundary keeps a call such as set( or at( from being read as t(. For t_in, the lazy
    // part skips the first argument and stops at the first comma that a literal follows, and it
    // can't run past a semicolon into the next statement. The key may stand bare, with a u prefix
    // or inside QStringLiteral. A key built at run time isn't found.
    static const QRegularExpression call(
        QStringLiteral("\\b(?:t\\(|t_in\\([^;]*?,)\\s*(?:QStringLiteral\\(\\s*)?u?\"([^\"]+)\""));
    QStringList keys;
    for (const QRegularExpressionMatch& match : call.globalMatch(source))
        keys << match.captured(1);
    return keys;
}

// Returns the placeholders with their braces, as in {name}. A set ignores order and repeats, so
// two languages may place the same values differently and still compare equal.
QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral(R"(\{[^{}]*\})"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found << match.captured();
    return found;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, so moving one can change what has
// already been set up when it runs. A slot whose name ends in _data fills a table, and the slot of
// the same name without the ending runs once per row, with QFETCH reading a column and QTEST
// comparing against one. The language set with set_lang outlives the test that set it, so tests
// that call t choose it first.
class TestI18n : public QObject {
    Q_OBJECT

private slots:
    // First, so that the table is built while several threads ask for it at once.
    void lookups_from_many_threads()
    {
        // Set before any thread starts, so that the threads all look up English text.
        i18n::set_lang(EN);
        // Sized up front: each thread writes only its own element, and the vector never
        // reallocates while they run.
        std::vector<QString> results(8);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            // The index is captured by value because the loop goes on changing it while the thread
            // runs.
            threads.emplace_back([&results, i] {
                results[i] = i18n::t(QStringLiteral("dyn.saved"), {{QStringLiteral("name"), QString::number(i)}});
            });
        }
        // All threads must be joined before the results are read, and before the vector goes:
        // destroying a thread that is still joinable ends the program.
        for (std::thread& thread : threads)
            thread.join();
        // Compared here and not in the threads, since a failing QCOMPARE only returns from the
        // function it stands in. Element 3 must hold "Saved · 3".
        for (std::size_t i = 0; i < results.size(); ++i)
            QCOMPARE(results[i], QStringLiteral("Saved · %1").arg(i));
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Values>("values");
        QTest::addColumn<QString>("text");
        QTest::newRow("no values keep the braces") << EN << "dyn.saved" << Values{} << "Saved · {name}";
        QTest::newRow("named value") << EN << "dyn.saved" << Values{{"name", "clip 1.gif"}} << "Saved · clip 1.gif";
        QTest::newRow("vietnamese") << VI << "dyn.saved" << Values{{"name", "đoạn.gif"}} << "Đã lưu · đoạn.gif";
        // A key that isn't in the table comes back as the text itself, with or without values.
        QTest::newRow("unknown key") << EN << "no.such" << Values{} << "no.such";
        QTest::newRow("unknown key with values") << VI << "no.such" << Values{{"name", "x"}} << "no.such";
        QTest::newRow("unoffered language falls back to english") << "th" << "bar.ready" << Values{} << "Ready";
        QTest::newRow("several values") << EN << "dyn.grabbed"
                                                << Values{{"w", 640}, {"h", 360}, {"name", "a.png"}}
                                                << "Grabbed · 640×360 · a.png";
        QTest::newRow("a value nobody gave stays visible") << EN << "dyn.grabbed" << Values{{"name", "a.png"}}
                                                           << "Grabbed · {w}×{h} · a.png";
        // The value looks like the placeholder it fills. It must arrive in the text as given, so
        // inserted values are not searched for placeholders.
        QTest::newRow("braces in a value are not filled again")
            << EN << "dyn.saved" << Values{{"name", "{name}"}} << "Saved · {name}";
        QTest::newRow("secs rounds down") << EN << "dyn.rev_trimmed" << Values{{"secs", 44.4}}
                                          << "Range too long, reverse preview drops the first 44 s";
        // 44.5 gives 44 here and 45.5 gives 46 in the next row. Rounding halves up would turn 44.5
        // into 45, and cutting off the fraction would turn 45.5 into 45, so the two rows together
        // rule out both.
        QTest::newRow("secs half to even, down") << EN << "dyn.rev_trimmed" << Values{{"secs", 44.5}}
                                                 << "Range too long, reverse preview drops the first 44 s";
        QTest::newRow("secs half to even, up") << VI << "dyn.rev_trimmed" << Values{{"secs", 45.5}}
                                               << "Đoạn dài quá, xem ngược bỏ 46 giây đầu";
        QTest::newRow("pct whole") << EN << "dyn.speed_set" << Values{{"pct", 50.0}} << "Speed 50%";
        QTest::newRow("pct fraction") << EN << "dyn.speed_set" << Values{{"pct", 12.5}} << "Speed 12.5%";
        // A percentage shows at most six significant digits: 100 / 3 becomes 33.3333, while 50.0
        // loses its decimals and 12.5 keeps its one.
        QTest::newRow("pct six digits") << VI << "dyn.speed_set" << Values{{"pct", 100.0 / 3}} << "Tốc độ 33.3333%";
        // The value for hong is itself a looked-up text, " · 2 failed", which brings its own
        // separator.
        QTest::newRow("a text built from two")
            << EN << "batch.count"
            << Values{{"tong", 3}, {"xong", 1}, {"hong", i18n::t_in(EN, "batch.some_bad", {{"n", 2}})}}
            << "3 items · 1 done · 2 failed";
        QTest::newRow("lines") << EN << "dyn.copy_failed" << Values{{"err", "disk full"}}
                               << "Couldn’t copy it.\n\ndisk full";
    }
    void lookup()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(Values, values);
        QTEST(i18n::t_in(lang, key, values), "text");
    }

    // t answers in the language last given to set_lang, while t_in takes the language as an
    // argument. The test ends on English, and the platform checks below rely on that.
    void t_follows_the_language_in_force()
    {
        i18n::set_lang(VI);
        QCOMPARE(i18n::t("bar.ready"), QStringLiteral("Sẵn sàng"));
        i18n::set_lang(EN);
        QCOMPARE(i18n::t("bar.ready"), QStringLiteral("Ready"));
        QCOMPARE(i18n::t("dyn.about_app", {{"app", "Vellumo"}}), QStringLiteral("About Vellumo"));
#ifdef Q_OS_MACOS
        // The table stores shortcuts with the macOS symbols. t hands them out unchanged here and
        // as words such as Alt+ on other systems.
        QCOMPARE(i18n::t("trim.clear_tip"), QStringLiteral("Clear IN / OUT  (⌥X)"));
#else
        QCOMPARE(i18n::t("trim.clear_tip"), QStringLiteral("Clear IN / OUT  (Alt+X)"));
#endif
        // t_in never converts key symbols, on any system.
        QCOMPARE(i18n::t_in(EN, "trim.clear_tip"), QStringLiteral("Clear IN / OUT  (⌥X)"));
    }

    void fallbacks()
    {
        // A small table of its own, because the gaps tested here are ones that
        // every_row_has_both_languages forbids in the real one.
        const i18n::Table table{
            {"a.both", {{"vi", "cả hai"}, {"en", "both"}}},
            {"a.no_vi", {{"vi", ""}, {"en", "english only"}}},
            {"a.none", {{"vi", ""}, {"en", ""}}},
            {"a.vi_only", {{"vi", "chỉ tiếng Việt"}}},
        };
        // The order is the language asked for, then English, then the key. An empty text counts as
        // no text, so "a.no_vi" gives the English and "a.none" gives its key.
        QCOMPARE(i18n::_text(table, VI, "a.both"), QStringLiteral("cả hai"));
        QCOMPARE(i18n::_text(table, VI, "a.no_vi"), QStringLiteral("english only"));
        QCOMPARE(i18n::_text(table, VI, "a.none"), QStringLiteral("a.none"));
        // The fallback runs only towards English: a row with nothing but Vietnamese gives its key
        // when English is asked for.
        QCOMPARE(i18n::_text(table, EN, "a.vi_only"), QStringLiteral("a.vi_only"));
        QCOMPARE(i18n::_text(table, EN, "a.missing"), QStringLiteral("a.missing"));

        // missing lists, per language, the keys that have no text. An absent entry counts like an
        // empty one, so "a.vi_only" appears under English, and "a.none" appears under both.
        const QMap<QString, QStringList> gaps = i18n::missing(table);
        QCOMPARE(gaps.value(VI), QStringList({"a.no_vi", "a.none"}));
        QCOMPARE(gaps.value(EN), QStringList({"a.none", "a.vi_only"}));
        // A language without gaps gets no entry at all, not an empty list. Callers can therefore
        // test the whole map for emptiness, as every_row_has_both_languages does.
        QCOMPARE(i18n::missing(i18n::Table{{"a.both", table.value("a.both")}}).size(), 0);
    }

    void windows_key_words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("windows");
        QTest::newRow("option") << "Clear IN / OUT  (⌥X)" << "Clear IN / OUT  (Alt+X)";
        QTest::newRow("shift command") << "Show/hide the adjust column  (⇧⌘G)" << "Show/hide the adjust column  (Shift+Ctrl+G)";
        // Each symbol is replaced on its own, with a plus sign after it. Control and command both
        // become Ctrl+, which is why it appears twice.
        QTest::newRow("control") << "⌃⌥⇧⌘" << "Ctrl+Alt+Shift+Ctrl+";
        QTest::newRow("no symbols") << "Play / pause  (Space)" << "Play / pause  (Space)";
        QTest::newRow("empty") << "" << "";
    }
    void windows_key_words()
    {
        QFETCH(QString, text);
        // _phim_win converts on every system, so the replacement is tested on macOS too. phim is
        // the one that depends on the platform: it returns the text untouched there and converts
        // it elsewhere.
        QTEST(i18n::_phim_win(text), "windows");
#ifdef Q_OS_MACOS
        QCOMPARE(i18n::phim(text), text);
#else
        QTEST(i18n::phim(text), "windows");
#endif
    }

    // An empty code means that the tag names no offered language. Case, the separator and the
    // region don't matter, and the long names Windows uses for locales are understood as well.
    void match_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("code");
        QTest::newRow("vi-VN") << "vi-VN" << "vi";
        QTest::newRow("vi") << "vi" << "vi";
        QTest::newRow("en_GB") << "en_GB" << "en";
        QTest::newRow("upper case") << "EN-us" << "en";
        QTest::newRow("fr-FR") << "fr-FR" << "";
        QTest::newRow("zh-Hans") << "zh-Hans" << "";
        QTest::newRow("windows vietnamese") << "Vietnamese_Vietnam" << "vi";
        QTest::newRow("windows english") << "English_United States" << "en";
        QTest::newRow("C locale") << "C" << "";
        QTest::newRow("empty") << "" << "";
    }
    void match()
    {
        QFETCH(QString, tag);
        QTEST(i18n::_match(tag), "code");
    }

    void macos_defaults_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("code");
        // A tag of three parts comes out in two pieces, "zh-Hans" and "VN". The extra piece
        // doesn't change the outcome: "vi-VN" still makes the answer vi.
        QTest::newRow("chinese passed over") << "(\n    \"zh-Hans-VN\",\n    \"vi-VN\"\n)\n"
                                             << QStringList{"zh-Hans", "VN", "vi-VN"} << "vi";
        QTest::newRow("french only") << "(\n    \"fr-FR\"\n)\n" << QStringList{"fr-FR"} << "en";
        QTest::newRow("locale") << "en_US\n" << QStringList{"en_US"} << "en";
        // The calendar suffix must not become a tag of its own.
        QTest::newRow("locale with a calendar") << "vi_VN@calendar=gregorian\n" << QStringList{"vi_VN"} << "vi";
        // Unlike _match, which gives an empty code, _first_offered ends on English when no tag
        // fits, even for an empty list.
        QTest::newRow("nothing") << "" << QStringList{} << "en";
    }
    void macos_defaults()
    {
        QFETCH(QString, output);
        const QStringList tags = i18n::_defaults_tags(output);
        QTEST(tags, "tags");
        QTEST(i18n::_first_offered(tags), "code");
    }

    // CTest runs this with LANGUAGE=fr_FR:vi_VN and LANG=en_US.UTF-8: Qt's list of interface languages
    // comes first, and its French entry names no offered language.
    void system_language()
    {
        if (qEnvironmentVariable("LANGUAGE") != u"fr_FR:vi_VN")
            QSKIP("needs the environment CTest gives it");
        // French is passed over and the next entry, vi_VN, decides. Going by LANG alone would give
        // English.
        QCOMPARE(i18n::_system_lang(), VI);
    }

    void choosing_the_language_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("code");  // empty: the system's
        QTest::addColumn<QJsonValue>("after");
        // Case and surrounding spaces are ignored when the setting is read, but the stored value
        // stays as it was written.
        QTest::newRow("upper case with spaces") << QJsonValue("  EN ") << EN << QJsonValue("  EN ");
        QTest::newRow("vi") << QJsonValue("vi") << VI << QJsonValue("vi");
        QTest::newRow("auto") << QJsonValue("auto") << "" << QJsonValue("auto");
        QTest::newRow("empty") << QJsonValue("") << "" << QJsonValue("");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "" << QJsonValue(QJsonValue::Null);
        // A value that can't be understood, whether an unknown code or the wrong type, is replaced
        // by "auto" in the settings. Auto, empty and null already mean the system's language and
        // are left alone.
        QTest::newRow("a code not offered") << QJsonValue("th") << "" << QJsonValue("auto");
        QTest::newRow("a number") << QJsonValue(5) << "" << QJsonValue("auto");
    }
    void choosing_the_language()
    {
        // Only a home folder whose path ends in .home is written to, so that running the program
        // directly doesn't overwrite the user's own language setting.
        if (!QDir::homePath().endsWith(QStringLiteral(".home")))
            QSKIP("run through ctest: this test writes the settings file in the home folder");
        QFETCH(QJsonValue, stored);
        QFETCH(QString, code);
        settings::set(QStringLiteral("language"), stored);
        // An empty code is resolved when the test runs, because the system's language differs
        // between machines. The setting is read back only after this call, so the next check also
        // covers what choosing the language does to it.
        QCOMPARE(i18n::current(), code.isEmpty() ? i18n::_system_lang() : code);
        QTEST(settings::get(QStringLiteral("language")), "after");
    }

    void every_row_has_both_languages()
    {
        const QMap<QString, QStringList> gaps = i18n::missing();
        QVERIFY2(gaps.isEmpty(), qPrintable(QStringLiteral("vi: %1; en: %2")
                                                .arg(gaps.value(VI).join(u' '), gaps.value(EN).join(u' '))));
    }

    void placeholders_match_across_languages()
    {
        const i18n::Table& table = i18n::T();
        // A placeholder missing from one language would drop a value from the text, and a misspelt
        // one would stay visible in braces. The failure message is the key of the row.
        for (auto row = table.constBegin(); row != table.constEnd(); ++row)
            QVERIFY2(placeholders(row->value(VI)) == placeholders(row->value(EN)), qPrintable(row.key()));
    }

    // Names, signs and shortcut letters read the same in every language, so a translation keeps them.
    void fixed_strings_survive_translation()
    {
        const i18n::Table& table = i18n::T();
        for (const char* keep : i18n::KEEP) {
            // Longer strings must stand alone, with no letter or digit on either side, so that a
            // match inside a longer word doesn't count. The string is escaped further down because
            // it may hold signs that mean something in a pattern.
            const QString kept = QString::fromUtf8(keep);
            // A single letter is kept where it names a key ("(I)", "⌘O"), not where it is a word ("while I mark").
            const QString before = kept.size() == 1 ? QStringLiteral("(?<=[(⇧⌘⌥⌃])") : QStringLiteral("(?<![\\p{L}\\p{N}])");
            const QRegularExpression token(before + QStringLiteral("%1(?![\\p{L}\\p{N}])").arg(QRegularExpression::escape(kept)));
            for (auto row = table.constBegin(); row != table.constEnd(); ++row) {
                // Checked from English to Vietnamese only, and for presence, not for the number of
                // times it occurs.
                if (row->value(EN).contains(token))
                    QVERIFY2(row->value(VI).contains(token), qPrintable(row.key() + u' ' + QString::fromUtf8(keep)));
            }
        }
    }

    void typography()
    {
        // Shortcut hints are set off by two spaces: "OUT  (⌥X)" passes and "OUT (⌥X)" is caught.
        // Only hints that open with a key symbol are checked, so "(Space)" isn't covered.
        static const QRegularExpression hint_after_one_space(QStringLiteral("\\S \\([⇧⌘⌥⌃]"));
        const i18n::Table& table = i18n::T();
        for (auto row = table.constBegin(); row != table.constEnd(); ++row) {
            for (const QString& text : {row->value(VI), row->value(EN)}) {
                const QString where = row.key() + QStringLiteral(": ") + text;
                // Texts use curly quotes and apostrophes, as in "Couldn’t", and the single
                // ellipsis character in place of three dots.
                QVERIFY2(!text.contains(u'\'') && !text.contains(u'"'), qPrintable(where));
                QVERIFY2(!text.contains(u"..."), qPrintable(where));
                QVERIFY2(!text.contains(hint_after_one_space), qPrintable(where));
            }
        }
    }

    // The pieces that other texts are joined to keep their leading and trailing parts.
    void joined_pieces_data()
    {
        // The expected texts include their outer spaces, separators and blank lines, because
        // trimming them would run the joined texts together.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("vi");
        QTest::addColumn<QString>("en");
        QTest::newRow("misc.gif_ready") << "misc.gif_ready" << "GIF đã sẵn sàng · " << "GIF ready · ";
        QTest::newRow("misc.gif_hint") << "misc.gif_hint" << ", bấm Copy hoặc Xuất" << ", hit Copy or Export";
        QTest::newRow("batch.some_bad") << "batch.some_bad" << " · {n} hỏng" << " · {n} failed";
        QTest::newRow("dlg.install_now") << "dlg.install_now" << "\n\nTải và cài ngay?"
                                         << "\n\nDownload and install now?";
        QTest::newRow("dyn.update_body") << "dyn.update_body" << "Có bản {ver} (đang dùng {now}).\n\n"
                                         << "Version {ver} is out (you have {now}).\n\n";
    }
    void joined_pieces()
    {
        QFETCH(QString, key);
        // Looked up without values, so placeholders such as {n} stay in the text and are compared
        // as they stand.
        QTEST(i18n::t_in(VI, key), "vi");
        QTEST(i18n::t_in(EN, key), "en");
    }

    void update_note_shape()
    {
        for (const QString& lang : {VI, EN}) {
            // Blank lines separate the parts: a heading and then four bullet points. The loop
            // starts at 1 to leave out the heading, whose wording is checked in English only.
            const QStringList paragraphs = i18n::t_in(lang, "dyn.update_note").split(QStringLiteral("\n\n"));
            QCOMPARE(paragraphs.size(), 5);
            for (qsizetype i = 1; i < paragraphs.size(); ++i)
                QVERIFY(paragraphs[i].startsWith(QStringLiteral("• ")));
        }
        QVERIFY(i18n::t_in(EN, "dyn.update_note").startsWith(QStringLiteral("What’s new\n\n")));
    }

    void scanning_sources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("plain") << R"(label->setText(i18n::t("bar.ready"));)" << QStringList{"bar.ready"};
        QTest::newRow("with values") << R"(toast(t("dyn.saved", {{"name", name}}));)" << QStringList{"dyn.saved"};
        QTest::newRow("string literal") << R"(t(QStringLiteral("msg.copied")))" << QStringList{"msg.copied"};
        QTest::newRow("t_in") << R"(i18n::t_in(code, "lang.restart_t"); t_in(lang(), "lang.restart_b", {}))"
                              << QStringList{"lang.restart_t", "lang.restart_b"};
        // Both names end in a t before the bracket, which a pattern without the word boundary
        // would take for lookups.
        QTest::newRow("not a lookup") << R"(set("language", "auto"); at("x");)" << QStringList{};
    }
    void scanning_sources()
    {
        QFETCH(QString, source);
        QTEST(keys_used_in(source), "keys");
    }

    void every_key_the_sources_use_is_in_the_table()
    {
        // The folder comes from a macro that the build must define as a string literal. It is
        // searched with all its subfolders.
        QDirIterator files(QStringLiteral(VELLUMO_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        // Collected over all files, so that one failing run names every absent key with the file
        // that uses it.
        QStringList absent;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QString& key : keys_used_in(QString::fromUtf8(file.readAll()))) {
                // An unknown key gives an empty row, so the check below catches it in the same way
                // as a row that lacks one language.
                const i18n::Row row = i18n::T().value(key);
                if (row.value(VI).isEmpty() || row.value(EN).isEmpty())
                    absent << QStringLiteral("%1 (%2)").arg(key, file.fileName());
            }
        }
        QVERIFY2(absent.isEmpty(), qPrintable(absent.join(u", ")));
    }
};

// Runs the tests without creating an application object, so nothing here may depend on one. The
// include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestI18n)
#include "test_i18n.moc"
