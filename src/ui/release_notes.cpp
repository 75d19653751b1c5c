/*
 * Two independent passes over plain text: one cuts a note at its separator lines and picks a
 * piece, the other rebuilds it line by line.
 */
#include "release_notes.h"

#include <QRegularExpression>
#include <QStringList>

namespace app {

QString _pick_lang(const QString& notes, bool english)
{
    static const QRegularExpression separator(QStringLiteral("^[ \\t\\r\\f\\v]*-{3,}[ \\t\\r\\f\\v]*$"),
                                              QRegularExpression::MultilineOption);
    QStringList pieces;
    for (const QString& piece : notes.split(separator)) {
        // Blank pieces are dropped before counting, so a note that opens with a separator still
        // has its first text at index 0.
        if (!piece.trimmed().isEmpty())
            pieces << piece.trimmed();
    }
    if (pieces.size() < 2)
        return notes.trimmed();
    return english ? pieces[1] : pieces[0];
}

QString _bulleted(const QString& notes)
{
    static const QString marks = QStringLiteral("-*–—•");
    QStringList out;
    for (const QString& line : notes.split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (text.isEmpty()) {
            // A blank is kept only after a text line, which collapses runs and drops leading ones.
            if (!out.isEmpty() && !out.last().isEmpty())
                out << QString();
            continue;
        }
        // The mark must stand alone or be followed by a space: "- Fix" becomes a point, "-5 dB"
        // keeps its hyphen.
        const bool point = marks.contains(text.front()) && (text.size() == 1 || text[1] == QLatin1Char(' '));
        out << (point ? QStringLiteral("•  ") + text.mid(1).trimmed() : text);
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join(QLatin1Char('\n'));
}

}  // namespace app
