// Clips that are shown other than they are stored, exported from the window as a user does it: a portrait
// phone clip comes out upright, a late-starting MPEG-TS gives the very frames the view shows, a 1080i
// camcorder file shows, tiles and grabs its own frames before its proxy exists, and a late broadcast
// recording and a raw H.264 stream tile every frame before and after their proxies.
#include "core/preview/proxy.h"
#include "platform/settings.h"
#include "support/clips.h"
#include "support/gif_reader.h"
#include "ui/main_window.h"
#include "ui/window_internals.h"
#include "ui/widgets/timeline.h"
#include "ui/widgets/video_view.h"
#include "../cut/window_fixture.h"
#include "answer_dialogs.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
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

    // Exports the cut at the source's full size and `fps` through the save dialog; the GIF's path.
    QString exported(const QString& name, double fps = 25)
    {
        w->_pick_preset(QStringLiteral("fhd"));
        w->st.fps = fps;
        w->_sync_readout();
        const QString target = dir.filePath(name);
        if (!answer_dialogs::with_save_dialog([this] { w->export_gif(); }, target))
            return {};
        if (!QTest::qWaitFor([this] { return !w->export_thread; }, BUILD_MS))
            return {};
        return target;
    }

    // Every tile the timeline asks for has its picture, and each shows the frame at its middle, or the last
    // frame where the clip ends before that.
    bool tiles_show_their_frames() const
    {
        const std::map<int, QImage>& tiles = w->timeline->thumbs();
        if (!w->timeline->missing_thumbs().empty() || tiles.size() < 2)
            return false;
        const double step = w->timeline->grid_step();
        return std::all_of(tiles.begin(), tiles.end(), [this, step](const auto& tile) {
            const auto middle = static_cast<std::int64_t>((tile.first + 0.5) * step);
            return clips::read_number(tile.second) == std::min(middle, w->total - 1);
        });
    }

    // Opens `clip` with no proxy of it yet, and holds the proxy's build: the view and the tiles come from
    // the source itself until `proxy_takes_over`.
    bool load_before_proxy(const QString& clip)
    {
        QFile::remove(proxy::path_for(clip, settings::folders().CACHE_DIR));
        w->load(clip);
        if (!w->info || !w->_proxy_thread)
            return false;
        w->_proxy_thread->pause();
        return true;
    }

    // Lets the held proxy build finish; true once the view uses the proxy and every tile shows its frame again.
    bool proxy_takes_over()
    {
        w->_proxy_thread->resume();
        return QTest::qWaitFor([this] { return w->proxy_path.has_value(); }, BUILD_MS) &&
               QTest::qWaitFor([this] { return tiles_show_their_frames(); }, BUILD_MS);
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

    // A 29.97 fps clip marked from frame 60 at the presets' 12.5 fps: the GIF opens on the IN frame, and its
    // frame k is the one on screen k intervals later.
    void ntsc_rate_clip_exports_from_its_in_frame()
    {
        clips::Spec spec;
        spec.frames = 120;
        spec.rate = QStringLiteral("30000/1001");
        w->load(clips::numbered(dir.filePath(QStringLiteral("ntsc.mp4")), spec));
        QVERIFY(w->info);
        w->timeline->set_in(60);
        w->timeline->set_out(99);
        w->seek(60);
        QVERIFY(fixture::wait_for_frame(*w, 60));

        const QString gif = exported(QStringLiteral("ntsc.gif"), 12.5);
        QVERIFY(!gif.isEmpty());
        // 40 frames of 1001/30000 s are 133 cs: slots every 8 cs from 0 to 128.
        QList<int> on_screen;
        for (int k = 0; k <= 16; ++k)
            on_screen << 60 + k * 8 * 30000 / (100 * 1001);
        QCOMPARE(numbers_of(gif, 0), on_screen);
    }

    // AVCHD as camcorders write it: interlaced H.264 in MPEG-TS, first time stamp 1.48 s. The proxy build is
    // held, so everything here comes from the source itself.
    void late_interlaced_camcorder_file_before_its_proxy()
    {
        QVERIFY(load_before_proxy(clips::numbered(dir.filePath(QStringLiteral("00001 máy quay.mts")), clips::Spec::late_1080i(50))));

        // The playhead and the picture start together on frame 0.
        QCOMPARE(w->current_frame, 0);
        QVERIFY(fixture::wait_for_frame(*w, 0));

        QVERIFY(QTest::qWaitFor([this] { return tiles_show_their_frames(); }, BUILD_MS));
        QVERIFY(!w->proxy_path);

        // A grab saves the frame the view shows.
        w->seek(30);
        QVERIFY(fixture::wait_for_frame(*w, 30));
        settings::set(QStringLiteral("out_dir"), dir.path());
        const QString grab = dir.filePath(QStringLiteral("khung.png"));
        QVERIFY(answer_dialogs::with_save_dialog([this] { w->capture_frame(); }, grab));
        QCOMPARE(clips::read_number(QImageReader(grab).read()), 30);
    }

    // A broadcast recording: MPEG-2 in MPEG-TS, B-frames, first time stamp 11.4 s. Every tile, the last
    // one too, shows its own frame before the proxy exists and after it takes over.
    void late_broadcast_recording_tiles_every_frame()
    {
        clips::Spec spec;
        spec.frames = 300;
        spec.codec = QStringList{"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-b:v", "2M"};
        spec.extra = {"-output_ts_offset", "11.4", "-f", "mpegts"};
        QVERIFY(load_before_proxy(clips::numbered(dir.filePath(QStringLiteral("thu sóng.ts")), spec)));
        QCOMPARE(w->total, 300);
        QVERIFY(QTest::qWaitFor([this] { return tiles_show_their_frames(); }, BUILD_MS));
        QVERIFY(!w->proxy_path);
        QVERIFY(proxy_takes_over());
    }

    // An H.264 elementary stream has no container and no time stamps: the window still shows its pictures,
    // its length and a tile of each frame, from the stream and from its proxy.
    void raw_h264_stream_shows_and_tiles_its_frames()
    {
        clips::Spec spec = clips::Spec::long_gop(75);
        spec.extra = {"-f", "h264"};
        QVERIFY(load_before_proxy(clips::numbered(dir.filePath(QStringLiteral("dòng thô.h264")), spec)));
        QCOMPARE(w->total, 75);
        QCOMPARE(inner(*w).lbl_total()->text(), QStringLiteral("/ 00:00:02"));
        QVERIFY(fixture::wait_for_frame(*w, 0));
        w->seek(40);
        QVERIFY(fixture::wait_for_frame(*w, 40));
        QCOMPARE(inner(*w).lbl_tc()->text(), QStringLiteral("00:00:01"));
        w->seek(12);
        QVERIFY(fixture::wait_for_frame(*w, 12));
        QVERIFY(QTest::qWaitFor([this] { return tiles_show_their_frames(); }, BUILD_MS));
        QVERIFY(!w->proxy_path);
        QVERIFY(proxy_takes_over());
        w->seek(74);
        QVERIFY(fixture::wait_for_frame(*w, 74));
    }
};

QTEST_MAIN(TestSourceExports)
#include "test_source_exports.moc"
