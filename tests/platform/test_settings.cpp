// The settings file and its map, the data folders, and the folder and history rules built on them.
// CTest gives this test a home of its own; the store's folders all lie inside it.
#include "core/base/identity.h"
#include "platform/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using settings::Folders;
using settings::Map;

// Lets a Folders value be a column of test data, as layouts_data() uses it. The macro has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Folders)

namespace {

// A file that is missing or cannot be opened reads as empty bytes, so only a comparison with
// non-empty content also proves that the file is there.
QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Flattens the folders in a fixed order, which the expected lists in layouts_data() must follow:
// settings folder, settings file, home, cache, stream, thumbnails, default output. Compared as a
// list, a mismatch is reported by its position.
QStringList listed(const Folders& f)
{
    return {f.APP_DIR, f.FILE, f.HOME_DIR, f.CACHE_DIR, f.STREAM_DIR, f.THUMB_DIR, f.DEFAULT_OUT};
}

// The map as the file would hold it, in one line.
QString compact(const Map& map)
{
    return QString::fromStdString(map.dump());
}

// What the file written by the program looks like: keys in map order, 2-space indent, non-ASCII as it is.
const Map SAMPLE = Map::parse(R"({"out_dir": "", "a": {"z": 1, "b": []}, "t": 0.0, "u": "Thư mục", "n": null,
                                  "e": {}, "big": 1700000000.5, "l": [1, "x", {"k": true}]})");
// Pins the details a parser would not notice: 0.0 keeps its fraction, empty lists and objects stay
// on one line, members keep their order, and no line break follows the last brace.
const char SAMPLE_TEXT[] = R"({
  "out_dir": "",
  "a": {
    "z": 1,
    "b": []
  },
  "t": 0.0,
  "u": "Thư mục",
  "n": null,
  "e": {},
  "big": 1700000000.5,
  "l": [
    1,
    "x",
    {
      "k": true
    }
  ]
})";

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir _scratch;
    // A copy, because init() replaces the store's map with the defaults before each test. Only
    // loads_the_file_on_first_use() looks at it.
    Map _loaded;  // the map as first loaded from the file written in initTestCase

    QString scratch(const QString& name) const { return _scratch.filePath(name); }
    QString file_text() const { return QString::fromUtf8(read_bytes(settings::folders().FILE)); }

private slots:
    void initTestCase()
    {
        // The tests below overwrite the settings file and delete the output and work folders with
        // all they hold, so a run in a real home must stop here. When initTestCase() fails, Qt
        // Test runs none of the test functions.
        if (!QDir::homePath().endsWith(QStringLiteral(".home")))
            QFAIL("run through ctest: this test writes into the home folder");
        QVERIFY(_scratch.isValid());
        // This has to be on disk before settings::all() is called, as the store reads its file on
        // first use. The content mixes a known key, an unknown one, a null and a value of the
        // wrong type.
        write_bytes(settings::folders().FILE,
                    R"({"language": "vi", "zz_unknown": {"b": 2, "a": 1}, "default_preset": null, "out_dir": 5})");
        _loaded = settings::all();
    }

    // Runs before each test function and before each data row, so every one starts from the
    // default map and a freshly written file. Tests that begin by removing the settings file count
    // on it being there.
    void init()
    {
        settings::save(settings::DEFAULTS());
    }

    // The file

    void text_format()
    {
        QCOMPARE(settings::_text(SAMPLE, "\n"), QByteArray(SAMPLE_TEXT));
        QCOMPARE(settings::_text(SAMPLE, "\r\n"), QByteArray(SAMPLE_TEXT).replace("\n", "\r\n"));
        QCOMPARE(settings::_text(Map::object(), "\n"), QByteArray("{}"));
        // A line break inside a text is escaped, never turned into the platform's line ending.
        QCOMPARE(settings::_text(Map{{"x", "a\nb"}}, "\r\n"), QByteArray("{\r\n  \"x\": \"a\\nb\"\r\n}"));
    }

    void round_trip_byte_for_byte()
    {
        // The folder does not exist yet and its name is not ASCII, so write_file() has to create
        // it and pass the path on unharmed. The second file is read over an empty base, which
        // keeps defaults from slipping into the comparison.
        const QString first = scratch(QStringLiteral("thư mục/settings.json"));
        const QString second = scratch(QStringLiteral("again.json"));
        settings::write_file(first, SAMPLE);
        settings::write_file(second, settings::read_file(first, Map::object()));
        QCOMPARE(read_bytes(first), QByteArray(SAMPLE_TEXT));
        QCOMPARE(read_bytes(second), read_bytes(first));
    }

    void reading_odd_files_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("map");
        // The same two members as the base map built in reading_odd_files(), and the two must be
        // changed together. A row that expects exactly this text says that nothing of the file was
        // taken.
        const QString base = QStringLiteral(R"({"language":"auto","out_dir":""})");
        QTest::newRow("not JSON") << QByteArray("language = vi") << base;
        QTest::newRow("a JSON list") << QByteArray(R"([{"language": "vi"}])") << base;
        // A complete "language" member stands before the cut, yet it is not used either: a file is
        // taken as a whole or not at all.
        QTest::newRow("truncated") << QByteArray(R"({"language": "vi", "extra": [1,)") << base;
        QTest::newRow("empty") << QByteArray() << base;
        QTest::newRow("not UTF-8") << QByteArray("{\"language\": \"\xff\"}") << base;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"language\": \"vi\"}")
                                         << QStringLiteral(R"({"language":"vi","out_dir":""})");
        // Shows how the maps merge. A key of the base keeps its place and takes the file's value,
        // even one of another type, so "language" is 5 and still first. Keys unknown to the base
        // follow in the file's order, and a null is kept as a value.
        QTest::newRow("unexpected types and unknown keys")
            << QByteArray(R"({"zeta": {"b": 1, "a": [null]}, "language": 5, "default_preset": null})")
            << QStringLiteral(R"({"language":5,"out_dir":"","zeta":{"b":1,"a":[null]},"default_preset":null})");
        QTest::newRow("a key twice") << QByteArray(R"({"language": "vi", "language": "en"})")
                                     << QStringLiteral(R"({"language":"en","out_dir":""})");
    }
    void reading_odd_files()
    {
        QFETCH(QByteArray, content);
        const QString path = scratch(QStringLiteral("odd.json"));
        write_bytes(path, content);
        const Map base = {{"language", "auto"}, {"out_dir", ""}};
        const Map read = settings::read_file(path, base);
        QTEST(compact(read), "map");
        // Whatever was read, the next save writes a valid object that keeps it.
        settings::write_file(path, read);
        QCOMPARE(compact(Map::parse(read_bytes(path))), compact(read));
    }

    void reading_what_is_no_file()
    {
        const Map base = {{"language", "auto"}};
        QCOMPARE(compact(settings::read_file(scratch(QStringLiteral("missing.json")), base)), compact(base));
        // The path exists but is a folder, which must give the base map just as a missing file
        // does.
        QCOMPARE(compact(settings::read_file(_scratch.path(), base)), compact(base));
    }

    // A failed write leaves what was on disk as it was, and says nothing.
    void failed_writes()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("a file"));
        write_bytes(blocker, "keep");
        // The parent of the target is a plain file, so no folder can be made there and the write
        // fails before there is anything to replace.
        settings::write_file(blocker + QStringLiteral("/settings.json"), SAMPLE);
        QCOMPARE(read_bytes(blocker), QByteArray("keep"));

        const QString taken = dir.filePath(QStringLiteral("taken.json"));
        // Creates a folder called "taken.json" with a file in it. The next write can then prepare
        // its content but cannot put it in place, which is the case where a temporary file could
        // be left over.
        write_bytes(taken + QStringLiteral("/inside"), "keep");
        settings::write_file(taken, SAMPLE);
        QVERIFY(QFileInfo(taken).isDir());
        QCOMPARE(read_bytes(taken + QStringLiteral("/inside")), QByteArray("keep"));
        // No temporary file is left behind either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("a file"), QStringLiteral("taken.json")}));
    }

    void values_across_to_qt_data()
    {
        QTest::addColumn<QString>("json");
        // The last number is 2^53 + 1, which a double cannot hold: it would come back as
        // 9007199254740992. The row passes only if whole numbers cross to Qt and back as integers.
        for (const char* json : {"1080", "-3", "0.25", "1700000000.5", "true", "null", R"("Thư mục")",
                                 R"([1,"x",{"k":true}])", R"({"a":[],"b":{}})", "9007199254740993"})
            QTest::newRow(json) << QString::fromUtf8(json);
    }
    void values_across_to_qt()
    {
        QFETCH(QString, json);
        const Map value = Map::parse(json.toStdString());
        QCOMPARE(compact(settings::_from_qt(settings::_to_qt(value))), json);
    }

    // The folders

    void layouts_data()
    {
        QTest::addColumn<Folders>("folders");
        QTest::addColumn<QStringList>("expected");
        // With a portable folder everything lies under it, including the work folders, and the
        // roaming path is not used. Only the default output still points at the user's desktop.
        QTest::newRow("windows, portable")
            << settings::_windows_folders("D:/Vellumo/Vellumo-Data", "C:/Users/an/AppData/Roaming", "C:/Users/an")
            << QStringList{"D:/Vellumo/Vellumo-Data", "D:/Vellumo/Vellumo-Data/settings.json",
                           "D:/Vellumo/Vellumo-Data/Work", "D:/Vellumo/Vellumo-Data/Work/Cache",
                           "D:/Vellumo/Vellumo-Data/Work/Stream", "D:/Vellumo/Vellumo-Data/Thumbs",
                           "C:/Users/an/Desktop"};
        // An empty first argument means not portable. The folders then split: settings and
        // thumbnails go under the roaming path, cache and stream under Documents.
        QTest::newRow("windows, roaming") << settings::_windows_folders("", "C:/Users/an/AppData/Roaming", "C:/Users/an")
                                          << QStringList{"C:/Users/an/AppData/Roaming/Vellumo",
                                                         "C:/Users/an/AppData/Roaming/Vellumo/settings.json",
                                                         "C:/Users/an/Documents/Vellumo",
                                                         "C:/Users/an/Documents/Vellumo/Cache",
                                                         "C:/Users/an/Documents/Vellumo/Stream",
                                                         "C:/Users/an/AppData/Roaming/Vellumo/Thumbs",
                                                         "C:/Users/an/Desktop"};
        // With no roaming path either, the settings folder falls back to the home folder itself,
        // and the work folders stay in Documents.
        QTest::newRow("windows, no APPDATA")
            << settings::_windows_folders("", "", "C:/Users/an")
            << QStringList{"C:/Users/an/Vellumo", "C:/Users/an/Vellumo/settings.json", "C:/Users/an/Documents/Vellumo",
                           "C:/Users/an/Documents/Vellumo/Cache", "C:/Users/an/Documents/Vellumo/Stream",
                           "C:/Users/an/Vellumo/Thumbs", "C:/Users/an/Desktop"};
        QTest::newRow("macos, external")
            << settings::_macos_folders(true, "/Users/an")
            << QStringList{"/Users/an/Library/Application Support/Vellumo",
                           "/Users/an/Library/Application Support/Vellumo/settings.json", "/Users/an/Documents/Vellumo",
                           "/Users/an/Documents/Vellumo/Cache", "/Users/an/Documents/Vellumo/Stream",
                           "/Users/an/Library/Application Support/Vellumo/Thumbs", "/Users/an/Desktop"};
        // Only the settings folder, and the thumbnails inside it, carry the channel in their name.
        // The work folders under Documents are the same for both channels.
        QTest::newRow("macos, internal")
            << settings::_macos_folders(false, "/Users/an")
            << QStringList{"/Users/an/Library/Application Support/Vellumo Internal",
                           "/Users/an/Library/Application Support/Vellumo Internal/settings.json",
                           "/Users/an/Documents/Vellumo", "/Users/an/Documents/Vellumo/Cache",
                           "/Users/an/Documents/Vellumo/Stream",
                           "/Users/an/Library/Application Support/Vellumo Internal/Thumbs", "/Users/an/Desktop"};
        QTest::newRow("linux, external")
            << settings::_linux_folders(true, "/home/an/.config", "/home/an/Tài liệu", "/home/an/Bàn làm việc")
            << QStringList{"/home/an/.config/Vellumo", "/home/an/.config/Vellumo/settings.json",
                           "/home/an/Tài liệu/Vellumo", "/home/an/Tài liệu/Vellumo/Cache",
                           "/home/an/Tài liệu/Vellumo/Stream", "/home/an/.config/Vellumo/Thumbs",
                           "/home/an/Bàn làm việc"};
    }
    void layouts()
    {
        QFETCH(Folders, folders);
        QTEST(listed(folders), "expected");
    }

    void this_systems_folders()
    {
        const QString home = QDir::homePath();
        // Compares with the Linux layout, so it holds where the configuration, documents and
        // desktop folders have these plain names under the home folder.
        const Folders expected = settings::_linux_folders(identity::current().external(), home + "/.config",
                                                          home + "/Documents", home + "/Desktop");
        QCOMPARE(listed(settings::folders()), listed(expected));
    }

    void portable_probe()
    {
        // Neither "app dir" nor the data folder in it exists yet, so the probe has to create both.
        // It must leave the new folder empty, with no trace of a trial write, hidden files
        // included.
        const QString portable = settings::_portable_probe(scratch(QStringLiteral("app dir")));
        QCOMPARE(portable, scratch(QStringLiteral("app dir/Vellumo-Data")));
        QVERIFY(QFileInfo(portable).isDir());
        QVERIFY(QDir(portable).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

        const QString blocker = scratch(QStringLiteral("not a folder"));
        write_bytes(blocker, "x");
        // Nothing can be created below a plain file, so the answer is an empty path, the same
        // value that makes _windows_folders() choose the layout that is not portable.
        QCOMPARE(settings::_portable_probe(blocker), QString());
    }

    // The store

    void loads_the_file_on_first_use()
    {
        QCOMPARE(compact(_loaded["language"]), QStringLiteral(R"("vi")"));
        QVERIFY(_loaded["default_preset"].is_null());
        QCOMPARE(compact(_loaded["out_dir"]), QStringLiteral("5"));
        // Checks the order as well as the set of keys: the defaults come first in their own order,
        // although the file names "language" and "zz_unknown" before the others, and the unknown
        // key goes to the end.
        QStringList keys;
        for (const auto& member : _loaded.items())
            keys << QString::fromStdString(member.key());
        QStringList expected;
        for (const auto& member : settings::DEFAULTS().items())
            expected << QString::fromStdString(member.key());
        expected << QStringLiteral("zz_unknown");
        QCOMPARE(keys, expected);
    }

    void get()
    {
        // A stored null is a value and wins over the caller's fallback. The fallback counts only
        // for a key that neither the map nor the defaults know, and without one the answer is
        // null.
        settings::set(QStringLiteral("default_preset"), QJsonValue::Null);
        QCOMPARE(settings::get("default_preset", "hd"), QJsonValue(QJsonValue::Null));
        QCOMPARE(settings::get("ask_each_time"), QJsonValue(true));
        QCOMPARE(settings::get("update_checked_at"), QJsonValue(0.0));
        QCOMPARE(settings::get("no_such_key", "them"), QJsonValue("them"));
        QCOMPARE(settings::get("no_such_key"), QJsonValue(QJsonValue::Null));
        // A key missing from a replaced map still has its default.
        settings::save(Map{{"batch_sort", "name"}});
        // The default "auto" goes before the caller's "en", though the saved map has no "language"
        // at all.
        QCOMPARE(settings::get("language", "en"), QJsonValue("auto"));
        QCOMPARE(settings::get("batch_sort", "them"), QJsonValue("name"));
    }

    void the_gif_encoder_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("engine");
        // Taken from a default Settings object rather than written out, so the rows for unusable
        // values follow the encoder's own default when it changes.
        const int built_in = int(encoder::Settings{}.engine);
        QTest::newRow("vellumo") << QJsonValue("vellumo") << int(encoder::Engine::vellumo);
        QTest::newRow("ffmpeg") << QJsonValue("ffmpeg") << int(encoder::Engine::ffmpeg);
        QTest::newRow("unknown name") << QJsonValue("gifski") << built_in;
        QTest::newRow("not a text") << QJsonValue(3) << built_in;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << built_in;
    }
    void the_gif_encoder()
    {
        QFETCH(QJsonValue, stored);
        // An undefined value cannot be stored, so it stands for a map without the "encoder" key.
        settings::save(stored.isUndefined() ? Map::object() : Map{{"encoder", settings::_from_qt(stored)}});
        QTEST(int(settings::engine()), "engine");
    }

    void every_set_writes_the_whole_map()
    {
        settings::save(Map{{"zz_unknown", {{"b", 2}, {"a", 1}}}, {"language", "vi"}});
        // A new key is added at the end, whereas the set of "language" further down changes the
        // value where it stands. Neither sorts the keys: "zz_unknown" stays first, and "b" stays
        // before "a" inside it.
        settings::set(QStringLiteral("update_checked_at"), 1700000000.25);
        QCOMPARE(file_text(), QStringLiteral("{\n  \"zz_unknown\": {\n    \"b\": 2,\n    \"a\": 1\n  },\n"
                                             "  \"language\": \"vi\",\n  \"update_checked_at\": 1700000000.25\n}"));
        settings::set(QStringLiteral("language"), QStringLiteral("en"));
        QCOMPARE(file_text(), QStringLiteral("{\n  \"zz_unknown\": {\n    \"b\": 2,\n    \"a\": 1\n  },\n"
                                             "  \"language\": \"en\",\n  \"update_checked_at\": 1700000000.25\n}"));
        // Only an object can become the map.
        settings::save(Map::array());
        // Had the list replaced the map, this would read the default "auto" instead of the "en"
        // set above.
        QCOMPARE(settings::get("language"), QJsonValue("en"));
    }

    void a_failed_write_keeps_the_new_values()
    {
        const QString file = settings::folders().FILE;
        // The file has to go first, since a folder of the same name then takes its place and makes
        // each write fail. The value must live on in memory, so that the plain save() at the end,
        // once the folder is removed, still writes "en".
        QVERIFY(QFile::remove(file));
        write_bytes(file + QStringLiteral("/inside"), "keep");
        settings::set(QStringLiteral("language"), QStringLiteral("en"));
        QCOMPARE(settings::get("language"), QJsonValue("en"));
        QCOMPARE(read_bytes(file + QStringLiteral("/inside")), QByteArray("keep"));
        QVERIFY(QDir(file).removeRecursively());
        settings::save();
        QVERIFY(file_text().contains(QStringLiteral("\"language\": \"en\"")));
    }

    void out_dir()
    {
        const Folders& dirs = settings::folders();
        // Without a desktop folder, out_dir() falls back to the work folder, and it must also
        // build that folder with its cache and stream folders, which are deleted here too.
        QDir(dirs.DEFAULT_OUT).removeRecursively();
        QDir(dirs.HOME_DIR).removeRecursively();
        QCOMPARE(settings::out_dir(), dirs.HOME_DIR);
        for (const QString& made : {dirs.HOME_DIR, dirs.CACHE_DIR, dirs.STREAM_DIR})
            QVERIFY2(QFileInfo(made).isDir(), qPrintable(made));

        QVERIFY(QDir().mkpath(dirs.DEFAULT_OUT));
        QCOMPARE(settings::out_dir(), dirs.DEFAULT_OUT);

        const QString chosen = scratch(QStringLiteral("xuất ra"));
        QVERIFY(QDir().mkpath(chosen));
        settings::set(QStringLiteral("out_dir"), chosen);
        QCOMPARE(settings::out_dir(), chosen);
        // A chosen folder that has disappeared is passed over in favour of the default one and is
        // not made again. This differs from gif_dir() and video_dir(), which create the folder
        // they were given.
        QVERIFY(QDir(chosen).removeRecursively());
        QCOMPARE(settings::out_dir(), dirs.DEFAULT_OUT);

        settings::set(QStringLiteral("out_dir"), 5);
        QCOMPARE(settings::out_dir(), dirs.DEFAULT_OUT);
    }

    void gif_and_video_dirs()
    {
        const Folders& dirs = settings::folders();
        // out_dir() deletes this folder during its own test, so it is made again here rather than
        // taken for granted.
        QVERIFY(QDir().mkpath(dirs.DEFAULT_OUT));
        QCOMPARE(settings::gif_dir(), dirs.DEFAULT_OUT);
        QCOMPARE(settings::video_dir(), dirs.STREAM_DIR);
        QVERIFY(QFileInfo(dirs.STREAM_DIR).isDir());

        // Neither folder exists, and the first is two levels deep. Asking for them has to create
        // them, as the isDir() checks below confirm.
        const QString gifs = scratch(QStringLiteral("GIF mới/con"));
        const QString videos = scratch(QStringLiteral("tải về"));
        settings::set(QStringLiteral("gif_dir"), gifs);
        settings::set(QStringLiteral("dl_dir"), videos);
        QCOMPARE(settings::gif_dir(), gifs);
        QCOMPARE(settings::video_dir(), videos);
        QVERIFY(QFileInfo(gifs).isDir() && QFileInfo(videos).isDir());

        // A folder that cannot be made, as on a drive that is gone.
        const QString blocker = scratch(QStringLiteral("blocker"));
        write_bytes(blocker, "x");
        settings::set(QStringLiteral("gif_dir"), blocker + QStringLiteral("/gifs"));
        settings::set(QStringLiteral("dl_dir"), blocker + QStringLiteral("/videos"));
        QCOMPARE(settings::gif_dir(), dirs.DEFAULT_OUT);
        QCOMPARE(settings::video_dir(), dirs.STREAM_DIR);
    }

    void remember_dir()
    {
        const QString folder = scratch(QStringLiteral("lưu ở đây"));
        write_bytes(folder + QStringLiteral("/clip 1.gif"), "GIF89a");

        // A path to a file stores the folder that holds it, while a path to a folder, as in the
        // later calls, stores the folder itself.
        settings::remember_dir(folder + QStringLiteral("/clip 1.gif"));
        QCOMPARE(settings::get("out_dir"), QJsonValue(folder));

        // The same folder again stores nothing and writes no file.
        QVERIFY(QFile::remove(settings::folders().FILE));
        settings::remember_dir(folder + QStringLiteral("/clip 2.gif"));
        settings::remember_dir(folder);
        QVERIFY(!QFileInfo::exists(settings::folders().FILE));

        settings::remember_dir(_scratch.path());
        QCOMPARE(settings::get("out_dir"), QJsonValue(_scratch.path()));
        // A bare file name, an empty path and a file in a folder that does not exist must all
        // leave the remembered folder alone.
        for (const QString& nothing : {QStringLiteral("clip.gif"), QString(), scratch(QStringLiteral("gone/clip.gif"))}) {
            settings::remember_dir(nothing);
            QCOMPARE(settings::get("out_dir"), QJsonValue(_scratch.path()));
        }
    }

    void thumb_path_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("name");
        // The names are pinned because thumbnails are found again by them: deriving the name in
        // another way would orphan the ones already on disk. The second row does the same for a
        // path with non-ASCII letters.
        QTest::newRow("ascii") << "/videos/a.mov" << "e323dc361e91f31f.png";
        QTest::newRow("non-ascii") << "/phim/đoạn 1.mov" << "44b71b7a85e048dc.png";
    }
    void thumb_path()
    {
        QFETCH(QString, video);
        QFETCH(QString, name);
        QCOMPARE(settings::thumb_path(video), settings::folders().THUMB_DIR + u'/' + name);
    }

    void download_history()
    {
        const QString first = scratch(QStringLiteral("một.mp4"));
        const QString second = scratch(QStringLiteral("hai.mp4"));
        write_bytes(first, "12345");
        write_bytes(second, "123");
        const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        // The first video is remembered twice with another one in between. It must end up as a
        // single entry that has moved to the front and carries the later title, so the history
        // holds two entries and not three.
        settings::remember_video(first, QString());
        settings::remember_video(second, QStringLiteral("Phim hai"), {{"url", "https://example.org/2"}, {"size", 9}});
        settings::remember_video(first, QStringLiteral("Lần nữa"));

        QJsonArray history = settings::history();
        QCOMPARE(history.size(), 2);
        const QJsonObject newest = history[0].toObject();
        QCOMPARE(newest["path"].toString(), first);
        QCOMPARE(newest["title"].toString(), QStringLiteral("Lần nữa"));
        // Five is the length of "12345", measured from the file. The second video has three bytes,
        // but its caller passes a size of 9.
        QCOMPARE(newest["size"].toInteger(), 5);
        QVERIFY(newest["at"].toDouble() >= before);
        const QJsonObject older = history[1].toObject();
        QCOMPARE(older["title"].toString(), QStringLiteral("Phim hai"));
        QCOMPARE(older["url"].toString(), QStringLiteral("https://example.org/2"));
        QCOMPARE(older["size"].toInteger(), 9);  // extra fields go over the standard ones
        QVERIFY(file_text().contains(QStringLiteral("\"title\": \"Lần nữa\"")));

        settings::remember_video(second);
        // Without a title the file's name is shown instead. Remembering the video again also moves
        // it back to the front.
        QCOMPARE(settings::history()[0].toObject()["title"].toString(), QStringLiteral("hai.mp4"));

        settings::forget_video(second);
        QCOMPARE(settings::history().size(), 1);

        // An entry whose file is gone drops out, and the shorter list is stored.
        QVERIFY(QFile::remove(first));
        // Reading the history is what prunes it, so this call also writes the settings file, and
        // the next line relies on that.
        QCOMPARE(settings::history().size(), 0);
        QVERIFY(file_text().contains(QStringLiteral("\"dl_history\": []")));
    }

    void history_keeps_fifty()
    {
        // Videos v0 to v51 make 52 entries. With the newest first and fifty kept, v0 and v1 fall
        // off, leaving v51 in front and v2 at the end. Every file is really written, as an entry
        // without one would drop out for another reason.
        for (int i = 0; i < 52; ++i) {
            const QString video = scratch(QStringLiteral("v%1.mp4").arg(i));
            write_bytes(video, "x");
            settings::remember_video(video);
        }
        const QJsonArray history = settings::history();
        QCOMPARE(history.size(), 50);
        QCOMPARE(history.first()["path"].toString(), scratch(QStringLiteral("v51.mp4")));
        QCOMPARE(history.last()["path"].toString(), scratch(QStringLiteral("v2.mp4")));
    }

    void odd_history_values()
    {
        const QString kept = scratch(QStringLiteral("kept.mp4"));
        write_bytes(kept, "x");
        Map map = settings::DEFAULTS();
        // A number, a text, an object without a path and one whose path is a number: each has to
        // be skipped without harming the good entry added after them.
        map["dl_history"] = Map::parse(R"([1, "x", {"title": "no path"}, {"path": 7}])");
        map["dl_history"].push_back({{"path", kept.toStdString()}, {"title", "t"}});
        settings::save(map);
        QCOMPARE(settings::history().size(), 1);

        settings::set(QStringLiteral("dl_history"), 5);
        QCOMPARE(settings::history().size(), 0);
        // The history() call above has replaced the unusable 5 with an empty list in the store. A
        // stored null also reads as no history, but it is left as it is.
        QCOMPARE(settings::get("dl_history"), QJsonValue(QJsonArray()));
        settings::set(QStringLiteral("dl_history"), QJsonValue::Null);
        QCOMPARE(settings::history().size(), 0);
        QCOMPARE(settings::get("dl_history"), QJsonValue(QJsonValue::Null));
    }
};

// No application object is created, so the settings code has to do all of the above without one.
QTEST_APPLESS_MAIN(TestSettings)
#include "test_settings.moc"
