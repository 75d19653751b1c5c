// A drop-down that paints its own field box, text and chevron, so that a click anywhere on it opens the list,
// and whose popup is a rounded translucent list painted by _MucXo.
#pragma once

#include <QComboBox>

namespace widgets {

class HopChon : public QComboBox {
    Q_OBJECT

public:
    static constexpr int TEN_W = 22;  // kept free for the chevron at the right (and mirrored at the left when centred)

    explicit HopChon(QWidget* parent = nullptr, bool centred = true);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _centred;
};

}  // namespace widgets
