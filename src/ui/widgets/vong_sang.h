// The accent outline that marks the window region the next command works on. One per region, a child of the
// region's widget, always covering it and always above its content, so choosing a region never moves the layout.
#pragma once

#include <QWidget>

namespace widgets {

class VongSang : public QWidget {
    Q_OBJECT

public:
    static constexpr int DAY = 2;  // pen width
    static constexpr int BO = 6;   // corner radius

    explicit VongSang(QWidget* region);

    // Switches the outline on or off.
    void sang(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _cover();
};

}  // namespace widgets
