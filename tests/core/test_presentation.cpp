// Sources whose pictures need more than decoding to look right: non-square pixels, interlaced fields and HDR.
// Every part of the program that makes a picture (capture, view, tiles, reverse cache, proxy, both GIF
// engines) shows what the ffmpeg tool shows with the filters that fix them; progressive SDR sources get none.
#include "core/av/av.h"
#include "core/export/encoder.h"
#include "core/av/media.h"
#include "support/clips.h"
#include "support/every_picture.h"

#include <QColor>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the ffmpeg tool is told to show an HDR clip on an SDR screen.
const QString TONE_MAP = QStringLiteral("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                                        "tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p");
const QString DEINTERLACE = QStringLiteral("bwdif=mode=send_frame:parity=auto:deint=interlaced");

struct Look {
    double luma = 0;        // mean BT.709 luma, 0..255
    double saturation = 0;  // mean HSV saturation, 0..255
};

Look look_of(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    Look look;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor colour(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            look.luma += 0.2126 * colour.red() + 0.7152 * colour.green() + 0.0722 * colour.blue();
            look.saturation += colour.hsvSaturation();
        }
    }
    const double pixels = static_cast<double>(rgb.width()) * rgb.height();
    return {look.luma / pixels, look.saturation / pixels};
}

// How far the left edge of the bright bar jumps from one row to the next, on average: woven fields of a
// moving edge alternate between two places, a straight edge stays in one.
double combing(const QImage& picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const auto edge = [&gray](int y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (row[x] > 128)
                return x;
        }
        return gray.width();
    };
    double jumps = 0;
    for (int y = 1; y < gray.height(); ++y)
        jumps += std::abs(edge(y) - edge(y - 1));
    return jumps / (gray.height() - 1);
}

}  // namespace

class TestPresentation : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    QString path(const QString& name) const { return _dir.filePath(name); }

    QImage gif(const QString& clip, QSize size, encoder::Engine engine, const QString& name)
    {
        return every_picture::first_gif_frame(clip, path(name), size, engine);
    }

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }

    void progressive_sdr_sources_take_no_filters_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("8-bit") << clips::numbered(path(QStringLiteral("8 bit.mp4")), clips::Spec::long_gop(5)) << false;
        QTest::newRow("10-bit SDR") << clips::ten_bit(path(QStringLiteral("10 bit.mp4")), {320, 180}, "bt709") << false;
        QTest::newRow("16:15 pixels") << clips::anamorphic(path(QStringLiteral("pal.mp4")), {720, 576}, "16/15") << false;
        QTest::newRow("interlaced") << clips::interlaced(path(QStringLiteral("fields.mp4")), {320, 240}, 6) << true;
        QTest::newRow("HLG") << clips::ten_bit(path(QStringLiteral("hlg.mp4")), {320, 180}, "arib-std-b67") << true;
    }

    void progressive_sdr_sources_take_no_filters()
    {
        QFETCH(QString, clip);
        QFETCH(bool, filtered);
        const av::Source source = av::open_source(clip);
        QCOMPARE(source.shown.filtered(), filtered);
        QCOMPARE(source.shown.filters().empty(), !filtered);
    }

    void pixels_are_made_square_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QString>("sar");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("PAL 4:3") << QSize(720, 576) << "16/15" << QSize(768, 576);
        QTest::newRow("PAL 16:9") << QSize(720, 576) << "64/45" << QSize(1024, 576);
        QTest::newRow("NTSC 4:3") << QSize(720, 480) << "8/9" << QSize(720, 540);
    }

    void pixels_are_made_square()
    {
        QFETCH(QSize, stored);
        QFETCH(QString, sar);
        QFETCH(QSize, shown);
        const QString clip = clips::anamorphic(path(QStringLiteral("sar %1.mp4").arg(QString(sar).replace('/', '-'))),
                                               stored, sar);
        const media::MediaInfo info = media::probe(clip);
        QCOMPARE(QSize(info.width, info.height), shown);
        QVERIFY(info.spec_line().startsWith(QStringLiteral("%1×%2  ·").arg(shown.width()).arg(shown.height())));

        const QImage reference = every_picture::by_ffmpeg(
            clip, _dir.path(), QStringLiteral("scale=%1:%2").arg(shown.width()).arg(shown.height()));
        const QList<every_picture::Picture> pictures = every_picture::of(clip, _dir.path());
        QCOMPARE(pictures.first().image.size(), shown);  // the capture, at full size
        // The tiles are small, and testsrc2's fine detail scales differently there.
        const QString unlike = every_picture::first_unlike(pictures, reference, 10.0);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));

        // A preset keeps the full height where it can, in square pixels at the displayed proportions.
        const encoder::Settings settings = encoder::preset_by_key("fhd").settings(info.width, info.height);
        QCOMPARE(QSize(settings.width, settings.height), shown);
        const QImage full = gif(clip, shown, encoder::Engine::vellumo, QStringLiteral("sar full.gif"));
        QCOMPARE(full.size(), shown);
    }

    void interlaced_fields_are_woven_back()
    {
        const QSize size(320, 240);
        const QString clip = clips::interlaced(path(QStringLiteral("1080i like.mp4")), size, 6);
        QCOMPARE(every_picture::probed(clip), size);
        // The clip combs as stored: its woven fields show the bar in two places.
        QVERIFY(combing(every_picture::by_ffmpeg(clip, _dir.path())) > 4.0);

        const QImage reference = every_picture::by_ffmpeg(clip, _dir.path(), DEINTERLACE);
        const QString unlike = every_picture::first_unlike(every_picture::of(clip, _dir.path()), reference, 8.0);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
        for (const encoder::Engine engine : {encoder::Engine::ffmpeg, encoder::Engine::vellumo}) {
            const QImage frame = gif(clip, size, engine, QStringLiteral("fields %1.gif").arg(int(engine)));
            QVERIFY(!frame.isNull());
            QVERIFY2(combing(frame) < 1.0, qPrintable(QString::number(combing(frame))));
        }
    }

    void hdr_is_tone_mapped_to_sdr_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<bool>("portrait");
        QTest::newRow("HLG") << "arib-std-b67" << false;
        QTest::newRow("PQ") << "smpte2084" << false;
        // As phones record it: stored sideways, tone-mapped before it is turned.
        QTest::newRow("HLG, portrait") << "arib-std-b67" << true;
    }

    void hdr_is_tone_mapped_to_sdr()
    {
        QFETCH(QString, transfer);
        QFETCH(bool, portrait);
        const QString stored = clips::ten_bit(path(transfer + QStringLiteral(".mp4")), {320, 180}, transfer);
        const QString clip =
            portrait ? clips::displayed(stored, path(transfer + QStringLiteral(" dọc.mp4")), 90, false) : stored;
        const QSize size = portrait ? QSize(180, 320) : QSize(320, 180);
        const QString turn = portrait ? QStringLiteral(",transpose=clock") : QString();
        const QImage reference = every_picture::by_ffmpeg(clip, _dir.path(), TONE_MAP + turn, {"-noautorotate"});
        const Look wanted = look_of(reference);
        const Look washed_out = look_of(every_picture::by_ffmpeg(clip, _dir.path(), {}, {"-noautorotate"}));
        // What the test asks for must tell the two apart.
        QVERIFY(std::abs(washed_out.saturation - wanted.saturation) > 40);

        const QString unlike = every_picture::first_unlike(every_picture::of(clip, _dir.path()), reference, 10.0);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
        for (const encoder::Engine engine : {encoder::Engine::ffmpeg, encoder::Engine::vellumo}) {
            const Look got = look_of(gif(clip, size, engine, QStringLiteral("%1 %2.gif").arg(transfer).arg(int(engine))));
            const QString figures = QStringLiteral("luma %1 (wanted %2, untouched %3), saturation %4 (wanted %5, untouched %6)")
                                        .arg(got.luma).arg(wanted.luma).arg(washed_out.luma)
                                        .arg(got.saturation).arg(wanted.saturation).arg(washed_out.saturation);
            QVERIFY2(std::abs(got.luma - wanted.luma) < 4 && std::abs(got.saturation - wanted.saturation) < 8,
                     qPrintable(figures));
        }
    }

    void sdr_ten_bit_is_only_converted()
    {
        const QString clip = clips::ten_bit(path(QStringLiteral("sdr 10.mp4")), {320, 180}, "bt709");
        const QImage reference = every_picture::by_ffmpeg(clip, _dir.path());
        const QString unlike = every_picture::first_unlike(every_picture::of(clip, _dir.path()), reference, 8.0);
        QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    }
};

QTEST_GUILESS_MAIN(TestPresentation)
#include "test_presentation.moc"
