// Vellumo's GIF engine, through the export worker and piece by piece: the same bytes on any number of
// threads, frames that decode back exactly as the engine indexed them, the palette's size, and memory that
// does not grow with the length of the stretch.
#include "core/av/av.h"
#include "core/export/export_thread.h"
#include "core/gif/gif_engine.h"
#include "core/gif/gif_frames.h"
#include "core/gif/gif_palette.h"
#include "core/gif/gif_remap.h"
#include "support/clips.h"
#include "support/export_runs.h"
#include "support/gif_reader.h"
#include "support/spawn.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <random>

namespace {

encoder::Settings ours(QSize size, double fps, int quality)
{
    encoder::Settings settings;
    settings.engine = encoder::Engine::vellumo;
    settings.width = size.width();
    settings.height = size.height();
    settings.fps = fps;
    settings.quality = quality;
    return settings;
}

// Runs one export to its end; the failure text, or empty when it was done.
QString export_with(const QString& clip, const QString& gif, double start, double duration,
                    const encoder::Settings& settings, const std::optional<grade::Grade>& look = std::nullopt,
                    int threads = 0)
{
    ExportThread job(clip, gif, start, duration, settings, look);
    if (threads > 0)
        job.set_threads(threads);
    return export_runs::finish(job);
}

// A clip with fine detail and grain, where the dither and the kept pixels have work to do.
QString detailed(const QString& path, double seconds, QSize size)
{
    const QString error = clips::ffmpeg(
        {"-f", "lavfi", "-i",
         QStringLiteral("testsrc2=s=%1x%2:r=25:d=%3,noise=alls=8:allf=t").arg(size.width()).arg(size.height()).arg(seconds),
         "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-bf", "2", "-pix_fmt", "yuv420p", path});
    if (!error.isEmpty())
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return path;
}

// FFmpeg's SSIM of a GIF against the clip it was made from, frame n against frame n (the clip at the GIF's
// size and rate); 0 when it cannot be measured. Both are put at n seconds: the filter pairs frames by time,
// and a GIF's time base (1/100 s) is not the clip's.
double ssim_of(const QString& gif, const QString& clip)
{
    const spawn::Result run = spawn::run(
        QStringLiteral("ffmpeg"), {"-nostdin", "-i", gif, "-i", clip, "-lavfi",
                                   "[0:v]format=rgb24,setpts=N/TB[g];[1:v]format=rgb24,setpts=N/TB[r];[g][r]ssim", "-f", "null", "-"});
    const auto found = QRegularExpression(QStringLiteral("All:([0-9.]+)")).match(QString::fromUtf8(run.errors));
    return found.hasMatch() ? found.captured(1).toDouble() : 0;
}

// Every colour the GIF's frames show.
QSet<QRgb> colours_shown(const gif_reader::Gif& gif)
{
    QSet<QRgb> used;
    for (const QImage& frame : gif.frames)
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                used.insert(frame.pixel(x, y));
    return used;
}

// Peak resident memory, in kB, of the program exporting `duration` seconds of `clip` in a process of its own.
long peak_kb_of_export(const QString& clip, const QString& gif, double duration, bool reverse)
{
    QStringList args{"--export", clip, "-o", gif, "--duration", QString::number(duration), "--height", "360",
                     "--fps", "25", "--quality", "70", "--encoder", "vellumo"};
    if (reverse)
        args << QStringLiteral("--reverse");
    const spawn::Result run = spawn::run(QString::fromLocal8Bit(qgetenv("VELLUMO_BINARY")), args);
    return run.finished && run.exit_code == 0 ? run.peak_kb : -1;
}

}  // namespace

class TestGifEngine : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString _detail;  // 2 s, 320×180

    QString out(const QString& name) const { return _dir.filePath(name); }

private slots:
    void initTestCase()
    {
        av_log_set_level(AV_LOG_ERROR);
        QVERIFY(_dir.isValid());
        _detail = detailed(out(QStringLiteral("chi tiết.mp4")), 2.0, {320, 180});
    }

    void same_bytes_on_any_number_of_threads_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("graded");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("flat");
        // Small pictures are kept on disk for one pass; larger ones are decoded twice, skimmed for the palette.
        QTest::newRow("forwards") << false << 1.0 << false << QSize(320, 180) << false;
        QTest::newRow("forwards, decoded twice") << false << 1.0 << false << QSize(960, 540) << false;
        QTest::newRow("reversed") << true << 1.0 << false << QSize(320, 180) << false;
        QTest::newRow("graded at half speed") << false << 0.5 << true << QSize(320, 180) << false;
        QTest::newRow("flat, decoded twice") << false << 1.0 << false << QSize(960, 540) << true;
    }
    void same_bytes_on_any_number_of_threads()
    {
        QFETCH(bool, reverse);
        QFETCH(double, speed);
        QFETCH(bool, graded);
        QFETCH(QSize, size);
        QFETCH(bool, flat);
        QVERIFY((std::uint64_t(size.width()) * size.height() * 3 * 30 > gif::Engine::SPOOL_BYTES) == (size.width() > 320));
        // Flat: boxes of a few colours moving over a white ground, a side bar.
        const QString clip = flat ? out(QStringLiteral("flat boxes.mkv")) : _detail;
        if (flat)
            QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i",
                                    "color=c=white:s=320x180:r=25:d=2,"
                                    "drawbox=x='mod(t*60,300)':y=40:w=20:h=60:color=0x202020:t=fill,"
                                    "drawbox=x=0:y=0:w=16:h=180:color=0x2a4d8f:t=fill,"
                                    "drawbox=x='280-mod(t*45,260)':y=120:w=30:h=8:color=0xc03020:t=fill",
                                    "-c:v", "libx264", "-qp", "0", "-preset", "ultrafast", "-pix_fmt", "yuv444p", clip}),
                     QString());
        encoder::Settings settings = ours(size, 25, 70);
        settings.reverse = reverse;
        settings.speed = speed;
        grade::Grade look;
        look.saturation = 40;
        look.rotate = 3;
        QByteArray first;
        for (const int threads : {1, 4, 15}) {
            const QString gif = out(QStringLiteral("threads %1.gif").arg(threads));
            QCOMPARE(export_with(clip, gif, 0.4, 1.2, settings, graded ? std::optional(look) : std::nullopt, threads),
                     QString());
            const QByteArray bytes = export_runs::file_bytes(gif);
            QVERIFY(bytes.size() > 1000);
            if (first.isEmpty())
                first = bytes;
            QVERIFY2(bytes == first, qPrintable(QStringLiteral("%1 threads differ").arg(threads)));
        }
        const gif_reader::Gif read = gif_reader::read(out(QStringLiteral("threads 1.gif")));
        QCOMPARE(read.frames.size(), speed < 1 ? 60 : 30);
        if (flat) {
            // It was made with the flat palette.
            const qsizetype used = colours_shown(read).size();
            QVERIFY2(used <= settings.flat_palette_size(), qPrintable(QString::number(used)));
        }
    }

    void the_palette_pass_of_standalone_frames_decodes_only_those_it_samples()
    {
        // The same pictures twice: as MJPEG, whose frames stand alone, so the palette pass decodes only
        // those it samples (and their neighbours), and as lossless H.264, where it decodes every frame.
        // A sample taken from the wrong frame would change the palette, and with it the bytes.
        const QString mjpeg = out(QStringLiteral("riêng lẻ.mkv"));
        const QString h264 = out(QStringLiteral("không mất.mkv"));
        QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=2,noise=alls=12:allf=t", "-c:v",
                                "mjpeg", "-q:v", "3", mjpeg}),
                 QString());
        QCOMPARE(clips::ffmpeg({"-i", mjpeg, "-c:v", "libx264", "-qp", "0", "-g", "1", "-preset", "ultrafast", h264}),
                 QString());
        const encoder::Settings settings = ours({1280, 720}, 25, 70);
        QVERIFY(gif::Histogram::stride(30, {1280, 720}) > 1);
        QVERIFY(std::uint64_t(1280) * 720 * 3 * 30 > gif::Engine::SPOOL_BYTES);  // decoded twice
        QCOMPARE(export_with(mjpeg, out(QStringLiteral("riêng lẻ.gif")), 0.4, 1.2, settings), QString());
        QCOMPARE(export_with(h264, out(QStringLiteral("không mất.gif")), 0.4, 1.2, settings), QString());
        QVERIFY(export_runs::file_bytes(out(QStringLiteral("riêng lẻ.gif"))) == export_runs::file_bytes(out(QStringLiteral("không mất.gif"))));
    }

    void decoded_frames_are_the_indexed_frames()
    {
        // A picture, the same again (nothing changes), a corner painted over, and back to the start.
        const QImage still = clips::picture(out(QStringLiteral("still.png")), {160, 90});
        QImage corner = still.copy();
        QPainter(&corner).fillRect(QRect(100, 50, 40, 30), QColor(250, 30, 90));
        const QList<QImage> pictures{still, still, corner, still};

        gif::Histogram histogram(64, 64);
        for (const QImage& picture : pictures)
            histogram.add(picture);
        const gif::Palette palette = histogram.build();
        QVERIFY(palette.size() > 8 && palette.size() <= 64);

        gif::Workers workers(3);
        gif::Remapper remapper(palette, 0.8, 1.5, 16);
        const QString path = out(QStringLiteral("indexed.gif"));
        QList<std::shared_ptr<const std::vector<std::uint8_t>>> frames;
        {
            gif::FrameWriter writer(path, still.size(), gif_timing::Timing::of(30, pictures.size() / 30.0), workers);
            writer.start(palette);
            std::vector<std::uint8_t> shown;
            for (const QImage& picture : pictures) {
                auto indices = std::make_shared<const std::vector<std::uint8_t>>(remapper.remap(picture, shown, workers));
                shown = *indices;
                frames << indices;
                writer.add(indices);
            }
            writer.finish();
            writer.commit();
        }

        const gif_reader::Gif gif = gif_reader::read(path);
        QCOMPARE(gif.frames.size(), frames.size());
        for (int n = 0; n < frames.size(); ++n) {
            const QImage& decoded = gif.frames[n];
            QCOMPARE(decoded.size(), still.size());
            if (const auto at = gif_reader::first_difference(decoded, *frames[n], palette))
                QFAIL(qPrintable(QStringLiteral("frame %1 differs at %2,%3").arg(n).arg(at->x()).arg(at->y())));
        }
        QVERIFY(*frames[1] == *frames[0]);  // nothing moved, so everything was kept
        // 100 ÷ 30 hundredths a frame, rounded where each frame starts: the intervals add up.
        QCOMPARE(gif.durations_cs, (QList<int>{3, 4, 3, 3}));
        QCOMPARE(gif.loop, 0);
    }

    void a_smooth_pictures_thin_lines_keep_their_colour()
    {
        // A flat grey picture crossed by a red line one pixel wide: halved, every red pixel would be averaged
        // with grey, and the palette would have no red. Smooth, it is counted whole.
        QImage picture(192, 128, QImage::Format_RGB888);
        picture.fill(QColor(100, 100, 100));
        for (int y = 0; y < picture.height(); ++y)
            picture.setPixelColor(75, y, QColor(255, 0, 0));
        gif::Histogram histogram(32, 32);
        histogram.add(picture);
        gif::Palette palette = histogram.build();
        const gif::Remapper remapper(palette, 0, 0);
        const gif::Colour red = palette.colours[remapper.nearest(255, 0, 0)];
        QVERIFY2(red[0] > 245 && red[1] < 10 && red[2] < 10, qPrintable(QStringLiteral("%1 %2 %3").arg(red[0]).arg(red[1]).arg(red[2])));
    }

    void a_flat_stretch_gets_the_fewer_colours_asked_for_it()
    {
        // Words on a plain ground (dark strokes with a grey edge, a coloured side bar): a few colours hold it,
        // so its palette is the flat one. Grain is not flat, and gets the whole palette.
        QImage text(192, 128, QImage::Format_RGB888);
        text.fill(Qt::white);
        QPainter painter(&text);
        painter.fillRect(QRect(0, 0, 16, 128), QColor(42, 77, 143));
        for (int line = 0; line < 6; ++line)
            for (int word = 0; word < 5; ++word) {
                const QRect stroke(24 + word * 32 + line % 3, 10 + line * 20, 20 + (word * 7 + line) % 9, 3);
                painter.fillRect(stroke.adjusted(0, -1, 1, 1), QColor(150, 150, 150));
                painter.fillRect(stroke, QColor(32, 32, 32));
            }
        painter.end();
        QImage grain = text.copy();
        std::mt19937 random(7);
        for (int y = 0; y < grain.height(); ++y) {
            std::uint8_t* row = grain.scanLine(y);
            for (int x = 0; x < grain.width() * 3; ++x)
                row[x] = static_cast<std::uint8_t>(std::clamp(int(row[x]) + int(random() % 61) - 30, 0, 255));
        }
        for (const bool flat : {true, false}) {
            gif::Histogram histogram(200, 12);
            for (int n = 0; n < 5; ++n)
                histogram.add(flat ? text : grain);
            const gif::Palette palette = histogram.build();
            QCOMPARE(palette.flat, flat);
            QVERIFY2(flat ? palette.size() <= 12 : palette.size() > 100, qPrintable(QString::number(palette.size())));
        }
    }

    void a_flat_export_shows_only_the_flat_palettes_colours_data()
    {
        QTest::addColumn<QString>("picture");  // a lavfi graph of 320×180 at 25 fps
        QTest::addColumn<bool>("flat");
        QTest::newRow("screen content") << "smptehdbars=s=320x360:r=25:d=1.2,crop=320:180:0:'mod(t*40,180)'" << true;
        QTest::newRow("grainy") << "testsrc2=s=320x180:r=25:d=1.2,noise=alls=10:allf=t" << false;
    }
    void a_flat_export_shows_only_the_flat_palettes_colours()
    {
        QFETCH(QString, picture);
        QFETCH(bool, flat);
        const QString clip = out(QStringLiteral("flat %1.mkv").arg(QTest::currentDataTag()));
        QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", picture + QStringLiteral(",format=yuv444p"), "-c:v", "libx264",
                                "-qp", "0", "-preset", "ultrafast", clip}),
                 QString());
        const encoder::Settings settings = ours({320, 180}, 25, 40);
        QVERIFY(settings.flat_palette_size() < settings.palette_size() / 2);
        const QString gif = out(QStringLiteral("flat %1.gif").arg(QTest::currentDataTag()));
        QCOMPARE(export_with(clip, gif, 0.0, 1.2, settings), QString());
        const qsizetype used = colours_shown(gif_reader::read(gif)).size();
        QVERIFY2(flat ? used <= settings.flat_palette_size() : used > settings.flat_palette_size(),
                 qPrintable(QString::number(used)));
    }

    void kept_pixels_make_the_palette_a_histogram_makes()
    {
        // Grainy pictures (counted at half size) between flat ones of other colours (every fourth counted
        // whole, the others left out): the pixels kept once give, for any number of colours, the palette a
        // histogram of the same pictures builds, and counting a flat picture it leaves out would add a colour.
        std::minstd_rand noise(11);
        QList<QImage> pictures;
        for (int n = 0; n < 9; ++n) {
            QImage picture(96, 64, QImage::Format_RGB888);
            if (n % 2 == 0) {
                picture.fill(QColor::fromHsv(n * 40, 220, 230));
            } else {
                for (int y = 0; y < picture.height(); ++y) {
                    std::uint8_t* row = picture.scanLine(y);
                    for (int x = 0; x < picture.width() * 3; ++x)
                        row[x] = static_cast<std::uint8_t>(x / 3 + y + noise() % 40);
                }
            }
            pictures << picture;
        }
        gif::Skim skim;
        for (const QImage& picture : pictures)
            skim.add(gif::Histogram::prepare(picture));
        for (const int colours : {24, 255}) {
            gif::Histogram histogram(colours, colours);
            for (const QImage& picture : pictures)
                histogram.add(picture);
            QVERIFY2(skim.palette(colours, colours).colours == histogram.build().colours, qPrintable(QString::number(colours)));
        }
        // Of the five flat pictures, the first and the fifth are counted.
        const gif::Palette palette = skim.palette(255, 255);
        const auto has = [&palette](const QImage& picture) {
            const QColor flat = picture.pixelColor(0, 0);
            return std::any_of(palette.colours.begin(), palette.colours.end(), [&flat](const gif::Colour& c) {
                return std::abs(c[0] - flat.red()) + std::abs(c[1] - flat.green()) + std::abs(c[2] - flat.blue()) < 12;
            });
        };
        QVERIFY(has(pictures[0]) && has(pictures[8]));
        QVERIFY(!has(pictures[2]) && !has(pictures[4]) && !has(pictures[6]));
    }

    void grain_is_smoothed_and_a_real_change_comes_through_at_once()
    {
        // A grey picture with fresh grain of ±6 levels in every frame; at frame 6 its left half turns light.
        std::minstd_rand noise(7);
        QList<QImage> pictures;
        for (int n = 0; n < 10; ++n) {
            QImage picture(96, 64, QImage::Format_RGB888);
            for (int y = 0; y < picture.height(); ++y) {
                std::uint8_t* row = picture.scanLine(y);
                for (int x = 0; x < picture.width(); ++x) {
                    const int level = (n >= 6 && x < 48 ? 200 : 100) + static_cast<int>(noise() % 13) - 6;
                    row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = static_cast<std::uint8_t>(level);
                }
            }
            pictures << picture;
        }
        gif::Histogram histogram(64, 64);
        for (const QImage& picture : pictures)
            histogram.add(picture);
        const gif::Palette palette = histogram.build();
        gif::Workers workers(3);

        // Indices that change from one frame to the next on the right half, which never changes but for grain.
        const auto flicker = [&](double grain, QList<double>* left_levels) {
            gif::Remapper remapper(palette, 0.5, 1.5, grain);
            std::vector<std::uint8_t> shown;
            int changed = 0;
            for (const QImage& picture : pictures) {
                std::vector<std::uint8_t> indices = remapper.remap(picture, shown, workers);
                double left = 0;
                for (int y = 0; y < picture.height(); ++y) {
                    for (int x = 0; x < picture.width(); ++x) {
                        const std::size_t at = std::size_t(y) * picture.width() + x;
                        if (x >= 48 && !shown.empty() && indices[at] != shown[at])
                            ++changed;
                        if (x < 48)
                            left += palette.colours[indices[at]][0];
                    }
                }
                *left_levels << left / (48 * picture.height());
                shown = std::move(indices);
            }
            return changed;
        };
        QList<double> plain_left, smoothed_left;
        const int plain = flicker(0, &plain_left);
        const int smoothed = flicker(16, &smoothed_left);
        QVERIFY2(smoothed * 5 < plain * 4, qPrintable(QStringLiteral("%1 of %2").arg(smoothed).arg(plain)));
        // The change is no grain: the frame it happens in shows it whole, as without smoothing.
        QVERIFY2(std::abs(smoothed_left[6] - 200) < 2 && std::abs(smoothed_left[5] - 100) < 2,
                 qPrintable(QStringLiteral("%1 → %2").arg(smoothed_left[5]).arg(smoothed_left[6])));
        QVERIFY(std::abs(smoothed_left[6] - plain_left[6]) < 1);
    }

    void nearest_colour_is_the_closest_entry()
    {
        gif::Palette palette;
        palette.colours = {{0, 0, 0}, {255, 255, 255}, {200, 10, 10}, {10, 200, 10}};
        gif::Remapper remapper(palette, 1.0, 0.0);
        QCOMPARE(remapper.nearest(20, 20, 20), 0);
        QCOMPARE(remapper.nearest(240, 230, 250), 1);
        QCOMPARE(remapper.nearest(180, 60, 40), 2);
        QCOMPARE(remapper.nearest(60, 150, 0), 3);
    }

    void no_frame_uses_more_colours_than_the_palette_data()
    {
        QTest::addColumn<int>("quality");
        QTest::newRow("fewest colours") << 10;
        QTest::newRow("fhd quality") << 90;
        QTest::newRow("all 256 asked for") << 100;
    }
    void no_frame_uses_more_colours_than_the_palette()
    {
        QFETCH(int, quality);
        const encoder::Settings settings = ours({320, 180}, 12.5, quality);
        const QString gif = out(QStringLiteral("colours %1.gif").arg(quality));
        QCOMPARE(export_with(_detail, gif, 0.0, 2.0, settings), QString());
        const gif_reader::Gif read = gif_reader::read(gif);
        QCOMPARE(read.frames.size(), 25);
        QSet<QRgb> all;
        for (const QImage& frame : read.frames) {
            QSet<QRgb> used;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    used.insert(frame.pixel(x, y));
            QVERIFY2(used.size() <= settings.palette_size(), qPrintable(QString::number(used.size())));
            all.unite(used);
        }
        // Far more than a handful: the palette is really used.
        QVERIFY2(all.size() > settings.palette_size() / 2, qPrintable(QString::number(all.size())));
    }

    void quality_buys_picture_with_bytes_data()
    {
        QTest::addColumn<QString>("picture");  // a lavfi graph of 320×180 at 25 fps
        QTest::newRow("busy") << "testsrc2=s=320x180:r=25:d=1.6[t];gradients=s=320x180:r=25:d=1.6:speed=0.03:seed=1:c0=0x2040a0:c1=0xe08040:nb_colors=2[g];"
                                 "[t][g]blend=all_mode=average,noise=alls=6:allf=t+u";
        QTest::newRow("grainy") << "testsrc2=s=320x180:r=25:d=1.6,gblur=sigma=2,noise=alls=10:allf=t";
        QTest::newRow("flat screen content") << "smptehdbars=s=320x360:r=25:d=1.6,crop=320:180:0:'mod(t*40,180)'[a];"
                                                "color=c=white:s=8x14:r=25:d=1.6[c];[a][c]overlay=x='40+t*60':y=90";
        QTest::newRow("gradient") << "gradients=s=320x180:r=25:d=1.6:speed=0.02:n=3:seed=1:c0=0x2040a0:c1=0xe08040:c2=0x40c080";
    }
    void quality_buys_picture_with_bytes()
    {
        // Each step up the scale gives a picture at least as close to the source, for at least as many bytes.
        QFETCH(QString, picture);
        const QString clip = out(QStringLiteral("%1.mkv").arg(QTest::currentDataTag()));
        QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", picture + QStringLiteral(",format=yuv444p"), "-c:v", "libx264",
                                "-qp", "0", "-preset", "ultrafast", clip}),
                 QString());
        double last_ssim = 0;
        qint64 last_bytes = 0;
        for (const int quality : {20, 50, 100}) {
            const QString gif = out(QStringLiteral("%1 %2.gif").arg(QTest::currentDataTag()).arg(quality));
            QCOMPARE(export_with(clip, gif, 0.0, 1.6, ours({320, 180}, 25, quality)), QString());
            const double ssim = ssim_of(gif, clip);
            const qint64 bytes = QFileInfo(gif).size();
            QVERIFY(ssim > 0);
            QVERIFY2(ssim >= last_ssim && bytes >= last_bytes,
                     qPrintable(QStringLiteral("quality %1: SSIM %2 for %3 bytes, the step below %4 for %5")
                                    .arg(quality).arg(ssim).arg(bytes).arg(last_ssim).arg(last_bytes)));
            last_ssim = ssim;
            last_bytes = bytes;
        }
    }

    void an_export_under_a_size_lands_just_under_it()
    {
        // Halfway between the largest and the smallest file of the same stretch, so that quality alone fits.
        encoder::Settings settings = ours({320, 180}, 25, 100);
        QCOMPARE(export_with(_detail, out(QStringLiteral("largest.gif")), 0.2, 1.6, settings), QString());
        settings.quality = 10;
        QCOMPARE(export_with(_detail, out(QStringLiteral("smallest.gif")), 0.2, 1.6, settings), QString());
        const qint64 limit = (QFileInfo(out(QStringLiteral("largest.gif"))).size() +
                              QFileInfo(out(QStringLiteral("smallest.gif"))).size()) / 2;
        settings.quality = 70;
        settings.max_bytes = limit;
        const QString gif = out(QStringLiteral("vừa khít.gif"));
        QCOMPARE(export_with(_detail, gif, 0.2, 1.6, settings), QString());
        const qint64 bytes = QFileInfo(gif).size();
        QVERIFY2(bytes <= limit && bytes >= limit * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(bytes).arg(limit)));
        QCOMPARE(gif_reader::read(gif).frames.size(), 40);
        QCOMPARE(QDir(_dir.path()).entryList({QStringLiteral("*vừa khít*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("vừa khít.gif")});

        settings.max_bytes = 300;  // below any GIF's header and palette
        const QString none = out(QStringLiteral("không vừa.gif"));
        QVERIFY(export_with(_detail, none, 0.2, 1.6, settings).contains(QStringLiteral("nhỏ nhất có thể là khoảng")));
        QVERIFY(!QFileInfo::exists(none));
    }

    void an_export_under_a_size_is_the_export_of_the_settings_it_chose_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("graded");
        QTest::addColumn<QSize>("size");
        // The tries are made from pictures decoded once: kept for one pass, skimmed for the palette, read
        // again from the end, graded.
        QTest::newRow("forwards") << false << false << QSize(320, 180);
        QTest::newRow("forwards, palette apart") << false << false << QSize(960, 540);
        QTest::newRow("reversed, palette apart") << true << false << QSize(960, 540);
        QTest::newRow("graded") << false << true << QSize(320, 180);
    }
    void an_export_under_a_size_is_the_export_of_the_settings_it_chose()
    {
        QFETCH(bool, reverse);
        QFETCH(bool, graded);
        QFETCH(QSize, size);
        QCOMPARE(gif::Engine::spools(30, size), size.width() == 320);
        grade::Grade look;
        look.saturation = 40;
        look.rotate = 3;
        const std::optional<grade::Grade> grading = graded ? std::optional(look) : std::nullopt;
        encoder::Settings settings = ours(size, 25, 60);
        settings.reverse = reverse;
        const QString plain = out(QStringLiteral("thường.gif"));
        QCOMPARE(export_with(_detail, plain, 0.4, 1.2, settings, grading), QString());
        settings.quality = 40;
        settings.max_bytes = QFileInfo(plain).size() * 21 / 20;
        const QString fitted = out(QStringLiteral("vừa.gif"));
        ExportThread job(_detail, fitted, 0.4, 1.2, settings, grading);
        job.set_threads(3);
        QString failure = QStringLiteral("no end signal");
        QObject::connect(job.sig(), &ExportSignals::done, [&] { failure.clear(); });
        QObject::connect(job.sig(), &ExportSignals::failed, [&](const QString& message) { failure = message; });
        job.run();
        QCOMPARE(failure, QString());
        encoder::Settings chosen = job.made_with();
        QVERIFY(chosen.quality > 40);
        chosen.max_bytes = 0;
        QCOMPARE(export_with(_detail, plain, 0.4, 1.2, chosen, grading, 15), QString());
        QVERIFY2(export_runs::file_bytes(fitted) == export_runs::file_bytes(plain),
                 qPrintable(QStringLiteral("quality %1: %2 bytes fitted, %3 exported")
                                .arg(chosen.quality).arg(QFileInfo(fitted).size()).arg(QFileInfo(plain).size())));
    }

    void a_cancel_stops_an_export_under_a_size_in_any_of_its_tries()
    {
        // Cancelled at once (before its first sampled pass), and once a whole try is under way.
        for (const bool at_once : {true, false}) {
            encoder::Settings settings = ours({320, 180}, 25, 70);
            settings.max_bytes = 200'000;
            const QString gif = out(QStringLiteral("huỷ khi vừa %1.gif").arg(at_once));
            auto job = std::make_shared<ExportThread>(_detail, gif, 0.0, 2.0, settings);
            QSignalSpy progress(job->sig(), &ExportSignals::progress);
            QSignalSpy cancelled(job->sig(), &ExportSignals::cancelled);
            QSignalSpy done(job->sig(), &ExportSignals::done);
            job->start();
            if (!at_once)
                QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() || !done.isEmpty(), 30000);
            job->cancel();
            QTRY_VERIFY_WITH_TIMEOUT(!cancelled.isEmpty() || !done.isEmpty(), 30000);
            if (!done.isEmpty())
                QSKIP("the export ended before the cancel reached it");
            QVERIFY(!QFileInfo::exists(gif));
            QCOMPARE(QDir(_dir.path()).entryList({QStringLiteral("*huỷ khi vừa*")}, QDir::Files | QDir::Hidden), QStringList{});
        }
    }

    void a_clip_of_one_colour()
    {
        const QString clip = out(QStringLiteral("một màu.mp4"));
        QCOMPARE(clips::ffmpeg({"-f", "lavfi", "-i", "color=c=0x3060a0:s=160x90:r=25:d=1", "-c:v", "libx264",
                                "-pix_fmt", "yuv420p", clip}),
                 QString());
        const QString gif = out(QStringLiteral("một màu.gif"));
        QCOMPARE(export_with(clip, gif, 0.0, 1.0, ours({160, 90}, 10, 70)), QString());
        const gif_reader::Gif read = gif_reader::read(gif);
        QCOMPARE(read.frames.size(), 10);
        const QColor shown = read.frames.last().pixelColor(80, 45);
        QVERIFY2(std::abs(shown.red() - 0x30) <= 3 && std::abs(shown.green() - 0x60) <= 3 && std::abs(shown.blue() - 0xa0) <= 3,
                 qPrintable(shown.name()));
    }

    void memory_does_not_grow_with_the_stretch_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::newRow("forwards") << false;
        QTest::newRow("reversed") << true;
    }
    void memory_does_not_grow_with_the_stretch()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer holds freed blocks back for a while: its peak grows with the work done");
#endif
        QFETCH(bool, reverse);
        static const QString clip = detailed(out(QStringLiteral("long.mp4")), 12.0, {960, 540});
        // Holding every frame of 12 s at 640×360 would take 300 × 0.7 MB.
        const long short_kb = peak_kb_of_export(clip, out(QStringLiteral("3 s.gif")), 3.0, reverse);
        const long long_kb = peak_kb_of_export(clip, out(QStringLiteral("12 s.gif")), 12.0, reverse);
        QVERIFY(short_kb > 0 && long_kb > 0);
        QVERIFY2(long_kb <= short_kb * 1.1, qPrintable(QStringLiteral("3 s: %1 kB, 12 s: %2 kB").arg(short_kb).arg(long_kb)));
        QCOMPARE(gif_reader::read(out(QStringLiteral("12 s.gif"))).frames.size(), 300);
    }
};

QTEST_GUILESS_MAIN(TestGifEngine)
#include "test_gif_engine.moc"
