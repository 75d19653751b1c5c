// The clip board panel with real GIFs from the export worker: the grid order, the empty label, the column
// slider, tiles resized in place, the animation switch and its memory, the hidden board's stopped tiles, the
// tile's action strip, and what a dragged tile carries.
#include "board_gifs.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/clips.h"
#include "ui/board/clip_tile.h"
#include "ui/board/clipboard_panel.h"
#include "ui/board/drag_thumb.h"
#include "ui/board/grid_slider.h"
#include "ui/widgets/video_view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using board::Clip;
using board::ClipboardPanel;
using board::ClipTile;

// Lets a Clip travel in a QVariant, which is how a signal spy stores the argument that
// value<Clip>() reads back.
Q_DECLARE_METATYPE(board::Clip)

namespace {

// The tile's place as x = column and y = row, looked up in the grid layout found under the tile's
// parent. The tile must already be in that grid.
QPoint grid_cell(ClipTile* tile)
{
    auto* grid = tile->parentWidget()->findChild<QGridLayout*>();
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(tile), &row, &column, &rows, &columns);
    return {column, row};
}

}  // namespace

// Each case opens its own panel, while the temporary folder and the exported GIFs are shared by
// them all. A case that rewrites a file therefore works on a copy under another name.
class TestBoardPanel : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The panel shows this list backwards: after refill(gifs.mid(0, 3)) the first tile is gifs[2]
    // and the last is gifs[0].
    QList<Clip> gifs;  // seven copies of one exported GIF, oldest first
    std::unique_ptr<ClipboardPanel> panel;

    // A panel shown at a given width, its tiles laid out; checked by the caller, so that a failure stops the test.
    [[nodiscard]] bool open_panel(int width = 416)
    {
        // A case may call this twice: the assignment destroys the earlier panel with its tiles, so
        // no tile or movie pointer from before may be used afterwards.
        panel = std::make_unique<ClipboardPanel>();
        panel->resize(width, 700);
        panel->show();
        return QTest::qWaitForWindowExposed(panel.get());
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<board::Clip>();
        // Labels and tooltips are compared with English literals below, so the language is fixed
        // before a panel exists.
        i18n::set_lang(QStringLiteral("en"));
        qApp->setStyleSheet(theme::QSS());
        // Seven tiles leave the last row part-filled for each column count tried: 3 + 3 + 1, 4 + 3
        // and 5 + 2.
        gifs = board_gifs::many(dir.path(), 7);
    }

    void init()
    {
        // Runs before each case and each data row. The pause case stores false here; without this
        // reset a later panel would start paused, and the waits for a running movie would time
        // out.
        settings::set(QStringLiteral("board_animate"), true);
    }

    void cleanup()
    {
        panel.reset();
    }

    void newest_first_in_rows_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("3 across") << 3;
        QTest::newRow("4 across: the fifth-newest starts row two") << 4;
        QTest::newRow("5 across") << 5;
    }

    void newest_first_in_rows()
    {
        QFETCH(int, columns);
        QVERIFY(open_panel());
        panel->set_cols(columns);
        panel->refill(gifs);
        QCOMPARE(panel->tiles().size(), gifs.size());
        for (int i = 0; i < panel->tiles().size(); ++i) {
            ClipTile* tile = panel->tiles()[i];
            // Tile 0 is the last entry of the list: with seven clips, i = 0 gives gifs[6] and i =
            // 6 gives gifs[0].
            QCOMPARE(tile->clip().path, gifs[gifs.size() - 1 - i].path);
            // Row by row, left to right: with 4 columns, tile 3 sits at (3, 0) and tile 4 at (0,
            // 1).
            QCOMPARE(grid_cell(tile), QPoint(i % columns, i / columns));
        }
        QVERIFY(panel->empty_label()->isHidden());
        // One arg() fills both placeholders, so 4 columns read 4×4 whatever the number of rows.
        QCOMPARE(panel->grid_label()->text(), QStringLiteral("%1×%1").arg(columns));
        QCOMPARE(panel->slider()->value(), columns);
        // The newest is drawn at the top left.
        QTest::qWait(board::ClipboardPanel::SETTLE_MS + 20);
        // The grid cells alone don't prove where a tile is drawn, so its top left corner is mapped
        // into the panel, once the layout has settled.
        const QPoint newest = panel->tiles()[0]->mapTo(panel.get(), QPoint());
        for (ClipTile* tile : panel->tiles()) {
            const QPoint at = tile->mapTo(panel.get(), QPoint());
            QVERIFY(at.y() >= newest.y());
            // In the newest tile's own row no tile may start further left; in lower rows any x
            // will do. The loop meets the newest tile too, hence the >=.
            QVERIFY(at.y() > newest.y() || at.x() >= newest.x());
        }
    }

    void empty_label_and_missing_files_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("label");
        QTest::newRow("no clips: the empty label") << 0 << 0 << true;
        // The label depends on the list being empty, not on the tile count: two entries whose
        // files are gone give no tile and no label either.
        QTest::newRow("only missing files: neither tiles nor label") << 0 << 2 << false;
        QTest::newRow("a missing file among others is skipped") << 2 << 1 << false;
    }

    void empty_label_and_missing_files()
    {
        QFETCH(int, present);
        QFETCH(int, missing);
        QFETCH(bool, label);
        QList<Clip> list = gifs.mid(0, present);
        // Missing entries go in at the old end: with 2 present and 1 missing the list is gone_0,
        // clip_1, clip_2. clip_for() needs no file to fill in a path and a name.
        for (int i = 0; i < missing; ++i)
            list.insert(i, board_gifs::clip_for(dir.filePath(QStringLiteral("gone_%1.gif").arg(i))));
        QVERIFY(open_panel());
        panel->refill(list);
        QCOMPARE(panel->tiles().size(), present);
        // isVisible() is true only if the panel is on screen as well, so the panel has to be open
        // before this check.
        QCOMPARE(panel->empty_label()->isVisible(), label);
        QCOMPARE(panel->empty_label()->text(), QStringLiteral("No GIFs copied in this session yet."));
        if (label) {
            // Centred in the board, as wide as it: the text wraps at the board's width, not in a narrow column.
            const QWidget* viewport = panel->scroll()->viewport();
            // The label may get its full size only on a later pass of the event loop, so the width
            // is waited for. The height is then compared directly.
            QTRY_COMPARE(panel->empty_label()->width(), viewport->width());
            QCOMPARE(panel->empty_label()->height(), viewport->height());
            QVERIFY(panel->empty_label()->alignment() & Qt::AlignCenter);
        }
    }

    void tile_width_follows_the_room_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("416 wide, 3 across") << 416 << 3;
        QTest::newRow("416 wide, 5 across") << 416 << 5;
        QTest::newRow("300 wide, 5 across: never below 72") << 300 << 5;
        QTest::newRow("1400 wide, 3 across: never above 260") << 1400 << 3;
    }

    void tile_width_follows_the_room()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QVERIFY(open_panel(width));
        panel->set_cols(columns);
        panel->refill(gifs.mid(0, 2));
        // The gaps between columns take 8 pixels each. A viewport 416 wide with 5 columns would
        // leave 416 - 6 - 32 = 378 of room.
        const int room = panel->scroll()->viewport()->width() - 6 - 8 * (columns - 1);
        // Integer division, then the limits: 378 / 5 is 75 and stays. A viewport 300 wide would
        // give 262 / 5 = 52, raised to 72; one 1400 wide would give 1378 / 3 = 459, cut to 260.
        const int expected = std::clamp(room / columns, board::MIN_TILE, board::MAX_TILE);
        QCOMPARE(panel->tile_width(), expected);
        ClipTile* tile = panel->tiles()[0];
        QCOMPARE(tile->width(), expected);
        // The thumbnail's size follows from the tile's width alone; the geometry case below pins
        // the numbers.
        QCOMPARE(tile->thumb()->size(), board::thumb_box(expected));
    }

    void resize_keeps_tiles_and_their_animation()
    {
        QVERIFY(open_panel(416));
        panel->refill(gifs.mid(0, 3));
        const QList<ClipTile*> before = panel->tiles();
        // Kept as a bare pointer for comparing identity. It holds only until the refill at the end
        // of this case, which destroys the movie.
        QMovie* movie = before[0]->thumb()->movie();
        // The movie has to be running before the resize, or finding it running afterwards would
        // not show that it was left alone.
        QTRY_COMPARE(movie->state(), QMovie::Running);
        const int start = panel->tile_width();

        // Two pixels or less: nothing moves.
        panel->resize(panel->width() + 4, 700);
        // Waits past the settling time, so that a delayed resize of the tiles would have happened
        // by now. With three columns, 4 more pixels make a tile at most 2 wider.
        QTest::qWait(board::ClipboardPanel::SETTLE_MS + 30);
        QCOMPARE(panel->tile_width(), start);

        // A real change waits for the resizing to settle, then resizes the same tiles.
        panel->resize(560, 700);
        // No event has been processed since resize(), so the old width here proves that the tiles
        // are not resized on the spot.
        QCOMPARE(panel->tile_width(), start);
        QTRY_VERIFY(panel->tile_width() > start + 2);
        // The same pointers in the same order: settling changes the tiles' sizes and builds none
        // anew.
        QCOMPARE(panel->tiles(), before);
        QCOMPARE(before[0]->width(), panel->tile_width());
        QCOMPARE(before[0]->thumb()->movie(), movie);
        QCOMPARE(movie->state(), QMovie::Running);

        // The next rebuild reads the frames again at the new size instead of scaling the old ones.
        const QPointer<QMovie> resized = movie;
        // The files and the clips are the same as before; only the earlier change of size makes
        // this refill give up the movie. The guarded pointer turns null when the movie is
        // destroyed, and it is read with no event loop in between, so the movie must be gone by
        // the time refill() returns.
        panel->refill(gifs.mid(0, 3));
        QVERIFY(resized.isNull());
    }

    void column_change_rebuilds()
    {
        QVERIFY(open_panel());
        panel->refill(gifs.mid(0, 4));
        const int three = panel->tile_width();
        // Guarded, because set_cols() destroys this tile before it returns and a bare pointer
        // would be left dangling.
        QPointer<ClipTile> old = panel->tiles()[0];
        QSignalSpy moved(panel->slider(), &board::GridSlider::changed);
        panel->set_cols(4);
        QVERIFY(old.isNull());
        QCOMPARE(moved.count(), 0);  // moved without a signal
        // Sharing the same panel among more columns narrows the tile: at a viewport width of 416,
        // three columns would give 394 / 3 = 131 and four 386 / 4 = 96.
        QVERIFY(panel->tile_width() < three);
        // The fourth tile ends the first row now; with three columns it would start the second, at
        // (0, 1).
        QCOMPARE(grid_cell(panel->tiles()[3]), QPoint(3, 0));
    }

    void pause_shows_first_frames_and_is_remembered()
    {
        QVERIFY(open_panel());
        panel->refill(gifs.mid(0, 3));
        // Every movie has to be past frame 0 first, so that finding it on frame 0 after the pause
        // shows it was taken back there and not merely stopped.
        for (ClipTile* tile : panel->tiles())
            QTRY_VERIFY(tile->thumb()->movie()->currentFrameNumber() > 0);
        QVERIFY(panel->play_button()->isChecked());
        QCOMPARE(panel->play_button()->toolTip(), QStringLiteral("Stop the animations to ease the load"));

        panel->play_button()->click();
        QVERIFY(!panel->animated());
        QCOMPARE(panel->play_button()->toolTip(), QStringLiteral("Let the animations run again"));
        for (ClipTile* tile : panel->tiles()) {
            QMovie* movie = tile->thumb()->movie();
            QCOMPARE(movie->state(), QMovie::NotRunning);
            QCOMPARE(movie->currentFrameNumber(), 0);
            // The number drawn in the picture is read as well: the movie's counter could say 0
            // while the image still showed a later frame.
            QCOMPARE(clips::read_number(movie->currentImage()), 0);
        }
        QCOMPARE(settings::get(QStringLiteral("board_animate")).toBool(), false);

        // The next run's board starts paused, new tiles too.
        QVERIFY(open_panel());
        // This is a new panel, so its paused state can only have come from the stored setting.
        QVERIFY(!panel->animated());
        QVERIFY(!panel->play_button()->isChecked());
        panel->refill(gifs.mid(0, 2));
        // A movie started by mistake may need a moment to get going, so the check for stillness
        // waits first.
        QTest::qWait(150);
        for (ClipTile* tile : panel->tiles())
            QCOMPARE(tile->thumb()->movie()->state(), QMovie::NotRunning);
        // Called without a refill: the tiles already on the board must start by themselves, and
        // the switch must be stored just as a click on the button stores it.
        panel->set_animated(true);
        for (ClipTile* tile : panel->tiles())
            QTRY_COMPARE(tile->thumb()->movie()->state(), QMovie::Running);
        QCOMPARE(settings::get(QStringLiteral("board_animate")).toBool(), true);
    }

    void hidden_board_runs_no_animation()
    {
        QVERIFY(open_panel());
        panel->refill(gifs);
        for (ClipTile* tile : panel->tiles())
            QTRY_COMPARE(tile->thumb()->movie()->state(), QMovie::Running);
        // The states are read right after hide(), so the movies have to be stopped within the call
        // and not by a later event.
        panel->hide();
        for (ClipTile* tile : panel->tiles())
            QVERIFY(tile->thumb()->movie()->state() != QMovie::Running);
        // Refilled while hidden, the new tiles wait too.
        panel->refill(gifs.mid(0, 2));
        for (ClipTile* tile : panel->tiles())
            QVERIFY(tile->thumb()->movie()->state() != QMovie::Running);
        panel->show();
        for (ClipTile* tile : panel->tiles())
            QTRY_COMPARE(tile->thumb()->movie()->state(), QMovie::Running);
        // The tile's clip and its thumbnail must refer to one and the same movie; two would read
        // the file twice.
        QCOMPARE(panel->tiles()[0]->clip().movie.data(), panel->tiles()[0]->thumb()->movie());
    }

    void a_rebuild_keeps_the_frames_of_files_still_on_the_board()
    {
        // Copies of their own: one of them is rewritten below.
        QList<Clip> list;
        // Prepending makes the list dropped, rewritten, kept from oldest to newest, so the tiles
        // come out as kept, rewritten, dropped, which the indices 0, 1 and 2 below rely on.
        for (const char* name : {"kept.gif", "rewritten.gif", "dropped.gif"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QFile::remove(path);
            QVERIFY(QFile::copy(gifs[0].path, path));
            list.prepend(board_gifs::clip_for(path));
        }
        QVERIFY(open_panel());
        panel->refill(list);
        // The kept movie must have moved past its first frame, so that resting on frame 0 after
        // the rebuild means something.
        for (ClipTile* tile : panel->tiles())
            QTRY_VERIFY(tile->thumb()->movie()->currentFrameNumber() > 0);
        const QPointer<QMovie> kept = panel->tiles()[0]->thumb()->movie();
        const QPointer<QMovie> rewritten = panel->tiles()[1]->thumb()->movie();
        const QPointer<QMovie> dropped = panel->tiles()[2]->thumb()->movie();

        // Another GIF under the same name is read afresh.
        const QString other = board_gifs::make(dir.filePath(QStringLiteral("other.gif")), {96, 54}, 4);
        // QFile::copy() refuses to overwrite, so the old file has to go first.
        QVERIFY(QFile::remove(list[1].path));
        QVERIFY(QFile::copy(other, list[1].path));
        // The entry for the rewritten file is still the old one, with the same path and the old
        // size. The panel has to notice the change from the file itself.
        panel->refill(list.mid(1));  // without the oldest
        QCOMPARE(panel->tiles().size(), 2);
        // The very same movie object is reused, so its frames need no second reading.
        QCOMPARE(panel->tiles()[0]->thumb()->movie(), kept.data());
        QVERIFY(rewritten.isNull());
        QVERIFY(dropped.isNull());  // its clip left the board: its frames went with it
        // The kept one rests on its first frame, read from its cache, before the board brings it back to life.
        QCOMPARE(kept->currentFrameNumber(), 0);
        QCOMPARE(clips::read_number(kept->currentImage()), 0);
        for (ClipTile* tile : panel->tiles())
            QTRY_COMPARE(tile->thumb()->movie()->state(), QMovie::Running);
        // Four frames are those of other.gif; the file it replaced had 6, the default of make().
        QCOMPARE(panel->tiles()[1]->thumb()->movie()->frameCount(), 4);
    }

    void actions_show_on_right_click_and_report_the_clip_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("tip");
        QTest::newRow("copy again") << 0 << QStringLiteral("Copy to the clipboard again");
        QTest::newRow("save") << 1 << QStringLiteral("Save this one to disk");
        QTest::newRow("drop") << 2 << QStringLiteral("Drop from the board and delete the temp file");
    }

    void actions_show_on_right_click_and_report_the_clip()
    {
        QFETCH(int, button);
        QFETCH(QString, tip);
        QVERIFY(open_panel());
        // Tiles run newest first, so tiles()[1] is gifs[0], the path expected from the signal
        // below.
        panel->refill(gifs.mid(0, 2));
        QTest::qWait(board::ClipboardPanel::SETTLE_MS + 20);
        ClipTile* tile = panel->tiles()[1];
        // The strip does not exist until the first right click, so actions() is null before that.
        QVERIFY(!tile->actions());
        QTest::mouseMove(tile->thumb(), QPoint(10, 10));
        QVERIFY(!tile->actions());  // hovering shows nothing

        QTest::mouseClick(tile->thumb(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(tile->actions()->isVisible());
        const QRect thumb = tile->thumb()->geometry();
        const QRect strip = tile->actions()->geometry();
        QCOMPARE(strip.width(), thumb.width());
        QCOMPARE(strip.left(), thumb.left());
        QCOMPARE(strip.bottom(), thumb.bottom() - 4);
        QVERIFY(strip.height() <= thumb.height());

        QSignalSpy copy(panel.get(), &ClipboardPanel::copy_again);
        QSignalSpy save(panel.get(), &ClipboardPanel::save_as);
        QSignalSpy drop(panel.get(), &ClipboardPanel::remove);
        // In the order of the strip's buttons, so that one index picks both the button and the
        // signal it must send.
        const QList<QSignalSpy*> spies{&copy, &save, &drop};
        auto* act = tile->actions()->findChildren<QToolButton*>()[button];
        QCOMPARE(act->toolTip(), tip);
        act->click();
        QVERIFY(tile->actions()->isHidden());
        // Exactly one signal, and the right one: with button 1, save counts 1 while copy and drop
        // stay at 0.
        for (int i = 0; i < spies.size(); ++i)
            QCOMPARE(spies[i]->count(), i == button ? 1 : 0);
        // The first argument of the first emission: the signal carries the whole clip, not just an
        // index.
        QCOMPARE(spies[button]->at(0).at(0).value<Clip>().path, gifs[0].path);

        // Leaving the tile hides the strip again.
        QTest::mouseClick(tile->thumb(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(tile->actions()->isVisible());
        // A hand-made leave event spares the test from moving the real pointer. sendEvent()
        // delivers it before returning, so the strip can be checked at once.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tile, &leave);
        QVERIFY(tile->actions()->isHidden());
    }

    void clear_all_button()
    {
        QVERIFY(open_panel());
        // The panel only asks for the clearing: the click has to send one signal, even with no
        // clip on the board.
        QSignalSpy cleared(panel.get(), &ClipboardPanel::clear_all);
        QCOMPARE(panel->clear_button()->text(), QStringLiteral("Clear all"));
        panel->clear_button()->click();
        QCOMPARE(cleared.count(), 1);
    }

    void tile_texts()
    {
        // The path is a real file, since an entry without one gets no tile. Name and size are then
        // replaced freely, as the tile shows what the entry says.
        QList<Clip> list{board_gifs::clip_for(gifs[0].path, QStringLiteral("720p · 12,5 fps · 3,2 s"))};
        // 1.5 × 1024 × 1024 bytes, shown as 1,5 MB with a decimal comma, even though the language
        // is English.
        list[0].size = 1572864;
        list[0].name = QStringLiteral("a rather long clip name that cannot fit in one small tile.gif");
        QVERIFY(open_panel());
        panel->set_cols(5);
        panel->refill(list);
        ClipTile* tile = panel->tiles()[0];
        QCOMPARE(tile->thumb()->toolTip(),
                 QStringLiteral("720p · 12,5 fps · 3,2 s · 1,5 MB\nDrag out to Finder or another app to get the file"));
        QCOMPARE(tile->name_label()->toolTip(), list[0].name);
        const QString shown = tile->name_label()->text();
        // The name is shortened in the middle: the ellipsis is there, but the start and the file's
        // ending both survive.
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith(QLatin1Char('a')));
        QVERIFY(shown.endsWith(QStringLiteral("gif")));
        // The text may use the tile's width less 18 pixels, but at least 40: a tile 75 wide leaves
        // 57.
        QVERIFY(tile->name_label()->fontMetrics().horizontalAdvance(shown) <= std::max(40, tile->width() - 18));
    }

    void unreadable_gif_gets_an_empty_tile()
    {
        // A truncated GIF and a text file named like one: a tile that draws nothing, no crash.
        const QString cut = clips::truncated(gifs[0].path, dir.filePath(QStringLiteral("cut short.gif")), 0.3);
        const QString text = clips::text_file(dir.filePath(QStringLiteral("không phải ảnh.gif")), "hello");
        QVERIFY(open_panel());
        panel->refill({board_gifs::clip_for(cut), board_gifs::clip_for(text)});
        // Both files exist, so both get a tile although neither holds a whole GIF; only missing
        // files are skipped.
        QCOMPARE(panel->tiles().size(), 2);
        QTest::qWait(100);
        // Grabbing forces a paint, which must survive a movie without a picture. Tile 0 is the
        // newest, the text file.
        QVERIFY(panel->tiles()[0]->grab().width() > 0);
    }

    void drag_carries_a_file_url_and_the_marker_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("plain.gif");
        // In a URL # starts a fragment and %20 stands for a space, so this name comes back
        // unchanged only if the path is properly encoded.
        QTest::newRow("spaces and accents") << QStringLiteral("ảnh động #1 %20.gif");
    }

    void drag_carries_a_file_url_and_the_marker()
    {
        QFETCH(QString, name);
        const QString path = dir.filePath(name);
        QFile::copy(gifs[0].path, path);
        // The caller owns the data here, as no drag takes it over. It has to outlive the event
        // below, which only points to it.
        std::unique_ptr<QMimeData> data(board::drag_data(path));
        QCOMPARE(data->urls().size(), 1);
        QVERIFY(data->urls()[0].isLocalFile());
        QCOMPARE(data->urls()[0].toLocalFile(), path);
        QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
        QCOMPARE(data->data(QStringLiteral("application/x-vellumo-board-clip")), QByteArray("1"));

        // The program's own preview refuses it.
        widgets::VideoView view;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QVERIFY(!enter.isAccepted());
    }

    void geometry_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QSize>("native");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("picture");
        // The box is the tile less 16: 116, and 116 × 9 / 16 = 65.25 gives 65. The height limits
        // the picture, whose width 65 × 16 / 9 = 115.6 is cut to 115.
        QTest::newRow("16:9 fills the box") << 132 << QSize(1280, 720) << QSize(116, 65) << QSize(115, 65);
        // 72 - 16 would be 56, but the box stays 60 wide. 33.75 is rounded to 34 for the box and
        // cut to 33 for the picture.
        QTest::newRow("smallest tile") << 72 << QSize(640, 360) << QSize(60, 34) << QSize(60, 33);
        // The height limits it: 720 × 137 / 1280 = 77.06, so 77 wide.
        QTest::newRow("portrait") << 260 << QSize(720, 1280) << QSize(244, 137) << QSize(77, 137);
        // At 244 wide the height would be 0.12, which is raised to 2 so that something is still
        // drawn.
        QTest::newRow("a sliver keeps 2 pixels") << 260 << QSize(4000, 2) << QSize(244, 137) << QSize(244, 2);
        QTest::newRow("9/16 of 104 is 58.5: halves to even") << 120 << QSize(16, 9) << QSize(104, 58)
                                                             << QSize(103, 58);
    }

    void geometry()
    {
        QFETCH(int, tile);
        QFETCH(QSize, native);
        QFETCH(QSize, box);
        QFETCH(QSize, picture);
        QCOMPARE(board::thumb_box(tile), box);
        QCOMPARE(board::fit_inside(native, box), picture);
    }

    void grid_slider_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("columns");
        QTest::newRow("first stop") << 7 << 3;
        QTest::newRow("nearest the middle") << 36 << 4;
        // The stops lie at 7, 42 and 77, so 36 is 6 away from the middle one and 29 from the
        // first.
        QTest::newRow("last stop") << 77 << 5;
        // The slider is 84 wide, so x = 84 is just outside it; the value stays at the last stop.
        QTest::newRow("past the end") << 84 << 5;
    }

    void grid_slider()
    {
        QFETCH(int, x);
        QFETCH(int, columns);
        board::GridSlider slider;
        QCOMPARE(slider.size(), QSize(84, 20));
        QCOMPARE(slider.stop_x(1), 42.0);
        QSignalSpy changed(&slider, &board::GridSlider::changed);
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
        QCOMPARE(slider.value(), columns);
        // A new slider stands at 3, so pressing on the first stop changes nothing and sends
        // nothing.
        QCOMPARE(changed.count(), columns == 3 ? 0 : 1);  // only a new stop is reported
        // Dragging back to the first stop with the button held.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 10), QPointF(2, 10), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&slider, &move);
        QCOMPARE(slider.value(), 3);
        // One signal for the press and one for the way back; in the row that began at 3, neither
        // moved the slider.
        QCOMPARE(changed.count(), columns == 3 ? 0 : 2);
    }
};

QTEST_MAIN(TestBoardPanel)
#include "test_board_panel.moc"
