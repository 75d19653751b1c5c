// The video view: shrinking and grading of the frames it is handed, fast mode, the crop box (grips, drags,
// keys, cursors), drops, the flash and what it paints.
#include "core/export/encoder.h"
#include "core/base/file_checks.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/widgets/video_view.h"

#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <unistd.h>
#include <memory>

using widgets::VideoView;

namespace {

// Solid colour frames let a test name the exact value of a pixel. The default grey of 120 is also
// the one the overlay test blends its expected colours from.
QImage frame(int w, int h, QColor colour = QColor(120, 120, 120))
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// Hands the event straight to the widget and returns after its handler has run, so results can be
// checked on the next line. The point is in widget coordinates.
void send_mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt reports a button as no longer held in its own release event, and a move names no button
    // as its cause, only the ones held. Every move sent here therefore says the button is down,
    // even when no press came before.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The result tells whether the view took the key. An ignored key event goes on to the parent, but
// the view under test has none, so nobody else can accept it.
bool send_key(QWidget* widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// The caller must keep the returned data alive as long as the events built on it, as a Qt drag or
// drop event stores only the pointer.
std::unique_ptr<QMimeData> files(const QList<QUrl>& urls, bool from_board = false)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    // The mark of a drag that began on the application's own clip board. The tests below expect
    // such a drag to be refused even though it carries a local file.
    if (from_board)
        data->setData(QString(VideoView::BOARD_DRAG), QByteArray("clip"));
    return data;
}

}  // namespace

// Each test gets a new view and a flat grade from init(). The view works on the member grade
// itself: a drag writes the new crop into it and the tests read it back from there, so the object
// must outlive the view.
class TestVideoView : public QObject {
    Q_OBJECT

    std::unique_ptr<VideoView> view;
    grade::Grade grade;

    // A 400 × 300 view showing a 400 × 300 frame: screen pixels and frame fractions map one to one.
    void crop_setup()
    {
        // A frame of the view's own size has no letterbox around it. The box is given as left,
        // top, width and height in fractions, so 0.1 and 0.8 leave a crop of 10 on each side, as
        // the crop fields count in percent.
        view->resize(400, 300);
        view->set_image(frame(400, 300));
        grade.set_crop_box(0.1, 0.1, 0.8, 0.8);
        view->set_crop_mode(true);
    }

    // Jumps from the start to the end in a single move, so a test sees one crop change per drag.
    // Tests that need several steps send the events themselves.
    void drag(QPointF from, QPointF to)
    {
        send_mouse(view.get(), QEvent::MouseButtonPress, from);
        send_mouse(view.get(), QEvent::MouseMove, to);
        send_mouse(view.get(), QEvent::MouseButtonRelease, to);
    }

private slots:
    void initTestCase()
    {
        i18n::set_lang(QStringLiteral("en"));
    }

    // The grade is put back before the new view is given it, so no crop or exposure is left over
    // from the test before.
    void init()
    {
        grade = grade::Grade();
        view = std::make_unique<VideoView>();
        view->set_grade(grade);
    }

    // Members are destroyed in reverse order, the grade before the view. Dropping the view here
    // keeps it from outliving the grade it points to after the last test.
    void cleanup() { view.reset(); }

    void settings_of_the_widget()
    {
        QCOMPARE(view->minimumSize(), QSize(360, 200));
        QVERIFY(view->acceptDrops());
        QCOMPARE(view->focusPolicy(), Qt::ClickFocus);
        QVERIFY(view->autoFillBackground());
    }

    // Only the width is limited, to 1600, and the height follows in proportion: 1080 × 1600 / 1920
    // = 900. The portrait row shows that a height above the limit stays, and that a fraction is
    // rounded: 3840 × 1600 / 2160 = 2844.4 becomes 2844.
    void frames_are_shrunk_to_the_display_width_data()
    {
        QTest::addColumn<QSize>("given");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("1920 wide") << QSize(1920, 1080) << QSize(1600, 900);
        QTest::newRow("1280 wide") << QSize(1280, 720) << QSize(1280, 720);
        QTest::newRow("exactly 1600") << QSize(1600, 1200) << QSize(1600, 1200);
        QTest::newRow("portrait 2160 wide") << QSize(2160, 3840) << QSize(1600, 2844);
    }
    void frames_are_shrunk_to_the_display_width()
    {
        QFETCH(QSize, given);
        view->set_image(frame(given.width(), given.height()));
        QTEST(view->raw().size(), "kept");
        QCOMPARE(view->image().size(), view->raw().size());  // a flat grade cooks nothing
        // The small copy exists only in fast mode.
        QVERIFY(view->raw_nhanh().isNull());
    }

    void fast_mode()
    {
        view->set_nhanh(true);  // no frame yet: nothing to shrink, nothing to show
        QVERIFY(view->raw().isNull());
        QVERIFY(view->image().isNull());
        view->set_image(frame(1920, 1080));
        // The small copy is 640 wide, and 1080 × 640 / 1920 gives its height of 360. The shown
        // image is made from this copy, so it has the same size.
        QCOMPARE(view->raw_nhanh().size(), QSize(640, 360));
        QCOMPARE(view->image().size(), QSize(640, 360));
        // Leaving fast mode shows the sharp frame at once.
        view->set_nhanh(false);
        QVERIFY(view->raw_nhanh().isNull());
        QCOMPARE(view->image().size(), QSize(1600, 900));
    }

    void grade_changes_regrade_the_held_frame()
    {
        view->set_image(frame(320, 180));
        // Copied out as a value, because the shown image is replaced by the regrade.
        const QRgb before = view->image().pixel(160, 90);
        grade.exposure = 60;
        // The same object is handed over again with a changed field, so the view has to regrade
        // even though it already holds this grade.
        view->set_grade(grade);
        QVERIFY(qRed(view->image().pixel(160, 90)) > qRed(before));
    }

    void crop_mode_shows_the_whole_frame()
    {
        view->set_image(frame(320, 180, QColor(200, 200, 200)));
        // 25 percent of 320 is 80 columns, so the pixel read below at x = 10 lies well inside the
        // cut part.
        grade.crop_l = 25;
        view->set_grade(grade);
        // Outside crop mode the cut part is black; under the crop box the whole frame shows, colour graded only.
        QCOMPARE(qRed(view->image().pixel(10, 90)), 0);
        view->set_crop_mode(true);
        QCOMPARE(qRed(view->image().pixel(10, 90)), 200);
        // Without tracking, Qt sends moves only while a button is down, and the cursor could not
        // follow the grips on a mere hover. It is switched off again with the mode.
        QVERIFY(view->hasMouseTracking());
        view->set_crop_mode(false);
        QVERIFY(!view->hasMouseTracking());
    }

    // The scale is the smaller of the two ratios and the rest is split evenly. For 200 × 100 it is
    // min(2, 3) = 2, giving 400 × 200 with 50 above and below; for 100 × 300 it is min(4, 1) = 1,
    // leaving 150 on the left and right.
    void letterbox_rectangle()
    {
        view->resize(400, 300);
        QCOMPARE(view->_fit_rect(), QRectF(0, 0, 400, 300));  // nothing shown: the whole view
        view->set_image(frame(200, 100));
        QCOMPARE(view->_fit_rect(), QRectF(0, 50, 400, 200));  // small frames are enlarged
        view->set_image(frame(100, 300));
        QCOMPARE(view->_fit_rect(), QRectF(150, 0, 100, 300));
    }

    // A grip reaches 8 px to both sides of its edge, the eighth included. Distance counts for each
    // axis on its own, so (32, 22) still hits the corner though it is over 11 px away in a
    // straight line. Where two edges are in reach the corner wins, as at (355, 265).
    void grips_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("grip");
        // The box spans 40..360 × 30..270.
        QTest::newRow("8 px outside top-left") << QPointF(32, 22) << "tl";
        QTest::newRow("9 px outside top-left") << QPointF(31, 21) << "";
        QTest::newRow("top-right corner") << QPointF(360, 30) << "tr";
        QTest::newRow("bottom-left corner") << QPointF(40, 270) << "bl";
        QTest::newRow("bottom-right inside") << QPointF(355, 265) << "br";
        QTest::newRow("top edge") << QPointF(200, 35) << "t";
        QTest::newRow("bottom edge outside") << QPointF(200, 278) << "b";
        QTest::newRow("left edge from inside") << QPointF(47, 150) << "l";
        QTest::newRow("right edge") << QPointF(360, 150) << "r";
        QTest::newRow("inside, 9 px from an edge") << QPointF(49, 150) << "in";
        QTest::newRow("middle") << QPointF(200, 150) << "in";
        QTest::newRow("outside") << QPointF(10, 150) << "";
    }
    void grips()
    {
        QFETCH(QPointF, at);
        crop_setup();
        QCOMPARE(view->_box_rect(), QRectF(40, 30, 320, 240));
        QTEST(view->_hit(at), "grip");
    }

    // No press comes before these moves, so no drag is running and the view only picks a cursor.
    // Opposite corners share a diagonal: top-left leans one way, top-right the other.
    void hover_cursor_follows_the_grip()
    {
        crop_setup();
        send_mouse(view.get(), QEvent::MouseMove, QPointF(40, 30));
        QCOMPARE(view->cursor().shape(), Qt::SizeFDiagCursor);
        send_mouse(view.get(), QEvent::MouseMove, QPointF(360, 30));
        QCOMPARE(view->cursor().shape(), Qt::SizeBDiagCursor);
        send_mouse(view.get(), QEvent::MouseMove, QPointF(200, 30));
        QCOMPARE(view->cursor().shape(), Qt::SizeVerCursor);
        send_mouse(view.get(), QEvent::MouseMove, QPointF(360, 150));
        QCOMPARE(view->cursor().shape(), Qt::SizeHorCursor);
        send_mouse(view.get(), QEvent::MouseMove, QPointF(200, 150));
        QCOMPARE(view->cursor().shape(), Qt::SizeAllCursor);
        send_mouse(view.get(), QEvent::MouseMove, QPointF(5, 5));
        QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
    }

    void left_edge_dragged_past_the_right_stops_short()
    {
        crop_setup();
        QSignalSpy changed(view.get(), &VideoView::cropChanged);
        // The pointer ends at 395 / 400 = 0.9875, beyond the right edge at 0.9. The left edge
        // stops 0.02 before that one, at 0.88, instead of pushing it along or turning the box
        // inside out.
        drag(QPointF(40, 150), QPointF(395, 150));
        QCOMPARE(changed.count(), 1);
        // The grip can still be read after the release.
        QCOMPARE(view->grip(), QStringLiteral("l"));
        QCOMPARE(grade.crop_l, 88.0);  // 0.02 wide
        QCOMPARE(grade.crop_r, 10.0);  // the right edge stays
        QCOMPARE(grade.crop_t, 10.0);
        QCOMPARE(grade.crop_b, 10.0);
    }

    void corner_drag_moves_two_edges()
    {
        crop_setup();
        drag(QPointF(360, 270), QPointF(300, 240));  // br by −0.15, −0.1
        // The right edge goes from 0.9 to 0.75, which leaves 25 percent cut off, and the bottom
        // edge from 0.9 to 0.8, which leaves 20. The two edges that meet in the opposite corner
        // stay.
        QCOMPARE(grade.crop_r, 25.0);
        QCOMPARE(grade.crop_b, 20.0);
        QCOMPARE(grade.crop_l, 10.0);
        QCOMPARE(grade.crop_t, 10.0);
    }

    // Moving keeps the size, so with a width and height of 0.8 the left and top can only lie
    // between 0 and 0.2. The small move is 20 / 400 and 15 / 300, both 0.05, which takes 0.1 to
    // 0.15.
    void moving_the_box_never_leaves_the_frame_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("box");
        QTest::newRow("far right and down") << QPointF(900, 900) << QRectF(0.2, 0.2, 0.8, 0.8);
        QTest::newRow("far left and up") << QPointF(-500, -500) << QRectF(0, 0, 0.8, 0.8);
        QTest::newRow("a little") << QPointF(220, 165) << QRectF(0.15, 0.15, 0.8, 0.8);
    }
    void moving_the_box_never_leaves_the_frame()
    {
        QFETCH(QPointF, to);
        QFETCH(QRectF, box);
        crop_setup();
        drag(QPointF(200, 150), to);
        QCOMPARE(view->grip(), QStringLiteral("in"));
        QCOMPARE(grade.crop_box(), box);
    }

    void drags_always_start_from_the_box_at_the_press()
    {
        crop_setup();
        send_mouse(view.get(), QEvent::MouseButtonPress, QPointF(360, 150));
        // Eight moves of a quarter percent each: rounded move by move, the edge would never leave 10 %.
        for (int x = 361; x <= 368; ++x)
            send_mouse(view.get(), QEvent::MouseMove, QPointF(x, 150));
        send_mouse(view.get(), QEvent::MouseButtonRelease, QPointF(368, 150));
        // The whole way from the press counts: 8 / 400 is 2 percent, so the right crop goes from
        // 10 to 8.
        QCOMPARE(grade.crop_r, 8.0);
    }

    void presses_outside_the_box_and_outside_crop_mode_do_nothing()
    {
        crop_setup();
        QSignalSpy changed(view.get(), &VideoView::cropChanged);
        // The press decides. It lands 30 px left of the box, so the drag stays without effect
        // although it ends inside.
        drag(QPointF(10, 150), QPointF(100, 150));
        view->set_crop_mode(false);
        drag(QPointF(200, 150), QPointF(300, 150));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(grade.crop_l, 10.0);
    }

    void keys_in_and_out_of_crop_mode()
    {
        QSignalSpy closed(view.get(), &VideoView::cropClosed);
        QVERIFY(!send_key(view.get(), Qt::Key_Escape));  // passed on to the window
        QCOMPARE(closed.count(), 0);

        // The signal's argument tells the two ways of closing apart: false for Escape, true for
        // Return and Enter. The latter two are separate key codes in Qt, the main key and the one
        // on the number pad, so both are tried.
        view->set_crop_mode(true);
        QVERIFY(send_key(view.get(), Qt::Key_Escape));
        QVERIFY(send_key(view.get(), Qt::Key_Return));
        QVERIFY(send_key(view.get(), Qt::Key_Enter));
        QVERIFY(!send_key(view.get(), Qt::Key_Space));
        QCOMPARE(closed.count(), 3);
        QCOMPARE(closed.at(0).at(0).toBool(), false);
        QCOMPARE(closed.at(1).at(0).toBool(), true);
        QCOMPARE(closed.at(2).at(0).toBool(), true);
    }

    // The first local file wins, whatever its extension, and links are skipped. A drag from the
    // clip board gives no path even with a local file in it. An empty path in a row stands for no
    // result, as the test maps a missing value to that.
    void drop_path_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("board");
        QTest::addColumn<QString>("path");
        QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile("/clips/một clip.mov"),
                                                  QUrl::fromLocalFile("/clips/b.mp4")}
                                   << false << "/clips/một clip.mov";
        QTest::newRow("first local one") << QList<QUrl>{QUrl("https://example.com/v.mp4"),
                                                        QUrl::fromLocalFile("/clips/b.mp4")}
                                         << false << "/clips/b.mp4";
        QTest::newRow("any extension") << QList<QUrl>{QUrl::fromLocalFile("/clips/notes.txt")} << false
                                       << "/clips/notes.txt";
        QTest::newRow("only links") << QList<QUrl>{QUrl("https://example.com/v.mp4")} << false << "";
        QTest::newRow("no urls") << QList<QUrl>{} << false << "";
        QTest::newRow("from the clip board") << QList<QUrl>{QUrl::fromLocalFile("/cache/board/a.gif")} << true << "";
    }
    void drop_path()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, board);
        QFETCH(QString, path);
        const auto data = files(urls, board);
        QCOMPARE(VideoView::_drop_path(data.get()).value_or(QString()), path);
    }

    // A file named on a system with another encoding: its drop's URL carries bytes that are no UTF-8.
    void a_dropped_name_that_is_not_utf8_opens_that_file()
    {
        QTemporaryDir folder;
        // The bytes ff and fe never occur in UTF-8. The literal is split after them because a hex
        // escape takes in every hex digit that follows, and the b of "bytes" is one.
        const QByteArray name = QFile::encodeName(folder.path()) + "/bad\xff\xfe" "bytes.mp4";
        // Created by the system call, which takes the name as raw bytes; a QString could not carry
        // these two unchanged.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0 && ::write(fd, "the video", 9) == 9);
        ::close(fd);
        // Encodes the raw bytes one by one and keeps the slashes, so the URL holds %FF and %FE as
        // they are in the file's name.
        const QUrl url = QUrl::fromEncoded("file://" + name.toPercentEncoding("/"));
        const auto data = files({url});
        const QString path = VideoView::_drop_path(data.get()).value_or(QString());
        QFile dropped(path);
        QVERIFY2(dropped.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(dropped.readAll(), QByteArray("the video"));
        // Asked again at every move of a drag: the same open file.
        QCOMPARE(VideoView::_drop_path(data.get()).value_or(QString()), path);
        // Named as the user knows it where the window shows or derives a name.
        QCOMPARE(file_checks::shown_path(path), folder.path() + QStringLiteral("/bad\uFFFD\uFFFDbytes.mp4"));
        encoder::Settings settings;
        QVERIFY2(encoder::suggest_name(path, settings).startsWith(QStringLiteral("bad\uFFFD\uFFFDbytes_")),
                 qPrintable(encoder::suggest_name(path, settings)));
    }

    void drag_and_drop()
    {
        view->resize(400, 300);
        QSignalSpy dropped(view.get(), &VideoView::fileDropped);
        const auto board = files({QUrl::fromLocalFile("/cache/a.gif")}, true);
        QDragEnterEvent refused(QPoint(100, 100), Qt::CopyAction, board.get(), Qt::LeftButton, Qt::NoModifier);
        // A refused drag must not switch on the drop highlight state either.
        QApplication::sendEvent(view.get(), &refused);
        QVERIFY(!refused.isAccepted());
        QVERIFY(!view->drag_active());

        const auto two = files({QUrl::fromLocalFile("/clips/a.mov"), QUrl::fromLocalFile("/clips/b.mov")});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(view->drag_active());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
        // The drop itself has to end the drag state, as Qt sends no leave event after a drop. Of
        // the two files only the first is announced, in one signal.
        QApplication::sendEvent(view.get(), &drop);
        QVERIFY(!view->drag_active());
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toString(), QStringLiteral("/clips/a.mov"));

        // A file manager offering copy and move, proposing move: the file is only read, so it is taken as a copy.
        QDragEnterEvent offer(QPoint(100, 100), Qt::CopyAction | Qt::MoveAction, two.get(), Qt::LeftButton,
                              Qt::NoModifier);
        offer.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(view.get(), &offer);
        QCOMPARE(offer.dropAction(), Qt::CopyAction);
        QDropEvent offered(QPointF(100, 100), Qt::CopyAction | Qt::MoveAction, two.get(), Qt::LeftButton,
                           Qt::NoModifier);
        offered.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(view.get(), &offered);
        QVERIFY(offered.isAccepted());
        QCOMPARE(offered.dropAction(), Qt::CopyAction);
        QCOMPARE(dropped.count(), 2);
        // Copying is not among the offered actions here, so there is nothing the view could
        // accept.
        QDragEnterEvent move_only(QPoint(100, 100), Qt::MoveAction, two.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &move_only);
        QVERIFY(!move_only.isAccepted());

        // The earlier event is sent once more just to make the drag active, so that the leave has
        // a state to clear.
        QApplication::sendEvent(view.get(), &enter);
        QDragLeaveEvent leave;
        QApplication::sendEvent(view.get(), &leave);
        QVERIFY(!view->drag_active());
    }

    void a_second_flash_restarts_at_full_strength()
    {
        QCOMPARE(view->flash_strength(), 0.0);
        view->flash();
        QCOMPARE(view->flash_strength(), 1.0);
        QTest::qWait(200);
        // Read once, so both bounds judge the same value while the fade goes on. The wait must end
        // within the fade: a strength already back at 0 would fail.
        const double faded = view->flash_strength();
        QVERIFY(faded < 0.5 && faded > 0.0);
        view->flash();
        QCOMPARE(view->flash_strength(), 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(view->flash_strength(), 0.0, 1000);
    }

    void paints_the_placeholder_without_a_frame()
    {
        view->resize(400, 300);
        // Grabbing renders the widget without its ever being shown on screen.
        const QImage shot = view->grab().toImage();
        QVERIFY(pixels::close_to(shot.pixel(5, 5), QColor(theme::BG).rgb()));
        // Some text in the faint colour around the middle.
        bool text = false;
        // Stops at the first bright enough pixel in a band around the middle, so the test depends
        // neither on the font nor on the exact place of a letter.
        for (int x = 100; x < 300 && !text; ++x)
            for (int y = 110; y < 160 && !text; ++y)
                text = qRed(shot.pixel(x, y)) > 100;
        QVERIFY(text);
    }

    void paints_the_crop_overlay()
    {
        crop_setup();
        const QImage shot = view->grab().toImage();
        const QColor grey(120, 120, 120);
        QVERIFY(pixels::close_to(shot.pixel(200, 150), grey.rgb()));                         // inside the box
        // Outside the box the frame is covered with black at alpha 130. The tolerance of 3 leaves
        // room for rounding in the blending.
        QVERIFY(pixels::close_to(shot.pixel(200, 10), pixels::over(grey, QColor(0, 0, 0, 130)), 3));  // shaded
        QVERIFY(pixels::close_to(shot.pixel(20, 150), pixels::over(grey, QColor(0, 0, 0, 130)), 3));
        QVERIFY(pixels::close_to(shot.pixel(40 + 2, 30 + 2), qRgb(255, 255, 255)));            // a handle
        QVERIFY(pixels::close_to(shot.pixel(200 + 2, 30 - 2), qRgb(255, 255, 255)));           // edge handle
        // The first third line, at x = 146.7.
        const QRgb line = pixels::over(grey, QColor(255, 255, 255, 70));
        // The line is at 40 + 320 / 3, between two pixel columns, so either may carry it. The row
        // y = 200 keeps clear of the horizontal third lines at 110 and 190.
        QVERIFY(pixels::close_to(shot.pixel(146, 200), line, 3) || pixels::close_to(shot.pixel(147, 200), line, 3));
    }
};

// Widgets need a QApplication, which this main creates. The moc output is included below it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestVideoView)
#include "test_video_view.moc"
