// One control row: a caption, a slider and at the right either a number box (editable rows) or a value label.
// Outside handlers hear of each change of the value once, whether it came from the slider or the box.
#pragma once

#include <QWidget>

class QLabel;

namespace widgets {

class QuietSlider;
class ScrubEdit;

class SliderRow : public QWidget {
    Q_OBJECT

public:
    SliderRow(const QString& caption, int lower, int upper, int start, QWidget* parent = nullptr, bool bipolar = false,
              bool tappable = false, bool editable = false, double step = 0.5);

    // The value label of a read-only row; nothing on an editable row, whose box shows its own number.
    void set_text(const QString& text);
    // Moves the slider without a signal; the box follows unless a number is being typed into it.
    void set_value_silently(int v);

    QLabel* const lbl;
    QuietSlider* const slider;
    ScrubEdit* const edit;  // absent on a read-only row
    QWidget* const value;   // the box of an editable row, else the value label

signals:
    void valueChanged(int value);
    void resetAsked();

private:
    void _on_slider(int v);
    void _on_edited(double v);
};

}  // namespace widgets
