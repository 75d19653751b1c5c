// Every icon of the interface and the application logo, drawn at run time so that they stay sharp at any size and
// density and take any colour. Callers ask by kind name; an unknown kind gives a fully transparent pixmap.
#pragma once

#include "theme.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;

namespace icons {

// The colour value that paints a figure with the diagonal "AI" gradient instead of a flat colour.
inline constexpr QLatin1StringView AI{"AI"};

// Colour of every icon in the disabled mode.
inline constexpr QLatin1StringView DISABLED{"#3b4356"};

// Kinds drawn from image files of the assets folder, by file name.
const QHash<QString, QString>& PNG_ICONS();

// Share of the square that a PNG figure fills.
double PNG_FILL(const QString& kind);

// A square pixmap of `size` logical pixels in `color` (a colour name, hex text, or AI). `filled` picks the filled
// or "_on" form where a kind has one; `dy` moves the figure down by that many logical pixels.
QPixmap pixmap(const QString& kind, const QString& color = theme::TEXT_DIM, int size = 20, bool filled = false,
               double dy = 0);

// A Qt icon with a pixmap for every mode and state: dim when off, TEXT under the pointer or selected, ACCENT when
// checked, DISABLED when disabled.
QIcon icon(const QString& kind, const QString& color = theme::TEXT_DIM, int size = 20);

// The AI gradient from (0, 0) to (size, size).
QBrush ai_brush(double size);

// The application logo: the word "GIF" over a timeline with a selection, on a purple rounded square.
QPixmap app_logo(int size = 56);

// The font of the logo's word at that size.
QFont _logo_font(int size);

// Device pixels per logical pixel for every icon: the densest connected screen rounded up, at least 2.
int _dpr();
// The same rule over given screen ratios; none (no application) gives 2.
int _dpr(const QList<double>& ratios);

// Where the PNG figures are looked for, first match wins.
QStringList _assets_candidates();
// The first existing candidate; empty when none exists.
QString _assets_dir();

// Every kind this build draws (hand-drawn, path-data glyphs and PNG figures), sorted.
QStringList kinds();

// Draws a hand-drawn kind on the 24-unit grid; nothing for a name without a figure.
void _draw(QPainter& painter, const QString& kind, const QBrush& ink);
QStringList _drawn_kinds();

}  // namespace icons
