// The settings file's form: a JSON object whose members keep their order, read leniently, written whole.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <nlohmann/json_fwd.hpp>

namespace settings {

// The settings map: a JSON object whose members keep their order.
using Map = nlohmann::ordered_json;

// `base` with the members of the JSON object in `file` copied over it, in the file's order for new keys,
// values of any type. `base` alone when the file is missing, unreadable, not JSON or not an object.
Map read_file(const QString& file, const Map& base);

// Writes `map` whole through a temporary file beside `file` and one rename, creating the folder first.
// Reports nothing: when anything fails, the file keeps its previous content.
void write_file(const QString& file, const Map& map);

// The file's text: 2-space indent, "key": value, non-ASCII as it is, lines ending in `newline`.
QByteArray _text(const Map& map, const char* newline);

// Values across the boundary to Qt. Integers stay integers; Qt's JSON values hold a whole-valued double as an
// integer, so 2.0 comes back as 2.
QJsonValue _to_qt(const Map& value);
Map _from_qt(const QJsonValue& value);

}  // namespace settings
