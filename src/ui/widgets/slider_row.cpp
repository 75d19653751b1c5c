/*
 * Builds a captioned slider with either a number box or a plain text label at its right, and keeps
 * slider and box in step. A change made in either one is copied to the other where needed and
 * leaves the row as a single valueChanged. The copying is silent in both directions, which is what
 * stops the two from calling each other in a loop. The label form shows only what set_text gives
 * it.
 */
#include "slider_row.h"

#include "bi_slider.h"
#include "core/base/numbers.h"
#include "metrics.h"
#include "scrub_edit.h"
#include "tap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace widgets {

namespace {

QLabel* caption_label(const QString& caption, bool tappable)
{
    const QString text = caption.endsWith(QLatin1Char(':')) ? caption : caption + QLatin1Char(':');
    QLabel* made = tappable ? new TapLabel(text) : new QLabel(text);
    made->setObjectName(QStringLiteral("Muted"));
    made->setFixedWidth(LABEL_W);
    return made;
}

QuietSlider* make_slider(bool bipolar)
{
    if (!bipolar)
        return new QuietSlider(Qt::Horizontal);
    auto* made = new BiSlider(Qt::Horizontal);
    made->setObjectName(QStringLiteral("Bi"));
    return made;
}

QLabel* value_label()
{
    auto* made = new QLabel;
    made->setObjectName(QStringLiteral("PresetSpec"));
    made->setFixedWidth(52);
    made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return made;
}

}  // namespace

// The initialiser of value reads edit, so edit must stay declared before value in the class:
// members are initialised in declaration order.
SliderRow::SliderRow(const QString& caption, int lower, int upper, int start, QWidget* parent, bool bipolar,
                     bool tappable, bool editable, double step)
    : QWidget(parent),
      lbl(caption_label(caption, tappable)),
      slider(make_slider(bipolar)),
      edit(editable ? new ScrubEdit(lower, upper, step) : nullptr),
      value(edit ? static_cast<QWidget*>(edit) : value_label())
{
    setObjectName(QStringLiteral("SliderRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ROW_GAP);

    if (tappable)
        connect(static_cast<TapLabel*>(lbl), &TapLabel::doubleClicked, this, &SliderRow::resetAsked);
    row->addWidget(lbl);

    slider->setAccessibleName(caption);
    slider->setRange(lower, upper);
    slider->setValue(start);
    slider->setCursor(Qt::PointingHandCursor);
    slider->setFixedHeight(editable ? NUM_H : ROW_H);
    // Connected after the range and start value are set, so building the row emits no
    // valueChanged.
    connect(slider, &QSlider::valueChanged, this, &SliderRow::_on_slider);
    row->addWidget(slider, 1);

    if (edit) {
        edit->setFixedWidth(56);
        edit->setAccessibleName(caption);
        edit->set_value(start);
        connect(edit, &ScrubEdit::edited, this, &SliderRow::_on_edited);
    }
    row->addWidget(value);
}

void SliderRow::set_text(const QString& text)
{
    if (!edit)
        static_cast<QLabel*>(value)->setText(text);
}

void SliderRow::set_value_silently(int v)
{
    {
        const QSignalBlocker quiet(slider);
        slider->setValue(v);
    }
    // A focused box may hold a half-typed number, so it is left alone. The slider's own value is
    // shown, not v, because the slider limits v to its range.
    if (edit && !edit->hasFocus())
        edit->set_value(slider->value());
}

void SliderRow::_on_slider(int v)
{
    if (edit)
        edit->set_value(v);
    emit valueChanged(v);
}

void SliderRow::_on_edited(double v)
{
    const int rounded = int(numbers::round_half_even(v));
    // Finishing an edit reports the number even if it did not change; with the slider already at
    // 40, another 40 stops here.
    if (rounded == slider->value())
        return;
    {
        // Unblocked, the slider would run _on_slider and valueChanged would go out twice.
        const QSignalBlocker quiet(slider);
        slider->setValue(rounded);
    }
    emit valueChanged(slider->value());
}

}  // namespace widgets
