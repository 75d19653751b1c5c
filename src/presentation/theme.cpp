/*
 * Produces the style sheet by filling @NAME@ placeholders in a resource file with the palette
 * constants. QSS() asks TICK() for the check-mark path, which draws the image into the temporary
 * folder, and hands that path to _style_sheet(). Both results are held in function statics, so
 * drawing, file access and substitution happen once per run.
 */
#include "theme.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QPen>
#include <QRegularExpression>

namespace theme {

namespace {

// The constants a style-sheet placeholder may name.
QHash<QString, QString> placeholders(const QString& tick)
{
    // Keys are the names written between the @ signs. A constant missing here stays in the sheet
    // as its raw placeholder.
    QHash<QString, QString> values{
        {QStringLiteral("BG"), BG},
        {QStringLiteral("PANEL"), PANEL},
        {QStringLiteral("PANEL_2"), PANEL_2},
        {QStringLiteral("TOOLBAR"), TOOLBAR},
        {QStringLiteral("STROKE"), STROKE},
        {QStringLiteral("STROKE_STRONG"), STROKE_STRONG},
        {QStringLiteral("STROKE_SOFT"), STROKE_SOFT},
        {QStringLiteral("TEXT"), TEXT},
        {QStringLiteral("TEXT_DIM"), TEXT_DIM},
        {QStringLiteral("TEXT_FAINT"), TEXT_FAINT},
        {QStringLiteral("ACCENT"), ACCENT},
        {QStringLiteral("ACCENT_TEXT"), ACCENT_TEXT},
        {QStringLiteral("ACCENT_HOVER"), ACCENT_HOVER},
        {QStringLiteral("ACCENT_DIM"), ACCENT_DIM},
        {QStringLiteral("ACCENT_RGB"), ACCENT_RGB},
        {QStringLiteral("AMBER"), AMBER},
        {QStringLiteral("GREEN"), GREEN},
        {QStringLiteral("RED"), RED},
        {QStringLiteral("SIDE_ROW_H"), QString::number(SIDE_ROW_H)},
    };
    // The url is quoted: a temporary folder may have spaces in its path.
    values.insert(QStringLiteral("TICK_IMAGE"),
                  tick.isEmpty() ? QString() : QStringLiteral("image: url(\"%1\");").arg(tick));
    // TICK_IMAGE holds a whole declaration rather than a bare path, so an empty path removes the
    // declaration instead of leaving an empty url.
    return values;
}

}  // namespace

QString _tick_png(const QString& folder)
{
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return {};
    QImage image(42, 42, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xff, 0xff, 0xff), 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF mark[] = {{10, 22}, {18, 30}, {32, 12}};
        painter.drawPolyline(mark, 3);
    }
    // Replaced in one rename: a second copy starting at the same moment never reads a half-written file.
    const QString path = QDir(folder).filePath(QStringLiteral("tick.png"));
    QSaveFile file(path);
    // The steps run left to right and stop at the first failure; without commit() the target file
    // keeps its former content.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return {};
    // url() in a style sheet wants forward slashes.
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString _style_sheet(const QString& tick)
{
    QFile source(QStringLiteral(":/vellumo/theme.qss"));
    source.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(source.readAll());
    const QHash<QString, QString> values = placeholders(tick);

    static const QRegularExpression placeholder(QStringLiteral("@([A-Z0-9_]+)@"));
    QString sheet;
    qsizetype done = 0;
    // `done` is the end of the text already copied. Inserted values are not scanned again.
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
        const auto value = values.constFind(match.captured(1));
        // `done` stays put here, so for "a @X@ b @BG@" with X unknown, the piece copied at BG is
        // "a @X@ b ".
        if (value == values.constEnd())
            continue;  // not one of ours: left as written
        sheet += QStringView(text).mid(done, match.capturedStart() - done);
        sheet += *value;
        done = match.capturedEnd();
    }
    // Copies the tail after the last replacement, or the whole text if there was none.
    sheet += QStringView(text).mid(done);
    return sheet;
}

const QString& TICK()
{
    // A failure is remembered too: an empty path stays empty for the rest of the run.
    static const QString tick = _tick_png(QDir::temp().filePath(QStringLiteral("vellumo-ui")));
    return tick;
}

const QString& QSS()
{
    static const QString sheet = _style_sheet(TICK());
    return sheet;
}

}  // namespace theme
