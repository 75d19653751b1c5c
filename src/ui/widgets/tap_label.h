// A caption that resets the value it names when double-clicked.
#pragma once

#include <QLabel>

namespace widgets {

class TapLabel : public QLabel {
    Q_OBJECT

public:
    explicit TapLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace widgets
