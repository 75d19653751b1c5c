// A single-line text field that paints its own rounded field box (the width and height fields).
#pragma once

#include <QLineEdit>

namespace widgets {

class ONhap : public QLineEdit {
    Q_OBJECT

public:
    explicit ONhap(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace widgets
