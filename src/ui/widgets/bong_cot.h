// A still picture of a column laid over it while it slides out. The picture keeps its natural size and is cut
// off on one side as the column narrows, so the column is seen leaving through the window's edge instead of
// re-laying its content, squeezed, at every step.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace widgets {

class BongCot : public QWidget {
    Q_OBJECT

public:
    // `pinned_right` keeps the picture's right edge on the widget's right edge (a left-hand column).
    BongCot(const QPixmap& picture, bool pinned_right, QWidget* parent = nullptr);

    bool pinned_right() const { return _pinned_right; }
    // Where the picture's left edge is drawn, in logical pixels.
    int picture_x() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap _picture;
    bool _pinned_right;
};

}  // namespace widgets
