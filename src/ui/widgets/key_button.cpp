/*
 * Paints a button in two layers: the style draws the frame from an option stripped of its content,
 * then paintEvent lays icon, text and hint over it from left to right. _content_width measures the
 * same parts with the same fonts and gaps for both sizeHint and paintEvent, so a change to one
 * part's spacing must be made in both places.
 */
#include "key_button.h"

#include <QStylePainter>
#include <algorithm>
#include <cmath>

namespace widgets {

KeyButton::KeyButton(const QString& hint, int hint_px, const QColor& hint_colour, QWidget* parent)
    : QToolButton(parent), _hint(hint), _hint_px(hint_px), _hint_colour(hint_colour)
{
}

void KeyButton::set_hint(const QString& hint)
{
    _hint = hint;
    // The hint counts towards sizeHint, so the layout has to ask for the size again as well as
    // repaint.
    updateGeometry();
    update();
}

QFont KeyButton::_hint_font() const
{
    QFont hint_font(font());
    hint_font.setPixelSize(_hint_px);
    hint_font.setWeight(QFont::Normal);
    return hint_font;
}

QStyleOptionToolButton KeyButton::_bare_option() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // With text or icon left in, the style would draw them a second time under the painted group.
    option.text.clear();
    option.icon = QIcon();
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    return option;
}

double KeyButton::_content_width() const
{
    // Text 40 wide, a 16-pixel icon and a hint 8 wide give 40 + 22 + 14 = 76.
    double content = QFontMetricsF(font()).horizontalAdvance(text());
    if (!icon().isNull())
        content += iconSize().width() + GAP;
    if (!_hint.isEmpty())
        content += GAP + QFontMetricsF(_hint_font()).horizontalAdvance(_hint);
    return content;
}

QSize KeyButton::sizeHint() const
{
    // The style adds the inner spacing that the style sheet declares; the content margins do not carry it.
    const QStyleOptionToolButton option = _bare_option();
    const QSize inner(int(std::ceil(_content_width())), std::max(fontMetrics().height(), minimumHeight()));
    return style()->sizeFromContents(QStyle::CT_ToolButton, &option, inner, this);
}

void KeyButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.drawComplexControl(QStyle::CC_ToolButton, _bare_option());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRect box = contentsRect();
    // When the content is wider than the box, the group starts at the left edge instead of at a
    // negative offset.
    double x = box.left() + std::max(0.0, box.width() - _content_width()) / 2;
    const double cy = box.top() + box.height() / 2.0 + 1;
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QPixmap pixmap =
            icon().pixmap(size, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        painter.drawPixmap(QPointF(x, cy - size.height() / 2.0), pixmap);
        x += size.width() + GAP;
    }
    const QFontMetricsF metrics(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    // The point given to drawText is on the baseline; half the capital height below cy centres the
    // capitals, whatever the font size.
    painter.drawText(QPointF(x, cy + metrics.capHeight() / 2), text());
    x += metrics.horizontalAdvance(text());
    if (_hint.isEmpty())
        return;
    x += GAP;
    const QFont hint_font = _hint_font();
    QColor colour = _hint_colour;
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() / 2);
    painter.setFont(hint_font);
    painter.setPen(colour);
    painter.drawText(QPointF(x, cy + QFontMetricsF(hint_font).capHeight() / 2), _hint);
}

}  // namespace widgets
