/*
 * Turns a glyph name into a filled painter path with a cache in front. A request to hinh() looks
 * in the cache first, then in the table of SVG(), and runs each path string of the glyph through
 * duong(), which pulls its numbers one at a time from _so(). The parsed pieces are shifted into
 * the view box, joined into one path, given the fill rule and stored. Parsing state is a single
 * position that the helpers move forward, so the order of reads is the order of the text.
 */
#include "icons_svg.h"

#include <QPointF>

namespace icons_svg {

// The table is built on the first call and lives until the program ends, so references and
// iterators into it stay valid. The translation moves a drawing into its box: the camera spans x 0
// to 20, and with tx 2 it lies at 2 to 22 in a box of 24. Winding decides what is solid. In the
// camera the body runs clockwise (+1), the lens circle against it (0, open) and the inner disc
// clockwise again (1, filled). The eye's iris runs the same way as its almond, so that glyph
// depends on "evenodd"; its pupil is crossed three times and is therefore filled.
const QHash<QString, Glyph>& SVG()
{
    // camera: body with a viewfinder, a lens ring and a flash window; gear: eight teeth around a hole;
    // eye: an almond with the iris cut out, and the pupil; eye_off: the eye split by a slash with a clear gap.
    // Holes run against the outline, so that the non-zero rule leaves them open.
    static const QHash<QString, Glyph> glyphs{
        {QStringLiteral("camera"), Glyph{24, 2, 3, QStringLiteral("nonzero"), {
            QStringLiteral("M 0 6 C 0 4.62 1.12 3.5 2.5 3.5 H 5.2 L 6.3 1.4 C 6.6 0.8 7.1 0.5 7.8 0.5 H 12.2 C "
                           "12.9 0.5 13.4 0.8 13.7 1.4 L 14.8 3.5 H 17.5 C 18.88 3.5 20 4.62 20 6 V 15.5 C 20 "
                           "16.88 18.88 18 17.5 18 H 2.5 C 1.12 18 0 16.88 0 15.5 Z M 10 5.9 C 7.404 5.9 5.3 8.004 "
                           "5.3 10.6 S 7.404 15.3 10 15.3 S 14.7 13.196 14.7 10.6 S 12.596 5.9 10 5.9 Z M 10 8.2 C "
                           "11.325 8.2 12.4 9.275 12.4 10.6 S 11.325 13 10 13 S 7.6 11.925 7.6 10.6 S 8.675 8.2 10 "
                           "8.2 Z M 16.6 5.45 C 16.02 5.45 15.55 5.92 15.55 6.5 S 16.02 7.55 16.6 7.55 S 17.65 "
                           "7.08 17.65 6.5 S 17.18 5.45 16.6 5.45 Z"),
        }}},
        {QStringLiteral("gear"), Glyph{24, 2.499897, 2.0001, QStringLiteral("nonzero"), {
            QStringLiteral("M 7.549 2.965 L 7.916 0.532 C 8.965 0.356 10.036 0.356 11.085 0.532 L 11.451 2.965 C "
                           "12.025 3.124 12.577 3.353 13.095 3.646 L 15.075 2.184 C 15.941 2.802 16.698 3.559 "
                           "17.316 4.425 L 15.854 6.405 C 16.147 6.923 16.376 7.475 16.535 8.049 L 18.968 8.415 C "
                           "19.144 9.464 19.144 10.535 18.968 11.584 L 16.535 11.951 C 16.376 12.524 16.147 13.076 "
                           "15.854 13.595 L 17.316 15.575 C 16.698 16.441 15.941 17.198 15.075 17.815 L 13.095 "
                           "16.353 C 12.577 16.647 12.025 16.875 11.451 17.034 L 11.085 19.468 C 10.036 19.644 "
                           "8.965 19.644 7.916 19.468 L 7.549 17.034 C 6.976 16.875 6.424 16.647 5.905 16.353 L "
                           "3.925 17.815 C 3.059 17.198 2.302 16.441 1.685 15.575 L 3.147 13.595 C 2.853 13.076 "
                           "2.625 12.524 2.466 11.951 L 0.032 11.584 C -0.144 10.535 -0.144 9.464 0.032 8.415 L "
                           "2.466 8.049 C 2.625 7.475 2.853 6.923 3.147 6.405 L 1.685 4.425 C 2.302 3.559 3.059 "
                           "2.802 3.925 2.184 L 5.905 3.646 C 6.424 3.353 6.976 3.124 7.549 2.965 Z M 9.5 6.7 C "
                           "7.678 6.7 6.2 8.177 6.2 10 S 7.678 13.3 9.5 13.3 S 12.8 11.822 12.8 10 S 11.323 6.7 "
                           "9.5 6.7 Z"),
        }}},
        {QStringLiteral("eye"), Glyph{25, 0, 0, QStringLiteral("evenodd"), {
            QStringLiteral("M 1 12.5 C 3.6 7.3 7.8 4.5 12.5 4.5 S 21.4 7.3 24 12.5 C 21.4 17.7 17.2 20.5 12.5 20.5 "
                           "S 3.6 17.7 1 12.5 Z M 12.5 7.5 C 15.261 7.5 17.5 9.739 17.5 12.5 S 15.261 17.5 12.5 "
                           "17.5 S 7.5 15.261 7.5 12.5 S 9.739 7.5 12.5 7.5 Z"),
            QStringLiteral("M 12.5 9.8 C 13.991 9.8 15.2 11.009 15.2 12.5 S 13.991 15.2 12.5 15.2 S 9.8 13.991 9.8 "
                           "12.5 S 11.009 9.8 12.5 9.8 Z"),
        }}},
        {QStringLiteral("eye_off"), Glyph{24, 2, 3.5, QStringLiteral("nonzero"), {
            QStringLiteral("M 13.023 14.988 C 12.054 15.298 11.041 15.457 10 15.457 C 5.913 15.457 2.261 13.022 0 "
                           "8.5 C 0.758 6.985 1.671 5.704 2.706 4.67 L 5.683 7.647 C 5.628 7.923 5.6 8.208 5.6 8.5 "
                           "C 5.6 10.93 7.57 12.9 10 12.9 C 10.292 12.9 10.577 12.872 10.853 12.817 Z M 6.977 "
                           "2.012 C 7.946 1.702 8.959 1.543 10 1.543 C 14.087 1.543 17.739 3.978 20 8.5 C 19.242 "
                           "10.015 18.329 11.296 17.294 12.33 L 14.317 9.353 C 14.372 9.077 14.4 8.792 14.4 8.5 C "
                           "14.4 6.07 12.43 4.1 10 4.1 C 9.708 4.1 9.423 4.128 9.147 4.183 Z M 1.338 1.606 L "
                           "16.894 17.162 C 17.382 17.65 18.174 17.65 18.662 17.162 C 19.15 16.674 19.15 15.882 "
                           "18.662 15.394 L 3.106 -0.162 C 2.618 -0.65 1.826 -0.65 1.338 -0.162 C 0.85 0.326 0.85 "
                           "1.118 1.338 1.606 Z"),
        }}},
    };
    return glyphs;
}

namespace {

bool is_separator(QChar c)
{
    // A comma counts the same as white space, so a run such as " , " is skipped as a whole.
    return c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

bool is_digit(QChar c)
{
    // Limited to ASCII on purpose of the format: QChar::isDigit() would also accept the digits of
    // other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype skip_separators(QStringView d, qsizetype pos)
{
    // The size is tested before the character is read, so a position at the end of the text is
    // returned unchanged.
    while (pos < d.size() && is_separator(d[pos]))
        ++pos;
    return pos;
}

}  // namespace

std::optional<double> _so(QStringView d, qsizetype& pos)
{
    // Work goes on in local positions; the caller's `pos` is written only after the conversion has
    // succeeded.
    const qsizetype begin = skip_separators(d, pos);
    qsizetype end = begin;
    // A sign is taken only at the front, so "12-3" gives 12 on this call and -3 on the next, with
    // no separator between them.
    if (end < d.size() && (d[end] == QLatin1Char('+') || d[end] == QLatin1Char('-')))
        ++end;
    // Marks where the digits must begin, so that a sign standing alone is recognised as no number.
    const qsizetype body = end;
    while (end < d.size() && (is_digit(d[end]) || d[end] == QLatin1Char('.')))
        ++end;
    if (end == body)
        return std::nullopt;
    // The exponent is tentative and joins the number only if at least one digit follows: "2e-3" is
    // read whole as 0.002, while "2e" yields 2 and leaves the "e" for the caller.
    if (end < d.size() && (d[end] == QLatin1Char('e') || d[end] == QLatin1Char('E'))) {
        qsizetype exponent = end + 1;
        if (exponent < d.size() && (d[exponent] == QLatin1Char('+') || d[exponent] == QLatin1Char('-')))
            ++exponent;
        const qsizetype digits = exponent;
        while (exponent < d.size() && is_digit(d[exponent]))
            ++exponent;
        if (exponent > digits)
            end = exponent;
    }
    bool ok = false;
    const double value = d.mid(begin, end - begin).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    pos = end;
    return value;
}

// A small state machine: each round either takes a new command letter or, when a number stands
// there, repeats the command in force. Numbers are read in full before the path is touched, so a
// segment with missing values adds nothing and what was drawn earlier is kept.
QPainterPath duong(QStringView d)
{
    QPainterPath path;
    QPointF current;
    QPointF subpath_start;
    QPointF last_control;  // second control point of the previous curve, for S
    // Tells S whether `last_control` belongs to the segment just before it; each command that is
    // not a curve has to clear it.
    bool after_curve = false;
    QChar command;  // upper case; null until the first command
    bool relative = false;
    qsizetype pos = 0;

    // Reads `count` numbers into `values`; false when any is missing or malformed.
    double values[6];
    // Numbers read before a failure stay consumed, which does no harm because each caller ends the
    // parse on false.
    const auto read = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const std::optional<double> number = _so(d, pos);
            if (!number)
                return false;
            values[i] = *number;
        }
        return true;
    };
    // Relative points are measured from `current`, so `current` must keep the old end point until
    // the last point of a segment has been computed.
    const auto point = [&](int first) {
        const QPointF p(values[first], values[first + 1]);
        return relative ? current + p : p;
    };

    for (;;) {
        pos = skip_separators(d, pos);
        // Also the normal way out, including for text that ends in separators.
        if (pos >= d.size())
            break;
        const QChar c = d[pos];
        if (c.isLetter()) {
            ++pos;
            command = c.toUpper();
            relative = c.isLower();
            // Checked after folding to upper case, so one list serves both the absolute and the
            // relative forms.
            if (!QStringView(u"MLHVCSZ").contains(command))
                break;  // an unfamiliar command must not produce a wrong figure
            if (command == QLatin1Char('Z')) {
                path.closeSubpath();
                // After a close the pen is back at the start of the subpath. Without this, a
                // relative command following Z would be measured from the last drawn point
                // instead.
                current = subpath_start;
                after_curve = false;
                continue;
            }
        } else if (command.isNull() || command == QLatin1Char('Z')) {
            break;  // numbers with no command to belong to
        }

        // Taken before the M branch rewrites `command`, so the branches below work on the command
        // that was actually in force.
        const char16_t op = command.unicode();
        if (op == u'M') {
            if (!read(2))
                break;
            // The start is remembered for a later Z. "m 1 1 2 0" moves to (1, 1) and then, as a
            // relative line, draws to (3, 1).
            current = subpath_start = point(0);
            path.moveTo(current);
            command = QLatin1Char('L');  // further pairs are lines, relative after "m"
            after_curve = false;
        } else if (op == u'L') {
            if (!read(2))
                break;
            current = point(0);
            path.lineTo(current);
            after_curve = false;
        } else if (op == u'H') {
            if (!read(1))
                break;
            // Only x changes; y carries over from the current point, which is why H needs a single
            // number.
            current.setX(relative ? current.x() + values[0] : values[0]);
            path.lineTo(current);
            after_curve = false;
        } else if (op == u'V') {
            if (!read(1))
                break;
            current.setY(relative ? current.y() + values[0] : values[0]);
            path.lineTo(current);
            after_curve = false;
        } else if (op == u'C') {
            if (!read(6))
                break;
            const QPointF c1 = point(0);
            last_control = point(2);
            // Assigned last: in the relative form all three points of the curve are offsets from
            // the previous end point.
            current = point(4);
            path.cubicTo(c1, last_control, current);
            after_curve = true;
        } else {  // S
            if (!read(4))
                break;
            // The first control point mirrors the previous second one about the current point,
            // which keeps the join smooth. In the camera's lens, control (5.3, 8.004) and end
            // (5.3, 10.6) give (5.3, 13.196). With no curve before it, the current point itself is
            // used. This must run before `last_control` is overwritten.
            const QPointF c1 = after_curve ? 2 * current - last_control : current;
            last_control = point(0);
            current = point(2);
            path.cubicTo(c1, last_control, current);
            after_curve = true;
        }
    }
    return path;
}

// The result is a copy, so a caller may alter its path without touching the cached one.
std::optional<Hinh> hinh(const QString& name)
{
    // Grows by one entry per known name and is never emptied. No lock guards it, so calls belong
    // on one thread.
    static QHash<QString, Hinh> built;
    if (const auto found = built.constFind(name); found != built.constEnd())
        return *found;
    // Unknown names are not cached; they are looked up again and give nothing each time.
    const auto glyph = SVG().constFind(name);
    if (glyph == SVG().constEnd())
        return std::nullopt;
    QPainterPath combined;
    // Strings are joined in table order under one shared translation, which keeps the eye's pupil
    // centred in its iris.
    for (const QString& d : glyph->net)
        combined.addPath(duong(d).translated(glyph->tx, glyph->ty));
    // Set on the joined path because the rule has to count crossings over all the pieces together.
    // QPainterPath starts as odd-even, so the winding rule must be chosen explicitly; anything
    // other than "evenodd" selects it.
    combined.setFillRule(glyph->quy == QLatin1String("evenodd") ? Qt::OddEvenFill : Qt::WindingFill);
    return *built.insert(name, Hinh{combined, glyph->khung});
}

}  // namespace icons_svg
