// A tool button that shows its shortcut as a quieter note beside its name ("Set IN  I"): icon, text and hint
// are painted as one centred group, the hint in a smaller normal-weight font of its own colour.
#pragma once

#include <QColor>
#include <QStyleOptionToolButton>
#include <QToolButton>

namespace widgets {

class KeyButton : public QToolButton {
    Q_OBJECT

public:
    static constexpr int GAP = 6;  // between icon, text and hint

    explicit KeyButton(const QString& hint = {}, int hint_px = 10, const QColor& hint_colour = QColor(255, 255, 255, 102),
                       QWidget* parent = nullptr);

    void set_hint(const QString& hint);
    QString hint() const { return _hint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont _hint_font() const;
    // Icon, text and hint side by side.
    double _content_width() const;
    // The style option of the button's frame and background alone, without text and icon.
    QStyleOptionToolButton _bare_option() const;

    QString _hint;
    int _hint_px;
    QColor _hint_colour;
};

}  // namespace widgets
