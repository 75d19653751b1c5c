// The clip control on the real window: opening a clip (first frame, labels, timeline, thumbnails), the failures
// that must leave the open clip alone, the preview proxy (built, reused, refused when it does not match), the
// decode size, the thumbnail timer and the double-click focus rule.
#include "core/preview/proxy.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "support/clips.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"
#include "ui/window_internals.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

using app::MainWindow;

namespace {

// Closes the next message box once it is up and hands back its text; fails the test if none shows.
void answer_alert(QString* text)
{
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            poll->deleteLater();
            *text = box->informativeText();
            box->accept();
        } else if (++*waited > 500) {
            poll->deleteLater();
        }
    });
    poll->start(10);
}

}  // namespace

class TestClipControl : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString clip;   // 60 frames, 25 fps, long GOP: built a proxy
    QString other;  // 40 frames, intra: no proxy
    std::unique_ptr<MainWindow> w;

private slots:
    void initTestCase()
    {
        fixture::init_run();
        settings::ensure_dirs();
        clip = clips::numbered(dir.filePath(QStringLiteral("plan 01 Été.mp4")), clips::Spec::long_gop(60));
        clips::Spec intra = clips::Spec::intra(40);
        intra.extra = {QStringLiteral("-f"), QStringLiteral("avi")};
        other = clips::numbered(dir.filePath(QStringLiteral("other.avi")), intra);
    }

    void init()
    {
        w = fixture::window();
        QVERIFY(w);
    }

    void cleanup() { w.reset(); }

    void opening_shows_the_first_frame_labels_and_thumbnails()
    {
        w->load(clip);
        QVERIFY(w->info);
        QCOMPARE(w->total, 60);
        QCOMPARE(w->pts.size(), size_t(60));
        QCOMPARE(w->timeline->total, 60);
        QCOMPARE(w->timeline->out_f, 59);
        QCOMPARE(w->windowFilePath(), clip);
        QCOMPARE(w->lbl_meta->text(), w->info->spec_line());
        QCOMPARE(w->lbl_file->toolTip(), QStringLiteral("plan 01 Été.mp4"));
        QCOMPARE(w->lbl_file->text(), QStringLiteral("plan 01 Été.mp4"));
        QVERIFY(!w->lbl_status->isVisible());
        QVERIFY(fixture::wait_for_frame(*w, 0));
        QCOMPARE(QApplication::focusWidget(), w->video);
        QTRY_VERIFY_WITH_TIMEOUT(!w->timeline->thumbs().empty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w->timeline->missing_thumbs().empty(), 10000);
        QCOMPARE(w->_view_source().isEmpty(), false);
    }

    void a_missing_path_only_toasts_and_playback_goes_on()
    {
        w->load(clip);
        QVERIFY(fixture::wait_for_frame(*w, 0));
        w->toggle_play();
        QVERIFY(w->playing);
        w->load(dir.filePath(QStringLiteral("gone/không có.mp4")));
        QVERIFY(w->playing);
        QCOMPARE(w->info->path, clip);
        QVERIFY(w->lbl_toast->isVisible());
        QCOMPARE(w->lbl_toast->text(), QStringLiteral("File not found"));
        const std::int64_t before = w->current_frame;
        QTRY_VERIFY(w->current_frame != before);
    }

    void unreadable_files_alert_and_keep_the_clip_paused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("text named like a video") << QStringLiteral("notes.mp4");
        QTest::newRow("truncated") << QStringLiteral("cut short.mp4");
        QTest::newRow("sound only") << QStringLiteral("tone.m4a");
    }

    void unreadable_files_alert_and_keep_the_clip_paused()
    {
        QFETCH(QString, name);
        const QString path = dir.filePath(name);
        if (name.startsWith(QLatin1String("notes")))
            clips::text_file(path, "not a video\n");
        else if (name.startsWith(QLatin1String("cut")))
            clips::truncated(clip, path, 0.02);
        else
            clips::audio_only(path);

        w->load(clip);
        QVERIFY(fixture::wait_for_frame(*w, 0));
        w->toggle_play();
        QString text;
        answer_alert(&text);
        w->load(path);
        QVERIFY2(text.contains(QStringLiteral("read this file")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("most of what ffmpeg opens")));
        QVERIFY(!w->playing);
        QCOMPARE(w->info->path, clip);
        QCOMPARE(w->total, 60);
        QCOMPARE(w->windowFilePath(), clip);
        // The chip speaks of the open clip, not of the file that failed.
        QVERIFY(w->lbl_status->isHidden());
        QVERIFY(QFile::exists(path));
        // The old clip still plays.
        w->toggle_play();
        QVERIFY(w->playing);
        const std::int64_t before = w->current_frame;
        QTRY_VERIFY(w->current_frame != before);
    }

    void a_heavy_clip_moves_onto_its_proxy_and_reuses_it_next_time()
    {
        QFile::remove(proxy::path_for(clip, settings::folders().CACHE_DIR));
        w->load(clip);
        QVERIFY(w->_proxy_thread);
        QTRY_VERIFY_WITH_TIMEOUT(w->proxy_path.has_value(), 20000);
        QVERIFY(!w->_proxy_thread);
        QCOMPARE(w->timeline->build, 1.0);
        QCOMPARE(w->view_pts.size(), w->pts.size());
        QCOMPARE(w->_view_source(), *w->proxy_path);
        w->seek(33);
        QVERIFY(fixture::wait_for_frame(*w, 33));

        w->load(other);
        QVERIFY(!w->proxy_path);
        QVERIFY(!w->_proxy_thread);  // intra and small: no proxy
        QCOMPARE(w->timeline->build, 1.0);

        w->load(clip);  // the proxy of the first time, at once
        QVERIFY(w->proxy_path.has_value());
        QVERIFY(!w->_proxy_thread);
        QVERIFY(fixture::wait_for_frame(*w, 0));
    }

    // The source has one key frame, so its tiles all show frame 0; once the proxy is in use each tile shows
    // the frame at its own time (the middle of its frames, to within a frame).
    void tiles_after_a_fresh_proxy_show_their_own_frames()
    {
        QFile::remove(proxy::path_for(clip, settings::folders().CACHE_DIR));
        w->load(clip);
        // The source's tiles first, as on a long clip whose proxy takes a while.
        w->_proxy_thread->pause();
        QTRY_VERIFY_WITH_TIMEOUT(!w->timeline->thumbs().empty() && w->timeline->missing_thumbs().empty(), 10000);
        w->_proxy_thread->resume();
        QTRY_VERIFY_WITH_TIMEOUT(w->proxy_path.has_value(), 20000);
        const auto own_frames = [this] {
            if (!w->timeline->missing_thumbs().empty() || w->timeline->thumbs().size() < 2)
                return false;
            return std::all_of(w->timeline->thumbs().begin(), w->timeline->thumbs().end(), [this](const auto& tile) {
                const double middle = std::min((tile.first + 0.5) * w->timeline->grid_step(), 59.0);
                return std::abs(clips::read_number(tile.second) - middle) < 1.0;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(own_frames(), 10000);
    }

    void a_proxy_of_another_length_is_not_used()
    {
        const QString file = proxy::path_for(clip, settings::folders().CACHE_DIR);
        QFile::remove(file);
        clips::numbered(file, clips::Spec::intra(45));
        w->load(clip);
        QVERIFY(!w->proxy_path);
        QCOMPARE(w->view_pts, w->pts);
        QCOMPARE(w->timeline->build, 1.0);
        QCOMPARE(w->_view_source(), clip);
        w->seek(50);
        QVERIFY(fixture::wait_for_frame(*w, 50));
        QFile::remove(file);
    }

    void decode_size_follows_the_view_within_limits()
    {
        // No clip: the view's physical width within 960 … 1920, at 16:9.
        const int want = std::clamp(int(w->video->width() * w->devicePixelRatio()), 960, 1920);
        QCOMPARE(w->_decode_size(), QSize(want, int(want / (16.0 / 9.0))));
        w->load(other);  // 256 × 144: never wider than the source
        QCOMPARE(w->_decode_size(), QSize(256, 144));
        w->hide();       // no width yet: 960, capped by the source
        QCOMPARE(w->_decode_size(), QSize(256, 144));
    }

    void thumbnail_timer_waits_280_ms_then_90()
    {
        w->load(clip);
        QVERIFY(w->_thumb_timer->isActive());
        QCOMPARE(w->_thumb_timer->interval(), 280);
        QTRY_VERIFY(!w->_thumb_timer->isActive());
        w->_thumbs_soon();
        QCOMPARE(w->_thumb_timer->interval(), 90);
        QVERIFY(w->_thumb_timer->isActive());
        // A zoom changes the grid: the cache goes and the worker fills the new tiles.
        QTRY_VERIFY(!w->_thumb_timer->isActive());
        w->timeline->set_zoom(3, 30);
        w->_thumb_timer->start();
        QTRY_VERIFY_WITH_TIMEOUT(w->timeline->thumbs().size() > 0 && w->timeline->missing_thumbs().empty(), 10000);
        QCOMPARE(inner(*w).thumb_step(), w->timeline->grid_step());
    }

    void a_double_click_outside_a_text_field_gives_the_keys_back()
    {
        auto* field = new QLineEdit(w->side);
        field->show();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::mouseDClick(field, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), field);  // inside the field it keeps the focus
        QTest::mouseDClick(w->lbl_meta, Qt::LeftButton);  // a label takes no focus of its own
        QCOMPARE(QApplication::focusWidget(), w->video);
    }
};

QTEST_MAIN(TestClipControl)
#include "test_clip_control.moc"
