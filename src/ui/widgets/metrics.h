// Layout metrics shared by the controls columns, in pixels.
#pragma once

#include <QtGlobal>

namespace widgets {

// Fixed width of the caption at the left of every control row; Windows' wider default font needs more.
#ifdef Q_OS_WIN
inline constexpr int LABEL_W = 124;
#else
inline constexpr int LABEL_W = 112;
#endif
inline constexpr int NUM_H = 28;      // a number box, and the slider of an editable row
inline constexpr int ROW_GAP = 8;     // between the parts of a control row
inline constexpr int ROW_H = 28;      // a read-only row's slider, the size list and the size fields
inline constexpr int LIST_PX = 11;    // font pixel size of one painted list line
inline constexpr int LIST_LINE = 14;  // line step of the painted list rows

}  // namespace widgets
