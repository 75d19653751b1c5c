// The board's three-stop slider for 3, 4 or 5 tiles across.
#pragma once

#include <QWidget>

namespace board {

class GridSlider : public QWidget {
    Q_OBJECT

public:
    static constexpr int FIRST = 3;  // columns at the first stop
    static constexpr int STOPS = 3;

    explicit GridSlider(QWidget* parent = nullptr);

    int value() const { return FIRST + _stop; }
    // Moves the handle without a signal; counts outside 3..5 are clamped.
    void set_value(int columns);
    // The x position of a stop's centre.
    double stop_x(int stop) const;

signals:
    void changed(int columns);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _pick(double x);

    int _stop = 0;
};

}  // namespace board
