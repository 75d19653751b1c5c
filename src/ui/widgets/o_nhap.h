// A single-line text field that paints its own rounded field box (the width and height fields).
#pragma once

#include "metrics.h"

#include <QLineEdit>

namespace widgets {

class ONhap : public QLineEdit {
    Q_OBJECT

public:
    // Always `height` pixels high.
    explicit ONhap(QWidget* parent = nullptr, int height = ROW_H);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int _height;
};

}  // namespace widgets
