// The timeline: trim rules, view and zoom limits, the hit test, drags and pans with their signals, the tile grid
// and its cache, the ruler's steps and labels, the badge, drops, the speed menu and what it paints.
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "ui/widgets/timeline.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

using widgets::Timeline;

namespace {

// A width whose strip is 990 pixels: on a 100-frame clip every frame sits exactly 10 pixels from the next.
constexpr int EXACT_W = 990 + 2 * Timeline::PAD;

// Sends a mouse event straight to the widget. A move reports its button as held, as in a real
// drag, and a release reports none held. The default is the left button, so even a move without a
// press before it claims that button: what the widget does with a move must follow from an earlier
// press, not from the held buttons.
void send_mouse(QWidget* widget, QEvent::Type type, double x, Qt::MouseButton button = Qt::LeftButton)
{
    // The height is the same for presses, moves and releases, 30 pixels below RULER_H, so the
    // tests choose a target by x alone.
    const QPointF at(x, Timeline::RULER_H + 30);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // Qt names the button that changed only in presses and releases; a move must carry NoButton
    // there and show its button among the held ones.
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A plain picture close to 16:9 (110 by 62), so the painting tests can sample a pixel anywhere in
// a tile and know its colour beforehand.
QImage tile_picture(QColor colour)
{
    QImage image(110, 62, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

}  // namespace

// Drives a real Timeline through its setters, its public fields and synthetic events, and reads
// back fields, signals and grabbed pixels. Tests that write in_f, out_f, pos or zoom directly do
// so to set a starting state without the setters' clamping and signals. The pixel positions in the
// tests rest on the width chosen in init(), or on a strip of 960 pixels where a test resizes the
// widget.
class TestTimeline : public QObject {
    Q_OBJECT

    std::unique_ptr<Timeline> line;

    // Asks the widget for the position at the moment of the call, so the result follows the
    // current view: after a zoom or a pan the same frame gives another x.
    double x(int frame) const { return line->_x_of(frame); }

private slots:
    // The badge and the speed menu are compared with English texts, so the language is fixed
    // before the first test runs.
    void initTestCase() { i18n::set_lang(QStringLiteral("en")); }

    // Qt Test calls this before every test function and every data row, so no trim, zoom or cached
    // tile carries over from one to the next.
    void init()
    {
        // Assigning the new widget destroys the one before it. Only the width is set; the height
        // stays the widget's own.
        line = std::make_unique<Timeline>();
        line->resize(EXACT_W, line->height());
    }

    void starts_empty_and_takes_a_clip()
    {
        QCOMPARE(line->height(), 100);
        QCOMPARE(line->total, 1);
        // A clip without frames still counts as one frame, and a rate or aspect of 0 falls back to
        // 25 and 16:9. Many tests below pass 0 as the aspect for this reason.
        line->set_clip(0, 0, 0);
        QCOMPARE(line->total, 1);
        QCOMPARE(line->fps, 25.0);
        QCOMPARE(line->aspect, 16.0 / 9.0);

        // Gives zoom, build, grid and cache values other than their defaults, so that the next
        // set_clip has something to reset.
        line->set_clip(250, 30, 4.0 / 3.0);
        line->set_zoom(4);
        line->set_build(0.3);
        line->mark_thumbs(8);
        line->set_thumb(0, tile_picture(Qt::red));
        line->set_clip(100, 25, 1.5);
        QCOMPARE(line->out_f, 99);
        QCOMPARE(line->in_f, 0);
        QCOMPARE(line->zoom, 1.0);
        QCOMPARE(line->view_start, 0);
        QCOMPARE(line->build, 1.0);
        QVERIFY(line->thumbs().empty());
        // A step of 0 means that no grid has been set. The span 0 to -1 goes with it: its last
        // tile lies before its first, so a loop over it does nothing.
        QCOMPARE(line->grid_step(), 0.0);
        QCOMPARE(line->tile_span(), std::make_pair(0, -1));
    }

    // `restart` decides what happens when one point crosses the other. With true the other point
    // goes to its end of the clip: IN at 60 with OUT at 40 gives 60 to 99. With false the moving
    // point stops one frame short: the same move gives 39 to 40.
    void trim_points_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("in_before");
        QTest::addColumn<int>("out_before");
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("in_after");
        QTest::addColumn<int>("out_after");
        // IN may equal OUT when a point is set with `restart`: 99 is not past 99, so OUT stays and
        // a range of one frame is left.
        QTest::newRow("set IN at the last frame") << "in" << 0 << 99 << 99 << true << 99 << 99;
        QTest::newRow("set OUT at frame 0") << "out" << 0 << 99 << 0 << true << 0 << 0;
        QTest::newRow("set IN after OUT starts a new range") << "in" << 10 << 40 << 60 << true << 60 << 99;
        QTest::newRow("set OUT before IN starts a new range") << "out" << 50 << 80 << 20 << true << 0 << 20;
        QTest::newRow("IN dragged past OUT stops before it") << "in" << 10 << 40 << 60 << false << 39 << 40;
        QTest::newRow("OUT dragged past IN stops after it") << "out" << 50 << 80 << 20 << false << 50 << 51;
        QTest::newRow("IN inside the range") << "in" << 10 << 40 << 25 << true << 25 << 40;
        QTest::newRow("IN clamped below 0") << "in" << 10 << 40 << -5 << false << 0 << 40;
        QTest::newRow("OUT clamped past the end") << "out" << 10 << 40 << 500 << false << 10 << 99;
    }

    void trim_points()
    {
        QFETCH(QString, which);
        QFETCH(int, in_before);
        QFETCH(int, out_before);
        QFETCH(int, frame);
        QFETCH(bool, restart);
        line->set_clip(100, 25, 0);
        line->in_f = in_before;
        line->out_f = out_before;
        // Created after the clip and the starting points are in place, so it counts only the
        // signal of the one call under test.
        QSignalSpy changed(line.get(), &Timeline::trimChanged);
        if (which == QLatin1String("in"))
            line->set_in(frame, restart);
        else
            line->set_out(frame, restart);
        QTEST(line->in_f, "in_after");
        QTEST(line->out_f, "out_after");
        // One signal covers the whole change, even in the rows where both points move.
        QCOMPARE(changed.count(), 1);
    }

    void reset_trim_covers_the_clip()
    {
        line->set_clip(100, 25, 0);
        line->set_in(30);
        line->set_out(60);
        // Both ends belong to the range: 60 - 30 + 1 = 31.
        QCOMPARE(line->sel_frames(), 31);
        QSignalSpy changed(line.get(), &Timeline::trimChanged);
        line->reset_trim();
        QCOMPARE(line->in_f, 0);
        QCOMPARE(line->out_f, 99);
        QCOMPARE(changed.count(), 1);
    }

    void view_and_zoom_limits()
    {
        line->set_clip(100, 25, 0);
        // The closest zoom leaves 12 frames in view, so the limit depends on the clip's length:
        // 100 / 12, about 8.33. A request for 50 is cut to that, and 0.2 is raised to 1, the whole
        // clip.
        QCOMPARE(line->max_zoom(), 100.0 / 12);
        line->set_zoom(50);
        QCOMPARE(line->zoom, 100.0 / 12);
        QCOMPARE(line->view_len(), 12);
        line->set_zoom(0.2);
        QCOMPARE(line->zoom, 1.0);
        QCOMPARE(line->view_len(), 100);

        // Fewer frames than the least view: x positions are spread over 12 frames.
        line->set_clip(5, 25, 0);
        QCOMPARE(line->view_len(), 12);
        QCOMPARE(line->view_start, 0);
        // 5 / 12 would be below 1, but the limit does not fall under the whole-clip zoom.
        QCOMPARE(line->max_zoom(), 1.0);
        QCOMPARE(x(0), double(Timeline::PAD));
        // Frame 11 does not exist in this clip, yet it has a position: 11 gaps of 90 pixels reach
        // the strip's right end. The way back clamps to the last real frame, 4.
        QCOMPARE(x(11), double(Timeline::PAD + 990));
        QCOMPARE(line->_frame_at(Timeline::PAD + 990), 4);  // clamped to the clip
    }

    // The two cases together pin the rounding down. Rounding halves up would turn 12.5 into 13,
    // and cutting off the fraction would turn 13.5 into 13; only halves to even gives 12 and 14.
    void view_length_rounds_halves_to_even()
    {
        line->set_clip(25, 25, 0);
        line->zoom = 2.0;  // 12.5 frames
        QCOMPARE(line->view_len(), 12);
        line->set_clip(27, 25, 0);
        line->zoom = 2.0;  // 13.5 frames
        QCOMPARE(line->view_len(), 14);
    }

    void zoom_centres_and_playhead_stays_in_view()
    {
        line->set_clip(1000, 25, 0);
        QSignalSpy moved(line.get(), &Timeline::viewMoved);
        // The second argument is the frame to centre on: 500 minus half of the 250 visible frames
        // is 375.
        line->set_zoom(4, 500);  // 250 frames in view
        QCOMPARE(line->view_start, 375);
        QCOMPARE(moved.count(), 1);
        // Centring on 990 would start the view at 865, but the last start that still fills it is
        // 1000 - 250 = 750.
        line->set_zoom(4, 990);
        QCOMPARE(line->view_start, 750);  // clamped at the end
        // Frame 100 lies before the view, so the view follows the playhead. Centred on it the view
        // would begin at -25, hence the clamp to 0.
        line->set_pos(100);
        QCOMPARE(line->view_start, 0);
        line->set_pos(200);  // already in view: nothing moves
        QCOMPARE(line->view_start, 0);
        // One signal for each of the three real moves, to 375, 750 and 0. The step to frame 200
        // adds none.
        QCOMPARE(moved.count(), 3);
        line->set_pos(5000);
        QCOMPARE(line->pos, 999);
    }

    void frames_and_pixels_map_both_ways()
    {
        line->set_clip(100, 25, 0);
        for (const int frame : {0, 1, 37, 98, 99}) {
            QCOMPARE(x(frame), Timeline::PAD + 10.0 * frame);
            QCOMPARE(line->_frame_at(x(frame)), frame);
        }
        // A position goes to the nearest frame: 14.9 pixels are 1.49 frames and give 1, 15.1 are
        // 1.51 and give 2. Positions off the strip clamp to the first or last frame.
        QCOMPARE(line->_frame_at(Timeline::PAD + 14.9), 1);
        QCOMPARE(line->_frame_at(Timeline::PAD + 15.1), 2);
        QCOMPARE(line->_frame_at(-300), 0);
        QCOMPARE(line->_frame_at(5000), 99);
    }

    // The nearer handle wins if it is within 12 pixels, that distance included; anything else is
    // the playhead. At 127 IN is 11 pixels away and OUT 9, so OUT is hit. At 104 IN is exactly 12
    // away and still hit, at 103.9 it is not.
    void hit_test()
    {
        line->set_clip(100, 25, 0);
        line->in_f = 10;   // x 116
        line->out_f = 12;  // x 136
        QCOMPARE(line->_hit(126), QStringLiteral("in"));  // midway: IN wins
        QCOMPARE(line->_hit(127), QStringLiteral("out"));
        QCOMPARE(line->_hit(104), QStringLiteral("in"));
        QCOMPARE(line->_hit(103.9), QStringLiteral("head"));
        QCOMPARE(line->_hit(148), QStringLiteral("out"));
        QCOMPARE(line->_hit(600), QStringLiteral("head"));
    }

    void drags_place_the_playhead_and_the_handles()
    {
        line->set_clip(100, 25, 0);
        line->in_f = 20;
        line->out_f = 80;
        QSignalSpy seeked(line.get(), &Timeline::seeked);
        QSignalSpy started(line.get(), &Timeline::scrubStarted);
        QSignalSpy ended(line.get(), &Timeline::scrubEnded);
        QSignalSpy trimmed(line.get(), &Timeline::trimChanged);

        send_mouse(line.get(), QEvent::MouseButtonPress, x(50));
        QCOMPARE(line->drag_target(), QStringLiteral("head"));
        send_mouse(line.get(), QEvent::MouseMove, x(55));
        send_mouse(line.get(), QEvent::MouseButtonRelease, x(55));
        QCOMPARE(started.count(), 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(line->pos, 55);
        // The press seeks to 50 and the move to 55. The release at the same place adds no third
        // seek.
        QCOMPARE(seeked.count(), 2);
        QCOMPARE(seeked.at(1).at(0).toInt(), 55);
        QCOMPARE(trimmed.count(), 0);
        QVERIFY(line->drag_target().isEmpty());

        // The IN handle, dragged past OUT: it stops one frame before, and the playhead shows the handle's frame.
        send_mouse(line.get(), QEvent::MouseButtonPress, x(20) + 3);
        QCOMPARE(line->drag_target(), QStringLiteral("in"));
        send_mouse(line.get(), QEvent::MouseMove, x(95));
        QCOMPARE(line->in_f, 79);
        QCOMPARE(line->pos, 79);
        QCOMPARE(seeked.last().at(0).toInt(), 79);
        send_mouse(line.get(), QEvent::MouseButtonRelease, x(95));

        // IN now stands at 79, only 10 pixels left of OUT. The press is 2 pixels from OUT and 8
        // from IN, so it still takes OUT.
        send_mouse(line.get(), QEvent::MouseButtonPress, x(80) - 2);
        QCOMPARE(line->drag_target(), QStringLiteral("out"));
        send_mouse(line.get(), QEvent::MouseMove, x(90));
        send_mouse(line.get(), QEvent::MouseButtonRelease, x(90));
        QCOMPARE(line->out_f, 90);
        QCOMPARE(line->pos, 90);
        QCOMPARE(seeked.last().at(0).toInt(), 90);
        // Two handles were dragged, so there are at least two signals. The exact number is left
        // open, as it depends on how many events of a drag report a change.
        QVERIFY(trimmed.count() >= 2);
    }

    void without_a_clip_presses_do_nothing_but_releases_end_the_scrub()
    {
        QSignalSpy started(line.get(), &Timeline::scrubStarted);
        QSignalSpy ended(line.get(), &Timeline::scrubEnded);
        QSignalSpy seeked(line.get(), &Timeline::seeked);
        send_mouse(line.get(), QEvent::MouseButtonPress, 300);
        send_mouse(line.get(), QEvent::MouseMove, 320);
        send_mouse(line.get(), QEvent::MouseButtonRelease, 320);
        QCOMPARE(started.count(), 0);
        QCOMPARE(seeked.count(), 0);
        // The release reports an end although no scrub began. Whoever listens to scrubEnded must
        // therefore cope with an end that has no start before it.
        QCOMPARE(ended.count(), 1);
        QVERIFY(line->hover_target().isEmpty());
    }

    void middle_button_pans_only_when_zoomed()
    {
        // A strip of 960 pixels makes the pan easy to follow: at zoom 4 it shows 250 of 1000
        // frames, so dragging by one strip width moves the view by 250.
        line->resize(960 + 2 * Timeline::PAD, line->height());
        line->set_clip(1000, 25, 0);
        QSignalSpy moved(line.get(), &Timeline::viewMoved);
        send_mouse(line.get(), QEvent::MouseButtonPress, 900, Qt::MiddleButton);
        QVERIFY(!line->panning());
        send_mouse(line.get(), QEvent::MouseButtonRelease, 900, Qt::MiddleButton);

        line->set_zoom(4, 0);
        QCOMPARE(line->view_start, 0);
        // The zoom may have reported a view move of its own; clearing the spy leaves only the
        // pan's signals to count.
        moved.clear();
        QSignalSpy ended(line.get(), &Timeline::scrubEnded);
        send_mouse(line.get(), QEvent::MouseButtonPress, 900, Qt::MiddleButton);
        QVERIFY(line->panning());
        // The pointer ends at -60, outside the widget. A drag may go on there, so the position
        // must not be clamped to the strip before the distance is taken.
        send_mouse(line.get(), QEvent::MouseMove, 900 - 960, Qt::MiddleButton);  // one strip width to the left
        QCOMPARE(line->view_start, 250);                                        // one view length later
        send_mouse(line.get(), QEvent::MouseMove, 900 - 4 * 960, Qt::MiddleButton);
        QCOMPARE(line->view_start, 750);  // clamped at the end
        send_mouse(line.get(), QEvent::MouseButtonRelease, 0, Qt::MiddleButton);
        QVERIFY(!line->panning());
        QCOMPARE(moved.count(), 3);  // two moves and the end of the pan
        // Ending a pan does not count as ending a scrub, unlike the release of the left button.
        QCOMPARE(ended.count(), 0);
    }

    void hover_lights_the_handle()
    {
        line->set_clip(100, 25, 0);
        line->in_f = 20;
        line->out_f = 80;
        send_mouse(line.get(), QEvent::MouseMove, x(20) + 2);
        QCOMPARE(line->hover_target(), QStringLiteral("in"));
        QCOMPARE(line->cursor().shape(), Qt::SplitHCursor);
        send_mouse(line.get(), QEvent::MouseMove, x(50));
        QCOMPARE(line->hover_target(), QStringLiteral("head"));
        QCOMPARE(line->cursor().shape(), Qt::PointingHandCursor);
        // Sent by hand, since no real pointer leaves the widget in a test.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(line.get(), &leave);
        QVERIFY(line->hover_target().isEmpty());
    }

    // The tile's width is 62 pixels times the aspect, but at least 24, and the count is kept
    // between 3 and 80. At 16:9, 960 / 110.2 is 8.7 and gives 9. An aspect of 0.1 would make tiles
    // 6.2 wide, so 24 applies and gives 40. At a width of 4000 the strip would need over 160
    // tiles, and at 100 less than one.
    void tiles_across_the_strip()
    {
        line->resize(960 + 2 * Timeline::PAD, line->height());
        line->set_clip(1000, 25, 16.0 / 9.0);  // 110.2 pixels a tile
        QCOMPARE(line->thumb_count(), 9);
        line->set_clip(1000, 25, 0.1);  // tall frames: 24 pixels a tile
        QCOMPARE(line->thumb_count(), 40);
        line->resize(4000, line->height());
        QCOMPARE(line->thumb_count(), 80);
        line->resize(100, line->height());
        line->set_clip(1000, 25, 16.0 / 9.0);
        QCOMPARE(line->thumb_count(), 3);
    }

    // Tiles are keyed by their place in a grid that starts at the clip's first frame, not at the
    // view. That is why a pan can keep them, while another number of frames per tile makes every
    // key mean other frames and empties the cache.
    void grid_survives_panning_and_changes_with_the_step()
    {
        line->set_clip(1000, 25, 0);
        line->mark_thumbs(10);
        QCOMPARE(line->grid_step(), 100.0);
        line->set_thumb(3, tile_picture(Qt::red));
        line->mark_thumbs(10);
        QCOMPARE(int(line->thumbs().size()), 1);
        line->set_zoom(2, 600);  // half the frames per tile: the cache goes
        line->mark_thumbs(10);
        QCOMPARE(line->grid_step(), 50.0);
        QVERIFY(line->thumbs().empty());
        line->set_thumb(9, tile_picture(Qt::red));
        // The view is 350 to 849 after the zoom, so frame 900 forces it to move.
        line->set_pos(900);  // the view moves, the step does not
        line->mark_thumbs(10);
        QCOMPARE(int(line->thumbs().size()), 1);
    }

    void span_and_missing_tiles_best_first()
    {
        line->set_clip(1000, 25, 0);
        line->set_zoom(4, 500);  // view 375 … 624
        line->mark_thumbs(5);    // 50 frames a tile
        // 375 / 50 is 7.5 and 624 / 50 is 12.48, so tiles 7 to 12 touch the view. A margin of 1.0
        // adds one view length on both sides, frames 125 to 874, which gives 2 to 17.
        QCOMPARE(line->tile_span(), std::make_pair(7, 12));
        QCOMPARE(line->tile_span(1.0), std::make_pair(2, 17));
        line->set_thumb(10, tile_picture(Qt::red));
        // The middle, frame 500, is tile 10.0: tiles 9 and 10 tie, then 8 and 11, and so on, lower first.
        QCOMPARE(line->missing_thumbs(), (std::vector<int>{9, 8, 11, 7, 12}));
        // The wider span holds 16 tiles, and tile 10 is already there.
        QCOMPARE(int(line->missing_thumbs(1.0).size()), 15);
        QCOMPARE(line->missing_thumbs(1.0).front(), 9);

        line->set_clip(1000, 25, 0);
        // set_clip dropped the grid along with the tiles, so nothing can be asked for until
        // mark_thumbs is called again.
        QVERIFY(line->missing_thumbs().empty());  // no grid yet

        // The whole clip in ten tiles: the tile that would begin at its end shows nothing and is not asked for.
        line->mark_thumbs(10);
        QCOMPARE(line->tile_span(), std::make_pair(0, 9));
        QCOMPARE(int(line->missing_thumbs().size()), 10);
    }

    // Fills the cache up to its cap and adds one more. Tile -300 is about 304 tiles from the
    // middle and the new tile 300 about 295, so the old one goes. Tiles outside the clip are used
    // here only to get enough distinct keys.
    void cache_drops_the_farthest_past_the_cap()
    {
        line->set_clip(100000, 25, 0);
        line->mark_thumbs(10);  // 10000 frames a tile; the view's middle, frame 50000, is tile 5.0
        for (int k = 0; k < Timeline::TILE_CAP; ++k)
            line->set_thumb(k - 300, tile_picture(Qt::red));
        QCOMPARE(int(line->thumbs().size()), Timeline::TILE_CAP);
        line->set_thumb(300, tile_picture(Qt::red));
        QCOMPARE(int(line->thumbs().size()), Timeline::TILE_CAP);
        QVERIFY(!line->thumbs().count(-300));  // farthest from the middle
        QVERIFY(line->thumbs().count(300));
        QVERIFY(line->thumbs().count(-299));
    }

    void build_indicator_ignores_tiny_steps()
    {
        line->set_clip(100, 25, 0);
        line->set_build(0.0);
        QCOMPARE(line->build, 0.0);
        // A step of 0.002 is dropped and the stored value stays at 0.0, so the next step is
        // measured from 0.0 and not from the ignored value. Values above 1 are cut to 1.
        line->set_build(0.002);
        QCOMPARE(line->build, 0.0);
        line->set_build(0.01);
        QCOMPARE(line->build, 0.01);
        line->set_build(7);
        QCOMPARE(line->build, 1.0);
    }

    void ruler_steps()
    {
        line->resize(960 + 2 * Timeline::PAD, line->height());
        line->set_clip(250, 25, 0);
        QCOMPARE(line->_major_step(), 25);  // want is 25 frames: one second
        const std::vector<int> steps = line->_tick_steps();
        // Frame counts come first, then whole seconds turned into frames: 25, 50 and 125 are 1, 2
        // and 5 seconds at this rate. The last, 90000, is one hour.
        QCOMPARE(std::vector<int>(steps.begin(), steps.begin() + 7), (std::vector<int>{1, 2, 5, 10, 25, 50, 125}));
        QCOMPARE(steps.back(), 90000);

        line->set_clip(250, 29.97, 0);
        const std::vector<int> ntsc = line->_tick_steps();
        // At 29.97 a second is rounded to 30 frames, so 25 remains as a step shorter than a
        // second.
        QCOMPARE(std::vector<int>(ntsc.begin(), ntsc.begin() + 6), (std::vector<int>{1, 2, 5, 10, 25, 30}));

        line->set_clip(10000000, 25, 0);
        QCOMPARE(line->_major_step(), 90000);  // nothing is coarse enough: the coarsest
        line->set_clip(100, 25, 0);
        line->set_zoom(100);  // 12 frames across 960 pixels
        // Single frames are 80 pixels apart here, which is too close for labels, so the next step,
        // 2, is taken.
        QCOMPARE(line->_major_step(), 2);
    }

    // The flag adds the frame within the second: 37 at 25 a second is 1 second and 12 frames.
    // Hours appear only from one hour on, so 3725 seconds read 1:02:05 while 75 read 01:15.
    void tick_labels()
    {
        line->set_clip(250, 25, 0);
        QCOMPARE(line->_tick_label(37, true), QStringLiteral("00:01:12"));
        QCOMPARE(line->_tick_label(25 * 75, false), QStringLiteral("01:15"));
        QCOMPARE(line->_tick_label(25 * 3725, false), QStringLiteral("1:02:05"));
        line->set_clip(250, 0.5, 0);  // rates below 1 count as 1
        QCOMPARE(line->_tick_label(61, false), QStringLiteral("01:01"));
    }

    // Every label the ruler draws is the clip's own time of its tick, minutes:seconds(:frames), whatever the
    // length and the zoom. The rate is a fraction, so the expected time is worked out in whole numbers.
    void ruler_labels_are_the_clips_time_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("rate_num");
        QTest::addColumn<int>("rate_den");
        QTest::addColumn<bool>("zoomed");
        // The rate is kept as numerator and denominator because 30000/1001 has no exact double;
        // the test works with whole numbers and divides only for set_clip.
        const struct {
            const char* name;
            int frames, num, den;
        } clips[] = {{"0.5 s at 25", 13, 25, 1},
                     {"1 s at 25", 25, 25, 1},
                     {"1 s at 29.97", 30, 30000, 1001},
                     {"4 s at 30", 120, 30, 1},
                     {"4 s at 23.976", 96, 24000, 1001},
                     {"10 min at 25", 15000, 25, 1},
                     {"10 min at 29.97", 17982, 30000, 1001}};
        for (const auto& clip : clips)
            for (const bool zoomed : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(clip.name),
                                                                      zoomed ? QStringLiteral("zoomed in")
                                                                             : QStringLiteral("whole clip"))))
                    << clip.frames << clip.num << clip.den << zoomed;
    }

    void ruler_labels_are_the_clips_time()
    {
        QFETCH(int, frames);
        QFETCH(int, rate_num);
        QFETCH(int, rate_den);
        QFETCH(bool, zoomed);
        line->resize(960 + 2 * Timeline::PAD, line->height());
        line->set_clip(frames, double(rate_num) / rate_den, 0);
        // Centring two thirds into the clip makes the view start after frame 0, so the labels must
        // count from the clip's start and not from the view's.
        if (zoomed)
            line->set_zoom(line->max_zoom(), frames * 2 / 3);
        const std::vector<Timeline::Tick> ticks = line->_ruler_ticks();
        QStringList labels;
        const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
        for (const Timeline::Tick& tick : ticks) {
            QVERIFY(tick.frame >= line->view_start && tick.frame <= line->view_start + line->view_len());
            // Minor ticks are checked only for lying in the view; the text is compared for major
            // ones alone.
            if (!tick.major)
                continue;
            // The second the frame is shown in, and the frame's place among the frames shown in that second.
            const qint64 second = qint64(tick.frame) * rate_den / rate_num;
            // Rounded up, since a second begins at the first frame that is not before it. At
            // 30000/1001, second 1 begins at 29.97, so frame 30 is its frame 0 and reads 00:01:00,
            // while frame 29 is still 00:00:29.
            const qint64 first_of_second = (second * rate_num + rate_den - 1) / rate_den;
            QString expected = QStringLiteral("%1:%2").arg(two(second / 60), two(second % 60));
            const int step = line->_major_step();
            // Asks in whole numbers whether the step is shorter than a second. At 30000/1001 a
            // step of 25 gives 25025, below 30000, and shows frames; a step of 30 gives 30030 and
            // does not.
            if (qint64(step) * rate_den < qint64(rate_num))
                expected += QLatin1Char(':') + two(tick.frame - first_of_second);
            else  // a step of whole seconds marks whole seconds: the minute mark reads 01:00
                QCOMPARE(second % qRound64(double(step) * rate_den / rate_num), 0);
            QCOMPARE(tick.label, expected);
            labels << tick.label;
        }
        QVERIFY2(labels.size() >= 3, qPrintable(labels.join(u' ')));
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());  // no two alike
    }

    void badge_text()
    {
        line->set_clip(100, 25, 0);
        line->in_f = 10;
        line->out_f = 69;
        // Frames 10 to 69 are 60 frames, 2.4 seconds at 25. The speed does not change this figure:
        // it stays 2,4 s at 150% and at 30%, and normal speed adds no part of its own.
        QCOMPARE(line->_badge_text(), QStringLiteral("2,4 s"));
        line->set_speed(1.5, true);
        QCOMPARE(line->_badge_text(), QStringLiteral("2,4 s  ·  150%  ·  REVERSED"));
        line->set_speed(0.3, false);
        QCOMPARE(line->_badge_text(), QStringLiteral("2,4 s  ·  30%"));
    }

    void drops_by_file_ending_as_a_copy()
    {
        line->setAcceptDrops(true);  // as the main window does
        QTemporaryDir dir;
        // Capitals in the ending and accents in the name check that the ending is matched in any
        // case and that the path arrives unchanged. Neither file is ever created, so only the name
        // can decide.
        const QString video = dir.filePath(QStringLiteral("shot 01 ÉTÉ.MOV"));
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        struct Case {
            QList<QUrl> urls;
            Qt::DropActions offered;
            bool accepted;
            Qt::DropAction action;
        };
        // Copy is preferred, then link; an offer of move alone is refused. The second case puts
        // the video behind a text file, so the first usable address counts, not the first in the
        // list. The last one has a video ending but is not a local file.
        const QList<Case> cases{
            {{QUrl::fromLocalFile(video)}, Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction},
            {{QUrl::fromLocalFile(text), QUrl::fromLocalFile(video)}, Qt::CopyAction, true, Qt::CopyAction},
            {{QUrl::fromLocalFile(video)}, Qt::LinkAction | Qt::MoveAction, true, Qt::LinkAction},
            {{QUrl::fromLocalFile(video)}, Qt::MoveAction, false, Qt::MoveAction},
            {{QUrl::fromLocalFile(text)}, Qt::CopyAction, false, Qt::CopyAction},
            {{QUrl(QStringLiteral("https://example.com/a.mp4"))}, Qt::CopyAction, false, Qt::CopyAction},
        };
        for (const Case& c : cases) {
            QMimeData data;
            data.setUrls(c.urls);
            QDragEnterEvent enter(QPoint(100, 50), c.offered, &data, Qt::LeftButton, Qt::NoModifier);
            // Proposes a move on purpose, so the widget must choose the action itself. After a
            // move the source program may remove its original.
            enter.setDropAction(Qt::MoveAction);
            QApplication::sendEvent(line.get(), &enter);
            QCOMPARE(enter.isAccepted(), c.accepted);

            QSignalSpy dropped(line.get(), &Timeline::fileDropped);
            QDropEvent drop(QPointF(100, 50), c.offered, &data, Qt::LeftButton, Qt::NoModifier);
            drop.setDropAction(Qt::MoveAction);
            QApplication::sendEvent(line.get(), &drop);
            QCOMPARE(drop.isAccepted(), c.accepted);
            QCOMPARE(dropped.count(), c.accepted ? 1 : 0);
            if (c.accepted) {
                QCOMPARE(drop.dropAction(), c.action);
                QCOMPARE(dropped.at(0).at(0).toString(), video);
            }
        }
    }

    void speed_menu_checks_the_speed_and_reports_a_choice()
    {
        line->set_clip(100, 25, 0);
        line->set_speed(1.5, false);
        QMenu* menu = line->_speed_menu();
        const QList<QAction*> actions = menu->actions();
        // Title, separator and five speeds. The tests below go by position: 2 is 30%, 4 is 100%
        // and 5 is 150%.
        QCOMPARE(actions.size(), 7);
        QCOMPARE(actions[0]->text(), QStringLiteral("GIF speed"));
        QVERIFY(!actions[0]->isEnabled());
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[4]->text(), QStringLiteral("100%, normal"));
        QVERIFY(actions[5]->isChecked());
        QVERIFY(!actions[4]->isChecked());
        QSignalSpy picked(line.get(), &Timeline::speedPicked);
        actions[2]->trigger();
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toDouble(), 0.3);
        delete menu;
    }

    void context_menu_only_over_the_range_and_it_ends_the_drag()
    {
        line->set_clip(100, 25, 0);
        line->in_f = 20;
        line->out_f = 40;
        QSignalSpy ended(line.get(), &Timeline::scrubEnded);
        // Sends the press that comes before a context menu on a real right click, then the menu
        // event itself, and returns whether a menu is open afterwards. The menu must be opened
        // without waiting for a choice, or the call would never come back.
        const auto open_menu_at = [this](double at) {
            send_mouse(line.get(), QEvent::MouseButtonPress, at, Qt::RightButton);
            const QPoint point(int(at), 50);
            QContextMenuEvent event(QContextMenuEvent::Mouse, point, line->mapToGlobal(point));
            QApplication::sendEvent(line.get(), &event);
            QMenu* menu = line->findChild<QMenu*>();
            const bool shown = menu && menu->isVisible();
            // Removed at once, so that the next search among the children cannot find this menu.
            // Deleting null is allowed when none was opened.
            delete menu;
            return shown;
        };
        QVERIFY(!open_menu_at(x(60)));
        QCOMPARE(line->pos, 60);  // the right press still moved the playhead
        send_mouse(line.get(), QEvent::MouseButtonRelease, x(60), Qt::RightButton);
        ended.clear();
        QVERIFY(open_menu_at(x(30)));
        // No release is sent after this press, so the single end comes from opening the menu. An
        // open menu takes the mouse for itself, and without this the drag would stay active.
        QCOMPARE(ended.count(), 1);
        QVERIFY(line->drag_target().isEmpty());
    }

    void paints_an_empty_strip_without_range_or_playhead()
    {
        line->show();
        const QImage shot = line->grab().toImage();
        const QRect strip = line->_strip().toRect();
        // Stays 10 pixels away from the strip's ends and samples every seventh column at mid
        // height, where a range outline, handle or playhead would show as another colour.
        for (int px = strip.left() + 10; px < strip.right() - 10; px += 7)
            QCOMPARE(QColor(shot.pixel(px, strip.center().y())), QColor(theme::TRACK_BG));
    }

    void paints_thumbnails_range_and_playhead()
    {
        line->show();
        line->set_clip(100, 25, 16.0 / 9.0);
        line->in_f = 30;
        line->out_f = 70;
        line->pos = 50;
        const int n = line->thumb_count();
        line->mark_thumbs(n);
        for (int k = 0; k < n; ++k)
            line->set_thumb(k, tile_picture(QColor(40, 160, 220)));
        const QImage shot = line->grab().toImage();
        const int mid_y = int(line->_strip().center().y()) + 20;  // below the badge
        // Inside the range the picture shows as it is; outside it is darkened to about half.
        const QColor inside(shot.pixel(int(x(60)), mid_y));
        // 220 * 125 / 255 is 107, what a black cover of alpha 130 leaves of the blue channel.
        // Frame 10 lies before IN at 30, and frame 60 lies inside the range, clear of the playhead
        // at 50.
        const QColor outside(shot.pixel(int(x(10)), mid_y));
        QVERIFY2(qAbs(inside.blue() - 220) <= 2, qPrintable(inside.name()));
        QVERIFY2(qAbs(outside.blue() - 220 * 125 / 255) <= 3, qPrintable(outside.name()));
        // The playhead is white, the range's outline amber.
        QCOMPARE(QColor(shot.pixel(int(x(50)), mid_y)), QColor(Qt::white));
        // Frame 45 is between IN and the playhead, so the top edge there shows the outline and
        // neither a handle nor the playhead.
        QCOMPARE(QColor(shot.pixel(int(x(45)), int(line->_strip().top()) + 1)), QColor(theme::AMBER));
    }

    void proxy_shading_darkens_what_is_not_built()
    {
        line->show();
        line->set_clip(100, 25, 16.0 / 9.0);
        const int n = line->thumb_count();
        line->mark_thumbs(n);
        for (int k = 0; k < n; ++k)
            line->set_thumb(k, tile_picture(QColor(200, 200, 200)));
        // A quarter is built, so the sample at 10% of the strip keeps its picture and the one at
        // 60% is covered. 200 * 50 / 255 is 39, darker than the area outside the range. The range
        // is the whole clip here, so that other shading plays no part.
        line->set_build(0.25);
        const QImage shot = line->grab().toImage();
        const int y = int(line->_strip().center().y()) + 20;
        const QRectF strip = line->_strip();
        const int lit = QColor(shot.pixel(int(strip.left() + strip.width() * 0.1), y)).red();
        const int dark = QColor(shot.pixel(int(strip.left() + strip.width() * 0.6), y)).red();
        QVERIFY2(lit > 190, qPrintable(QString::number(lit)));
        QVERIFY2(qAbs(dark - 200 * 50 / 255) <= 3, qPrintable(QString::number(dark)));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestTimeline)
#include "test_timeline.moc"
