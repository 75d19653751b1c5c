// A slider that leaves the mouse wheel to the scrolling column it sits in: turning the wheel over it scrolls the
// column and never changes the value. Keys and the mouse still move it.
#pragma once

#include <QSlider>

namespace widgets {

class QuietSlider : public QSlider {
    Q_OBJECT

public:
    explicit QuietSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace widgets
