// The preview proxy: its rules (threads, when to build, the file name) and real builds from numbered
// clips, read back frame by frame; cancelled, paused and failing builds leave no file behind.
#include "core/av/av.h"
#include "core/av/media.h"
#include "core/base/processor_budget.h"
#include "core/preview/proxy.h"
#include "support/clips.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

extern "C" {
#include <libavutil/pixdesc.h>
}

// The build table has an AVRational column, and addColumn and QFETCH pass column types through
// Qt's meta-type system. The macro has to stand at global scope, so it comes before the unnamed
// namespace.
Q_DECLARE_METATYPE(AVRational)

namespace {

constexpr int WAIT_MS = 60000;  // a build that has not ended by then never ends

// What a proxy holds, read back with FFmpeg.
struct Readback {
    QSize size;
    AVRational time_base{0, 1};
    QString codec;
    QString pix_fmt;
    // Starts true and is only ever narrowed, so a file without a single packet also reads as all
    // key frames; the tests look at `numbers` as well.
    bool all_key = true;
    QList<int> numbers;  // the number each decoded frame carries, in order
};

// Goes through the file twice with one open source: first the packets alone, for their key flags,
// then a rewind and a full decode for the numbers drawn in the pictures. The size, codec and pixel
// format come from the decoder, the time base from the stream.
Readback read_back(const QString& path)
{
    Readback back;
    av::Source source = av::open_source(path);
    back.size = QSize(source.decoder->width, source.decoder->height);
    back.time_base = source.stream->time_base;
    back.codec = QString::fromUtf8(source.decoder->codec->name);
    back.pix_fmt = QString::fromUtf8(av_get_pix_fmt_name(source.decoder->pix_fmt));

    const av::Packet packet = av::make_packet();
    // The stream index is not looked at, so every packet the demuxer hands out counts towards
    // `all_key`.
    while (av_read_frame(source.format.get(), packet.get()) >= 0) {
        back.all_key = back.all_key && (packet->flags & AV_PKT_FLAG_KEY);
        // The packet is reused, so its data is released before the next read fills it again.
        av_packet_unref(packet.get());
    }
    // The first pass left the demuxer at the end of the file. Seeking backward to timestamp 0
    // lands on the key frame at or before it, and the flush after it makes the decoder forget
    // whatever it held, as any seek requires.
    av::check(av_seek_frame(source.format.get(), source.stream->index, 0, AVSEEK_FLAG_BACKWARD));
    avcodec_flush_buffers(source.decoder.get());
    const av::Frame frame = av::make_frame();
    while (av::next_frame(source, frame.get()))
        back.numbers << clips::read_number(av::to_rgb888(frame.get()));
    return back;
}

// The timestamps a proxy must have: one tick per frame, from 0, without gaps. counting(3) gives 0,
// 1, 2, which in a time base of 1/25 means 0, 40 and 80 ms.
media::PtsTable counting(std::int64_t frames)
{
    media::PtsTable pts;
    for (std::int64_t i = 0; i < frames; ++i)
        pts.push_back(i);
    return pts;
}

// Files in `dir` whose name starts with "proxy_" (finished proxies and ".part" leftovers alike).
QStringList proxy_files(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("proxy_*")}, QDir::Files);
}

// The temporary files of builds under way in `dir`.
QStringList part_files(const QString& dir)
{
    // A subset of what proxy_files() finds. The tests poll it to learn that a build has got as far
    // as opening its output, which running() alone does not tell.
    return QDir(dir).entryList({QStringLiteral("proxy_*") + proxy::PART_SUFFIX}, QDir::Files);
}

}  // namespace

// All tests share one cache folder and one long clip, and cleanup() empties the folder of proxies
// between them, so a file list taken in a test speaks of that test's builds alone. Signals are
// awaited with calls that run the event loop (wait, qWait, QTRY_...); a plain sleep would not
// deliver them.
class TestProxy : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _cache;  // the cache folder; a name with spaces and non-ASCII letters
    QString _long;   // 600 frames of 640×360, one key frame: long enough to catch a build midway

    QString path(const QString& name) const { return _dir.filePath(name); }

    // Only works out the name. It stays the same while the source is unchanged, so every test that
    // builds from `_long` aims at the same destination.
    QString build_path(const QString& source) const { return proxy::path_for(source, _cache); }

private slots:
    // Runs once, before any test or data function, so those can use the folder and the clip. The
    // cache folder must exist beforehand: a build into a folder that is not there fails, as a
    // later test shows.
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _cache = path(QStringLiteral("bộ nhớ đệm"));
        QVERIFY(QDir().mkpath(_cache));
        clips::Spec spec = clips::Spec::long_gop(600);
        spec.size = {640, 360};
        // Must not be altered afterwards: the proxy name follows the size and modification time of
        // the source.
        _long = clips::numbered(path(QStringLiteral("dài.mp4")), spec);
    }

    // QTest calls this after every test function and every data row, when the test's own builders
    // are already destroyed. Without it a row that expects an empty folder, or exactly one file,
    // would trip over the proxy of the row before.
    void cleanup()
    {
        for (const QString& name : proxy_files(_cache))
            QFile::remove(QDir(_cache).filePath(name));
    }

    // The rows fit "cores minus 4, held between 1 and 6": 5 gives 1, 8 gives 4, 10 gives 6, and 16
    // would give 12 but stops at 6. Zero is what std::thread::hardware_concurrency() returns when
    // it cannot tell.
    void worker_threads_data()
    {
        QTest::addColumn<unsigned>("cores");
        QTest::addColumn<int>("threads");
        QTest::newRow("unknown counts as 4") << 0u << 1;
        QTest::newRow("1") << 1u << 1;
        QTest::newRow("4") << 4u << 1;
        QTest::newRow("5") << 5u << 1;
        QTest::newRow("8") << 8u << 4;
        QTest::newRow("10") << 10u << 6;
        QTest::newRow("16") << 16u << 6;
    }

    void worker_threads()
    {
        QFETCH(unsigned, cores);
        QFETCH(int, threads);
        QCOMPARE(budget::worker_threads(cores), threads);
    }

    // For codecs that store each picture on its own, the width decides: 1100 needs no proxy, 1101
    // does. H.264 and HEVC get one even at 640 wide, since reaching a frame there can mean
    // decoding many before it.
    void should_build_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("build");
        QTest::newRow("1920 ProRes") << 1920 << "prores" << true;
        QTest::newRow("1080 ProRes") << 1080 << "prores" << false;
        QTest::newRow("1080 MJPEG") << 1080 << "mjpeg" << false;
        QTest::newRow("1100 DNxHD") << 1100 << "dnxhd" << false;
        QTest::newRow("1101 DNxHD") << 1101 << "dnxhd" << true;
        QTest::newRow("720 rawvideo") << 720 << "rawvideo" << false;
        QTest::newRow("640 H.264: long-GOP") << 640 << "h264" << true;
        QTest::newRow("3840 HEVC") << 3840 << "hevc" << true;
    }

    void should_build()
    {
        QFETCH(int, width);
        QFETCH(QString, codec);
        QFETCH(bool, build);
        QCOMPARE(proxy::should_build(width, codec), build);
    }

    // A file that is not there has no size or modification time to mix in, so the name depends on
    // the path alone and can be written down in the table.
    void path_for_a_missing_source_hashes_the_path_alone_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        // SHA-1 of the path in UTF-8, worked out apart from the program.
        QTest::newRow("plain") << "/nonexistent/clip.mp4" << "proxy_f47d3d5808787e7d.mov";
        // The "." drops out and "x/.." cancels itself, which leaves the path of the row above and
        // therefore its name.
        QTest::newRow("normalised") << "/nonexistent/./x/../clip.mp4" << "proxy_f47d3d5808787e7d.mov";
        QTest::newRow("non-ASCII in UTF-8") << "/không có/phim dài.mp4" << "proxy_bdc6a8c9a77f850b.mov";
    }

    void path_for_a_missing_source_hashes_the_path_alone()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QCOMPARE(build_path(source), QDir(_cache).filePath(name));
    }

    void path_for_follows_the_file_on_disk()
    {
        const QString source = clips::text_file(path(QStringLiteral("tên có dấu.mp4")), "first version");
        const QString first = build_path(source);
        QVERIFY(QRegularExpression(QStringLiteral("^proxy_[0-9a-f]{16}\\.mov$"))
                    .match(QFileInfo(first).fileName())
                    .hasMatch());
        QCOMPARE(QFileInfo(first).absolutePath(), QFileInfo(_cache).absoluteFilePath());
        // Asking again without touching the file must give the same name, or a finished proxy
        // would never be found again.
        QCOMPARE(build_path(source), first);
        // The same file name in another folder: the folder is part of what is hashed.
        QVERIFY(first != build_path(QStringLiteral("/nowhere/tên có dấu.mp4")));

        // A relative path names the same file.
        const QString here = QDir::currentPath();
        // The current folder belongs to the whole process. It is put back before the comparison,
        // because a failing QCOMPARE returns at once and would leave the later tests running in
        // the wrong folder.
        QVERIFY(QDir::setCurrent(_dir.path()));
        const QString relative = build_path(QStringLiteral("tên có dấu.mp4"));
        QVERIFY(QDir::setCurrent(here));
        QCOMPARE(relative, first);

        // Touched: a new modification time is a new proxy.
        QFile file(source);
        // ReadWrite does not truncate, so the contents and the size stay as they were and only the
        // time changes.
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        QVERIFY(file.setFileTime(modified.addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        const QString touched = build_path(source);
        QVERIFY(touched != first);

        // Overwritten in the same second by a version of another size: a new proxy too.
        QVERIFY(file.open(QIODevice::Append));
        file.write("!");
        // `modified` still holds the time read before the first change, so this asks for the very
        // stamp that `touched` was named from.
        QVERIFY(file.setFileTime(modified.addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(build_path(source) != touched);
        QVERIFY(build_path(source) != first);
    }

    // The proxy is at most 960 wide, keeps the proportions, is never enlarged and has even sides,
    // as yuv420p halves the colour planes both ways.
    void builds_one_key_frame_per_source_frame_data()
    {
        QTest::addColumn<QSize>("source_size");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("intra");
        QTest::addColumn<QSize>("proxy_size");
        QTest::addColumn<AVRational>("time_base");

        QTest::newRow("1920×1080 long-GOP") << QSize(1920, 1080) << "25" << false << QSize(960, 540) << AVRational{1, 25};
        // 960 / 1440 is 2/3, and 1080 × 2/3 gives 720.
        QTest::newRow("1440×1080") << QSize(1440, 1080) << "25" << false << QSize(960, 720) << AVRational{1, 25};
        QTest::newRow("640 wide keeps its width") << QSize(640, 360) << "25" << false << QSize(640, 360)
                                                   << AVRational{1, 25};
        // The rate is rounded to a whole number and each frame takes one tick, so proxy time
        // drifts from source time: frame 300 stands at 10 s in the proxy and at 10.01 s in the
        // source. A position has to be carried over by frame number, not by seconds.
        QTest::newRow("29.97 fps ticks at 30") << QSize(256, 144) << "30000/1001" << false << QSize(256, 144)
                                               << AVRational{1, 30};
        QTest::newRow("23.976 fps ticks at 24") << QSize(256, 144) << "24000/1001" << false << QSize(256, 144)
                                                << AVRational{1, 24};
        QTest::newRow("odd sides round down to even") << QSize(639, 359) << "25" << true << QSize(638, 358)
                                                      << AVRational{1, 25};
        QTest::newRow("1920 MJPEG, full range") << QSize(1920, 1080) << "25" << true << QSize(960, 540)
                                                << AVRational{1, 25};
    }

    void builds_one_key_frame_per_source_frame()
    {
        QFETCH(QSize, source_size);
        QFETCH(QString, rate);
        QFETCH(bool, intra);
        QFETCH(QSize, proxy_size);
        QFETCH(AVRational, time_base);

        constexpr int FRAMES = 12;
        clips::Spec spec = intra ? clips::Spec::intra(FRAMES) : clips::Spec::long_gop(FRAMES);
        spec.size = source_size;
        spec.rate = rate;
        const QString source = clips::numbered(path(QStringLiteral("nguồn %1.%2").arg(QTest::currentDataTag(),
                                                                                     intra ? "mkv" : "mp4")), spec);
        const media::PtsTable source_pts = media::probe_pts(source);
        // Checks the clip itself first, so that a wrong frame count further down can only come
        // from the build.
        QCOMPARE(source_pts.size(), size_t(FRAMES));

        const QString destination = build_path(source);
        // Whatever lies at the destination is replaced.
        clips::text_file(destination, "an older proxy");
        ProxyBuilder builder(source, destination, FRAMES);
        // The spies are connected before start(), since a signal emitted earlier would not be
        // recorded.
        QSignalSpy ready(builder.sig(), &ProxySignals::ready);
        QSignalSpy failed(builder.sig(), &ProxySignals::failed);
        builder.start();
        QVERIFY(builder.running());
        QVERIFY(ready.wait(WAIT_MS));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.first().first().toString(), destination);
        // By the time `ready` is delivered, the build must already count as ended.
        QVERIFY(!builder.running());
        // Exactly one file: the old text file has given way to the proxy, and no temporary file is
        // left beside it.
        QCOMPARE(proxy_files(_cache), QStringList{QFileInfo(destination).fileName()});

        const Readback back = read_back(destination);
        QCOMPARE(back.size, proxy_size);
        QCOMPARE(back.codec, QStringLiteral("h264"));
        // The MJPEG row matters here: full-range video is often decoded as yuvj420p, which would
        // fail this.
        QCOMPARE(back.pix_fmt, QStringLiteral("yuv420p"));
        QCOMPARE(back.time_base.num, time_base.num);
        QCOMPARE(back.time_base.den, time_base.den);
        QVERIFY(back.all_key);
        QCOMPARE(media::probe_pts(destination), counting(FRAMES));
        // Both ends are included, so these are the 12 numbers 0 to 11; a dropped, repeated or
        // swapped frame changes the list.
        QCOMPARE(back.numbers, clips::frame_numbers(0, FRAMES - 1));
    }

    void reports_progress_every_50_frames()
    {
        const QString destination = build_path(_long);
        ProxyBuilder builder(_long, destination, 600);
        QSignalSpy ready(builder.sig(), &ProxySignals::ready);
        QSignalSpy progress(builder.sig(), &ProxySignals::progress);
        builder.start();
        QVERIFY(ready.wait(WAIT_MS));
        // 600 / 50 makes 12 reports, the last at frame 600 with no extra one at the end. The count
        // is taken as soon as `ready` is in, so every report has to arrive before it.
        QCOMPARE(progress.count(), 12);
        QCOMPARE(progress.first().at(0).toLongLong(), qint64(50));
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(600));
        QCOMPARE(progress.last().at(1).toLongLong(), qint64(600));
        QCOMPARE(media::probe_pts(destination).size(), size_t(600));
    }

    void a_paused_build_waits_until_resumed()
    {
        const QString destination = build_path(_long);
        ProxyBuilder builder(_long, destination, 600);
        QSignalSpy ready(builder.sig(), &ProxySignals::ready);
        // The pause comes before start() and must still hold once the worker runs.
        builder.pause();
        builder.start();
        // Waits until the worker has opened its output. Without this, the half second of silence
        // below could merely mean that the thread had not got going.
        QTRY_VERIFY_WITH_TIMEOUT(!part_files(_cache).isEmpty(), WAIT_MS);
        QTest::qWait(500);
        QVERIFY(builder.running());
        QCOMPARE(ready.count(), 0);
        QVERIFY(!QFile::exists(destination));

        builder.resume();
        QVERIFY(ready.wait(WAIT_MS));
        QCOMPARE(proxy_files(_cache), QStringList{QFileInfo(destination).fileName()});
    }

    void a_cancelled_build_leaves_nothing_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("while building") << false;
        QTest::newRow("while paused") << true;
    }

    void a_cancelled_build_leaves_nothing()
    {
        QFETCH(bool, paused);
        const QString destination = build_path(_long);
        ProxyBuilder builder(_long, destination, 600);
        QSignalSpy ready(builder.sig(), &ProxySignals::ready);
        QSignalSpy failed(builder.sig(), &ProxySignals::failed);
        QSignalSpy progress(builder.sig(), &ProxySignals::progress);
        builder.start();
        // Cancelling only once a temporary file exists makes sure there is something to clear
        // away.
        QTRY_VERIFY_WITH_TIMEOUT(!part_files(_cache).isEmpty(), WAIT_MS);
        if (paused) {
            builder.pause();
            QTest::qWait(200);
        }
        builder.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!builder.running(), WAIT_MS);
        // Gives signals still queued for this thread the time to arrive, so that the zero counts
        // below mean something.
        QTest::qWait(100);

        QCOMPARE(proxy_files(_cache), QStringList{});
        QCOMPARE(ready.count(), 0);
        QCOMPARE(failed.count(), 0);
        // Reports from before the cancel are allowed, so the test asks that the count stops
        // growing, not that it is zero.
        const qint64 reported = progress.count();
        QTest::qWait(200);
        QCOMPARE(progress.count(), reported);
    }

    void a_cancel_after_the_rename_takes_the_proxy_away()
    {
        const QString source = clips::numbered(path(QStringLiteral("ngắn.mp4")), clips::Spec::long_gop(10));
        const QString destination = build_path(source);
        ProxyBuilder builder(source, destination, 10);
        QSignalSpy ready(builder.sig(), &ProxySignals::ready);
        builder.start();
        // The build ends while this thread handles no events, so its `ready` is still on its way.
        while (builder.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY(QFile::exists(destination));
        // The file already has its final name and `ready` is queued. The cancel has to both remove
        // the proxy and keep the signal from being delivered, or a receiver would be handed a
        // proxy that is gone.
        builder.cancel();
        QTest::qWait(200);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(proxy_files(_cache), QStringList{});
    }

    // The texts are only the beginnings of the messages. The "not a video" row stops after
    // "AvError: ", because the rest is not fixed here.
    void a_failing_source_reports_and_leaves_nothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << path(QStringLiteral("không có.mp4")) << "Error: Không tìm thấy file " + path(QStringLiteral("không có.mp4"));
        QTest::newRow("not a video") << clips::text_file(path(QStringLiteral("ghi chú.mov")), "chỉ là chữ\n")
                                     << "AvError: ";
        QTest::newRow("no video stream") << clips::audio_only(path(QStringLiteral("tone.m4a")))
                                         << "Error: File không có video stream.";
    }

    void a_failing_source_reports_and_leaves_nothing()
    {
        QFETCH(QString, source);
        QFETCH(QString, text);
        const QString destination = build_path(source);
        ProxyBuilder builder(source, destination, 10);
        QSignalSpy ready(builder.sig(), &ProxySignals::ready);
        QSignalSpy failed(builder.sig(), &ProxySignals::failed);
        builder.start();
        QVERIFY(failed.wait(WAIT_MS));
        QVERIFY2(failed.first().first().toString().startsWith(text), qPrintable(failed.first().first().toString()));
        QCOMPARE(ready.count(), 0);
        QCOMPARE(proxy_files(_cache), QStringList{});
    }

    void a_damaged_source_is_built_past_its_damage()
    {
        const QString source = clips::damaged(_long, path(QStringLiteral("hỏng.mp4")), 0.3, 0.7, clips::Damage::FLIPPED);
        const QString destination = build_path(source);
        ProxyBuilder builder(source, destination, 600);
        QSignalSpy ready(builder.sig(), &ProxySignals::ready);
        QSignalSpy failed(builder.sig(), &ProxySignals::failed);
        builder.start();
        QVERIFY(ready.wait(WAIT_MS));
        QCOMPARE(failed.count(), 0);
        const Readback back = read_back(destination);
        // Damage may cost some of the 600 frames, so neither the exact count nor the numbers are
        // compared; giving up at the first bad packet would fall short of 500.
        QVERIFY2(back.numbers.size() > 500, qPrintable(QString::number(back.numbers.size())));
        QVERIFY(back.all_key);
    }

    void an_unwritable_destination_reports_and_leaves_nothing()
    {
        // The folder in this path is never created, so the output cannot be opened although the
        // source is good.
        const QString destination = path(QStringLiteral("không có thư mục/proxy_0000000000000000.mov"));
        ProxyBuilder builder(_long, destination, 600);
        QSignalSpy failed(builder.sig(), &ProxySignals::failed);
        builder.start();
        QVERIFY(failed.wait(WAIT_MS));
        QVERIFY2(failed.first().first().toString().startsWith("AvError: "), qPrintable(failed.first().first().toString()));
        QCOMPARE(proxy_files(_cache), QStringList{});
    }

    void a_cancel_wins_over_a_later_pause_data()
    {
        QTest::addColumn<bool>("through_the_base");
        QTest::newRow("cancel, then pause") << false;
        QTest::newRow("cancel through the base handle, then pause") << true;
    }
    // A pause makes the worker wait. If it could override the cancel, the worker would sleep on,
    // and running() would stay true until the time limit.
    void a_cancel_wins_over_a_later_pause()
    {
        QFETCH(bool, through_the_base);
        ProxyBuilder builder(_long, build_path(_long), 600);
        QSignalSpy ready(builder.sig(), &ProxySignals::ready);
        // Held from the start, the build cannot finish before the cancel reaches it.
        builder.pause();
        builder.start();
        QTRY_VERIFY_WITH_TIMEOUT(!part_files(_cache).isEmpty(), WAIT_MS);
        // Whoever holds only the base handle must get the same result as a caller of the builder
        // itself.
        if (through_the_base)
            static_cast<WorkerHandle<ProxySignals>&>(builder).cancel();
        else
            builder.cancel();
        builder.pause();
        QTRY_VERIFY_WITH_TIMEOUT(!builder.running(), WAIT_MS);
        // Polled instead of checked once, so the file may disappear slightly after running() turns
        // false.
        QTRY_COMPARE_WITH_TIMEOUT(proxy_files(_cache), QStringList{}, WAIT_MS);
        QCOMPARE(ready.count(), 0);
    }

    void a_new_build_survives_the_cancelled_build_of_the_same_source()
    {
        const QString destination = build_path(_long);
        auto old_build = std::make_unique<ProxyBuilder>(_long, destination, 600);
        old_build->start();
        QTRY_VERIFY_WITH_TIMEOUT(!part_files(_cache).isEmpty(), WAIT_MS);
        // Keeps the old build from finishing first and taking the destination that both share.
        old_build->pause();
        ProxyBuilder new_build(_long, destination, 600);
        QSignalSpy ready(new_build.sig(), &ProxySignals::ready);
        QSignalSpy failed(new_build.sig(), &ProxySignals::failed);
        new_build.start();
        // Two temporary files at once show that the builds do not write into each other's output.
        QTRY_COMPARE_WITH_TIMEOUT(part_files(_cache).size(), 2, WAIT_MS);
        old_build->cancel();  // it winds down while the new build writes
        QVERIFY(ready.wait(WAIT_MS));
        QCOMPARE(failed.count(), 0);
        // The old build must have wound down before the folder is checked, or a late deletion
        // would go unseen. It may remove its own temporary file, but not the destination the new
        // build has just filled.
        QTRY_VERIFY_WITH_TIMEOUT(!old_build->running(), WAIT_MS);
        QCOMPARE(proxy_files(_cache), QStringList{QFileInfo(destination).fileName()});
        QCOMPARE(media::probe_pts(destination).size(), size_t(600));
    }

    // Two calls for one destination must differ, or builds of the same source would collide. The
    // common beginning keeps the file beside its destination, and the suffix is what part_files()
    // looks for.
    void every_build_has_a_temporary_name_of_its_own()
    {
        const QString destination = build_path(_long);
        const QString first = proxy::part_path(destination);
        const QString second = proxy::part_path(destination);
        QVERIFY(first != second);
        for (const QString& part : {first, second}) {
            QVERIFY(part.startsWith(destination + "."));
            QVERIFY(part.endsWith(proxy::PART_SUFFIX));
        }
    }
};

// Starts a QCoreApplication, which gives the spies an event loop without needing a display.
QTEST_GUILESS_MAIN(TestProxy)
#include "test_proxy.moc"
