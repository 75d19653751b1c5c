// The user's preferences: one JSON file in APP_DIR, loaded on first use and written whole at every change.
// The store never reports an error: a broken or missing file means defaults, a failed write keeps the new
// values for this run. Used from the interface thread; thumb_path and folders() may be called from any.
#pragma once

#include "core/export/encoder.h"
#include "settings_folders.h"
#include "settings_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace settings {

// The defaults, in the order the file lists them.
const Map& DEFAULTS();

// Creates HOME_DIR, CACHE_DIR and STREAM_DIR where missing; returns HOME_DIR.
QString ensure_dirs();

// The whole map: defaults, then the file's members over them.
const Map& all();

// The stored value, as it is stored (a stored null is null); for a key absent from the map its default,
// else `fallback`.
QJsonValue get(const QString& key, const QJsonValue& fallback = QJsonValue());

// Stores the value and writes the whole map.
void set(const QString& key, const QJsonValue& value);

// Writes the map; the second form first replaces it with `map`, which must be a JSON object.
void save();
void save(const Map& map);

// The general save folder, always an existing folder: the stored one, else the desktop, else HOME_DIR.
// The GIF encoder named by `encoder` ("vellumo" or "ffmpeg"); the built-in one for a missing or unknown value.
encoder::Engine engine();
// The size the window's GIFs must fit under (`fit_under`, bytes); 0 for none or a value that is not one.
std::int64_t fit_under();
// Whether the window builds the marked cut's GIF in the background before it is asked for (`prepare_ahead`).
bool prepare_ahead();

QString out_dir();
// The folder for exported GIFs: the stored one when it exists or can be made, else out_dir.
QString gif_dir();
// The download folder of the link feature: the stored one when it exists or can be made, else STREAM_DIR.
QString video_dir();

// The download history, newest first, without entries whose file is gone.
QJsonArray history();
// Records a download first in the history (at most 50 entries); `extra` fields go over the standard ones.
void remember_video(const QString& path, const QString& title = QString(), const QJsonObject& extra = {});
void forget_video(const QString& path);

// The poster file for a video: 16 hex digits of the SHA-1 of its path, ".png", in THUMB_DIR (not created).
QString thumb_path(const QString& video);

// Remembers the folder of a chosen file, or a chosen folder, as the general save folder.
void remember_dir(const QString& path);

}  // namespace settings
