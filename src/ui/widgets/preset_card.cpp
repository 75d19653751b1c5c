/*
 * Shows a preset on a card whose look follows the dynamic properties `on`, `off` and `khoi`. The
 * constructor makes the three labels first, then one of two layouts places them. set_on and
 * set_off change a property and restyle; a press only emits picked, so whoever receives it has to
 * call set_on.
 */
#include "preset_card.h"

#include "presentation/i18n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace widgets {

namespace {

QLabel* label(const QString& text, const char* name)
{
    // Made without a parent: the card takes ownership when a layout places the label, or through
    // setParent.
    auto* made = new QLabel(text);
    made->setObjectName(QLatin1String(name));
    return made;
}

}  // namespace

PresetCard::PresetCard(const encoder::Preset& preset, int index, QWidget* parent, bool boxed)
    : QFrame(parent),
      preset(preset),
      khoi(boxed),
      lbl_title(label(i18n::t(QLatin1String(preset.title_key)), "PresetTitle")),
      lbl_spec(label(preset.spec(), "PresetSpec")),
      lbl_key(label({}, "Faint"))
{
    setObjectName(QStringLiteral("Preset"));
    setCursor(Qt::PointingHandCursor);
    setProperty("on", false);
    setProperty("off", false);
    setProperty("khoi", boxed);
    const QString note = i18n::t(QLatin1String(preset.note_key));
    // The number counts from one: index 0 shows as "(1)" after the note, and a negative index
    // shows none.
    setToolTip(boxed && index >= 0 ? QStringLiteral("%1  (%2)").arg(note).arg(index + 1) : note);
    setFixedHeight(boxed ? BOX_H : ROW_H);
    if (boxed) {
        _boxed_layout();
    } else {
        if (index >= 0)
            lbl_key->setText(QString::number(index + 1));
        _row_layout();
    }
}

void PresetCard::_boxed_layout()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(lbl_title, 0, Qt::AlignHCenter);
    column->addWidget(lbl_spec, 0, Qt::AlignHCenter);
    column->addStretch();
    // Kept so that both layouts have the same labels; the boxed cards show no key.
    lbl_key->setParent(this);
    lbl_key->hide();
}

void PresetCard::_row_layout()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(lbl_title);
    texts->addWidget(lbl_spec);
    // The stretch gives the texts all spare width, which pushes the key to the right edge.
    row->addLayout(texts, 1);
    row->addWidget(lbl_key);
}

void PresetCard::_restyle()
{
    // Changing a dynamic property does not make Qt match the style sheet's selectors again;
    // unpolishing and polishing does.
    style()->unpolish(this);
    style()->polish(this);
    for (QLabel* part : findChildren<QLabel*>()) {
        part->style()->unpolish(part);
        part->style()->polish(part);
    }
    update();
}

void PresetCard::set_on(bool on)
{
    setProperty("on", on);
    _restyle();
}

void PresetCard::set_off(bool off)
{
    // Restyling touches the card and every label, so a call that changes nothing stops here.
    if (property("off").toBool() == off)
        return;
    setProperty("off", off);
    setCursor(off ? Qt::ArrowCursor : Qt::PointingHandCursor);
    _restyle();
}

void PresetCard::mousePressEvent(QMouseEvent* event)
{
    // An off card remains an enabled widget and still receives presses, so they are turned away
    // here.
    if (property("off").toBool()) {
        QFrame::mousePressEvent(event);
        return;
    }
    event->accept();
    emit picked(QLatin1String(preset.key));
}

}  // namespace widgets
