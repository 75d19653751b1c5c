// The stack under the video (the timeline, and a taller edit strip in the internal build) that takes the height
// of the page it shows rather than of its tallest page.
#pragma once

#include <QStackedWidget>

namespace app {

class _ChongDai : public QStackedWidget {
    Q_OBJECT

public:
    explicit _ChongDai(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // The shown page's minimum height, else its hint's (a page of fixed height has no valid hint); 0 without one.
    int _page_height() const;
    // The stack's own hint, with the shown page's height when it has one.
    QSize _with_page_height(const QSize& hint) const;
};

}  // namespace app
