// Release notes tidied for the update dialog: one language of a bilingual note, and Markdown-style points as
// bullets.
#pragma once

#include <QString>

namespace app {

// The halves of a note are parted by a line of three or more hyphens: the first is the Vietnamese one, the second
// the English one. A note without a second half is returned whole, stripped.
QString _pick_lang(const QString& notes, bool english);

// Points ("- ", "* ", "– ", "— ", "• ") become "•  " lines; runs of blank lines become one blank line (a
// paragraph break), leading and trailing ones vanish; every other line is kept as it is, stripped.
QString _bulleted(const QString& notes);

}  // namespace app
