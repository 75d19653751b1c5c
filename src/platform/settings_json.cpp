/*
 * Turns the settings text on disk into an ordered map and back, and converts single values between
 * that map and Qt's JSON type. Reading lays the file's members over the defaults given by the
 * caller; writing renders the map through _text and replaces the file in one step. The two Qt
 * converters mirror each other and recurse through arrays and objects. Nothing is remembered
 * between calls, and file failures are absorbed instead of raised.
 */
#include "settings_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QVariant>
#include <limits>
#include <nlohmann/json.hpp>

namespace settings {

Map read_file(const QString& file, const Map& base)
{
    // Starting from a copy lets each early return below hand back the defaults intact.
    Map map = base;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return map;
    const QByteArray bytes = in.readAll();
    // Without exceptions a malformed text parses to a discarded value, which is no object.
    const Map parsed = Map::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!parsed.is_object())
        return map;
    // The merge is shallow: a nested object in the file replaces the whole one in base. With base
    // {a:1, b:2} and file {b:5, c:7} the result is {a:1, b:5, c:7}; b keeps its place and c goes
    // last.
    for (const auto& member : parsed.items())
        map[member.key()] = member.value();
    return map;
}

void write_file(const QString& file, const Map& map)
{
#ifdef Q_OS_WIN
    const char* newline = "\r\n";
#else
    const char* newline = "\n";
#endif
    QDir().mkpath(QFileInfo(file).path());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(_text(map, newline));
    // QSaveFile remembers a failed write, and commit then drops the temporary file instead of
    // renaming it, so the result of write needs no check of its own.
    out.commit();
}

QByteArray _text(const Map& map, const char* newline)
{
    // The replace handler swaps invalid UTF-8 for the replacement character; the library's default
    // handler would throw and no settings would be saved.
    const std::string text = map.dump(2, ' ', false, Map::error_handler_t::replace);
    QByteArray bytes = QByteArray::fromStdString(text);
    // Line breaks inside strings are escaped, so every raw one is the writer's own.
    return bytes.replace('\n', newline);
}

QJsonValue _to_qt(const Map& value)
{
    switch (value.type()) {
    case Map::value_t::boolean:
        return value.get<bool>();
    case Map::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case Map::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(number);
        // Above 9223372036854775807 the number does not fit a qint64, so it passes as a double and
        // may lose its last digits.
        return double(number);
    }
    case Map::value_t::number_float:
        return value.get<double>();
    case Map::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Map::value_t::array: {
        QJsonArray array;
        for (const Map& item : value)
            array.append(_to_qt(item));
        return array;
    }
    case Map::value_t::object: {
        QJsonObject object;
        for (const auto& member : value.items())
            object.insert(QString::fromStdString(member.key()), _to_qt(member.value()));
        return object;
    }
    default:
        return QJsonValue::Null;
    }
}

Map _from_qt(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        // QJsonValue reports integers and doubles alike as Double; the variant's type shows which
        // one is held, so large integers are not rounded through a double.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return value.toInteger();
        return value.toDouble();
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Array: {
        Map array = Map::array();
        for (const QJsonValue& item : value.toArray())
            array.push_back(_from_qt(item));
        return array;
    }
    case QJsonValue::Object: {
        Map object = Map::object();
        const QJsonObject members = value.toObject();
        // QJsonObject iterates in key order, so an object sent through Qt and back has its members
        // sorted: {b, a} returns as {a, b}.
        for (auto member = members.begin(); member != members.end(); ++member)
            object[member.key().toStdString()] = _from_qt(member.value());
        return object;
    }
    default:
        return nullptr;
    }
}

}  // namespace settings
