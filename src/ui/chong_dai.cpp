/*
 * Both size hints pass through one helper that keeps the stack's width and swaps in the current
 * page's height; a page switch makes the parent layout ask again.
 */
#include "chong_dai.h"

#include <algorithm>

namespace app {

_ChongDai::_ChongDai(QWidget* parent) : QStackedWidget(parent)
{
    // Without this the layout would keep the height of the page shown before.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

int _ChongDai::_page_height() const
{
    const QWidget* page = currentWidget();
    if (!page)
        return 0;
    if (page->minimumHeight() > 0)
        return page->minimumHeight();
    return std::max(0, page->sizeHint().height());
}

QSize _ChongDai::_with_page_height(const QSize& hint) const
{
    const int height = _page_height();
    return {hint.width(), height > 0 ? height : hint.height()};
}

QSize _ChongDai::sizeHint() const
{
    return _with_page_height(QStackedWidget::sizeHint());
}

QSize _ChongDai::minimumSizeHint() const
{
    return _with_page_height(QStackedWidget::minimumSizeHint());
}

}  // namespace app
