// The application's own message box, showing the logo instead of Qt's generic symbols, and the rich text of
// its paragraphs.
#pragma once

#include <QString>

class QWidget;

namespace app {

// A modal box over `parent` with one OK button, or Yes and No when `ask`. True when it closed with OK or Yes;
// Escape and the window's close control answer No.
bool alert(QWidget* parent, const QString& text, bool ask = false);

// Plain text as rich text: paragraphs at each blank line, set closer than a blank line would put them; line
// feeds kept; **text** in bold. Everything else shows literally, markup included. With `ask` the last paragraph,
// the question, stands apart in semibold.
QString _spaced(const QString& text, bool ask = false);

}  // namespace app
