// The window's board handlers with the real window, clipboard and files: opening the board, copying a tile
// again, saving one through the save dialog, dropping one and clearing the board.
#include "board_gifs.h"
#include "platform/clipboard.h"
#include "support/modal.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "ui/board/clip_tile.h"
#include "ui/board/drag_thumb.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QSplitter>
#include <QVariantAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <memory>

using app::MainWindow;

namespace {

using modal::when_shown;

// Types the path into the dialog's name field, as a user does: selectFile alone may lose the race with the
// dialog's own loading of the folder.
void pick(QFileDialog& dialog, const QString& path)
{
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog.selectFile(path);
}

// A loaded machine: the event loop gets the processor late, and the timers that came due meanwhile run in a burst.
void starve(int ms)
{
    QThread::msleep(ms);
    QCoreApplication::processEvents();
}

// A right click shows the tile's strip; `index` is copy, save or drop.
QToolButton* tile_action(board::ClipTile* tile, int index)
{
    QTest::mouseClick(tile->thumb(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    return tile->actions()->findChildren<QToolButton*>().value(index);
}

QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestBoardFlows : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString gif;  // one exported GIF, copied for every case
    std::unique_ptr<MainWindow> w;

    board::Clip fresh(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        QFile::copy(gif, path);
        return board_gifs::clip_for(path);
    }

private slots:
    void initTestCase()
    {
        i18n::set_lang(QStringLiteral("en"));
        gif = board_gifs::make(dir.filePath(QStringLiteral("made.gif")));
    }

    void init()
    {
        w = std::make_unique<MainWindow>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    void cleanup()
    {
        w.reset();
    }

    void open_board_shows_the_list()
    {
        w->clips = {fresh(QStringLiteral("a.gif")), fresh(QStringLiteral("b.gif"))};
        QVERIFY(w->board->isHidden());
        w->_open_board();
        QVERIFY(w->board->isVisible());
        QVERIFY(w->btn_board_tgl->isChecked());
        QCOMPARE(w->board->tiles().size(), 2);
        QCOMPARE(w->board->tiles()[0]->clip().name, QStringLiteral("b.gif"));
        // The top-bar toggle hides it again; a clip added meanwhile shows when it comes back.
        w->btn_board_tgl->click();
        QTRY_VERIFY(w->board->isHidden());
        w->clips.append(fresh(QStringLiteral("c.gif")));
        w->btn_board_tgl->click();
        QCOMPARE(w->board->tiles().size(), 3);
    }

    void board_sliding_in_alone_keeps_its_tiles()
    {
        w->clips = {fresh(QStringLiteral("a.gif")), fresh(QStringLiteral("b.gif"))};
        w->btn_side_tgl->click();
        QTRY_VERIFY(w->_right->isHidden());
        w->_open_board();
        QVERIFY(w->_truot_may);
        const QList<board::ClipTile*> made = w->board->tiles();
        const int width = w->board->tile_width();
        QTRY_VERIFY(!w->_truot_may);
        QTest::qWait(board::ClipboardPanel::SETTLE_MS + 40);
        // Made for the board's final width while it was hidden: the slide resized nothing.
        QCOMPARE(w->board->tiles(), made);
        QCOMPARE(w->board->tile_width(), width);
        QCOMPARE(made[0]->width(), w->board->tile_width());
    }

    void tiles_play_once_the_slide_is_over_and_keep_their_frames()
    {
        w->clips = {fresh(QStringLiteral("a.gif")), fresh(QStringLiteral("b.gif"))};
        w->board->set_animated(true);
        w->btn_side_tgl->click();
        QTRY_VERIFY(w->_right->isHidden());
        const auto slide_in = [this](int first_frame) {
            w->_open_board();
            QVERIFY(w->_truot_may);
            // While it slides in, the board reads nothing: new tiles are black, known ones on their first frame.
            do {
                for (board::ClipTile* tile : w->board->tiles()) {
                    QCOMPARE(tile->thumb()->movie()->state(), QMovie::NotRunning);
                    QCOMPARE(tile->thumb()->movie()->currentFrameNumber(), first_frame);
                }
                QTest::qWait(5);
            } while (w->_truot_may);
            for (board::ClipTile* tile : w->board->tiles())
                QTRY_COMPARE(tile->thumb()->movie()->state(), QMovie::Running);
        };
        // A failed check inside the lambda returns from the lambda only: the test stops here.
        slide_in(-1);
        if (QTest::currentTestFailed())
            return;
        // Guarded: a movie the board let go must never be read again, not even to name it in a failure.
        const QPointer<QMovie> playing = w->board->tiles()[0]->thumb()->movie();
        // Every tile has read a frame, so that each is a known one when the board comes back (a tile hidden
        // before its first frame stays black, like a new one).
        for (board::ClipTile* tile : w->board->tiles())
            QTRY_VERIFY(tile->thumb()->movie()->currentFrameNumber() > 0);

        w->btn_board_tgl->click();
        QTRY_VERIFY(w->_right->isHidden());
        QVERIFY(playing && playing->state() != QMovie::Running);
        slide_in(0);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->board->tiles()[0]->thumb()->movie(), playing.data());
    }

    // The loop runs late and in bursts while the board slides in: still nothing is read until the slide is over,
    // and the tiles are made once, for the width the board ends at.
    void sliding_in_under_load_reads_nothing_until_it_is_over()
    {
        w->clips = {fresh(QStringLiteral("a.gif")), fresh(QStringLiteral("b.gif")), fresh(QStringLiteral("c.gif"))};
        w->board->set_animated(true);
        w->btn_side_tgl->click();
        QTRY_VERIFY(w->_right->isHidden());
        for (int round = 0; round < 3; ++round) {
            w->_open_board();
            QVERIFY(w->_truot_may);
            const QList<board::ClipTile*> made = w->board->tiles();
            const int width = w->board->tile_width();
            for (int step = 0; w->_truot_may; ++step) {
                QVERIFY(!w->board->awake());
                for (board::ClipTile* tile : made)
                    QCOMPARE(tile->thumb()->movie()->state(), QMovie::NotRunning);
                starve(10 + step * 17 % 60);
            }
            QTRY_VERIFY(w->board->awake());
            QCOMPARE(w->board->tiles(), made);
            QCOMPARE(w->board->tile_width(), width);
            for (board::ClipTile* tile : made)
                QTRY_COMPARE(tile->thumb()->movie()->state(), QMovie::Running);
            w->btn_board_tgl->click();
            QTRY_VERIFY(w->_right->isHidden());
        }
    }

    // Tiles dropped while their GIFs still read frames, from their own buttons and by new clips, the board hidden
    // and brought back, all with the loop running late: many rounds, so that a sanitized build sees any use of a
    // tile or an animation after the board let it go.
    void tiles_dropped_while_reading_under_load()
    {
        w->board->set_animated(true);
        for (const char* name : {"r_a.gif", "r_b.gif", "r_c.gif", "r_d.gif", "r_e.gif"})
            w->clips.append(fresh(QString::fromLatin1(name)));
        w->_open_board();
        QTRY_VERIFY(w->board->awake());
        for (int round = 0; round < 10; ++round) {
            QTRY_VERIFY(w->board->tiles()[0]->thumb()->movie()->currentFrameNumber() >= 0);
            w->_them_clip(fresh(QStringLiteral("round_%1.gif").arg(round)).path, QStringLiteral("90p · 10 fps · 0,6 s"));
            starve(15 + round * 7 % 40);
            // Dropped from its own button: the board is rebuilt from inside the tile's click.
            const QString dropped = w->board->tiles()[1]->clip().path;
            QToolButton* drop = tile_action(w->board->tiles()[1], 2);
            QVERIFY(drop);
            drop->click();
            QVERIFY(!QFileInfo::exists(dropped));
            starve(5 + round * 11 % 50);
            // Hidden, and back before the slide out is over.
            w->btn_board_tgl->click();
            starve(round * 13 % 60);
            w->btn_board_tgl->click();
            starve(10);
        }
        QTRY_VERIFY(!w->_truot_may);
        QTRY_VERIFY(w->board->awake());
        QCOMPARE(w->board->tiles().size(), w->clips.size());
        for (int i = 0; i < w->clips.size(); ++i) {
            board::ClipTile* tile = w->board->tiles()[i];
            QCOMPARE(tile->clip().path, w->clips[w->clips.size() - 1 - i].path);
            QTRY_COMPARE(tile->thumb()->movie()->state(), QMovie::Running);
        }
    }

    // Saving a tile keeps its clip even when the board is rebuilt under the save dialog (a copy finishing meanwhile).
    void save_survives_a_rebuild_under_its_dialog()
    {
        QTemporaryDir out;
        w->clips = {fresh(QStringLiteral("keep me.gif"))};
        w->_open_board();
        const QString chosen = QDir(out.path()).filePath(QStringLiteral("kept.gif"));
        const QPointer<board::ClipTile> tile = w->board->tiles()[0];
        when_shown<QFileDialog>([&](QFileDialog& dialog) {
            w->_them_clip(fresh(QStringLiteral("meanwhile.gif")).path, QStringLiteral("90p · 10 fps · 0,6 s"));
            pick(dialog, chosen);
            static_cast<QDialog&>(dialog).accept();
        });
        QToolButton* save = tile_action(tile, 1);
        QVERIFY(save);
        save->click();
        QVERIFY(tile.isNull());  // the board was rebuilt while the dialog was up
        QCOMPARE(bytes(chosen), bytes(w->clips[0].path));
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("Saved · kept.gif"));
    }

    void adding_keeps_25_newest_data()
    {
        QTest::addColumn<bool>("oldest_on_clipboard");
        QTest::newRow("the 26th deletes the oldest file") << false;
        QTest::newRow("except the file on the clipboard") << true;
    }

    void adding_keeps_25_newest()
    {
        QFETCH(bool, oldest_on_clipboard);
        w->_open_board();
        QList<board::Clip> added;
        for (int i = 1; i <= board::MAX_ITEMS; ++i) {
            added.append(fresh(QStringLiteral("keep_%1.gif").arg(i)));
            w->_them_clip(added.last().path, QStringLiteral("90p · 10 fps · 0,6 s"));
        }
        if (oldest_on_clipboard)
            w->_board_copy(w->clips.first());
        QCOMPARE(w->board->tiles().size(), board::MAX_ITEMS);

        const board::Clip extra = fresh(QStringLiteral("keep_26.gif"));
        w->_them_clip(extra.path, QStringLiteral("90p · 10 fps · 0,6 s"));
        QCOMPARE(w->clips.size(), board::MAX_ITEMS);
        QCOMPARE(w->clips.first().path, added[1].path);
        QCOMPARE(QFileInfo::exists(added[0].path), oldest_on_clipboard);
        // The visible board follows at once, the newest at the top left.
        QCOMPARE(w->board->tiles().size(), board::MAX_ITEMS);
        QCOMPARE(w->board->tiles()[0]->clip().path, extra.path);

        // Sent again, a clip moves to the newest place and is not doubled.
        w->_them_clip(added[5].path, QStringLiteral("90p · 10 fps · 0,6 s"));
        QCOMPARE(w->clips.size(), board::MAX_ITEMS);
        QCOMPARE(w->clips.last().path, added[5].path);
        QCOMPARE(std::count_if(w->clips.begin(), w->clips.end(),
                               [&](const board::Clip& clip) { return clip.path == added[5].path; }),
                 1);
        QCOMPARE(w->board->tiles()[0]->clip().path, added[5].path);
        QCOMPARE(w->board->tiles()[1]->clip().path, extra.path);
    }

    void copy_again()
    {
        const board::Clip clip = fresh(QStringLiteral("copy me.gif"));
        w->_board_copy(clip);
        QCOMPARE(clipboard::current_file(), clip.path);
        QCOMPARE(w->_clipboard_file.value_or(QString()), clip.path);
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("Copied again · copy me.gif"));
    }

    void copy_again_of_a_vanished_file_alerts()
    {
        const board::Clip clip = fresh(QStringLiteral("gone.gif"));
        const board::Clip kept = fresh(QStringLiteral("kept.gif"));
        w->_board_copy(kept);
        QFile::remove(clip.path);
        QString shown;
        when_shown<QMessageBox>([&shown](QMessageBox& box) {
            shown = box.informativeText();
            box.accept();
        });
        w->_board_copy(clip);
        QVERIFY(shown.contains(QStringLiteral("Couldn’t copy it.")));
        QVERIFY(shown.contains(clipboard::NO_GIF));
        QCOMPARE(clipboard::current_file(), kept.path);
        QCOMPARE(w->_clipboard_file.value_or(QString()), kept.path);
    }

    void save_through_the_dialog_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("existing");
        QTest::newRow("a new file") << QStringLiteral("saved.gif") << false;
        QTest::newRow("spaces and accents") << QStringLiteral("ảnh lưu 1.gif") << false;
        QTest::newRow("over an existing file") << QStringLiteral("old.gif") << true;
    }

    void save_through_the_dialog()
    {
        QFETCH(QString, target);
        QFETCH(bool, existing);
        QTemporaryDir out;
        settings::set(QStringLiteral("out_dir"), out.path());
        const board::Clip clip = fresh(QStringLiteral("tile.gif"));
        // A file of that name is there already: the dialog offers the next free one.
        QFile::copy(gif, QDir(out.path()).filePath(QStringLiteral("tile.gif")));
        const QString chosen = QDir(out.path()).filePath(target);
        if (existing)
            board_gifs::make(chosen, {64, 36}, 2);
        QString offered;
        QString title;
        when_shown<QFileDialog>([&](QFileDialog& dialog) {
            title = dialog.windowTitle();
            offered = dialog.selectedFiles().value(0);
            pick(dialog, chosen);
            if (existing)  // the dialog asks before replacing it
                when_shown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
            static_cast<QDialog&>(dialog).accept();
        });
        w->_board_save(clip);
        QCOMPARE(title, QStringLiteral("Save GIF"));
        QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("tile_2.gif"));
        QCOMPARE(bytes(chosen), bytes(clip.path));
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("Saved · ") + target);
        QCOMPARE(settings::out_dir(), out.path());
        QVERIFY(QFileInfo::exists(clip.path));  // the board keeps its own file
    }

    void save_cancelled_or_failing()
    {
        const board::Clip clip = fresh(QStringLiteral("tile.gif"));
        when_shown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        const QString before = w->lbl_toast->text();
        w->_board_save(clip);
        QCOMPARE(w->lbl_toast->text(), before);

        // A folder that does not exist: the alert with the system's words, nothing written.
        const QString nowhere = dir.filePath(QStringLiteral("no such folder/x.gif"));
        when_shown<QFileDialog>([&nowhere](QFileDialog& dialog) {
            pick(dialog, nowhere);
            static_cast<QDialog&>(dialog).accept();
        });
        QString shown;
        QTimer::singleShot(0, [&shown] {
            when_shown<QMessageBox>([&shown](QMessageBox& box) {
                shown = box.informativeText();
                box.accept();
            });
        });
        w->_board_save(clip);
        QVERIFY(shown.contains(QStringLiteral("Couldn’t write the file.")));
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(w->lbl_toast->text(), before);
    }

    void remove_and_clear()
    {
        w->clips = {fresh(QStringLiteral("one.gif")), fresh(QStringLiteral("two.gif")),
                    fresh(QStringLiteral("three.gif"))};
        w->_open_board();
        // Even the file on the clipboard goes: the user asked for it.
        w->_board_copy(w->clips[1]);
        const board::Clip two = w->board->tiles()[1]->clip();
        QCOMPARE(two.name, QStringLiteral("two.gif"));
        w->_board_remove(two);
        QVERIFY(!QFileInfo::exists(two.path));
        QCOMPARE(w->clips.size(), 2);
        QCOMPARE(w->board->tiles().size(), 2);
        // Dropping a file that is already gone changes nothing else.
        w->_board_remove(two);
        QCOMPARE(w->clips.size(), 2);

        const QList<board::Clip> rest = w->clips;
        w->_board_clear();
        QVERIFY(w->clips.isEmpty());
        for (const board::Clip& clip : rest)
            QVERIFY(!QFileInfo::exists(clip.path));
        QVERIFY(w->board->empty_label()->isVisible());
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("Clipboard board cleared"));
    }
};

QTEST_MAIN(TestBoardFlows)
#include "test_board_flows.moc"
