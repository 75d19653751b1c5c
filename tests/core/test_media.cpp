// The probe, the frame table, posters and full-size frames, on clips generated for the run.
#include "core/base/error.h"
#include "core/av/media.h"
#include "support/clips.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <thread>

using media::MediaInfo;

// The clips are generated once in initTestCase and shared by the tests through the fields below,
// which hold paths into _dir. Data methods run after initTestCase, so they can use those paths in
// their rows. The clips carry their frame number in the picture, which clips::read_number reads
// back to tell which frame was decoded.
class TestMedia : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _long_gop;   // 120 frames, one key frame, B-frames; a name with spaces and non-ASCII letters
    QString _intra;      // 75 MJPEG frames, 3 s
    QString _intra_mkv;  // 100 MJPEG frames in Matroska: no stream duration
    QString _portrait;
    QString _ntsc;
    // 50 frames: the first 25 at 25 fps, the rest three times as far apart.
    QString _vfr;
    QString _prores;
    QString _raw_h264;  // no time stamps
    QString _raw_m4v;   // average rate 0/0, no time stamps, no duration

    // Decodes the literal as UTF-8, which the Vietnamese file names need.
    QString path(const char* name) const { return _dir.filePath(QString::fromUtf8(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _long_gop = clips::numbered(path("đoạn phim dài.mp4"), clips::Spec::long_gop(120));
        _intra = clips::numbered(path("intra.avi"), clips::Spec::intra(75));
        _intra_mkv = clips::numbered(path("intra.mkv"), clips::Spec::intra(100));
        clips::Spec portrait;
        portrait.size = QSize(144, 256);
        portrait.frames = 30;
        _portrait = clips::numbered(path("portrait.mp4"), portrait);
        clips::Spec ntsc;
        ntsc.rate = QStringLiteral("30000/1001");
        ntsc.frames = 30;
        _ntsc = clips::numbered(path("ntsc.mov"), ntsc);
        clips::Spec vfr;
        // Frame N is shown at N/25 s up to frame 25, then at (25 + (N - 25) × 3)/25 s: frame 26 at
        // 1.12 s, frame 40 at 2.8 s. The vfr mode keeps ffmpeg from duplicating or dropping frames
        // to even out the rate.
        vfr.extra = {QStringLiteral("-vf"), QStringLiteral("setpts='if(lt(N,25),N,25+(N-25)*3)/25/TB'"),
                     QStringLiteral("-fps_mode"), QStringLiteral("vfr")};
        _vfr = clips::numbered(path("vfr.mkv"), vfr);
        clips::Spec prores;
        prores.frames = 5;
        prores.codec = {QStringLiteral("-c:v"), QStringLiteral("prores_ks"), QStringLiteral("-profile:v"),
                        QStringLiteral("3")};
        _prores = clips::numbered(path("prores.mov"), prores);
        clips::Spec raw;
        raw.extra = {QStringLiteral("-f"), QStringLiteral("h264")};
        _raw_h264 = clips::numbered(path("raw.h264"), raw);
        // The same spec is reused with another codec and container, so the H.264 clip has to be
        // made before this line.
        raw.codec = {QStringLiteral("-c:v"), QStringLiteral("mpeg4")};
        raw.extra = {QStringLiteral("-f"), QStringLiteral("m4v")};
        _raw_m4v = clips::numbered(path("raw.m4v"), raw);
    }

    void probe_reads_the_stream_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("duration");

        // Durations follow from frames over rate: 120 / 25 = 4.8 s here, and 30 × 1001 / 30000 =
        // 1.001 s for the 29.97 row.
        QTest::newRow("long GOP") << _long_gop << QSize(256, 144) << 25.0 << "h264" << "H.264" << 4.8;
        QTest::newRow("mjpeg") << _intra << QSize(256, 144) << 25.0 << "mjpeg" << "MJPEG" << 3.0;
        QTest::newRow("portrait") << _portrait << QSize(144, 256) << 25.0 << "h264" << "H.264" << 1.2;
        QTest::newRow("29.97") << _ntsc << QSize(256, 144) << 30000.0 / 1001 << "h264" << "H.264" << 1.001;
        QTest::newRow("prores hq") << _prores << QSize(256, 144) << 25.0 << "prores" << "ProRes 422 HQ" << 0.2;
        // A duration of -1 tells the test to skip that check, as a raw stream states none. The
        // rate still has to come out as 25 although the average rate is 0/0.
        QTest::newRow("average rate 0/0") << _raw_m4v << QSize(256, 144) << 25.0 << "mpeg4" << "MPEG-4" << -1.0;
    }
    void probe_reads_the_stream()
    {
        QFETCH(QString, clip);
        QFETCH(QSize, size);
        const MediaInfo info = media::probe(clip);
        QCOMPARE(info.path, clip);
        QCOMPARE(info.name, QFileInfo(clip).fileName());
        QCOMPARE(QSize(info.width, info.height), size);
        QTEST(info.fps, "fps");
        QTEST(info.codec, "codec");
        QTEST(info.codec_label(), "label");
        QCOMPARE(info.size_bytes, QFileInfo(clip).size());
        QVERIFY(!info.pix_fmt.isEmpty());
        QFETCH(double, duration);
        if (duration >= 0)
            QVERIFY2(qAbs(info.duration - duration) < 0.05, qPrintable(QString::number(info.duration)));
    }

    void probe_raises_on_bad_input_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing path") << path("nowhere/không có.mp4") << "Không tìm thấy file " + path("nowhere/không có.mp4");
        // For files that FFmpeg itself rejects, the expected message is FFmpeg's own text; the
        // other rows expect the application's Vietnamese messages.
        QTest::newRow("text named .mp4") << clips::text_file(path("notes.mp4"), "just some text\n")
                                         << "Invalid data found when processing input";
        QTest::newRow("audio only") << clips::audio_only(path("tone.wav")) << "File không có video stream.";
        QTest::newRow("moov missing") << clips::truncated(_ntsc, path("cut.mov"), 0.5)
                                      << "Invalid data found when processing input";
        const QString not_a_file = QStringLiteral("Không đọc được %1: đây không phải là một file thường.");
        // These have to be refused before they are read: opening a named pipe for reading blocks
        // until a writer appears, and /dev/zero never ends.
        const QString pipe = clips::fifo(path("ống dẫn.mp4"));
        QTest::newRow("named pipe") << pipe << not_a_file.arg(pipe);
        QTest::newRow("device") << "/dev/zero" << not_a_file.arg("/dev/zero");
        QTest::newRow("folder") << _dir.path() << not_a_file.arg(_dir.path());
    }
    void probe_raises_on_bad_input()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        try {
            media::probe(file);
            QFAIL("probe accepted a bad file");
        } catch (const vellumo::Error& error) {
            QCOMPARE(error.message(), message);
        }
        // Only probe reports the reason by throwing. For the same files the other calls return an
        // empty table or a null image, so their callers must check the result.
        QVERIFY(media::probe_pts(file).empty());
        QVERIFY(media::thumbnail(file).isNull());
        QVERIFY(media::frame_image(file, {}, 0).isNull());
    }

    void frame_table()
    {
        const media::PtsTable pts = media::probe_pts(_long_gop);
        QCOMPARE(pts.size(), size_t(120));
        // adjacent_find looks for a neighbour that is equal or smaller; finding none proves the
        // times strictly increase. That matters for this clip because B-frames are stored in
        // decode order, not in display order.
        QVERIFY(std::adjacent_find(pts.begin(), pts.end(), std::greater_equal<>()) == pts.end());
        QCOMPARE(media::frame_count(media::probe(_long_gop), pts), 120);

        const media::PtsTable vfr = media::probe_pts(_vfr);
        QCOMPARE(vfr.size(), size_t(50));
        QVERIFY(std::is_sorted(vfr.begin(), vfr.end()));
    }

    void table_is_empty_when_demux_fails_halfway()
    {
        // The index is at the front, so the file opens, then the data runs out inside a packet.
        const QString faststart = clips::numbered(
            path("faststart.mp4"), [] {
                clips::Spec spec = clips::Spec::long_gop(100);
                spec.extra = {QStringLiteral("-movflags"), QStringLiteral("+faststart")};
                return spec;
            }());
        const QString half = clips::truncated(faststart, path("half faststart.mp4"), 0.5);
        const MediaInfo info = media::probe(half);
        // Packets before the break could be read, yet the table is empty rather than partial: a
        // short table would be taken for the full frame count. With no table, frame_count falls
        // back to duration × rate.
        QVERIFY(media::probe_pts(half).empty());
        QCOMPARE(media::frame_count(info, {}), 100);  // 4 s × 25 fps
    }

    // A raw stream times none of its frames: they follow one another at its rate.
    void streams_without_time_stamps()
    {
        // The table must still let all 50 frames be counted and timed, so frame 49 falls at 49 /
        // 25 = 1.96 s.
        const media::PtsTable pts = media::probe_pts(_raw_h264);
        const MediaInfo info = media::probe(_raw_h264);
        QCOMPARE(media::frame_count(info, pts), 50);
        QCOMPARE(media::frame_time(info, pts, 49), 49 / 25.0);
        QCOMPARE(media::frame_count(info, {}), 1);  // no duration either
    }

    void frame_count_fallbacks_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("count");
        QTest::newRow("duration × rate") << 4.0 << 25.0 << qint64(100);
        // A tie goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, where rounding half
        // up would give 3 for the first.
        QTest::newRow("half rounds to even, down") << 2.5 << 1.0 << qint64(2);
        QTest::newRow("half rounds to even, up") << 3.5 << 1.0 << qint64(4);
        // 0.001 × 25 = 0.025 would round to 0; the count is held at 1 or more, which also covers a
        // missing duration or rate.
        QTest::newRow("tiny is at least one") << 0.001 << 25.0 << qint64(1);
        QTest::newRow("no duration") << 0.0 << 25.0 << qint64(1);
        QTest::newRow("no rate") << 3.0 << 0.0 << qint64(1);
    }
    void frame_count_fallbacks()
    {
        MediaInfo info;
        QFETCH(double, duration);
        QFETCH(double, fps);
        info.duration = duration;
        info.fps = fps;
        QTEST(qint64(media::frame_count(info, {})), "count");
        // A table with entries wins over duration and rate: three time stamps give 3 in each row,
        // whatever the fallback gave.
        QCOMPARE(media::frame_count(info, {7, 8, 9}), 3);
    }

    void codec_labels_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("label");
        QTest::newRow("prores hq") << "prores" << "HQ" << "ProRes 422 HQ";
        // The profile is trimmed before the lookup, and "XQ" and "4444 XQ" lead to the same label.
        QTest::newRow("prores padded xq") << "prores" << " XQ " << "ProRes 4444 XQ";
        QTest::newRow("prores 4444 xq") << "prores" << "4444 XQ" << "ProRes 4444 XQ";
        QTest::newRow("prores proxy") << "prores" << "Proxy" << "ProRes 422 Proxy";
        QTest::newRow("prores empty") << "prores" << "" << "ProRes 422";
        // A ProRes profile without a label of its own is shown trimmed after "ProRes"; an unlisted
        // codec is shown in capitals, and an empty one as "?".
        QTest::newRow("prores unlisted") << "prores" << " Custom Thing " << "ProRes Custom Thing";
        QTest::newRow("hevc") << "hevc" << "Main" << "H.265";
        QTest::newRow("dnxhd") << "dnxhd" << "" << "DNxHD";
        QTest::newRow("unlisted") << "rawvideo" << "" << "RAWVIDEO";
        QTest::newRow("empty") << "" << "" << "?";
    }
    void codec_labels()
    {
        MediaInfo info;
        QFETCH(QString, codec);
        QFETCH(QString, profile);
        info.codec = codec;
        info.profile = profile;
        QTEST(info.codec_label(), "label");
    }

    void spec_line_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("1.5 GiB") << 25.0 << qint64(1536) * 1048576 << "1920×1080  ·  25 fps  ·  H.264  ·  1.50 GB";
        // The unit switches at exactly 1 GiB. One byte less stays in MB and rounds up to 1024 MB
        // instead of reading 1.00 GB.
        QTest::newRow("just under 1 GiB") << 30000.0 / 1001 << qint64(1024) * 1048576 - 1
                                          << "1920×1080  ·  29.97 fps  ·  H.264  ·  1024 MB";
        QTest::newRow("small") << 24000.0 / 1001 << qint64(3) * 1048576 << "1920×1080  ·  23.98 fps  ·  H.264  ·  3 MB";
        QTest::newRow("empty file") << 120.0 << qint64(0) << "1920×1080  ·  120 fps  ·  H.264  ·  0 MB";
        // 2621440 / 1048576 = 2.5, and the tie goes to the even 2.
        QTest::newRow("half a MiB rounds to even") << 25.0 << qint64(2621440) << "1920×1080  ·  25 fps  ·  H.264  ·  2 MB";
    }
    void spec_line()
    {
        MediaInfo info;
        info.width = 1920;
        info.height = 1080;
        info.codec = QStringLiteral("h264");
        QFETCH(double, fps);
        QFETCH(qint64, bytes);
        info.fps = fps;
        info.size_bytes = bytes;
        QTEST(info.spec_line(), "line");
    }

    void aspect()
    {
        MediaInfo info;
        // With no width and height set, the ratio falls back to 16:9, so a layout can use it
        // before a clip is known.
        QCOMPARE(info.aspect(), 16.0 / 9.0);
        info.width = 1080;
        info.height = 1920;
        QCOMPARE(info.aspect(), 0.5625);
    }

    void poster_is_taken_a_third_in_or_at_two_seconds()
    {
        // Intra clips land exactly where the poster is asked for: 3 s / 3 = frame 25; no stream duration: 2 s.
        const QImage third = media::thumbnail(_intra);
        QCOMPARE(third.size(), media::THUMB_SIZE);
        QCOMPARE(third.format(), QImage::Format_RGB888);
        QCOMPARE(clips::read_number(third), 25);
        // With no stream duration there is no third to take, so the poster comes from 2 s, and 2 ×
        // 25 is frame 50.
        QCOMPARE(clips::read_number(media::thumbnail(_intra_mkv)), 50);
        // A time given by the caller replaces the default choice, and 0.0 counts as a given time.
        QCOMPARE(clips::read_number(media::thumbnail(_intra, QSize(64, 36), 0.0)), 0);
    }

    void portrait_poster_is_pillar_boxed()
    {
        const QImage poster = media::thumbnail(_portrait);
        QCOMPARE(poster.size(), media::THUMB_SIZE);
        // 144×256 fits as about 61×108, centred: the sides are black, the middle is the picture.
        QCOMPARE(poster.pixelColor(10, 54), QColor(Qt::black));
        // Column 181 mirrors column 10, so the two checks together show bars on both sides.
        QCOMPARE(poster.pixelColor(181, 54), QColor(Qt::black));
        // The crop covers columns 66 to 125, just inside the picture, so that the bars do not
        // disturb the number reader.
        const QImage middle = poster.copy(66, 0, 60, 108);
        // The clip lasts 1.2 s, so a third in is 0.4 s, or frame 10. Frame 0 is expected because a
        // poster is the picture the seek lands on, with no decoding forward to the exact time.
        QCOMPARE(clips::read_number(middle), 0);
    }

    void frame_image_is_frame_exact_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("frame");
        // The clip has a single key frame, so reaching any later frame means decoding from the
        // start. The numbers take in both ends, where an off-by-one or a frame still held in the
        // decoder would show.
        for (int frame : {0, 1, 37, 61, 118, 119})
            QTest::addRow("long GOP %d", frame) << _long_gop << frame;
        QTest::newRow("29.97 fps") << _ntsc << 17;
        // Frame 40 is shown at 2.8 s. Guessing its time as 40 / 25 = 1.6 s would land on frame 30,
        // so this row passes only if the table is used.
        QTest::newRow("vfr in the slow part") << _vfr << 40;
        QTest::newRow("mjpeg last") << _intra << 74;
    }
    void frame_image_is_frame_exact()
    {
        QFETCH(QString, clip);
        QFETCH(int, frame);
        const media::PtsTable pts = media::probe_pts(clip);
        const QImage image = media::frame_image(clip, pts, frame);
        // Unlike a poster, the image keeps the clip's own size.
        QCOMPARE(image.size(), QSize(256, 144));
        QCOMPARE(image.format(), QImage::Format_RGB888);
        QCOMPARE(clips::read_number(image), frame);
    }

    void frame_image_beyond_the_table_seeks_by_time()
    {
        const media::PtsTable pts = media::probe_pts(_intra_mkv);
        // 60 / 25 fps = 2.4 s: the intra clip decodes frame 60 right after the seek.
        QCOMPARE(clips::read_number(media::frame_image(_intra_mkv, {}, 60, 25.0)), 60);
        // The other way round: a rate of 0 cannot give a time, so the position has to come from
        // the table.
        QCOMPARE(clips::read_number(media::frame_image(_intra_mkv, pts, 60, 0.0)), 60);
        // Frame 500 lies far past the 120 in the clip, and the call still returns a picture rather
        // than a null image.
        QVERIFY(!media::frame_image(_long_gop, {}, 500).isNull());
    }

    void calls_run_on_many_threads_at_once()
    {
        const media::PtsTable pts = media::probe_pts(_long_gop);
        // Failures are counted here and compared after the join, because QCOMPARE inside a lambda
        // would return from that lambda alone and leave the test running.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value, since the loop changes it while the threads run; the rest is
            // shared by reference and outlives them because of the join below.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round) {
                    // Threads ask for separate frames (0 to 2, 20 to 22, 40 to 42, 60 to 62), so a
                    // decoder shared between calls would show up as a wrong number.
                    const int frame = 20 * t + round;
                    if (clips::read_number(media::frame_image(_long_gop, pts, frame)) != frame)
                        ++wrong;
                    if (media::probe_pts(_long_gop) != pts || media::thumbnail(_intra).isNull())
                        ++wrong;
                }
            });
        }
        // Joining comes before the counter is read, and before the vector is destroyed: destroying
        // a thread that is still joinable ends the program.
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMedia)
#include "test_media.moc"
