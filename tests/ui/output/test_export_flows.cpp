// Export, copy and frame capture on a real window with real encoding: one preview reused while nothing changed,
// Cancel that never waits, the named copy on the clipboard, and failures that lose nothing.
#include "core/grade/grade.h"
#include "core/av/media.h"
#include "platform/clipboard.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "support/clips.h"
#include "support/export_runs.h"
#include "support/gif_reader.h"
#include "support/spawn.h"
#include "ui/formats.h"
#include "ui/main_window.h"
#include "ui/widgets/key_button.h"
#include "ui/widgets/o_nhap.h"
#include "ui/widgets/the_dang_chay.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"
#include "answer_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <memory>

using app::MainWindow;

namespace {

// Upper limit in milliseconds for each wait on an encode here. The waits end as soon as their
// condition holds, so the full 30 s is spent only when a build hangs.
constexpr int BUILD_MS = 30000;

// The alerts carry rich text. Going through a document fragment strips the tags, so the tests can
// compare the words the user reads.
QString plain(const QString& rich)
{
    return QTextDocumentFragment::fromHtml(rich).toPlainText();
}

// A small tmpfs for as long as the test needs it; `ok` is false where mounting is not allowed.
struct Mount {
    QTemporaryDir dir;
    bool ok = false;

    explicit Mount(const QString& options)
    {
        // The checks short-circuit: without a valid folder no mount is tried, and `ok` turns true
        // only on exit code 0. `options` goes to mount's -o as it is, for example "size=8k".
        ok = dir.isValid() && spawn::run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                  QStringLiteral("-o"), options, QStringLiteral("tmpfs"),
                                                                  dir.path()}).exit_code == 0;
    }
    ~Mount()
    {
        // The destructor's body runs before `dir` is destroyed, so the tmpfs is off the folder by
        // the time QTemporaryDir deletes it. When the mount failed there is nothing to undo.
        if (ok)
            spawn::run(QStringLiteral("umount"), {dir.path()});
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

}  // namespace

// The clip is made once and shared by the tests, while `init` gives each test, and each data row,
// a window of its own. `dir` and the settings outlive the window: files written by one test are
// still there for the next, and a setting changed in a test has to be put back.
class TestExportFlows : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString small;  // 2 s of a moving test picture, 320×180 at 25 fps
    std::unique_ptr<MainWindow> w;

    // Empty while the label is hidden, because a hidden label still holds its last text. A test
    // that expects the same words twice must hide the label in between.
    QString toast() const { return w->lbl_toast->isVisible() ? w->lbl_toast->text() : QString(); }

    // The window's resting state as the user sees it: no worker, no pill, Copy back under its own
    // name and Export enabled. The button is matched by its English text, so this relies on the
    // language set in `initTestCase`.
    bool idle() const
    {
        return !w->export_thread && !w->pill->isVisible() && w->btn_copy->text() == QLatin1String("Copy GIF") &&
               w->btn_export->isEnabled();
    }

    // Copies and waits for the clipboard offer; the named copy on it.
    QString copied()
    {
        w->copy_gif();
        QElapsedTimer clock;
        clock.start();
        // `qWait` runs the event loop, which lets the worker's signals reach the window and end
        // the export. With a fresh preview there is no worker after `copy_gif`, and the loop is
        // skipped. After a timeout the result is an empty string and `cleanup` cancels the worker.
        while (w->export_thread && clock.elapsed() < BUILD_MS)
            QTest::qWait(10);
        return w->export_thread ? QString() : clipboard::current_file();
    }

    // Gives back the path the dialog proposed, not the file written. It returns when `export_gif`
    // does, so an encode may still be running and the caller has to wait for `export_thread` to
    // clear. An empty `path` cancels the dialog.
    std::optional<QString> export_to(const QString& path)
    {
        return answer_dialogs::with_save_dialog([this] { w->export_gif(); }, path);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        i18n::set_lang(QStringLiteral("en"));
        small = dir.filePath(QStringLiteral("small clip.mp4"));
        QCOMPARE(clips::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=320x180:rate=25:duration=2"), QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"), small}),
                 QString());
    }

    void init()
    {
        w = std::make_unique<MainWindow>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // A preview left by an earlier window would spoil checks such as the one in
        // `second_press_cancels_at_once` that no file exists at this path.
        QFile::remove(w->_preview_path);
    }

    void cleanup()
    {
        // Also reached when a test failed halfway or ended with a build running, as
        // `copy_key_copies_selected_digits_first` does. The build is cancelled before its window
        // is destroyed.
        if (w->export_thread)
            w->_huy_ngay();
        w.reset();
        // The engine row of `any_change_makes_the_preview_stale` changes this setting, and the
        // setting outlives the window, so the default engine is put back after each test.
        settings::set(QStringLiteral("encoder"), encoder::engine_key(encoder::Settings{}.engine));
    }

    // Copy makes the preview and a named copy of it; the export and the second copy that follow
    // must be served from that preview. A missing `export_thread` right after the export is the
    // proof that nothing was encoded again.
    void copy_then_export_encodes_once()
    {
        w->load(small);
        w->_pick_preset(QStringLiteral("fhd"));
        w->timeline->set_in(10);
        w->timeline->set_out(34);
        const QString named = copied();
        // A named copy in the cache, not the preview file itself.
        QCOMPARE(QFileInfo(named).absolutePath(), QFileInfo(w->_preview_path).absolutePath());
        QCOMPARE(QFileInfo(named).fileName(), encoder::suggest_name(small, w->st));
        QCOMPARE(w->_clipboard_file, named);
        QCOMPARE(toast(), QStringLiteral("GIF copied, paste it anywhere now"));
        QCOMPARE(export_runs::file_bytes(named), export_runs::file_bytes(w->_preview_path));
        const gif_reader::Gif gif = gif_reader::read(named);
        // Both ends of the cut count: frames 10 to 34 are 34 - 10 + 1 = 25 pictures at the clip's
        // full rate. The size on the next line stays at the clip's 320×180 although the preset is
        // "fhd", so small sources are not enlarged.
        QCOMPARE(gif.frames.size(), 25);
        QCOMPARE(gif.frames[0].size(), QSize(320, 180));
        // The readout shows the exact size, without the tilde.
        QCOMPARE(w->rows[QStringLiteral("est")]->text(), app::human_size(QFileInfo(named).size()));
        QVERIFY(idle());

        const QString target = dir.filePath(QStringLiteral("Bản xuất cuối.gif"));
        QVERIFY(export_to(target));
        QVERIFY(!w->export_thread);  // no encode: the cached GIF was put in place at once
        QCOMPARE(export_runs::file_bytes(target), export_runs::file_bytes(named));
        QVERIFY(toast().startsWith(QStringLiteral("GIF exported · ")));
        // The export also records the folder of the chosen file as the output folder.
        QCOMPARE(settings::out_dir(), dir.path());

        // A second copy reuses the preview too and makes a second named file.
        const QString again = copied();
        // Each copy gets a file name of its own, so the file handed out by the first copy is not
        // the one written by the second.
        QVERIFY(again != named);
        QCOMPARE(export_runs::file_bytes(again), export_runs::file_bytes(named));
    }

    void any_change_makes_the_preview_stale_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("quality and back") << "quality";
        QTest::newRow("IN") << "in";
        QTest::newRow("preset") << "preset";
        QTest::newRow("grade") << "grade";
        QTest::newRow("speed") << "speed";
        QTest::newRow("GIF engine setting") << "engine";
    }

    void any_change_makes_the_preview_stale()
    {
        QFETCH(QString, change);
        w->load(small);
        copied();
        // Guards the test itself: without a fresh preview to begin with, the staleness check
        // further down would pass for nothing.
        QVERIFY(w->_preview_fresh());
        if (change == QLatin1String("quality")) {
            w->_on_quality_slider(w->st.quality + 5);
            // `st.quality` is read again here, after the first call changed it, so the slider goes
            // up by 5 and back down by 5. The preview must count as stale all the same: returning
            // to the old value does not revive it.
            w->_on_quality_slider(w->st.quality - 5);
        } else if (change == QLatin1String("in")) {
            w->timeline->set_in(3);
        } else if (change == QLatin1String("preset")) {
            // Picks the key the window already holds. Choosing a preset again is enough to make
            // the preview stale. The key is dereferenced, so a clip has to be loaded first.
            w->_pick_preset(*w->preset_key);
        } else if (change == QLatin1String("grade")) {
            w->grade.exposure = 10;
        } else if (change == QLatin1String("engine")) {
            // Switches to whichever engine is not in use, so the row makes a real change whatever
            // the default is.
            const bool ours = settings::engine() == encoder::Engine::vellumo;
            settings::set(QStringLiteral("encoder"), encoder::engine_key(ours ? encoder::Engine::ffmpeg : encoder::Engine::vellumo));
        } else {
            w->st.speed = 2.0;
        }
        // Some branches above write a field or a setting directly, with no handler of the window
        // involved, so the readout is refreshed by hand before its text is checked. The leading "~
        // " marks an estimate, as opposed to the exact size of a finished GIF.
        w->_sync_readout();
        QVERIFY(!w->_preview_fresh());
        QVERIFY(w->rows[QStringLiteral("est")]->text().startsWith(QStringLiteral("~ ")));

        QVERIFY(export_to(dir.filePath(QStringLiteral("stale.gif"))));
        QVERIFY(w->export_thread);  // it encodes again
        QTRY_VERIFY_WITH_TIMEOUT(!w->export_thread, BUILD_MS);
        QVERIFY(toast().startsWith(QStringLiteral("GIF exported · ")));
        QVERIFY(!gif_reader::read(dir.filePath(QStringLiteral("stale.gif"))).frames.isEmpty());
    }

    void a_build_turns_copy_into_cancel()
    {
        w->load(small);
        w->copy_gif();
        QVERIFY(w->export_thread);
        QCOMPARE(w->btn_copy->text(), QStringLiteral("Cancel"));
        QCOMPARE(w->btn_copy->hint(), QString());
        QVERIFY(w->btn_copy->isEnabled());
        QVERIFY(!w->btn_export->isEnabled());
        QVERIFY(!w->btn_board->isEnabled());
        QCOMPARE(w->btn_export->text(), QStringLiteral("Export GIF"));
        QVERIFY(w->pill->isVisible());
        // Progress is waited for first, which shows that the pill follows the build. The next wait
        // then covers the whole return to rest, the button's text included.
        QTRY_VERIFY_WITH_TIMEOUT(w->_pill_pct > 0, BUILD_MS);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), BUILD_MS);
        QCOMPARE(w->btn_copy->hint(), i18n::phim(QStringLiteral("⌘C")));
    }

    void second_press_cancels_at_once()
    {
        w->load(small);
        w->copy_gif();
        QVERIFY(w->export_thread);
        const std::weak_ptr<ExportThread> first = w->export_thread;
        w->copy_gif();
        // Checked straight after the second press, with no event loop run in between: the window
        // is free at once, though the worker may still be winding down in `_bo_lai`.
        QVERIFY(idle());
        QCOMPARE(toast(), QStringLiteral("Cancelled"));
        QVERIFY(!w->_preview_fresh());
        QCOMPARE(w->_bo_lai.size(), 1);
        QVERIFY(w->_bo_lai[0]->is_cancelled());
        // The worker cut loose winds down without a word to the window.
        QTRY_VERIFY_WITH_TIMEOUT(w->_bo_lai[0].use_count() == 1, BUILD_MS);
        // Lets the event loop deliver anything the ended worker may have queued. A late message
        // would replace the "Cancelled" toast checked next.
        QTest::qWait(50);
        QCOMPARE(toast(), QStringLiteral("Cancelled"));
        QVERIFY(!QFile::exists(w->_preview_path));

        // Export and Board cancel the same way while busy.
        w->copy_gif();
        QVERIFY(w->export_thread);
        w->export_gif();
        QVERIFY(idle());
        QCOMPARE(w->_bo_lai.size(), 1);  // the ended one was dropped first
    }

    void cancel_in_the_palette_step_of_a_reversed_cut()
    {
        const QString long_clip = dir.filePath(QStringLiteral("long.mp4"));
        QCOMPARE(clips::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=640x360:rate=25:duration=8"), QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"), long_clip}),
                 QString());
        w->load(long_clip);
        w->_pick_preset(QStringLiteral("fhd"));
        w->st.reverse = true;
        w->copy_gif();
        // Decoding is the first tenth; the palette of the whole stretch is built after it in one call.
        QTRY_VERIFY_WITH_TIMEOUT(w->_pill_pct >= ExportThread::FEED_SHARE, BUILD_MS);
        w->copy_gif();
        QVERIFY(idle());
        const std::shared_ptr<ExportThread> old = w->_bo_lai.last();

        // A new preview to the same path while the old worker is still winding down.
        w->st.reverse = false;
        // With IN at the start, frames 0 to 24 make 25 pictures. The count at the end of the test
        // thus tells the new preview from the old cut, which spans 8 s × 25 = 200 source frames.
        w->timeline->set_out(24);
        const QString named = copied();
        QVERIFY(!named.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(old.use_count() == 2, BUILD_MS);  // this test and the list hold it, its thread ended
        // Checked after the old worker's thread has ended, since both builds share one preview
        // path: its clean-up must neither remove nor replace the newer file.
        QVERIFY(w->_preview_fresh());
        QCOMPARE(export_runs::file_bytes(w->_preview_path), export_runs::file_bytes(named));
        QCOMPARE(gif_reader::read(w->_preview_path).frames.size(), 25);
    }

    void copy_key_copies_selected_digits_first()
    {
        w->load(small);
        // A widget gets the keyboard focus only in an active window, so the window is activated
        // first and the focus is waited for.
        w->activateWindow();
        w->ed_h->setFocus();
        QTRY_VERIFY(w->ed_h->hasFocus());
        w->ed_h->selectAll();
        w->_copy_shortcut();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("180"));
        QVERIFY(!w->export_thread);

        w->video->setFocus();
        QTRY_VERIFY(w->video->hasFocus());
        // The same shortcut, with the focus on the picture instead of a selection in a number
        // field, now starts a GIF build.
        w->_copy_shortcut();
        QVERIFY(w->export_thread);
    }

    void board_button_copies_and_keeps_the_gif()
    {
        w->load(small);
        w->btn_board->click();
        QVERIFY(w->export_thread);
        QTRY_VERIFY_WITH_TIMEOUT(!w->export_thread, BUILD_MS);
        QCOMPARE(w->clips.size(), 1);
        // The board entry points at the very file on the clipboard, so one build serves both and
        // no second copy is made for the board.
        QCOMPARE(w->clips[0].path, clipboard::current_file());
        // The clip is 25 fps and no preset was picked, so the loaded defaults give 12.5 fps here.
        // The numbers are written with a decimal comma even though the language is English.
        QCOMPARE(w->clips[0].spec, QStringLiteral("180p · 12,5 fps · 2,0 s"));
        QTRY_VERIFY(w->board->isVisible());
    }

    void export_names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "cut" << "cut.gif";
        QTest::newRow("upper case") << "CUT.GIF" << "CUT.GIF";
        // Only a .gif ending, in either case, counts as the extension. Another one is kept as part
        // of the name and gets .gif added, so "cut.png" becomes "cut.png.gif".
        QTest::newRow("another extension") << "cut.png" << "cut.png.gif";
        QTest::newRow("spaces and accents") << "đoạn cắt hay" << "đoạn cắt hay.gif";
    }

    void export_names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        w->load(small);
        // With the preview ready, the export puts the file in place before `export_to` returns,
        // which is why the file can be checked below without a wait.
        copied();
        QVERIFY(export_to(dir.filePath(typed)));
        QVERIFY(QFile::exists(dir.filePath(written)));
        QCOMPARE(export_runs::file_bytes(dir.filePath(written)), export_runs::file_bytes(w->_preview_path));
    }

    void export_proposes_a_free_name_and_cancel_does_nothing()
    {
        w->load(small);
        settings::set(QStringLiteral("gif_dir"), dir.path());
        const QString name = encoder::suggest_name(small, w->st);
        // Occupies the name the window would suggest, so the dialog has to propose the same name
        // with "_2" before the extension. The content "old" shows later that the cancelled export
        // left this file alone.
        QVERIFY(clips::text_file(dir.filePath(name), "old").size());
        const std::optional<QString> proposed = export_to(QString());
        QVERIFY(proposed);
        QCOMPARE(*proposed, dir.filePath(QString(name).replace(QStringLiteral(".gif"), QStringLiteral("_2.gif"))));
        QVERIFY(!w->export_thread);
        QCOMPARE(export_runs::file_bytes(dir.filePath(name)), QByteArray("old"));
        // The setting would outlive this test and steer the folder proposed in later ones.
        settings::set(QStringLiteral("gif_dir"), QString());
    }

    void without_a_clip()
    {
        const QStringList alerts = answer_dialogs::alerts_during([this] {
            QVERIFY(!export_to(dir.filePath(QStringLiteral("none.gif"))));
            QCOMPARE(toast(), QStringLiteral("No file open yet"));
            // Hidden so that the next check needs a new toast: the text is the same for export,
            // copy and capture, and an old one would pass for it.
            w->lbl_toast->hide();
            w->copy_gif();
            QCOMPARE(toast(), QStringLiteral("No file open yet"));
            w->lbl_toast->hide();
            w->capture_frame();
            QCOMPARE(toast(), QStringLiteral("No file open yet"));
        });
        if (QTest::currentTestFailed())  // a check in the lambda returned from the lambda only
            return;
        QVERIFY(alerts.isEmpty());
        QVERIFY(!w->export_thread);
    }

    // Two kinds of broken disk, each met by two ways of writing: the finished preview put in
    // place, or a new encode aimed at the target. The %1 in `reason` is filled with the target
    // path; an empty `reason` leaves only the check that some explanation follows the first line.
    void write_failures_lose_nothing_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("from_preview");
        QTest::addColumn<QString>("first_line");
        QTest::addColumn<QString>("reason");  // where the export itself writes, its failure in the user's words
        QTest::newRow("read-only folder, cached GIF") << "ro,size=1m" << true << "Couldn’t write the file." << "";
        QTest::newRow("read-only folder, new build") << "ro,size=1m" << false << "The export didn’t finish."
                                                     << "Can’t write %1 (Read-only file system)";
        QTest::newRow("full disk, cached GIF") << "size=8k" << true << "Couldn’t write the file." << "";
        QTest::newRow("full disk, new build") << "size=8k" << false << "The export didn’t finish."
                                              << "Can’t write %1: the disk is full (No space left on device)";
    }

    void write_failures_lose_nothing()
    {
        QFETCH(QString, options);
        QFETCH(bool, from_preview);
        QFETCH(QString, first_line);
        // The existing file is written before a read-only mount can be made: make it, then remount.
        Mount disk(options.startsWith(QLatin1String("ro")) ? QStringLiteral("size=1m") : options);
        if (!disk.ok)
            QSKIP("mounting a tmpfs is not allowed here");
        const QString target = disk.path(QStringLiteral("kept.gif"));
        QVERIFY(clips::text_file(target, "old file").size());
        if (options.startsWith(QLatin1String("ro")))
            QCOMPARE(spawn::run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), disk.dir.path()})
                         .exit_code,
                     0);

        w->load(small);
        if (from_preview)
            copied();
        else
            w->grade.saturation = -100;  // not the cached GIF
        // The wait for the encode belongs inside the action, because alerts are answered only
        // while `alerts_during` runs. An alert raised when the worker ends would otherwise stay
        // open. The save dialog is answered by the timer inside `export_to`, and the outer one
        // leaves it alone.
        const QStringList alerts = answer_dialogs::alerts_during([&] {
            QVERIFY(export_to(target));
            QTRY_VERIFY_WITH_TIMEOUT(!w->export_thread, BUILD_MS);
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(alerts.size(), 1);
        const QString text = plain(alerts[0]);
        QVERIFY2(text.startsWith(first_line), qPrintable(text));
        QVERIFY2(text.size() > first_line.size() + 2, qPrintable(text));  // the reason follows
        QFETCH(QString, reason);
        if (!reason.isEmpty())
            QVERIFY2(text.endsWith(reason.arg(target)), qPrintable(text));
        QVERIFY(idle());
        QCOMPARE(export_runs::file_bytes(target), QByteArray("old file"));
        // Hidden files are listed too, so a partly written temporary file left beside the target
        // would show up here.
        QCOMPARE(QDir(disk.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.gif")});
    }

    void clipboard_failure_is_reported()
    {
        w->load(small);
        copied();
        // Emptied first, so that the empty clipboard checked at the end means the failed copy put
        // nothing on it, and not that the earlier GIF had gone.
        clipboard::clear();
        const std::optional<QString> before = w->_clipboard_file;
        // The cached GIF vanished under the window: no named copy, and no file to refer to.
        QVERIFY(QFile::remove(w->_preview_path));
        // Listed after the preview was removed, so the comparison below finds any file the failed
        // attempt leaves in the cache.
        const QStringList cache_before = QDir(QFileInfo(w->_preview_path).path()).entryList(QDir::Files);
        const QStringList alerts = answer_dialogs::alerts_during([this] { w->_finish_gif(false); });
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(plain(alerts[0]), QStringLiteral("Couldn’t copy to the clipboard.\n") + clipboard::NO_GIF);
        QCOMPARE(w->_clipboard_file, before);
        QVERIFY(clipboard::current_file().isEmpty());
        QCOMPARE(QDir(QFileInfo(w->_preview_path).path()).entryList(QDir::Files), cache_before);
        QVERIFY(idle());
    }

    void capture_saves_the_graded_frame_at_full_size_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("no extension") << "grab" << "grab.png" << QByteArray("png");
        QTest::newRow("jpeg") << "grab.jpg" << "grab.jpg" << QByteArray("jpeg");
        QTest::newRow("spaces and accents") << "ảnh chụp 1" << "ảnh chụp 1.png" << QByteArray("png");
    }

    void capture_saves_the_graded_frame_at_full_size()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        w->load(small);
        w->_pick_preset(QStringLiteral("sd"));
        w->seek(37);
        // The seek may finish later, and the capture takes the current frame, so it has to have
        // arrived first.
        QTRY_COMPARE(w->current_frame, 37);
        w->grade.saturation = -100;
        settings::set(QStringLiteral("out_dir"), dir.path());
        const std::optional<QString> proposed =
            answer_dialogs::with_save_dialog([this] { w->capture_frame(); }, dir.filePath(typed));
        QVERIFY(proposed);
        // The name carries the time in whole seconds, rounded down: frame 37 at 25 fps is 37 / 25
        // = 1.48 s, hence 00-00-01. The proposal ends in .png whatever the user types afterwards.
        QCOMPARE(*proposed, dir.filePath(QStringLiteral("small clip_00-00-01.png")));
        const QString path = dir.filePath(written);
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage saved = reader.read();
        QCOMPARE(saved.size(), QSize(320, 180));  // the source's size, not the GIF's
        // The reference is made apart from the window's capture: frame 37 is decoded from the clip
        // again and given the same grade. PNG is lossless and must match almost exactly, while
        // JPEG is allowed a mean difference of up to 4.
        const QImage expected = grade::render(media::frame_image(small, w->pts, 37, 25.0), w->grade);
        QVERIFY(clips::mean_difference(saved.convertToFormat(QImage::Format_RGB888),
                                       expected.convertToFormat(QImage::Format_RGB888)) < (format == "png" ? 0.01 : 4));
        const QColor pixel = saved.pixelColor(160, 90);
        // Saturation -100 leaves grey, so the three channels must be nearly equal. The margin of 5
        // leaves room for JPEG's losses.
        QVERIFY(std::abs(pixel.red() - pixel.green()) < 6 && std::abs(pixel.green() - pixel.blue()) < 6);
        QCOMPARE(toast(), QStringLiteral("Grabbed · 320×180 · ") + written);
        QVERIFY(w->video->flash_strength() > 0);
        QVERIFY(!w->export_thread);
    }

    void capture_failures()
    {
        // The source went away after it was opened.
        const QString gone = dir.filePath(QStringLiteral("gone.mp4"));
        QVERIFY(QFile::copy(small, gone));
        w->load(gone);
        QVERIFY(QFile::remove(gone));
        // No dialog opens at all: the unreadable frame is noticed before the user is asked for a
        // name.
        QVERIFY(!answer_dialogs::with_save_dialog([this] { w->capture_frame(); }, dir.filePath(QStringLiteral("x.png"))));
        QCOMPARE(toast(), QStringLiteral("Can’t read this frame"));

        w->load(small);
        // The parent of this path is an ordinary file, so writing below it fails whatever rights
        // the test runs with, which a folder without write permission would not ensure for root.
        const QString into_a_file = dir.filePath(QStringLiteral("plain file/grab.png"));
        QVERIFY(clips::text_file(dir.filePath(QStringLiteral("plain file")), "x").size());
        // The helpers are nested: the inner one types the path into the save dialog, and the outer
        // one closes the alert about the failed write.
        const QStringList alerts = answer_dialogs::alerts_during(
            [&] { QVERIFY(answer_dialogs::with_save_dialog([this] { w->capture_frame(); }, into_a_file)); });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(plain(alerts[0]), QStringLiteral("Couldn’t write the image to\n") + into_a_file);
    }
};

QTEST_MAIN(TestExportFlows)
#include "test_export_flows.moc"
