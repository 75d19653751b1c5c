/*
 * Keeps the preferences in one in-memory JSON map and gives the program typed readers over it. The
 * map is loaded over the defaults at first use; every setter changes it and then writes it whole.
 * The folder readers look at the disk at each call, so a stored folder that has gone leads to a
 * fallback while the setting itself stays. The download history lives in the same map, and its
 * readers and writers all go through kept_history, which may itself write the file.
 */
#include "settings.h"

#include "core/export/encoder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <cmath>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace settings {

namespace {

// The one shared copy, handed out by reference so that setters change it in place. The file is
// read once, so a later edit of it from outside goes unseen and is overwritten by the next save.
Map& the_map()
{
    static Map map = read_file(folders().FILE, DEFAULTS());
    return map;
}

std::string key_of(const QString& key)
{
    return key.toStdString();
}

// A stored text, or an empty one when the value is missing or of another type.
QString text_setting(const char* key)
{
    const QJsonValue value = get(QString::fromLatin1(key));
    return value.isString() ? value.toString() : QString();
}

void put(const char* key, Map value)
{
    the_map()[key] = std::move(value);
    save();
}

// Has a side effect: the folder and its missing parents are made. An existing folder counts as a
// success.
bool creatable(const QString& folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

// The path an entry records, or an empty text when it is no map or has no text path.
QString path_of(const Map& entry)
{
    if (!entry.is_object())
        return {};
    const auto path = entry.find("path");
    return path != entry.end() && path->is_string() ? QString::fromStdString(path->get<std::string>()) : QString();
}

// The stored history without entries that are no map or whose file is gone; a pruned list is stored.
Map kept_history()
{
    const Map& map = all();
    const auto stored = map.find("dl_history");
    Map kept = Map::array();
    // A value that is neither a list nor null is replaced by an empty list; a missing or null one
    // reads as empty without a write.
    bool pruned = stored != map.end() && !stored->is_array() && !stored->is_null();
    if (stored != map.end() && stored->is_array()) {
        for (const Map& entry : *stored) {
            const QString path = path_of(entry);
            if (!path.isEmpty() && QFileInfo(path).isFile())
                kept.push_back(entry);
            else
                pruned = true;
        }
    }
    // Comes after the loop because put replaces the very array that `stored` points into.
    if (pruned)
        put("dl_history", kept);
    return kept;
}

// Compares paths as exact text. The result is not stored here; callers pass it to put.
Map history_without(const QString& path)
{
    Map kept = Map::array();
    for (const Map& entry : kept_history()) {
        if (path_of(entry) != path)
            kept.push_back(entry);
    }
    return kept;
}

}  // namespace

const Map& DEFAULTS()
{
    static const Map defaults = {
        {"out_dir", ""},
        {"gif_dir", ""},
        {"ask_each_time", true},
        {"default_preset", "sd"},
        {"language", "auto"},
        {"dl_dir", ""},
        {"dl_keep", true},
        {"dl_height", 1080},
        {"dl_history", Map::array()},
        {"ref_dir", ""},
        {"ref_sort", "added"},
        {"board_animate", false},
        {"auto_update_check", true},
        {"update_checked_at", 0.0},
        {"encoder", encoder::engine_key(encoder::Settings{}.engine).toStdString()},
        {"fit_under", 0},
        {"prepare_ahead", true},
    };
    return defaults;
}

QString ensure_dirs()
{
    const Folders& dirs = folders();
    for (const QString& folder : {dirs.HOME_DIR, dirs.CACHE_DIR, dirs.STREAM_DIR})
        QDir().mkpath(folder);
    return dirs.HOME_DIR;
}

const Map& all()
{
    return the_map();
}

QJsonValue get(const QString& key, const QJsonValue& fallback)
{
    const std::string name = key_of(key);
    // The defaults are asked again because save(map) can replace the whole map with one that lacks
    // some keys.
    for (const Map* map : {&all(), &DEFAULTS()}) {
        const auto stored = map->find(name);
        if (stored != map->end())
            return _to_qt(*stored);
    }
    return fallback;
}

void set(const QString& key, const QJsonValue& value)
{
    the_map()[key_of(key)] = _from_qt(value);
    save();
}

void save()
{
    write_file(folders().FILE, all());
}

void save(const Map& map)
{
    // Anything but an object leaves the map as it was, and that map is what gets written.
    if (map.is_object())
        the_map() = map;
    save();
}

encoder::Engine engine()
{
    return encoder::engine_by_key(get(QStringLiteral("encoder")).toString()).value_or(encoder::Settings{}.engine);
}

std::int64_t fit_under()
{
    const double stored = get(QStringLiteral("fit_under")).toDouble();
    // The range is checked before the cast, since converting a double that does not fit the
    // integer type is undefined. 1500.7 gives 1500; 0.5 and 2e15 give 0.
    return std::isfinite(stored) && stored >= 1 && stored <= 1e15 ? static_cast<std::int64_t>(stored) : 0;
}

bool prepare_ahead()
{
    return get(QStringLiteral("prepare_ahead")).toBool(true);
}

QString out_dir()
{
    const QString stored = text_setting("out_dir");
    // A stored folder must already exist here; unlike gif_dir and video_dir, this one never
    // recreates it.
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    const QString home = ensure_dirs();
    const QString desktop = folders().DEFAULT_OUT;
    return QFileInfo(desktop).isDir() ? desktop : home;
}

QString gif_dir()
{
    const QString stored = text_setting("gif_dir");
    return creatable(stored) ? stored : out_dir();
}

QString video_dir()
{
    const QString stored = text_setting("dl_dir");
    if (creatable(stored))
        return stored;
    ensure_dirs();
    return folders().STREAM_DIR;
}

QJsonArray history()
{
    return _to_qt(kept_history()).toArray();
}

void remember_video(const QString& path, const QString& title, const QJsonObject& extra)
{
    const QFileInfo file(path);
    Map entry = {
        {"path", path.toStdString()},
        {"title", (title.isEmpty() ? file.fileName() : title).toStdString()},
        {"size", file.isFile() ? file.size() : 0},
        {"at", double(QDateTime::currentMSecsSinceEpoch()) / 1000.0},
    };
    for (auto field = extra.begin(); field != extra.end(); ++field)
        entry[field.key().toStdString()] = _from_qt(field.value());

    // Dropping the old entry first makes a repeated download move to the front instead of
    // appearing twice. With 50 other entries the insertion makes 51, and the oldest falls off the
    // end.
    Map list = history_without(path);
    list.insert(list.begin(), std::move(entry));
    constexpr std::size_t MAX_ENTRIES = 50;
    if (list.size() > MAX_ENTRIES)
        list.erase(list.begin() + MAX_ENTRIES, list.end());
    put("dl_history", std::move(list));
}

void forget_video(const QString& path)
{
    put("dl_history", history_without(path));
}

QString thumb_path(const QString& video)
{
    // Depends on the path's text alone, so the same spelling finds the same poster in every run.
    const QByteArray digest = QCryptographicHash::hash(video.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(folders().THUMB_DIR).filePath(QString::fromLatin1(digest.left(16)) + QStringLiteral(".png"));
}

void remember_dir(const QString& path)
{
    // The test for a slash below needs Qt's separators: on Windows, C:\Gifs\a.gif becomes
    // C:/Gifs/a.gif, which names the folder C:/Gifs.
    const QString chosen = QDir::fromNativeSeparators(path);
    const QFileInfo info(chosen);
    // A bare file name names no folder.
    const QString folder = info.isDir() ? chosen : chosen.contains(u'/') ? info.path() : QString();
    // An unchanged folder returns early and saves a write of the file.
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || folder == text_setting("out_dir"))
        return;
    set(QStringLiteral("out_dir"), folder);
}

}  // namespace settings
