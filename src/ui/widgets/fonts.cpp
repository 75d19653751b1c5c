/*
 * Derives adjusted fonts from copies, so the caller's font stays as it was.
 */
#include "fonts.h"

#include "metrics.h"

namespace widgets {

QFont tabular(const QFont& font)
{
    QFont copy(font);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // The value 1 switches the feature on.
    copy.setFeature(QFont::Tag("tnum"), 1);
#endif
    return copy;
}

QFont _font_dong(const QFont& font)
{
    QFont copy(font);
    copy.setPixelSize(LIST_PX);
    return copy;
}

}  // namespace widgets
