// Filled glyphs held as path data, and the small path-data reader that turns them into painter paths.
#pragma once

#include <QHash>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <optional>

namespace icons_svg {

// One glyph: its square view box, a translation applied to every path, the fill rule and the path strings.
struct Glyph {
    double khung;
    double tx;
    double ty;
    QString quy;  // "nonzero" or "evenodd"
    QStringList net;
};

// The glyphs by kind: camera, gear, eye, eye_off.
const QHash<QString, Glyph>& SVG();

// A glyph ready to fill: the combined path and the size of its view box.
struct Hinh {
    QPainterPath path;
    double khung;
};

// The glyph of that name, built on first use and kept for the run; nothing for an unknown name.
std::optional<Hinh> hinh(const QString& name);

// One path-data string as a painter path. Understands M L H V C S Z (absolute and relative); any other command,
// numbers before the first command or a malformed number end the parse with the path read so far.
QPainterPath duong(QStringView d);

// Reads one number at `pos` after skipping separators and moves `pos` past it; nothing (and `pos` unchanged) when
// no number stands there.
std::optional<double> _so(QStringView d, qsizetype& pos);

}  // namespace icons_svg
