/*
 * Builds the bytes of a file reference and names clipboard formats using Qt types alone. The
 * record is written field by field in little-endian order, so its bytes are the same on every
 * host.
 */
#include "clipboard_win_data.h"

#include <QtEndian>
#include <array>
#include <utility>

namespace clipboard_win {

namespace {

// Lowest byte first: 20 becomes 14 00 00 00 in hex.
void append_le32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

}  // namespace

QByteArray dropfiles_record(const QString& absolute_path)
{
    constexpr quint32 HEADER_SIZE = 20;
    QByteArray record;
    // Exact final size: an 8-character path takes 20 + 16 + 4 = 40 bytes.
    record.reserve(HEADER_SIZE + 2 * absolute_path.size() + 4);
    append_le32(record, HEADER_SIZE);  // offset of the file list
    append_le32(record, 0);            // drop point x
    append_le32(record, 0);            // drop point y
    append_le32(record, 0);            // not in the non-client area
    append_le32(record, 1);            // the names are UTF-16
    // Goes by UTF-16 unit, so a character outside the basic plane is written as its two
    // surrogates.
    for (const QChar unit : absolute_path) {
        char bytes[2];
        qToLittleEndian(unit.unicode(), bytes);
        record.append(bytes, 2);
    }
    record.append(4, '\0');
    return record;
}

QString format_name(unsigned format, const QString& registered_name)
{
    if (!registered_name.isEmpty())
        return registered_name;
    static const std::array<std::pair<unsigned, const char*>, 7> BUILT_IN{{
        {1, "CF_TEXT"},
        {2, "CF_BITMAP"},
        {3, "CF_METAFILEPICT"},
        {8, "CF_DIB"},
        {13, "CF_UNICODETEXT"},
        {FORMAT_HDROP, "CF_HDROP"},
        {17, "CF_DIBV5"},
    }};
    for (const auto& [number, name] : BUILT_IN) {
        if (number == format)
            return QLatin1String(name);
    }
    // A number in neither source still gets a name: 7 gives "CF_7".
    return QStringLiteral("CF_%1").arg(format);
}

}  // namespace clipboard_win
