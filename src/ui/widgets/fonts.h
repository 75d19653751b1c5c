// Font variants for the value controls and the painted list rows.
#pragma once

#include <QFont>

namespace widgets {

// A copy with tabular figures, so that changing digits keep their width; unchanged where Qt has no font features.
QFont tabular(const QFont& font);

// A copy at the pixel size of one line of the painted list rows.
QFont _font_dong(const QFont& font);

}  // namespace widgets
