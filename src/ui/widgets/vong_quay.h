// The spinner of the progress pill: it says that work goes on without promising a percentage, since palette
// generation, the slowest step of a GIF build, cannot report honest progress.
#pragma once

#include <QTimer>
#include <QWidget>

namespace widgets {

class VongQuay : public QWidget {
    Q_OBJECT

public:
    static constexpr int CO = 16;    // side
    static constexpr int NHIP = 60;  // milliseconds per step
    static constexpr int BUOC = 30;  // degrees per step: one turn in 720 ms

    explicit VongQuay(QWidget* parent = nullptr);

    int angle() const { return _angle; }
    bool turning() const { return _timer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int _angle = 0;
    QTimer _timer;
};

}  // namespace widgets
