// The progress bar of the output column's foot, painted by itself so that its left end stays rounded even at 1 %.
#pragma once

#include <QProgressBar>

namespace widgets {

class ThanhChay : public QProgressBar {
    Q_OBJECT

public:
    explicit ThanhChay(QWidget* parent = nullptr);

    // The filled share of the track, 0..1.
    double fraction() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace widgets
