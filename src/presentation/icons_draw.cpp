// The hand-drawn kinds, each on a 24 x 24 unit grid (the painter is already scaled to the icon's size).
#include "icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace icons {

namespace {

using Figure = void (*)(QPainter&, const QBrush&);

// The ink becomes the pen's brush, so a gradient colours lines too. Clearing the brush keeps
// closed shapes hollow.
void stroke(QPainter& p, const QBrush& ink, double width)
{
    p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Sets both pen and brush, as stroke does, so a figure can switch between the two in either order
// with nothing left over from the other.
void fill(QPainter& p, const QBrush& ink)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
}

// Closes the shape from the last point to the first and follows the current pen and brush: solid
// after fill, an outline after stroke.
void polygon(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolygon(QPolygonF(points));
}

// Leaves the ends open, as brackets and arrowheads need, and is not filled whatever the brush.
void polyline(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolyline(QPolygonF(points));
}

// A four-pointed star with concave sides: each side bends towards a control point 0.18 r out on the diagonal.
QPainterPath sparkle(QPointF c, double r)
{
    // The distance is split equally over x and y, hence the root of 2: r = 3.6 puts the control
    // points about 0.46 from the centre on each axis.
    const double d = 0.18 * r / std::sqrt(2.0);
    // Starts at the top point and goes clockwise through right, bottom and left. The control
    // points lie near the centre, which pulls the sides inwards.
    QPainterPath star(c + QPointF(0, -r));
    star.quadTo(c + QPointF(d, -d), c + QPointF(r, 0));
    star.quadTo(c + QPointF(d, d), c + QPointF(0, r));
    star.quadTo(c + QPointF(-d, d), c + QPointF(-r, 0));
    star.quadTo(c + QPointF(-d, -d), c + QPointF(0, -r));
    star.closeSubpath();
    return star;
}

// Draws the outline shared by both panel kinds and leaves the painter set to fill, so the caller
// can draw its solid bar straight away.
void panel_frame(QPainter& p, const QBrush& ink)
{
    stroke(p, ink, 1.6);
    p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 2, 2);
    fill(p, ink);
}

// Maps a kind to its drawing function, built once on first use. The lambdas must capture nothing,
// or they would not convert to the plain function pointer Figure.
const QHash<QString, Figure>& figures()
{
    static const QHash<QString, Figure> table{
        {QStringLiteral("play"),
         [](QPainter& p, const QBrush& ink) {
             fill(p, ink);
             polygon(p, {{7, 4.5}, {19, 12}, {7, 19.5}});
         }},
        {QStringLiteral("pause"),
         [](QPainter& p, const QBrush& ink) {
             fill(p, ink);
             // The bars span 6.5 to 17.5, centred on 12, and are as tall as the play triangle, so
             // a button switching between the two keeps its height.
             p.drawRect(QRectF(6.5, 4.5, 3.6, 15));
             p.drawRect(QRectF(13.9, 4.5, 3.6, 15));
         }},
        {QStringLiteral("step_fwd"),
         [](QPainter& p, const QBrush& ink) {
             fill(p, ink);
             polygon(p, {{9, 5}, {18, 12}, {9, 19}});
             // The bar stands behind the triangle here; in jump_end it stands at the tip, which is
             // what tells the two apart.
             p.drawRect(QRectF(5.5, 5, 2, 14));
         }},
        {QStringLiteral("step_back"),
         [](QPainter& p, const QBrush& ink) {
             fill(p, ink);
             // The mirror image of step_fwd, each x becoming 24 - x: 9 turns into 15 and 18 into
             // 6. A change to one needs the same change in the other.
             polygon(p, {{15, 5}, {6, 12}, {15, 19}});
             p.drawRect(QRectF(16.5, 5, 2, 14));
         }},
        {QStringLiteral("jump_end"),
         [](QPainter& p, const QBrush& ink) {
             fill(p, ink);
             polygon(p, {{6, 5}, {15.4, 12}, {6, 19}});
             // The bar begins at 16.4, one unit past the tip at 15.4, so the two stay separate
             // shapes.
             p.drawRect(QRectF(16.4, 5, 2, 14));
         }},
        {QStringLiteral("jump_start"),
         [](QPainter& p, const QBrush& ink) {
             fill(p, ink);
             // Mirrors jump_end about x = 12, with the same gap of one unit.
             polygon(p, {{18, 5}, {8.6, 12}, {18, 19}});
             p.drawRect(QRectF(5.6, 5, 2, 14));
         }},
        {QStringLiteral("mark_in"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 3);
             polyline(p, {{14, 4}, {8, 4}, {8, 20}, {14, 20}});
         }},
        {QStringLiteral("mark_out"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 3);
             // Mirrors mark_in about x = 12: 14 becomes 10 and 8 becomes 16.
             polyline(p, {{10, 4}, {16, 4}, {16, 20}, {10, 20}});
         }},
        {QStringLiteral("reverse"),
         [](QPainter& p, const QBrush& ink) {
             fill(p, ink);
             // Two equal triangles 9 units apart; the first ends at 11.5 and the second begins at
             // 12.5, so the pair is centred on 12.
             polygon(p, {{11.5, 5}, {3.5, 12}, {11.5, 19}});
             polygon(p, {{20.5, 5}, {12.5, 12}, {20.5, 19}});
         }},
        {QStringLiteral("copy"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 1.7);
             p.drawRoundedRect(QRectF(8.5, 8.5, 12, 12), 2.4, 2.4);
             // The rear sheet is only its top and left edges with one rounded corner, left open so
             // that no line crosses the front sheet.
             QPainterPath edge(QPointF(15.5, 5.2));
             edge.lineTo(6, 5.2);
             edge.quadTo(4, 5.2, 4, 7.2);
             edge.lineTo(4, 16.2);
             p.drawPath(edge);
         }},
        {QStringLiteral("trash"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 1.6);
             p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
             polyline(p, {{9.5, 6.5}, {9.5, 4.5}, {14.5, 4.5}, {14.5, 6.5}});
             // The sides lean in from 6.5 and 17.5 to 7.6 and 16.4; they start on the lid's line
             // at y = 6.5, so no gap shows.
             polyline(p, {{6.5, 6.5}, {7.6, 19.5}, {16.4, 19.5}, {17.5, 6.5}});
         }},
        {QStringLiteral("download"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 1.8);
             p.drawLine(QPointF(12, 4), QPointF(12, 15));
             // The middle point is the lower end of the shaft, so the head and the shaft meet at
             // (12, 15).
             polyline(p, {{7.5, 10.5}, {12, 15}, {16.5, 10.5}});
             p.drawLine(QPointF(5, 19), QPointF(19, 19));
         }},
        {QStringLiteral("search"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 1.7);
             p.drawEllipse(QRectF(4.5, 4.5, 11, 11));
             // The lens has its centre at (10, 10) and a radius of 5.5, so its rim crosses the
             // diagonal near 13.9; the pen's width and round cap close the short distance to 14.5.
             p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
         }},
        {QStringLiteral("sliders"),
         [](QPainter& p, const QBrush& ink) {
             const QPointF knobs[] = {{15, 6.5}, {9, 12}, {13.5, 17.5}};
             for (const QPointF& knob : knobs) {
                 // Pen and brush are set again in each turn, because the knob's fill removes the
                 // pen that the next line needs.
                 stroke(p, ink, 1.7);
                 p.drawLine(QPointF(3.5, knob.y()), QPointF(20.5, knob.y()));
                 fill(p, ink);
                 p.drawEllipse(knob, 1.9, 1.9);
             }
         }},
        {QStringLiteral("wand"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 2.0);
             // The stick stops at (14.5, 9.5), short of the large star centred at (17.5, 6.5), so
             // the star keeps its outline.
             p.drawLine(QPointF(4.5, 19.5), QPointF(14.5, 9.5));
             fill(p, ink);
             p.drawPath(sparkle({17.5, 6.5}, 3.6));
             p.drawPath(sparkle({8.5, 5.5}, 2.2));
             p.drawPath(sparkle({19.5, 15.5}, 2.2));
         }},
        {QStringLiteral("panel"),
         [](QPainter& p, const QBrush& ink) {
             panel_frame(p, ink);
             // The frame's line is 1.6 wide, so its inner edge lies 0.8 inside the rectangle. The
             // bar's right side at 19.7 and its top at 5.8 meet that edge without a gap.
             p.drawRect(QRectF(14, 5.8, 5.7, 12.4));
         }},
        {QStringLiteral("panel_left"),
         [](QPainter& p, const QBrush& ink) {
             panel_frame(p, ink);
             // The same bar at the left inner edge, 3.5 + 0.8 = 4.3.
             p.drawRect(QRectF(4.3, 5.8, 5.7, 12.4));
         }},
        {QStringLiteral("folder"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 1.6);
             // Drawn after stroke, so the polygon is an outline; the points from (10, 6) to (12,
             // 8.5) form the slope of the tab.
             polygon(p, {{3.5, 18.5}, {3.5, 6}, {10, 6}, {12, 8.5}, {20.5, 8.5}, {20.5, 18.5}});
         }},
        {QStringLiteral("globe"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 1.6);
             p.drawEllipse(QRectF(3, 3, 18, 18));
             p.drawEllipse(QRectF(8.4, 3, 7.2, 18));
             // At y = 9 and 15 the circle is about 8.49 units wide on each side of 12, so lines
             // from 3.6 to 20.4 end within the rim's stroke.
             p.drawLine(QPointF(3.6, 9), QPointF(20.4, 9));
             p.drawLine(QPointF(3.6, 15), QPointF(20.4, 15));
         }},
        {QStringLiteral("info"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 1.7);
             p.drawEllipse(QRectF(3, 3, 18, 18));
             fill(p, ink);
             // Dot and stem share the same x and width, 10.9 to 13.1, which centres both on the
             // circle.
             p.drawEllipse(QRectF(10.9, 6.6, 2.2, 2.2));
             p.drawRoundedRect(QRectF(10.9, 10.6, 2.2, 7.2), 1.1, 1.1);
         }},
        {QStringLiteral("sort"),
         [](QPainter& p, const QBrush& ink) {
             fill(p, ink);
             // The bars share their left edge and a step of 6.5 units; only the length falls, from
             // 20 to 13 to 7.
             p.drawRoundedRect(QRectF(2, 4, 20, 3), 1.5, 1.5);
             p.drawRoundedRect(QRectF(2, 10.5, 13, 3), 1.5, 1.5);
             p.drawRoundedRect(QRectF(2, 17, 7, 3), 1.5, 1.5);
         }},
        {QStringLiteral("chevron_down"),
         [](QPainter& p, const QBrush& ink) {
             stroke(p, ink, 1.8);
             polyline(p, {{6, 9.5}, {12, 15}, {18, 9.5}});
         }},
    };
    return table;
}

}  // namespace

void _draw(QPainter& painter, const QString& kind, const QBrush& ink)
{
    // value() gives a null pointer for an unknown kind, so the painter is left untouched and the
    // canvas stays blank.
    if (const Figure figure = figures().value(kind))
        figure(painter, ink);
}

QStringList _drawn_kinds()
{
    // The keys come in hash order, which is not stable; kinds() sorts the combined list.
    return figures().keys();
}

}  // namespace icons
