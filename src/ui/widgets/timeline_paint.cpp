// The timeline's painting: strip, ruler, thumbnails, proxy shading, the range with its handles and badge, and the
// playhead.
#include "timeline.h"

#include "core/base/numbers.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "ui/formats.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

// One colour for the frame of the range, its handles and the badge text.
const QColor AMBER{theme::AMBER};

// A shade laid over the strip, from 0 (clear) to 255 (opaque). Shades add up where they overlap,
// as outside the range in a part the proxy does not cover yet.
QColor black(int alpha)
{
    return QColor(0, 0, 0, alpha);
}

}  // namespace

// ---- ruler ----

std::vector<int> Timeline::_tick_steps() const
{
    // Counted in frames, so that a view zoomed in to half a second still gets ticks.
    const double rate = std::max(1.0, fps);
    // The list has to ascend, since _major_step takes the first entry that is large enough and
    // falls back on the last. Frame steps stop below one second for that reason: 25 fps gives 1,
    // 2, 5, 10, then 25 for the first second, and 29.97 fps gives 1, 2, 5, 10, 25, then 30.
    std::vector<int> steps;
    for (const int frames : {1, 2, 5, 10, 25, 50})
        if (frames < rate)
            steps.push_back(frames);
    for (const int seconds : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600})
        steps.push_back(int(std::max<std::int64_t>(1, numbers::round_half_even(seconds * rate))));
    return steps;
}

int Timeline::_major_step() const
{
    // Major ticks stand at least 96 pixels apart, so that their labels have room, unless even the
    // coarsest step is too short. With 250 frames on 960 pixels that is 25 frames, which at 25 fps
    // picks the step of one second.
    const double want = view_len() * 96.0 / std::max(1.0, _strip().width());
    const std::vector<int> steps = _tick_steps();
    const auto found = std::find_if(steps.begin(), steps.end(), [want](int step) { return step >= want; });
    return found != steps.end() ? *found : steps.back();
}

// At 25 fps frame 90 reads 00:03:15 with frames and 00:03 without; from one hour on, the hours
// come first, so 3725 seconds read 1:02:05. The small amount taken off before rounding up keeps
// floating-point noise just above a whole number from pushing the second's first frame one too
// far.
QString Timeline::_tick_label(int frame, bool with_frames) const
{
    const double rate = std::max(1.0, fps);
    const auto whole = std::int64_t(double(frame) / rate);
    const auto two = [](std::int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString text = whole >= 3600 ? QStringLiteral("%1:%2:%3").arg(whole / 3600).arg(two(whole / 60 % 60), two(whole % 60))
                                 : QStringLiteral("%1:%2").arg(two(whole / 60), two(whole % 60));
    // Frames counted from the first one shown in that second: at a rate such as 29.97 a second starts between
    // two frames, and a rounded remainder would name a frame 30 that the second does not have.
    if (with_frames)
        text += QLatin1Char(':') + two(frame - std::int64_t(std::ceil(double(whole) * rate - 1e-9)));
    return text;
}

std::vector<Timeline::Tick> Timeline::_ruler_ticks() const
{
    const double rate = std::max(1.0, fps);
    const int major = _major_step();
    // Steps shorter than a second need the frame number in their labels, or neighbouring ticks
    // would read the same.
    const bool with_frames = major < fps;
    // Five parts for a larger step, two for a small one: 25 gives minor ticks every 5 frames, 2
    // gives every single frame, and 1 leaves no room for any.
    const int minor = major >= 5 ? std::max(1, major / 5) : std::max(1, major / 2);
    // A step of whole seconds marks the first frame of each such second: at a rate such as 29.97 a multiple of
    // the rounded step drifts off the second (the minute mark would read 00:59), and the minor steps would not
    // divide it (so no mark would ever be major).
    const double seconds = with_frames ? 0.0 : double(numbers::round_half_even(major / rate));
    // The frame of the k-th major tick. At 29.97 fps with a step of one second, k = 60 gives
    // 1798.2, rounded up to frame 1799, the first one labelled 01:00.
    const auto major_at = [&](std::int64_t k) {
        return with_frames ? k * major : std::int64_t(std::ceil(double(k) * seconds * rate - 1e-9));
    };
    const int end = view_start + view_len();
    // Starts from the major tick at or before the view, so that the minor ticks ahead of the first
    // visible major are not lost. With a frame step of 50 and a view from 130, k is 2: the tick at
    // 100 is passed over, but 130 and 140 are drawn. The loop below steps back if rounding has put
    // the estimate past the view.
    std::int64_t k = with_frames ? view_start / major : std::int64_t(double(view_start) / (seconds * rate));
    while (major_at(k) > view_start)
        --k;
    std::vector<Tick> ticks;
    for (; major_at(k) <= end; ++k) {
        const std::int64_t at = major_at(k), next = major_at(k + 1);
        if (at >= view_start)
            ticks.push_back({int(at), true, _tick_label(int(at), with_frames)});
        // Minor ticks are counted afresh from each major one, whose distance can vary by a frame
        // at fractional rates. They stop half a minor step short of the next major, so none crowds
        // or doubles it.
        for (std::int64_t f = at + minor; f <= next - minor / 2.0 && f <= end; f += minor)
            if (f >= view_start)
                ticks.push_back({int(f), false, QString()});
    }
    return ticks;
}

void Timeline::_paint_ruler(QPainter& painter) const
{
    QFont font = painter.font();
    font.setPointSize(9);
    painter.setFont(font);
    for (const Tick& tick : _ruler_ticks()) {
        const double x = _x_of(tick.frame);
        painter.setPen(QPen(QColor(255, 255, 255, tick.major ? 46 : 20), 1));
        painter.drawLine(QPointF(x, RULER_H - (tick.major ? 6 : 3)), QPointF(x, RULER_H + 1));
        if (!tick.major)
            continue;
        // The label is centred on its tick unless that would leave the widget. The tick at x = 16
        // would start its box at -29, so the box moves to the strip's left edge and the text is
        // aligned left; the right end mirrors this.
        QRectF box(x - 45, 1, 90, 14);
        Qt::Alignment align = Qt::AlignHCenter;
        if (box.left() < 0) {
            box.moveLeft(_strip().left());
            align = Qt::AlignLeft;
        } else if (box.right() > width()) {
            box.moveRight(width() - PAD);
            align = Qt::AlignRight;
        }
        painter.setPen(QColor(theme::TEXT_FAINT));
        painter.drawText(box, int(align | Qt::AlignVCenter), tick.label);
    }
}

// ---- strip contents ----

void Timeline::_paint_thumbs(QPainter& painter) const
{
    if (_tile_step <= 0)
        return;
    const QRectF strip = _strip();
    // Tiles cover stretches of time, so the width is shared among view_len frames, not among the
    // len - 1 intervals of _x_of. The n tiles that mark_thumbs fixed for this view length thus
    // fill the strip exactly.
    const double per_frame = strip.width() / view_len();
    const auto [first, last] = tile_span();
    // Walks only the cached tiles of the span; a tile without a picture leaves the track's
    // background showing.
    for (auto it = _thumbs.lower_bound(first); it != _thumbs.end() && it->first <= last; ++it) {
        const QImage& picture = it->second;
        // A null picture still occupies its tile number, so missing_thumbs does not list that
        // tile. It has to be skipped here because the scale below divides by the picture's size.
        if (picture.isNull())
            continue;
        // The extra pixel overlaps the next cell, so no thin gap shows between tiles at fractional
        // positions. A first tile that begins before the view sticks out to the left and is cut by
        // the clip path of paintEvent.
        const QRectF cell(strip.left() + (it->first * _tile_step - view_start) * per_frame, strip.top(),
                          _tile_step * per_frame + 1, strip.height());
        if (cell.right() < strip.left() || cell.left() > strip.right())
            continue;
        // The picture covers the cell, cropped around its middle.
        const double scale = std::max(cell.width() / picture.width(), strip.height() / picture.height());
        // A picture of 320 by 180 in a cell of 80 by 62 is scaled by 0.344, the larger of the two
        // ratios, so its full height is used and about 232 of its 320 columns.
        const double src_w = std::min<double>(picture.width(), cell.width() / scale);
        const double src_h = std::min<double>(picture.height(), strip.height() / scale);
        const QRectF source((picture.width() - src_w) / 2, (picture.height() - src_h) / 2, src_w, src_h);
        painter.drawImage(cell, picture, source);
    }
}

void Timeline::_paint_shading(QPainter& painter) const
{
    const QRectF strip = _strip();
    if (build < 1.0) {
        // What the proxy already covers looks lit.
        const double edge = strip.left() + strip.width() * build;
        // The fade starts 60 pixels before the edge and ends 8 after it, where the solid fill
        // takes over at the same darkness, so no seam shows.
        QLinearGradient fade(edge - 60, 0, edge + 8, 0);
        fade.setColorAt(0, black(0));
        fade.setColorAt(1, black(205));
        painter.fillRect(QRectF(edge - 60, strip.top(), 68, strip.height()), fade);
        painter.fillRect(QRectF(QPointF(edge + 8, strip.top()), QPointF(strip.right(), strip.bottom())), black(205));
    }
    const double x_in = _x_of(in_f);
    const double x_out = _x_of(out_f);
    // In a zoomed view the ends of the range can lie outside the strip, and these rectangles then
    // reach beyond it or run backwards. The clip path set by paintEvent keeps them from painting
    // there.
    painter.fillRect(QRectF(QPointF(strip.left(), strip.top()), QPointF(x_in, strip.bottom())), black(130));
    painter.fillRect(QRectF(QPointF(x_out, strip.top()), QPointF(strip.right(), strip.bottom())), black(130));
}

void Timeline::_handle(QPainter& painter, double x, bool is_in) const
{
    const QRectF strip = _strip();
    // Both handles lie inside the range, IN to the right of its frame and OUT to the left, so the
    // outer edge marks the exact position.
    const QRectF body(is_in ? x : x - 11, strip.top() - 3, 11, strip.height() + 6);
    const QString me = is_in ? QStringLiteral("in") : QStringLiteral("out");
    // The drag is checked as well because mouseMoveEvent does not update the hover target while
    // something is being dragged.
    const bool lit = _hover == me || _drag == me;
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit ? AMBER : AMBER.darker(118));
    painter.drawRoundedRect(body, 3, 3);
    painter.setPen(QPen(black(90), 1.5));
    const QPointF centre = body.center();
    painter.drawLine(QPointF(centre.x(), centre.y() - 8), QPointF(centre.x(), centre.y() + 8));
}

// The length is that of the source range: 50 frames at 25 fps count as 2 seconds whatever the
// speed, which gets a tag of its own.
QString Timeline::_badge_text() const
{
    QStringList tags{app::vn(numbers::fixed(sel_frames() / fps, 1)) + QStringLiteral(" s")};
    if (std::abs(speed - 1.0) > 1e-6)
        tags << numbers::general(speed * 100) + QLatin1Char('%');
    if (reverse)
        tags << i18n::t(QStringLiteral("misc.reverse_badge"));
    return tags.join(QStringLiteral("  ·  "));
}

void Timeline::_paint_badge(QPainter& painter) const
{
    const QRectF strip = _strip();
    QFont font = painter.font();
    font.setPointSize(9);
    font.setBold(true);
    painter.setFont(font);
    const QString text = _badge_text();
    const double w = painter.fontMetrics().horizontalAdvance(text) + 14;
    // The badge sits just right of IN, but is held inside the strip when IN is scrolled out of
    // view or close to the right end. If the strip is too narrow for it, the left limit wins.
    const double left = std::max(strip.left() + 3, std::min(_x_of(in_f) + 5, strip.right() - w - 3));
    const QRectF box(left, strip.top() + 5, w, 17);
    painter.setPen(Qt::NoPen);
    painter.setBrush(black(165));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(AMBER);
    painter.drawText(box, Qt::AlignCenter, text);
}

void Timeline::_paint_playhead(QPainter& painter) const
{
    const QRectF strip = _strip();
    const double x = _x_of(pos);
    const QColor white(QStringLiteral("#ffffff"));
    painter.setPen(QPen(white, 2));
    painter.drawLine(QPointF(x, strip.top() - 7), QPointF(x, strip.bottom() + 3));
    // The diamond is centred 8 pixels above the strip, at y = 20, so it overlaps the foot of the
    // ruler and stays clear of the pictures.
    const double cy = strip.top() - 8;
    const QPolygonF diamond{{x, cy - 4.5}, {x + 4.5, cy}, {x, cy + 4.5}, {x - 4.5, cy}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    painter.drawPolygon(diamond);
}

void Timeline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = _strip();
    QPainterPath rounded;
    rounded.addRoundedRect(strip, 4, 4);
    painter.fillPath(rounded, QColor(theme::TRACK_BG));

    // Without a clip only an empty, dashed strip is drawn, since ticks, range and playhead would
    // have nothing to refer to.
    if (total <= 1) {
        QPen dashed(QColor(255, 255, 255, 38), 1);
        dashed.setDashPattern({4, 4});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(strip, 4, 4);
        return;
    }

    _paint_ruler(painter);
    // The rounded clip applies to the pictures and the shading only. It has to be lifted before
    // the handles and the playhead, which reach above and below the strip and would be cut off.
    painter.save();
    painter.setClipPath(rounded);
    _paint_thumbs(painter);
    _paint_shading(painter);
    painter.restore();

    const double x_in = _x_of(in_f);
    const double x_out = _x_of(out_f);
    painter.setPen(QPen(AMBER, 2));
    // The brush stays off for the strip's outline further down too; with a brush set, either shape
    // would cover the pictures.
    painter.setBrush(Qt::NoBrush);
    // Inset by one pixel because the pen is two wide and is centred on the outline. The minimum
    // width keeps the frame visible when IN and OUT fall on almost the same x.
    painter.drawRect(QRectF(x_in + 1, strip.top() + 1, std::max(1.0, x_out - 1 - (x_in + 1)), strip.height() - 2));
    painter.setPen(QPen(QColor(theme::STROKE), 1));
    painter.drawRoundedRect(strip, 4, 4);
    // Later items cover earlier ones: the handles go over the frame, the badge over the handles,
    // and the playhead over everything, so it can be seen even on a trim point.
    _handle(painter, x_in, true);
    _handle(painter, x_out, false);
    _paint_badge(painter);
    _paint_playhead(painter);
}

}  // namespace widgets
