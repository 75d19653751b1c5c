// Icon pixmaps, the state-aware icon, the density rule, the PNG figures and the application logo.
#include "presentation/icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QTest>
#include <cmath>

namespace {

// ARGB32 stores colour without multiplying it by alpha, so the helpers can compare channels
// directly. The image is in device pixels: a 20 point icon at density 2 is 40 pixels wide.
QImage image_of(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Only alpha 255 counts, which leaves out the soft pixels along an antialiased edge.
int opaque_pixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255;
    return count;
}

// Every fully covered pixel has the colour, and the figure covers something.
bool painted_in(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Partly covered pixels are passed over because their colour can shift by rounding
            // when alpha is divided out again. The mask removes the alpha byte before the colours
            // are compared.
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255 && (pixel & 0xffffff) != (color.rgb() & 0xffffff))
                return false;
        }
    }
    // A blank image has no pixel that could fail the loop, so this last condition is what rejects
    // it.
    return opaque_pixels(image) > 0;
}

// Keeping alpha alone lets two figures be compared by shape, whatever their colours.
QImage alpha_of(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Alpha8);
}

// The tolerance applies to each channel separately, and the pixel must also be fully opaque, so a
// transparent pixel never matches.
bool near(QRgb pixel, const QColor& expected, int tolerance)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance && qAlpha(pixel) == 255;
}

// Linear blend that gives a at t = 0 and b at t = 1. The logo test uses it to predict both
// gradient colours and translucent white over the tile.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

}  // namespace

class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void density_data()
    {
        QTest::addColumn<QList<double>>("ratios");
        QTest::addColumn<int>("dpr");
        // The rule takes the densest screen, rounds up and goes no lower than 2: 1.25 gives 2, 2.5
        // gives 3, and a plain 1.0 is still raised to 2.
        QTest::newRow("1.25 rounds up to 2") << QList<double>{1.25} << 2;
        QTest::newRow("ordinary screen still 2") << QList<double>{1.0} << 2;
        QTest::newRow("the densest of 2 and 3") << QList<double>{2.0, 3.0} << 3;
        QTest::newRow("the densest, not the first") << QList<double>{3.0, 1.0} << 3;
        QTest::newRow("2.5 rounds up to 3") << QList<double>{2.5} << 3;
        QTest::newRow("no application, no screens") << QList<double>{} << 2;
        // Comparisons with NaN are false, so such a ratio has to be left out for the 1.0 beside it
        // to decide the result.
        QTest::newRow("a broken ratio is ignored") << QList<double>{std::nan(""), 1.0} << 2;
    }
    void density()
    {
        QFETCH(QList<double>, ratios);
        QTEST(icons::_dpr(ratios), "dpr");
    }

    void every_kind_data()
    {
        QTest::addColumn<QString>("kind");
        // One row for each kind, so a failure names the figure that caused it and new kinds are
        // covered without a change here.
        for (const QString& kind : icons::kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void every_kind()
    {
        QFETCH(QString, kind);
        const int dpr = icons::_dpr();
        for (const int size : {16, 24, 48}) {
            const QPixmap pixmap = icons::pixmap(kind, theme::ACCENT, size);
            // The size argument is in logical units and the pixmap holds size times density, so 24
            // at density 2 gives 48 pixels. The ratio set on the pixmap makes it display at 24
            // again.
            QCOMPARE(pixmap.size(), QSize(size * dpr, size * dpr));
            QCOMPARE(pixmap.devicePixelRatio(), double(dpr));
            const QImage image = image_of(pixmap);
            // Two opposite corners must stay clear, which catches a filled background or a figure
            // that runs out to the corner.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
            QVERIFY(painted_in(image, QColor(theme::ACCENT)));
        }
    }

    void kinds_of_the_external_build()
    {
        const QStringList all = icons::kinds();
        // The check goes one way: each name listed must exist, while further kinds are allowed.
        for (const char* kind : {"play", "pause", "loop", "step_back", "step_fwd", "jump_start", "jump_end", "mark_in",
                                 "mark_out", "reverse", "copy", "trash", "download", "search", "sliders", "wand",
                                 "panel", "panel_left", "folder", "globe", "info", "sort", "chevron_down", "gear",
                                 "camera", "eye", "eye_off", "file_update", "star", "star_on", "loop_on"})
            QVERIFY2(all.contains(QLatin1String(kind)), kind);
    }

    void unknown_kind_is_transparent()
    {
        const QImage image = image_of(icons::pixmap(QStringLiteral("no-such-kind"), theme::TEXT, 20));
        // An unknown name gives a pixmap of the usual size instead of a null one, so a layout
        // around it keeps its measure.
        QCOMPARE(image.size(), QSize(20 * icons::_dpr(), 20 * icons::_dpr()));
        QCOMPARE(opaque_pixels(image), 0);
        // The count above sees only fully opaque pixels. This loop also rules out faint ones.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }

    void png_figures_recoloured()
    {
        const QPixmap loop = icons::pixmap(QStringLiteral("loop"), theme::TEXT_DIM, 20);
        const QPixmap filled = icons::pixmap(QStringLiteral("loop"), theme::TEXT_DIM, 20, true);
        const QPixmap loop_on = icons::pixmap(QStringLiteral("loop_on"), theme::TEXT_DIM, 20);
        QCOMPARE(image_of(filled), image_of(loop_on));
        // Without this line the comparison above would also pass if the filled flag were ignored
        // and both figures looked alike.
        QVERIFY(image_of(filled) != image_of(loop));
        QVERIFY(painted_in(image_of(loop), QColor(theme::TEXT_DIM)));
        // Cached: the same pixmap comes back for the same request.
        QCOMPARE(icons::pixmap(QStringLiteral("loop"), theme::TEXT_DIM, 20).cacheKey(), loop.cacheKey());
        // `filled` means nothing to a kind without a filled form.
        QCOMPARE(image_of(icons::pixmap(QStringLiteral("play"), theme::TEXT, 20, true)),
                 image_of(icons::pixmap(QStringLiteral("play"), theme::TEXT, 20)));
    }

    void png_figure_fill_share_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("share");
        QTest::newRow("loop") << "loop" << 0.98;
        QTest::newRow("star_on") << "star_on" << 0.98;
        QTest::newRow("file_update") << "file_update" << 1.0;
    }
    void png_figure_fill_share()
    {
        QFETCH(QString, kind);
        QFETCH(double, share);
        QCOMPARE(icons::PNG_FILL(kind), share);
        // Width of what the alpha channel covers.
        const auto extent = [](const QImage& image) {
            // These start values make the first covered pixel set both ends. If nothing is covered
            // the result is minus the width, which cannot come near the expected extent.
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return right - left + 1;
        };
        const QImage source = QImage(QDir(icons::_assets_dir()).filePath(icons::PNG_ICONS().value(kind)))
                                  .convertToFormat(QImage::Format_ARGB32);
        const int px = 100 * icons::_dpr();
        // The whole source image is scaled to px times share, and the figure in it shrinks alike.
        // For instance, a figure 400 wide in a 512 wide source, at density 2 and share 0.98, gives
        // 400 × 196 / 512, about 153 pixels.
        const double expected = extent(source) * (px * share) / source.width();
        // Two pixels of slack allow for smooth scaling, which moves the place where alpha crosses
        // the threshold at either edge.
        QVERIFY(std::abs(extent(image_of(icons::pixmap(kind, theme::TEXT, 100))) - expected) <= 2);
    }

    void assets_are_found()
    {
        // An installed copy beside the executable or in the prefix's data folder comes before the source tree.
        const QDir binary(QCoreApplication::applicationDirPath());
        const QStringList candidates = icons::_assets_candidates();
        // This takes the third and second entries from the end, so other candidates may stand
        // before them. Their order is part of the check.
        QCOMPARE(candidates.mid(candidates.size() - 3, 2),
                 QStringList({binary.filePath(QStringLiteral("assets")),
                              binary.filePath(QStringLiteral("../share/vellumo/assets"))}));
        // The source tree is the last candidate and must be the one chosen, so the test expects no
        // assets folder at the earlier places. Cleaning the path removes differences in spelling
        // such as "..".
        QCOMPARE(QDir::cleanPath(candidates.last()), icons::_assets_dir());

        const QDir assets(icons::_assets_dir());
        QVERIFY(!assets.path().isEmpty());
        for (const QString& file : icons::PNG_ICONS()) {
            const QImage image(assets.filePath(file));
            QVERIFY2(!image.isNull(), qPrintable(file));
            // The fill test above measures figures by alpha, and an image without that channel
            // would count as covered over its full width.
            QVERIFY(image.hasAlphaChannel());
        }
    }

    void shift_down_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("drawn") << "play";
        QTest::newRow("glyph") << "gear";
        QTest::newRow("png") << "loop";
    }
    void shift_down()
    {
        QFETCH(QString, kind);
        const int dpr = icons::_dpr();
        const QImage plain = image_of(icons::pixmap(kind, theme::TEXT, 24));
        const QImage shifted = image_of(icons::pixmap(kind, theme::TEXT, 24, false, 2));
        const int rows = 2 * dpr;
        // A shift of 2 logical units is 4 rows at density 2, so of 48 rows the lower 44 of the
        // shifted image must equal the upper 44 of the plain one. The rows pushed off the bottom
        // are not compared.
        QCOMPARE(shifted.copy(0, rows, plain.width(), plain.height() - rows),
                 plain.copy(0, 0, plain.width(), plain.height() - rows));
    }

    void ai_gradient()
    {
        const QBrush brush = icons::ai_brush(48);
        QCOMPARE(brush.style(), Qt::LinearGradientPattern);
        // The cast is valid only for a linear gradient. The style comparison above returns from
        // the test on a mismatch, so it has to stay first.
        const auto* gradient = static_cast<const QLinearGradient*>(brush.gradient());
        QCOMPARE(gradient->start(), QPointF(0, 0));
        QCOMPARE(gradient->finalStop(), QPointF(48, 48));
        QCOMPARE(gradient->stops().size(), qsizetype(theme::AI_STOPS.size()));
        for (qsizetype i = 0; i < gradient->stops().size(); ++i) {
            QCOMPARE(gradient->stops().at(i).first, theme::AI_STOPS.at(i).at);
            QCOMPARE(gradient->stops().at(i).second, QColor(theme::AI_STOPS.at(i).color));
        }

        // The figure takes the gradient: warm at the top left, cool at the bottom right.
        for (const char* kind : {"pause", "loop", "gear"}) {
            const QImage image = image_of(icons::pixmap(QLatin1String(kind), icons::AI, 48));
            // Zero stands for not found yet, which works because an opaque pixel has a non-zero
            // alpha byte. If none is found, both channels are 0 and the strict comparisons below
            // fail.
            QRgb warm = 0, cool = 0;
            // The scan follows diagonals where x + y = d, starting at the top left corner, so it
            // stops at the opaque pixel lying earliest along the gradient.
            for (int d = 0; d < image.width() && !warm; ++d)
                for (int x = 0; x <= d && !warm; ++x)
                    if (qAlpha(image.pixel(x, d - x)) == 255)
                        warm = image.pixel(x, d - x);
            // The same scan from the opposite corner. The lower bound for x keeps y inside the
            // image: with 96 pixels and d = 190, x starts at 95 and y is 95.
            for (int d = 2 * image.width() - 2; d >= 0 && !cool; --d)
                for (int x = std::max(0, d - image.width() + 1); x < image.width() && x <= d && !cool; ++x)
                    if (qAlpha(image.pixel(x, d - x)) == 255)
                        cool = image.pixel(x, d - x);
            QVERIFY2(qRed(warm) > qBlue(warm), kind);
            QVERIFY2(qBlue(cool) > qRed(cool), kind);
        }
    }

    void icon_modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("shape");
        const QString dim = theme::TEXT_DIM, text = theme::TEXT, accent = theme::ACCENT, off = icons::DISABLED;
        QTest::newRow("normal") << int(QIcon::Normal) << int(QIcon::Off) << dim << "loop";
        // Hover and selection brighten the colour and also switch to the filled shape.
        QTest::newRow("hover") << int(QIcon::Active) << int(QIcon::Off) << text << "loop_on";
        QTest::newRow("selected") << int(QIcon::Selected) << int(QIcon::Off) << text << "loop_on";
        QTest::newRow("disabled") << int(QIcon::Disabled) << int(QIcon::Off) << off << "loop";
        QTest::newRow("checked") << int(QIcon::Normal) << int(QIcon::On) << accent << "loop_on";
        QTest::newRow("checked hover") << int(QIcon::Active) << int(QIcon::On) << accent << "loop_on";
        QTest::newRow("checked selected") << int(QIcon::Selected) << int(QIcon::On) << accent << "loop_on";
        // Disabled decides the colour even when checked, but the shape still shows the checked
        // state. In the rows above, checked takes precedence over hover and selection.
        QTest::newRow("checked disabled") << int(QIcon::Disabled) << int(QIcon::On) << off << "loop_on";
    }
    void icon_modes()
    {
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(QString, color);
        QFETCH(QString, shape);
        const int dpr = icons::_dpr();
        const QIcon icon = icons::icon(QStringLiteral("loop"), theme::TEXT_DIM, 20);
        const QImage image =
            image_of(icon.pixmap(QSize(20, 20), dpr, QIcon::Mode(mode), QIcon::State(state)));
        QCOMPARE(image.size(), QSize(20 * dpr, 20 * dpr));
        QVERIFY(painted_in(image, QColor(color)));
        // Colour and shape are checked apart: painted_in looks at the colour, and this compares
        // coverage with a pixmap drawn directly from the expected shape.
        QCOMPARE(alpha_of(image), alpha_of(image_of(icons::pixmap(shape, color, 20))));
    }

    void icon_of_a_drawn_kind()
    {
        const QIcon icon = icons::icon(QStringLiteral("trash"), theme::AMBER, 16);
        const int dpr = icons::_dpr();
        // The colour passed to icon applies to the normal, unchecked state only. Hover and checked
        // take their colours from the theme, whatever was passed.
        QVERIFY(painted_in(image_of(icon.pixmap(QSize(16, 16), dpr, QIcon::Normal, QIcon::Off)), QColor(theme::AMBER)));
        QVERIFY(painted_in(image_of(icon.pixmap(QSize(16, 16), dpr, QIcon::Active, QIcon::Off)), QColor(theme::TEXT)));
        QVERIFY(painted_in(image_of(icon.pixmap(QSize(16, 16), dpr, QIcon::Normal, QIcon::On)), QColor(theme::ACCENT)));
    }

    void logo_font()
    {
        QCOMPARE(icons::_logo_font(16).pixelSize(), 5);
        // The three sizes fit 0.32 of the tile's side rounded down: 56 × 0.32 is 17.92 and gives
        // 17, where rounding to nearest would give 18.
        QCOMPARE(icons::_logo_font(56).pixelSize(), 17);
        QCOMPARE(icons::_logo_font(256).pixelSize(), 81);
        QCOMPARE(icons::_logo_font(56).weight(), QFont::Black);
    }

    void logo()
    {
        const int s = 256, dpr = icons::_dpr();
        const QPixmap logo = icons::app_logo(s);
        QCOMPARE(logo.size(), QSize(s * dpr, s * dpr));
        const QImage image = image_of(logo);
        // Positions are fractions of the side, so they hold at any density. They must stay below
        // 1: 0.999 at 512 pixels gives 511, the last valid index.
        const auto at = [&](double x, double y) { return image.pixel(int(x * s * dpr), int(y * s * dpr)); };
        const QColor top_left(0x7d, 0x70, 0xff), bottom_right(0x3d, 0x2f, 0xb8);

        QCOMPARE(qAlpha(at(0, 0)), 0);  // the rounded corner
        QCOMPARE(qAlpha(at(0.999, 0.999)), 0);
        QVERIFY(near(at(0.1, 0.1), mix(top_left, bottom_right, 0.1), 3));
        QVERIFY(near(at(0.9, 0.9), mix(top_left, bottom_right, 0.9), 3));
        // The blend factor is the mean of x and y, here (0.5 + 0.02) / 2 = 0.26. A point off the
        // diagonal is needed to tell this gradient from a purely vertical or horizontal one.
        QVERIFY(near(at(0.5, 0.02), mix(top_left, bottom_right, 0.26), 3));

        // The white word, centred a little above the middle; nothing white above or beside it.
        int white_in_word = 0, white_elsewhere = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!near(image.pixel(x, y), Qt::white, 2))
                    continue;
                const double fx = double(x) / image.width(), fy = double(y) / image.height();
                // The selection on the timeline is white too, so rows from 0.66 down would
                // otherwise be counted as white outside the word.
                if (fy >= 0.66)
                    continue;  // the timeline
                (fx > 0.2 && fx < 0.8 && fy > 0.25 && fy < 0.6 ? white_in_word : white_elsewhere) += 1;
            }
        }
        // At density 2 the image has 262144 pixels, so 1000 is under half a percent: enough to
        // prove that a word is drawn without tying the test to one font's exact shapes.
        QVERIFY(white_in_word > 1000);
        QCOMPARE(white_elsewhere, 0);

        // The timeline is white at alpha 70 over the tile; the selection on it is opaque white.
        const double t = (0.29 + 0.7075) / 2;
        const QColor tile = mix(top_left, bottom_right, t);
        // The tile colour at this point comes first, then white is laid over it at 70/255, about
        // 0.27. The tolerance is 4 instead of 3 since two blends are rounded.
        const QColor track = mix(tile, Qt::white, 70.0 / 255);
        QVERIFY(near(at(0.29, 0.7075), track, 4));
        QVERIFY(near(at(0.71, 0.7075), mix(mix(top_left, bottom_right, (0.71 + 0.7075) / 2), Qt::white, 70.0 / 255), 4));
        // The same height as the track samples but inside the selection, so pure white here shows
        // that it covers the translucent track.
        QVERIFY(near(at(0.46, 0.7075), Qt::white, 2));
        QVERIFY(near(at(0.46, 0.66), mix(top_left, bottom_right, (0.46 + 0.66) / 2), 3));  // above the pill
    }
};

// Pixmaps and fonts need a running GUI application, and applicationDirPath needs an application
// object, so this main creates one before the tests.
QTEST_MAIN(TestIcons)
#include "test_icons.moc"
