/*
 * Paints the interface icons and the program's logo at a density that suits the densest screen.
 * pixmap tries three sources in turn: PNG files, the glyphs of icons_svg, and _draw on a 24-unit
 * grid. Whatever the source, ink supplies the brush, so one shape serves every colour. icon calls
 * pixmap repeatedly to give a QIcon its own picture for each mode and state. The PNG branch keeps
 * a static cache without a lock and QPixmap belongs to the GUI thread, so call these functions
 * from there.
 */
#include "icons.h"

#include "core/base/numbers.h"
#include "icons_svg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace icons {

namespace {

// AI is a marker compared as text, not a colour name. `size` must be in the painter's current
// units, because the gradient is scaled along with the shape.
QBrush ink(const QString& color, double size)
{
    return color == AI ? ai_brush(size) : QBrush(QColor(color));
}

// A transparent square of `size` logical pixels at the icon density.
QPixmap blank(int size, int dpr)
{
    QPixmap canvas(size * dpr, size * dpr);
    // From here on painters work in logical units: size 16 at density 2 has 32 pixels a side but
    // is painted from 0 to 16.
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    return canvas;
}

void prepare(QPainter& painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
}

QPixmap png_pixmap(const QString& kind, const QString& color, int size, double dy)
{
    static QHash<QString, QPixmap> cache;
    const int dpr = _dpr();
    // The key holds each input that changes the picture. The density is among them, so connecting
    // a denser screen leads to a fresh rendering.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(kind, color).arg(size).arg(dy).arg(dpr);
    if (const auto hit = cache.constFind(key); hit != cache.constEnd())
        return *hit;

    QPixmap canvas = blank(size, dpr);
    const QString assets = _assets_dir();
    const QImage figure = assets.isEmpty() ? QImage() : QImage(QDir(assets).filePath(PNG_ICONS().value(kind)));
    // A missing assets folder or unreadable file leaves the square transparent instead of raising
    // an error.
    if (!figure.isNull()) {
        const int px = size * dpr;
        // Size 16 at density 2 with a fill of 0.98 gives 31.36, so a box of 31 pixels. The floor
        // of 1 avoids scaling to an empty image.
        const int box = std::max<int>(1, int(numbers::round_half_even(px * PNG_FILL(kind))));
        QImage scaled = figure.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(dpr);
        // The painter ends with this block, before the canvas is cached and returned.
        QPainter painter(&canvas);
        prepare(painter);
        // The aspect ratio is kept, so the figure may be narrower or lower than the box; centring
        // has to use its real size.
        const QSizeF logical = scaled.deviceIndependentSize();
        painter.drawImage(QPointF((size - logical.width()) / 2, (size - logical.height()) / 2 + dy), scaled);
        // Keep the file's alpha, replace its colours.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, size, size), ink(color, size));
    }
    cache.insert(key, canvas);
    return canvas;
}

// "star" gives "star_on", while "file_update" has no such partner and comes back unchanged, so
// callers need not know which kinds have one.
QString on_variant(const QString& kind)
{
    const QString on = kind + QStringLiteral("_on");
    return PNG_ICONS().contains(on) ? on : kind;
}

}  // namespace

const QHash<QString, QString>& PNG_ICONS()
{
    static const QHash<QString, QString> files{
        {QStringLiteral("loop"), QStringLiteral("loop.png")},
        {QStringLiteral("loop_on"), QStringLiteral("loop_on.png")},
        {QStringLiteral("star"), QStringLiteral("star.png")},
        {QStringLiteral("star_on"), QStringLiteral("star_on.png")},
        {QStringLiteral("file_update"), QStringLiteral("file_update.png")},
    };
    return files;
}

// The share of the icon's side that the figure may take; 0.98 leaves about one percent free at
// each edge.
double PNG_FILL(const QString& kind)
{
    static const QStringList nearly_full{QStringLiteral("loop"), QStringLiteral("loop_on"), QStringLiteral("star"),
                                         QStringLiteral("star_on")};
    return nearly_full.contains(kind) ? 0.98 : 1.0;
}

// Rounds up to a whole density: 2.25 gives 3, while 1.5 and an empty list both give 2.
int _dpr(const QList<double>& ratios)
{
    double densest = 0;
    for (const double ratio : ratios) {
        // NaN and infinity are left out because converting them to int is undefined.
        if (std::isfinite(ratio))
            densest = std::max(densest, ratio);
    }
    // The densest screen, not the primary one: an icon is already sharp when its window moves there. The floor of
    // 2 keeps icons sharp when magnified on ordinary screens.
    return std::max(2, int(std::ceil(densest)));
}

int _dpr()
{
    QList<double> ratios;
    // Without a GUI application there are no screens to ask, and the empty list leads to the floor
    // of 2.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens())
            ratios << screen->devicePixelRatio();
    }
    return _dpr(ratios);
}

// The order is the priority, as _assets_dir takes the first folder that exists: a packaged copy
// finds its own assets before those of a source tree. The program's folder is known only once an
// application object exists, so without one the source path is the sole candidate.
QStringList _assets_candidates()
{
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QDir binary(QCoreApplication::applicationDirPath());
#ifdef Q_OS_MACOS
        candidates << binary.filePath(QStringLiteral("../Resources/vellumo/assets"))
                   << binary.filePath(QStringLiteral("../Resources/assets"));
#endif
        candidates << binary.filePath(QStringLiteral("assets"))
                   << binary.filePath(QStringLiteral(VELLUMO_ASSETS_FROM_BIN));
    }
    candidates << QStringLiteral(VELLUMO_SOURCE_ASSETS);  // an unpackaged run from the build tree
    return candidates;
}

QString _assets_dir()
{
    for (const QString& candidate : _assets_candidates()) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return {};
}

QStringList kinds()
{
    QStringList all = _drawn_kinds() + icons_svg::SVG().keys() + PNG_ICONS().keys();
    all.sort();
    return all;
}

// Runs diagonally from the top left corner to the bottom right of a square with side `size`.
QBrush ai_brush(double size)
{
    QLinearGradient gradient(0, 0, size, size);
    for (const theme::Stop& stop : theme::AI_STOPS)
        gradient.setColorAt(stop.at, QColor(stop.color));
    return gradient;
}

// `filled` matters only for PNG kinds; the other two sources ignore it.
QPixmap pixmap(const QString& kind, const QString& color, int size, bool filled, double dy)
{
    if (PNG_ICONS().contains(kind))
        return png_pixmap(filled ? on_variant(kind) : kind, color, size, dy);

    QPixmap canvas = blank(size, _dpr());
    QPainter painter(&canvas);
    prepare(painter);
    // Moving before scaling keeps dy in logical pixels; after the scaling it would grow or shrink
    // with the icon.
    painter.translate(0, dy);
    if (const std::optional<icons_svg::Hinh> glyph = icons_svg::hinh(kind)) {
        // Maps a glyph that is khung units wide onto the icon's side, which is why the brush below
        // is sized in khung units too.
        painter.scale(size / glyph->khung, size / glyph->khung);
        painter.setPen(Qt::NoPen);
        painter.fillPath(glyph->path, ink(color, glyph->khung));
    } else {
        painter.scale(size / 24.0, size / 24.0);
        _draw(painter, kind, ink(color, 24));
    }
    return canvas;
}

// Sets each mode for both states explicitly, because Qt would otherwise derive the missing ones
// from the pictures it has, for example by greying them.
QIcon icon(const QString& kind, const QString& color, int size)
{
    const QString on = on_variant(kind);
    QIcon result;
    result.addPixmap(pixmap(kind, color, size), QIcon::Normal, QIcon::Off);
    result.addPixmap(pixmap(on, theme::TEXT, size), QIcon::Active, QIcon::Off);
    result.addPixmap(pixmap(on, theme::TEXT, size), QIcon::Selected, QIcon::Off);
    result.addPixmap(pixmap(kind, DISABLED, size), QIcon::Disabled, QIcon::Off);
    // A checked icon looks the same in these three modes, so it does not change under the pointer.
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
        result.addPixmap(pixmap(on, theme::ACCENT, size), mode, QIcon::On);
    result.addPixmap(pixmap(on, DISABLED, size), QIcon::Disabled, QIcon::On);
    return result;
}

QFont _logo_font(int size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Truncates, so size 64 gives 20 pixels. Very small logos would reach 0, which Qt does not
    // accept as a pixel size.
    font.setPixelSize(std::max(1, int(0.32 * size)));
    font.setWeight(QFont::Black);
    return font;
}

QPixmap app_logo(int size)
{
    // Every measure below is a fraction of the side, so the logo keeps its proportions at any
    // size.
    const double s = size;
    QPixmap canvas = blank(size, _dpr());
    QPainter painter(&canvas);
    prepare(painter);
    painter.setPen(Qt::NoPen);

    QLinearGradient tile(0, 0, s, s);
    tile.setColorAt(0, QColor(0x7d, 0x70, 0xff));
    tile.setColorAt(1, QColor(0x3d, 0x2f, 0xb8));
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(0, 0, s, s), 0.23 * s, 0.23 * s);

    painter.setFont(_logo_font(size));
    painter.setPen(Qt::white);
    // The box is shifted up by 4% of the side, which lifts the centred letters away from the bar
    // below.
    painter.drawText(QRectF(0, -0.04 * s, s, s), Qt::AlignCenter, QStringLiteral("GIF"));

    // The timeline, and the selection on it.
    const double h = 0.055 * s;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 70));
    // At size 100 the track runs from x = 26 to 74 and is 5.5 high; a radius of half the height
    // makes its ends round. The selection, from 34 to 58, is painted later so that it lies on top.
    painter.drawRoundedRect(QRectF(0.26 * s, 0.68 * s, 0.48 * s, h), h / 2, h / 2);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(0.34 * s, 0.68 * s, 0.24 * s, h), h / 2, h / 2);
    return canvas;
}

}  // namespace icons
