// The top bar: a press on any part of it that is not a button moves the window, as a title bar would.
#pragma once

#include <QFrame>

namespace widgets {

class DragBar : public QFrame {
    Q_OBJECT

public:
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace widgets
