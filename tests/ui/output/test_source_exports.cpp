// Clips that are shown other than they are stored, exported from the window as a user does it: a portrait
// phone clip comes out upright, a late-starting MPEG-TS gives the very frames the view shows, and a 1080i
// camcorder file shows, tiles and grabs its own frames before its proxy exists.
#include "core/preview/proxy.h"
#include "platform/settings.h"
#include "support/clips.h"
#include "support/gif_reader.h"
#include "ui/main_window.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"
#include "../cut/window_fixture.h"
#include "answer_dialogs.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

using app::MainWindow;

namespace {

constexpr int BUILD_MS = 30000;

// The numbers a numbered clip's frames carry, each picture turned by `degrees` first.
QList<int> numbers_of(const QString& gif, int degrees)
{
    QList<int> numbers;
    for (const QImage& frame : gif_reader::read(gif).frames)
        numbers << clips::read_number(frame.transformed(QTransform().rotate(degrees)));
    return numbers;
}

}  // namespace

class TestSourceExports : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> w;

    // Exports the cut at the source's full size and 25 fps through the save dialog; the GIF's path.
    QString exported(const QString& name)
    {
        w->_pick_preset(QStringLiteral("fhd"));
        w->st.fps = 25;
        w->_sync_readout();
        const QString target = dir.filePath(name);
        if (!answer_dialogs::with_save_dialog([this] { w->export_gif(); }, target))
            return {};
        if (!QTest::qWaitFor([this] { return !w->export_thread; }, BUILD_MS))
            return {};
        return target;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        fixture::init_run();
    }

    void init()
    {
        w = fixture::window();
        QVERIFY(w);
        QFile::remove(w->_preview_path);
    }

    void cleanup()
    {
        if (w->export_thread)
            w->_huy_ngay();
        w.reset();
    }

    void portrait_phone_clip_exports_upright()
    {
        clips::Spec spec;
        spec.frames = 40;
        const QString stored = clips::numbered(dir.filePath(QStringLiteral("stored.mp4")), spec);
        const QString clip = clips::displayed(stored, dir.filePath(QStringLiteral("điện thoại dọc.mp4")), 90, false);
        w->load(clip);
        QVERIFY(w->info);
        QCOMPARE(QSize(w->info->width, w->info->height), QSize(144, 256));

        w->timeline->set_in(10);
        w->timeline->set_out(29);
        w->seek(10);
        // The view shows the picture standing, frame 10 once turned back.
        QVERIFY(QTest::qWaitFor([this] {
            const QImage& raw = w->video->raw();
            return !raw.isNull() && raw.height() > raw.width() &&
                   clips::read_number(raw.transformed(QTransform().rotate(-90))) == 10;
        }, 5000));

        const QString gif = exported(QStringLiteral("dọc.gif"));
        QVERIFY(!gif.isEmpty());
        QCOMPARE(gif_reader::read(gif).frames.first().size(), QSize(144, 256));
        QCOMPARE(numbers_of(gif, -90), clips::frame_numbers(10, 29));
    }

    void late_transport_stream_exports_the_frames_shown()
    {
        clips::Spec spec;
        spec.frames = 100;
        spec.codec << "-g" << "12";
        spec.extra = {"-output_ts_offset", "11.4", "-f", "mpegts"};
        const QString clip = clips::numbered(dir.filePath(QStringLiteral("máy quay.ts")), spec);
        w->load(clip);
        QVERIFY(w->info);

        // One second to three seconds after the first frame.
        w->timeline->set_in(25);
        w->timeline->set_out(74);
        w->seek(25);
        QVERIFY(fixture::wait_for_frame(*w, 25));

        const QString gif = exported(QStringLiteral("muộn.gif"));
        QVERIFY(!gif.isEmpty());
        QCOMPARE(numbers_of(gif, 0), clips::frame_numbers(25, 74));
    }

    // AVCHD as camcorders write it: interlaced H.264 in MPEG-TS, first time stamp 1.48 s. The proxy build is
    // held, so everything here comes from the source itself.
    void late_interlaced_camcorder_file_before_its_proxy()
    {
        const QString clip = clips::numbered(dir.filePath(QStringLiteral("00001 máy quay.mts")), clips::Spec::late_1080i(50));
        QFile::remove(proxy::path_for(clip, settings::folders().CACHE_DIR));
        w->load(clip);
        QVERIFY(w->info);
        if (w->_proxy_thread)
            w->_proxy_thread->pause();

        // The playhead and the picture start together on frame 0.
        QCOMPARE(w->current_frame, 0);
        QVERIFY(fixture::wait_for_frame(*w, 0));

        // Every tile shows the frame at its middle.
        const auto own_frames = [this] {
            if (!w->timeline->missing_thumbs().empty() || w->timeline->thumbs().size() < 2)
                return false;
            return std::all_of(w->timeline->thumbs().begin(), w->timeline->thumbs().end(), [this](const auto& tile) {
                const auto middle = std::min<std::int64_t>(static_cast<std::int64_t>((tile.first + 0.5) * w->timeline->grid_step()), 49);
                return clips::read_number(tile.second) == middle;
            });
        };
        QVERIFY(QTest::qWaitFor(own_frames, BUILD_MS));
        QVERIFY(!w->proxy_path);

        // A grab saves the frame the view shows.
        w->seek(30);
        QVERIFY(fixture::wait_for_frame(*w, 30));
        settings::set(QStringLiteral("out_dir"), dir.path());
        const QString grab = dir.filePath(QStringLiteral("khung.png"));
        QVERIFY(answer_dialogs::with_save_dialog([this] { w->capture_frame(); }, grab));
        QCOMPARE(clips::read_number(QImageReader(grab).read()), 30);
    }
};

QTEST_MAIN(TestSourceExports)
#include "test_source_exports.moc"
