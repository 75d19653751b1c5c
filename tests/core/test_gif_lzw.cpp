// The GIF engine's LZW compression, through the frame writer: a frame decodes back through FFmpeg exactly as
// it was indexed, and the file is the one giflib 5.2 wrote for the same frame, whose codes it copies (code
// widths, clear codes, sub-blocks). The cases fill the string table over and over, stay at the narrowest
// codes, grow long strings, and fill the table just before, at and after the last pixel. Lossy, frames stay
// within their error budget for FFmpeg's decoder and for Qt's, and a larger budget makes a smaller file.
#include "core/gif/gif_frames.h"
#include "support/gif_reader.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <random>

namespace {

QByteArray noise(int count, int colours)
{
    std::mt19937 random(7);
    QByteArray indices(count, '\0');
    for (char& index : indices)
        index = char(random() % unsigned(colours));
    return indices;
}

// No two neighbours repeat a pair (each run of 128 steps by another odd number), so every pixel after the
// first starts a new string: the table is full after a known number of pixels.
QByteArray new_pairs(int count)
{
    QByteArray indices(count, '\0');
    unsigned index = 0;
    for (int i = 0; i < count; ++i, index = (index + 2 * (i / 128) + 1) % 128)
        indices[i] = char(index);
    return indices;
}

gif::Palette palette_of(int colours)
{
    gif::Palette palette;
    for (int i = 0; i < colours; ++i)
        palette.colours.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(3 * i)});
    return palette;
}

// Dithered-looking frames over a palette whose neighbours are close: a ramp with noise of a few indices,
// the same with a block changed, new noise, and that again unchanged.
QList<std::vector<std::uint8_t>> dithered_frames(QSize size, int colours)
{
    std::mt19937 random(11);
    const auto frame = [&](int shift) {
        std::vector<std::uint8_t> indices(std::size_t(size.width()) * size.height());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int ramp = (x + shift) * (colours - 8) / (size.width() + shift) + 4;
                indices[std::size_t(y) * size.width() + x] = std::uint8_t(ramp + int(random() % 7) - 3);
            }
        return indices;
    };
    std::vector<std::uint8_t> changed = frame(0);
    QList<std::vector<std::uint8_t>> frames{changed};
    for (int y = 20; y < 60; ++y)
        for (int x = 30; x < 110; ++x)
            changed[std::size_t(y) * size.width() + x] = std::uint8_t(colours - 1 - x % 3);
    frames << changed;
    frames << frame(40);
    frames << frames.back();
    return frames;
}

}  // namespace

class TestGifLzw : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void a_frame_decodes_as_indexed_in_giflibs_bytes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("colours");
        QTest::addColumn<QByteArray>("indices");
        QTest::addColumn<QByteArray>("giflib_sha1");
        QTest::newRow("noise over 255 colours") << QSize(400, 300) << 255 << noise(400 * 300, 255)
                                                << QByteArray("e70148640a5d9e0224cf7874ccf8f5158b0aedf8");
        QTest::newRow("two colours, the least code size") << QSize(300, 200) << 2 << noise(300 * 200, 2)
                                                          << QByteArray("f207537b441382db3e908eecc0a9a24066b4c889");
        QTest::newRow("one colour everywhere") << QSize(1000, 1000) << 1 << QByteArray(1000 * 1000, '\0')
                                               << QByteArray("1ae02873677c735b7e01f302948d3891e3af5648");
        QTest::newRow("a width of 1") << QSize(1, 3000) << 16 << noise(3000, 16)
                                      << QByteArray("8d5090a65a7159237a281332206f6765a1acfeea");
        // 4095 - 258 new strings fill the table; the next one clears it.
        QTest::newRow("table full before the last pixel") << QSize(3838, 1) << 128 << new_pairs(3838)
                                                          << QByteArray("b39fbbbd28d7bdf9c0690d67a854662945478a58");
        QTest::newRow("table cleared at the last pixel") << QSize(3839, 1) << 128 << new_pairs(3839)
                                                         << QByteArray("e893f135ccb858ff296d91439704c094dea452fe");
        QTest::newRow("table cleared before the last pixel") << QSize(3840, 1) << 128 << new_pairs(3840)
                                                             << QByteArray("c9dcc53ff7d7c5e659586a4f485226a18945c708");
    }
    void a_frame_decodes_as_indexed_in_giflibs_bytes()
    {
        QFETCH(QSize, size);
        QFETCH(int, colours);
        QFETCH(QByteArray, indices);
        QFETCH(QByteArray, giflib_sha1);
        const gif::Palette palette = palette_of(colours);
        const std::vector<std::uint8_t> indexed(indices.begin(), indices.end());
        const QString path = _dir.filePath(QStringLiteral("frame.gif"));
        {
            gif::Workers workers(2);
            gif::FrameWriter writer(path, size, gif_timing::Timing::of(10, 0.1), workers);
            writer.start(palette);
            writer.add(std::make_shared<const std::vector<std::uint8_t>>(indexed));
            writer.finish();
            writer.commit();
        }

        const gif_reader::Gif gif = gif_reader::read(path);
        QCOMPARE(gif.frames.size(), 1);
        const QImage& decoded = gif.frames[0];
        QCOMPARE(decoded.size(), size);
        if (const auto at = gif_reader::first_difference(decoded, indexed, palette))
            QFAIL(qPrintable(QStringLiteral("differs at %1,%2").arg(at->x()).arg(at->y())));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex(), giflib_sha1);
    }

    void lossy_frames_stay_within_their_budget()
    {
        const QSize size(240, 120);
        const gif::Palette palette = palette_of(128);  // neighbours 3.3 levels apart
        const QList<std::vector<std::uint8_t>> frames = dithered_frames(size, palette.size());
        qint64 smaller_than = std::numeric_limits<qint64>::max();
        for (const double budget : {0.0, 7.0, 20.0}) {
            const QString path = _dir.filePath(QStringLiteral("lossy %1.gif").arg(budget));
            {
                gif::Workers workers(3);
                gif::FrameWriter writer(path, size, gif_timing::Timing::of(10, frames.size() / 10.0), workers);
                writer.start(palette, budget);
                for (const std::vector<std::uint8_t>& frame : frames)
                    writer.add(std::make_shared<const std::vector<std::uint8_t>>(frame));
                writer.finish();
                writer.commit();
            }
            const gif_reader::Gif gif = gif_reader::read(path);
            QCOMPARE(gif.frames.size(), frames.size());
            QImageReader qt(path);
            for (int n = 0; n < frames.size(); ++n) {
                if (const auto at = gif_reader::first_difference(gif.frames[n], frames[n], palette, budget))
                    QFAIL(qPrintable(QStringLiteral("budget %1, frame %2: off at %3,%4").arg(budget).arg(n).arg(at->x()).arg(at->y())));
                const QImage shown = qt.read().convertToFormat(QImage::Format_RGB888);
                QVERIFY2(shown == gif.frames[n], qPrintable(QStringLiteral("Qt reads frame %1 otherwise").arg(n)));
            }
            const qint64 bytes = QFileInfo(path).size();
            QVERIFY2(bytes < smaller_than, qPrintable(QStringLiteral("budget %1: %2 bytes").arg(budget).arg(bytes)));
            smaller_than = bytes * 9 / 10;  // each larger budget saves at least a tenth
        }
    }
};

QTEST_GUILESS_MAIN(TestGifLzw)
#include "test_gif_lzw.moc"
