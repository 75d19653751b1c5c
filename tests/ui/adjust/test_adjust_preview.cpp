// What the preview shows is what the GIF contains: the picture the video view holds for a frame, graded through
// the adjust column, against that frame of a GIF exported from it with the same grade, for a landscape and a
// portrait clip, with and without a crop.
#include "core/export/export_thread.h"
#include "core/av/media.h"
#include "presentation/i18n.h"
#include "support/clips.h"
#include "support/gif_reader.h"
#include "ui/main_window.h"
#include "ui/widgets/video_view.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <limits>
#include <memory>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int FRAME = 20;  // the frame compared, 0.8 s into a 25 fps clip

// Mean difference of `a` shifted by (dx, dy) against `b`, over the part they share.
double shifted_difference(const QImage& a, const QImage& b, int dx, int dy)
{
    const QRect shared = QRect(QPoint(0, 0), a.size()).translated(dx, dy) & QRect(QPoint(0, 0), b.size());
    return clips::mean_difference(a.copy(shared.translated(-dx, -dy)), b.copy(shared));
}

// The shift of `a` that lines it up best with `b`, within two pixels either way.
QPoint best_shift(const QImage& a, const QImage& b)
{
    QPoint best;
    double lowest = std::numeric_limits<double>::max();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const double d = shifted_difference(a, b, dx, dy);
            if (d < lowest) {
                lowest = d;
                best = {dx, dy};
            }
        }
    return best;
}

}  // namespace

class TestAdjustPreview : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QHash<QString, QString> _clips;  // orientation → clip

private slots:
    void initTestCase()
    {
        av_log_set_level(AV_LOG_ERROR);
        QVERIFY(_dir.isValid());
        i18n::set_lang(QStringLiteral("en"));
        for (const auto& [name, size] : {std::pair{QStringLiteral("landscape"), QStringLiteral("640x360")},
                                         std::pair{QStringLiteral("portrait"), QStringLiteral("360x640")}}) {
            const QString path = _dir.filePath(name + QStringLiteral(" clip ảnh.mp4"));
            const QString error = clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=25:d=2", "-c:v",
                                                 "libx264", "-pix_fmt", "yuv420p", path});
            QVERIFY2(error.isEmpty(), qPrintable(error));
            _clips.insert(name, path);
        }
    }

    void the_gif_frame_is_the_preview_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<QSize>("gif_size");
        QTest::addColumn<bool>("cropped");
        QTest::newRow("landscape") << "landscape" << QSize(320, 180) << false;
        QTest::newRow("landscape cropped") << "landscape" << QSize(320, 180) << true;
        QTest::newRow("portrait") << "portrait" << QSize(180, 320) << false;
        QTest::newRow("portrait cropped") << "portrait" << QSize(180, 320) << true;
    }
    void the_gif_frame_is_the_preview()
    {
        QFETCH(QString, orientation);
        QFETCH(QSize, gif_size);
        QFETCH(bool, cropped);
        const QString clip = _clips.value(orientation);

        app::MainWindow window;
        window.video->set_image(media::frame_image(clip, media::probe_pts(clip), FRAME));
        const QList<std::pair<QString, int>> every_field{
            {"exposure", 20}, {"contrast", 25}, {"highlight", -30}, {"shadow", 35}, {"temp", 40}, {"tint", -25},
            {"saturation", 30}, {"zoom", 130}, {"off_x", 8}, {"off_y", -6}, {"rotate", 12}};
        const QList<std::pair<QString, int>> crop{{"crop_l", 10}, {"crop_r", 15}, {"crop_t", 20}, {"crop_b", 5}};
        for (const auto& [field, value] : every_field + (cropped ? crop : QList<std::pair<QString, int>>()))
            window._grade_set(field, value);
        QTRY_VERIFY(!window._grade_hen->isActive());
        const QImage held = window.video->image();
        QCOMPARE(held, grade::render(window.video->raw(), window.grade));

        encoder::Settings settings;
        settings.fps = 25;
        settings.width = gif_size.width();
        settings.height = gif_size.height();
        const QString gif_path = _dir.filePath(QStringLiteral("%1.gif").arg(QTest::currentDataTag()));
        ExportThread job(clip, gif_path, FRAME / 25.0, 0.2, settings, window.grade);
        QString failure;
        QObject::connect(job.sig(), &ExportSignals::failed, [&failure](const QString& message) { failure = message; });
        job.run();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const gif_reader::Gif gif = gif_reader::read(gif_path);
        QVERIFY(!gif.frames.isEmpty());
        const QImage first = gif.frames.first();
        QCOMPARE(first.size(), gif_size);
        const QImage preview = held.scaled(gif_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = clips::mean_difference(first, preview);
        QVERIFY2(difference < 3.0, qPrintable(QString::number(difference)));
        QCOMPARE(best_shift(first, preview), QPoint(0, 0));
        // The comparison tells grades apart: the ungraded frame is far from the GIF.
        const QImage ungraded = window.video->raw().scaled(gif_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(clips::mean_difference(first, ungraded) > 15.0);
    }
};

QTEST_MAIN(TestAdjustPreview)
#include "test_adjust_preview.moc"
