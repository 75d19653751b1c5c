// The grade: the record's rules, the colour arithmetic to the last bit, the geometry on real pictures,
// and the shared table cache under concurrent use.
#include "core/grade/grade.h"
#include "core/grade/grade_tables.h"
#include "support/clips.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using grade::Grade;

// Lets a Grade travel through addColumn and QFETCH. It has to stand at global scope and ahead of
// the first use of Grade as a column type.
Q_DECLARE_METATYPE(Grade)

namespace {

// Applies the setter to a default Grade, so a test row names only the fields it changes and every
// other field keeps its neutral value.
Grade with(const std::function<void(Grade&)>& set)
{
    Grade g;
    set(g);
    return g;
}

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// Bounding box of the pixels that are not black.
QRect lit_area(const QImage& image)
{
    // Starts as a null rectangle, which a union ignores, so a picture that is black all over
    // returns a null rectangle. Lit pixels at (2, 1) and (5, 3) give QRect(2, 1, 4, 3). The mask
    // drops the alpha byte, which is 255 even for black.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0)
                area |= QRect(x, y, 1, 1);
    return area;
}

bool all_black(const QImage& image, const QRect& area)
{
    // QRect's bottom() and right() are the last row and column inside the area, hence <= in both
    // loops. The area must lie within the image, since pixel() is only defined there.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0)
                return false;
    return true;
}

}  // namespace

// Checks the grade from the record outwards: first the fields and their crop conversions, then the
// lookup tables and saturation, then whole renders, and last the table cache. Colour results are
// compared exactly with worked numbers, while geometry is checked by where lit or black pixels
// land. The pictures made in initTestCase are shared by the later tests and must stay unchanged.
// The table cache is shared by the whole process, so tests that look at its size compare with the
// count they found or with its limit, and do not expect it to start empty.
class TestGrade : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QImage _frame;  // a decoded 1920×1080 test picture
    QImage _small;  // the same source at 320×180

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _frame = clips::picture(_dir.filePath(QStringLiteral("frame 1080.png")), QSize(1920, 1080));
        _small = clips::picture(_dir.filePath(QStringLiteral("khung nhỏ.png")), QSize(320, 180));
        // A picture that failed to load would turn later comparisons into checks of null images,
        // so a failure here stops the whole run.
        QVERIFY(!_frame.isNull() && !_small.isNull());
    }

    void flatness_data()
    {
        QTest::addColumn<Grade>("grade");
        QTest::addColumn<bool>("colour");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<bool>("geom");
        QTest::newRow("untouched") << Grade{} << true << true << true;
        QTest::newRow("saturation") << with([](Grade& g) { g.saturation = -1; }) << false << true << true;
        QTest::newRow("tint") << with([](Grade& g) { g.tint = 5; }) << false << true << true;
        QTest::newRow("zoom") << with([](Grade& g) { g.zoom = 101; }) << true << true << false;
        QTest::newRow("rotate") << with([](Grade& g) { g.rotate = -180; }) << true << true << false;
        // A crop makes the geometry count as touched too, which is why this row expects false in
        // both columns.
        QTest::newRow("crop only") << with([](Grade& g) { g.crop_b = 0.5; }) << true << false << false;
    }
    void flatness()
    {
        QFETCH(Grade, grade);
        QFETCH(bool, colour);
        QFETCH(bool, geom);
        // QTEST fetches the expected value from the "crop" column itself, so that column has no
        // QFETCH above.
        QTEST(grade.flat_crop(), "crop");
        QCOMPARE(grade.flat_colour(), colour);
        QCOMPARE(grade.flat_geom(), geom);
        // The crop needs no term of its own here, because a grade with a crop already has
        // flat_geom() false.
        QCOMPARE(grade.flat(), colour && geom);
    }

    void key_reset_and_defaults()
    {
        Grade g;
        g.crop_b = 12.0;
        QVERIFY(g.key() != Grade{}.key());
        // The copy must be independent: raising its crop to 13 leaves the original at 12.
        Grade copy = g.copy();
        copy.crop_b = 13.0;
        QCOMPARE(g.crop_b, 12.0);
        QVERIFY(copy.key() != g.key());
        QVERIFY(copy.key() > g.key());  // comparable field by field in declared order

        // Together with the crop set above, reset() has a crop, a colour and a geometry field to
        // restore, and zoom goes back to 100, not to 0.
        g.exposure = 40;
        g.zoom = 250;
        g.reset();
        QVERIFY(g.key() == Grade{}.key());

        QCOMPARE(Grade::default_of(QStringLiteral("zoom")), 100.0);
        QCOMPARE(Grade::default_of(QStringLiteral("crop_l")), 0.0);
        // An unknown name gives 0 and is not an error, so a misspelt field name goes unnoticed by
        // the caller.
        QCOMPARE(Grade::default_of(QStringLiteral("no_such_field")), 0.0);
    }

    void crop_box_data()
    {
        QTest::addColumn<Grade>("grade");
        QTest::addColumn<QRectF>("box");
        QTest::newRow("none") << Grade{} << QRectF(0, 0, 1, 1);
        // The two sides ask for 120 percent. The left one wins and the box keeps a width of 0.05,
        // where 1 - 0.6 - 0.6 would be negative.
        QTest::newRow("60 from both sides") << with([](Grade& g) { g.crop_l = g.crop_r = 60; })
                                            << QRectF(0.6, 0, 0.05, 1);
        // The top is held at 95 percent and the negative bottom counts as 0, which leaves 1 - 0.95
        // = 0.05 of the height.
        QTest::newRow("beyond 95") << with([](Grade& g) { g.crop_t = 120; g.crop_b = -5; })
                                   << QRectF(0, 0.95, 1, 0.05);
        QTest::newRow("fractions") << with([](Grade& g) { g.crop_l = 12.5; g.crop_b = 30; })
                                   << QRectF(0.125, 0, 0.875, 0.7);
    }
    void crop_box()
    {
        QFETCH(Grade, grade);
        QFETCH(QRectF, box);
        const QRectF got = grade.crop_box();
        // Differences such as 1 - 0.95 are not exact in binary, so the sides are compared within a
        // tiny tolerance.
        const auto close = [](double a, double b) { return qAbs(a - b) < 1e-12; };
        QVERIFY2(close(got.x(), box.x()) && close(got.y(), box.y()) && close(got.width(), box.width()) &&
                     close(got.height(), box.height()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(got.x())
                                .arg(got.y())
                                .arg(got.width())
                                .arg(got.height())));
    }

    void set_crop_box_data()
    {
        QTest::addColumn<QRectF>("window");
        QTest::addColumn<QList<double>>("ltrb");
        // The empty width becomes 0.02, so the right crop is 100 - 30 - 2 = 68. The bottom follows
        // from the height as 100 - 10 - 50 = 40.
        QTest::newRow("width 0 keeps 2 percent") << QRectF(0.3, 0.1, 0.0, 0.5) << QList<double>{30, 10, 68, 40};
        // The window would end at 140 percent, so the right crop would be -40 and is held at 0.
        QTest::newRow("too wide for its start") << QRectF(0.9, 0.0, 0.5, 1.0) << QList<double>{90, 0, 0, 0};
        // 12.5 becomes 12, 62.5 becomes 62, and the right side, 100 - 62.5 = 37.5, becomes 38.
        // Rounding halves upwards would give 13 and 63.
        QTest::newRow("halves to even") << QRectF(0.125, 0.625, 0.5, 0.25) << QList<double>{12, 62, 38, 12};
        // The start is brought to 0 before the width is added, so the right crop is 100 - 50 = 50
        // and not the 70 that an end at 0.3 would leave. The top stops at 100.
        QTest::newRow("outside the frame") << QRectF(-0.2, 1.4, 0.5, 0.5) << QList<double>{0, 100, 50, 0};
    }
    void set_crop_box()
    {
        QFETCH(QRectF, window);
        QFETCH(QList<double>, ltrb);
        Grade g;
        g.set_crop_box(window.x(), window.y(), window.width(), window.height());
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE((QList<double>{g.crop_l, g.crop_t, g.crop_r, g.crop_b}), ltrb);
    }

    void out_size_is_the_export_size()
    {
        const Grade g = with([](Grade& g) { g.crop_l = 40; g.crop_t = 10; });
        // A crop blacks out the borders and leaves the picture its size, so even a large one must
        // not change the result here.
        QCOMPARE(g.out_size(1280, 720), QSize(1280, 720));
    }

    // Each row: a grade, an index i of a ramp whose pixel i is (i, i, i), and the red, green and blue the
    // formulas give in single precision (the last rows differ by one from the same sums in double).
    void colour_tables_data()
    {
        QTest::addColumn<Grade>("grade");
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("rgb");
        const auto row = [](const char* name, const std::function<void(Grade&)>& set, int index, QList<int> rgb) {
            QTest::newRow(name) << with(set) << index << rgb;
        };
        // The exposure rows fit a gain of 2^1.5 at full travel: 64 × 2.828 = 181.02 gives 181, and
        // 255 / 2.828 = 90.2 gives 90.
        row("exposure +100 at 64", [](Grade& g) { g.exposure = 100; }, 64, {181, 181, 181});
        row("exposure +100 clips at 128", [](Grade& g) { g.exposure = 100; }, 128, {255, 255, 255});
        row("exposure -100 at 255", [](Grade& g) { g.exposure = -100; }, 255, {90, 90, 90});
        row("exposure -100 at 128", [](Grade& g) { g.exposure = -100; }, 128, {45, 45, 45});
        // Contrast scales the distance from 127.5: (64 - 127.5) × 1.5 + 127.5 = 32.25 gives 32. At
        // -100 the distance vanishes and 127.5 rounds up to 128 for any index.
        row("contrast +50 at 64", [](Grade& g) { g.contrast = 50; }, 64, {32, 32, 32});
        row("contrast +50 at 200", [](Grade& g) { g.contrast = 50; }, 200, {236, 236, 236});
        row("contrast +50 clips at 0", [](Grade& g) { g.contrast = 50; }, 0, {0, 0, 0});
        row("contrast -100 is mid-grey", [](Grade& g) { g.contrast = -100; }, 37, {128, 128, 128});
        // The lift grows from nothing at the middle to 0.35 of the range at white: 191 + (2 × 191
        // - 255) × 0.35 = 235.45. Shadow mirrors it towards black, so index 0 rises to 0.35 × 255
        // = 89.25.
        row("highlight +100 at 191", [](Grade& g) { g.highlight = 100; }, 191, {235, 235, 235});
        row("highlight leaves the lower half", [](Grade& g) { g.highlight = 100; }, 100, {100, 100, 100});
        row("highlight -100 at 255", [](Grade& g) { g.highlight = -100; }, 255, {166, 166, 166});
        row("shadow -100 at 64", [](Grade& g) { g.shadow = -100; }, 64, {20, 20, 20});
        row("shadow +100 lifts black", [](Grade& g) { g.shadow = 100; }, 0, {89, 89, 89});
        row("shadow leaves the upper half", [](Grade& g) { g.shadow = 100; }, 200, {200, 200, 200});
        row("highlight and shadow from one clamp", [](Grade& g) { g.highlight = 100; g.shadow = 100; }, 128,
            {128, 128, 128});
        // Temp moves red and blue by a quarter in opposite directions and leaves green alone: 100
        // becomes 125, 100, 75. Full tint scales red and blue by 1.1 and green by 0.8.
        row("temp alone", [](Grade& g) { g.temp = 100; }, 100, {125, 100, 75});
        row("temp alone at white", [](Grade& g) { g.temp = 100; }, 255, {255, 255, 191});
        row("tint alone", [](Grade& g) { g.tint = 100; }, 200, {220, 160, 220});
        row("tint alone, green", [](Grade& g) { g.tint = -100; }, 200, {180, 240, 180});
        row("all six", [](Grade& g) { g.exposure = 50; g.contrast = 30; g.highlight = 40; g.shadow = -20;
                                      g.temp = -30; g.tint = 45; }, 90, {159, 149, 183});
        // These values land on a rounding edge: (50 - 127.5) × 0.8 + 127.5 is 65.5, where the
        // smallest error decides between 65 and 66. Changing the precision or the order of the
        // sums shows up here first.
        row("single: contrast -20 at 50", [](Grade& g) { g.contrast = -20; }, 50, {65, 65, 65});
        row("single: contrast +20 at 40", [](Grade& g) { g.contrast = 20; }, 40, {22, 22, 22});
        row("single: temp -100 at 18", [](Grade& g) { g.temp = -100; }, 18, {14, 18, 23});
        row("single: tint -100 at 155", [](Grade& g) { g.tint = -100; }, 155, {140, 186, 140});
    }
    void colour_tables()
    {
        QFETCH(Grade, grade);
        QFETCH(int, index);
        QFETCH(QList<int>, rgb);
        QImage ramp(256, 1, QImage::Format_RGB888);
        for (int i = 0; i < 256; ++i)
            ramp.setPixel(i, 0, qRgb(i, i, i));
        // The same numbers are checked twice, once through a painted picture and once in the
        // tables themselves, so a fault in applying the tables can be told from one in building
        // them.
        const QImage out = grade::paint_colour(ramp, grade);
        QCOMPARE(out.format(), QImage::Format_RGB32);
        const QRgb p = out.pixel(index, 0);
        QCOMPARE((QList<int>{qRed(p), qGreen(p), qBlue(p)}), rgb);
        const grade::Tables built = grade::build_tables(grade);
        QCOMPARE((QList<int>{built.red[index], built.green[index], built.blue[index]}), rgb);
    }

    void untouched_tables_are_identity()
    {
        // Gains of exactly 1 must give every value back: x × 1 × 255 + 0.5 may never truncate below i.
        const grade::Tables identity = grade::build_tables(Grade{});
        for (int i = 0; i < 256; ++i)
            QCOMPARE(int(identity.green[i]), i);
    }

    void saturation_data()
    {
        QTest::addColumn<int>("saturation");
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<QRgb>("out");
        QTest::newRow("-100 red") << -100 << qRgb(255, 0, 0) << qRgb(54, 54, 54);
        QTest::newRow("-100 green") << -100 << qRgb(0, 255, 0) << qRgb(182, 182, 182);
        QTest::newRow("-100 blue") << -100 << qRgb(0, 0, 255) << qRgb(18, 18, 18);
        // The luma is 200 × 0.2126 + 100 × 0.7152 + 50 × 0.0722 = 117.65, and 117 shows that it is
        // cut off, not rounded. At -50 each channel goes halfway to it, red to 158.8 and so 158.
        QTest::newRow("-100 orange") << -100 << qRgb(200, 100, 50) << qRgb(117, 117, 117);
        QTest::newRow("-50 orange") << -50 << qRgb(200, 100, 50) << qRgb(158, 108, 83);
        // Twice the distance from the luma puts red at 282 and blue at -17.6, so both ends of the
        // clamp are used.
        QTest::newRow("+100 orange clips") << 100 << qRgb(200, 100, 50) << qRgb(255, 82, 0);
        QTest::newRow("+100 grey stays") << 100 << qRgb(100, 100, 100) << qRgb(100, 100, 100);
    }
    void saturation()
    {
        QFETCH(int, saturation);
        QFETCH(QRgb, in);
        QFETCH(QRgb, out);
        Grade g;
        g.saturation = saturation;
        // Other tests may have filled the cache already, so only a change in the count means that
        // tables were built.
        const std::size_t tables_before = grade::cached_tables();
        const QImage graded = grade::paint_colour(solid(QSize(3, 2), in), g);
        // The last pixel of the second row is read because a three-pixel RGB888 row is padded from
        // 9 to 12 bytes, so a wrong row stride would show there.
        QCOMPARE(graded.pixel(2, 1) & 0xffffff, out & 0xffffff);
        QCOMPARE(grade::cached_tables(), tables_before);  // saturation alone never builds tables
    }

    void saturation_on_a_real_picture_data()
    {
        QTest::addColumn<int>("saturation");
        QTest::newRow("-100: grey, truncated luma") << -100;
        QTest::newRow("-35") << -35;
        QTest::newRow("+60") << 60;
    }
    // The vectorised pass against the sums written out one pixel at a time.
    void saturation_on_a_real_picture()
    {
        QFETCH(int, saturation);
        Grade g;
        g.saturation = saturation;
        // Narrowed to float like the rest of the sum, because the comparison below allows no
        // difference at all and a double could truncate to a neighbouring value.
        const float keep = float(1.0 + saturation / 100.0);
        const QImage out = grade::render(_small, g);
        QCOMPARE(out.size(), _small.size());
        // The clamp comes before the cast, so values below 0 or above 255 stop at the ends and the
        // rest lose their fraction.
        const auto mix = [keep](float luma, int c) {
            return int(std::clamp(luma + (float(c) - luma) * keep, 0.0f, 255.0f));
        };
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QRgb s = _small.pixel(x, y);
                const float luma = float(qRed(s)) * 0.2126f + float(qGreen(s)) * 0.7152f + float(qBlue(s)) * 0.0722f;
                const QRgb p = out.pixel(x, y);
                QCOMPARE(qRed(p), mix(luma, qRed(s)));
                QCOMPARE(qGreen(p), mix(luma, qGreen(s)));
                QCOMPARE(qBlue(p), mix(luma, qBlue(s)));
                // With keep at 0 the channel's own value drops out, so all three must equal the
                // truncated luma.
                if (saturation == -100)
                    QVERIFY(qRed(p) == int(luma) && qGreen(p) == int(luma) && qBlue(p) == int(luma));
            }
    }

    void flat_grade_returns_the_input_itself()
    {
        // A flat grade skips the requested 64 × 36 as well: the result shares the input's pixels
        // at the input's size. Callers cannot count on the requested size here.
        const QImage out = grade::render(_small, Grade{}, 64, 36);
        QVERIFY(out.constBits() == _small.constBits());
        // A null picture has to come back null even when the grade has both geometry and colour
        // work to do.
        QCOMPARE(grade::render(QImage(), with([](Grade& g) { g.zoom = 50; g.tint = 3; })).isNull(), true);
    }

    void render_never_changes_its_input_data()
    {
        QTest::addColumn<Grade>("grade");
        QTest::addColumn<QImage>("image");
        const QImage rgb32 = _small.convertToFormat(QImage::Format_RGB32);
        QTest::newRow("colour, own size") << with([](Grade& g) { g.exposure = 30; g.saturation = 20; }) << _small;
        // The 32-bit rows matter because the input already has the format of the result, so no
        // conversion makes a separate buffer along the way.
        QTest::newRow("colour on 32-bit") << with([](Grade& g) { g.contrast = 30; }) << rgb32;
        QTest::newRow("geometry") << with([](Grade& g) { g.rotate = 10; }) << _small;
        QTest::newRow("both on 32-bit") << with([](Grade& g) { g.rotate = 10; g.temp = -40; }) << rgb32;
    }
    void render_never_changes_its_input()
    {
        QFETCH(Grade, grade);
        QFETCH(QImage, image);
        // copy() takes pixels of its own. A plain assignment would share the buffer, and a write
        // into it that bypassed Qt's detaching would change both and go unseen.
        const QImage before = image.copy();
        const QImage out = grade::render(image, grade);
        QVERIFY(out.constBits() != image.constBits());
        QCOMPARE(image, before);
        // Images of different formats compare as unequal, so without the conversion this check
        // would pass even if the grade had done nothing.
        QVERIFY(out != before.convertToFormat(QImage::Format_RGB32));
    }

    void crop_only_blacks_out_the_cut_parts()
    {
        const Grade g = with([](Grade& g) { g.crop_l = 25; g.crop_r = 10; g.crop_t = 20; g.crop_b = 30; });
        QVERIFY(!g.flat());
        const QImage out = grade::render(_small, g);
        QCOMPARE(out.size(), _small.size());
        const QRect kept(80, 36, 208, 90);  // 25 % .. 90 % of 320, 20 % .. 70 % of 180
        // The four black strips and the kept part cover the whole picture: 80 + 208 + 32 = 320
        // columns and 36 + 90 + 54 = 180 rows.
        QVERIFY(all_black(out, QRect(0, 0, 80, 180)));
        QVERIFY(all_black(out, QRect(288, 0, 32, 180)));
        QVERIFY(all_black(out, QRect(0, 0, 320, 36)));
        QVERIFY(all_black(out, QRect(0, 126, 320, 54)));
        // The kept part must match to the last bit, so a crop alone may neither resample the
        // picture nor shift it.
        QCOMPARE(out.copy(kept), _small.copy(kept).convertToFormat(QImage::Format_RGB32));
    }

    void zoom_25_draws_a_centred_quarter()
    {
        const QImage in = solid(QSize(320, 180), QColor(200, 120, 40));
        const QImage out = grade::render(in, with([](Grade& g) { g.zoom = 25; }));
        QCOMPARE(out.size(), in.size());
        const QRect lit = lit_area(out);
        // 80 × 45 centred: x 120..199, y 67.5..112.5 (the half-covered rows are filtered, not dropped)
        QCOMPARE(lit.left(), 120);
        QCOMPARE(lit.right(), 199);
        // The picture's edge falls in the middle of a row, so how a half-covered row is drawn may
        // move the limits by one.
        QVERIFY2(lit.top() >= 67 && lit.top() <= 68 && lit.bottom() >= 112 && lit.bottom() <= 113,
                 qPrintable(QStringLiteral("rows %1..%2").arg(lit.top()).arg(lit.bottom())));
        QCOMPARE(out.pixel(160, 90) & 0xffffff, qRgb(200, 120, 40) & 0xffffff);
    }

    void rotate_90_turns_clockwise()
    {
        QImage in = solid(QSize(100, 100), Qt::blue);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                in.setPixel(x, y, qRgb(255, 0, 0));
        const QImage out = grade::render(in, with([](Grade& g) { g.rotate = 90; }));
        // The samples sit in the middle of the quadrants, away from filtered edges. A turn the
        // other way would put red at (25, 75) and leave blue here.
        QCOMPARE(out.pixel(75, 25) & 0xffffff, qRgb(255, 0, 0) & 0xffffff);  // top-left went to top-right
        QCOMPARE(out.pixel(25, 25) & 0xffffff, qRgb(0, 0, 255) & 0xffffff);
        QCOMPARE(out.pixel(75, 75) & 0xffffff, qRgb(0, 0, 255) & 0xffffff);
    }

    void offset_moves_by_source_percent()
    {
        const QImage in = solid(QSize(320, 180), Qt::white);
        const QImage out = grade::render(in, with([](Grade& g) { g.off_x = 50; g.off_y = -20; }), 160, 90);
        // The offsets scale with the output: 50 percent of 160 moves it 80 to the right, and -20
        // percent of 90 moves it 18 up, leaving 80 columns and 90 - 18 = 72 rows lit.
        QCOMPARE(lit_area(out), QRect(80, 0, 80, 72));
    }

    void one_framing_at_any_size()
    {
        // Zoom, offsets, rotation and crop are combined so that a step working in output pixels
        // instead of fractions would shift one size against the other.
        const Grade g = with([](Grade& g) {
            g.zoom = 160;
            g.off_x = 12;
            g.off_y = -8;
            g.rotate = 17;
            g.crop_l = 10;
            g.crop_t = 6;
            g.crop_b = 14;
            g.contrast = 20;
        });
        const QImage big = grade::render(_frame, g, 1920, 1080);
        const QImage small = grade::render(_frame, g, 480, 270);
        QCOMPARE(big.size(), QSize(1920, 1080));
        QCOMPARE(small.size(), QSize(480, 270));
        // The large render is shrunk smoothly to the small one's size, so what remains between
        // them is mostly filtering and the limit can be low but not zero.
        const QImage shrunk = big.scaled(480, 270, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double same = clips::mean_difference(shrunk, small);
        QVERIFY2(same < 4.0, qPrintable(QString::number(same)));

        // The measure can tell framings apart: a nudge of the offset by 2 percent is far off.
        Grade nudged = g;
        nudged.off_x += 2;
        const double other = clips::mean_difference(shrunk, grade::render(_frame, nudged, 480, 270));
        // The limit is relative to the first measurement, which proves that a real shift in
        // framing stands well clear of the filtering noise.
        QVERIFY2(other > 4 * same, qPrintable(QStringLiteral("%1 vs %2").arg(other).arg(same)));
    }

    void cache_holds_at_most_33()
    {
        std::size_t largest = 0;
        bool emptied = false;
        std::size_t previous = grade::cached_tables();
        for (int shadow = 1; shadow <= 40; ++shadow) {
            // The unusual tint keeps these keys apart from those of other tests, so each step is a
            // new entry. Forty of them exceed the limit of 33, whatever count the loop starts
            // from.
            const Grade g = with([shadow](Grade& g) { g.shadow = shadow; g.tint = -77; });
            const auto first = grade::tables(g);
            const std::size_t now = grade::cached_tables();
            QVERIFY(grade::tables(g) == first);  // a hit, not a second insert
            QCOMPARE(grade::cached_tables(), now);
            largest = std::max(largest, now);
            // A count that falls means the cache was emptied, since a hit leaves it alone and an
            // insert raises it.
            emptied = emptied || now < previous;
            previous = now;
        }
        QCOMPARE(largest, std::size_t(33));
        QVERIFY(emptied);
    }

    void concurrent_grades_match_the_interface_thread()
    {
        // Two workers over 42 combinations: the cache is emptied under them again and again.
        const QImage frame = _small.scaled(96, 54);
        std::vector<Grade> warm, cool;
        for (int v = -100; v <= 100; v += 10) {
            warm.push_back(with([v](Grade& g) { g.exposure = v; g.saturation = 30; g.rotate = 5; }));
            cool.push_back(with([v](Grade& g) { g.temp = v; g.highlight = -15; g.zoom = 120; }));
        }
        // The expected pictures are rendered on this thread before the workers start, so they come
        // from calls that met no competition for the cache.
        const auto expected = [&](const std::vector<Grade>& grades) {
            std::vector<QImage> out;
            for (const Grade& g : grades)
                out.push_back(grade::render(frame, g, 64, 36));
            return out;
        };
        const std::vector<QImage> warm_expected = expected(warm);
        const std::vector<QImage> cool_expected = expected(cool);

        // The workers only count mismatches. A failing QCOMPARE returns from the function it
        // stands in, which here would be the lambda and not the test.
        std::atomic<int> mismatches{0};
        const auto work = [&](const std::vector<Grade>& grades, const std::vector<QImage>& want) {
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = 0; i < grades.size(); ++i)
                    if (grade::render(frame, grades[i], 64, 36) != want[i])
                        ++mismatches;
        };
        // std::thread copies its arguments, so cref passes the vectors themselves. They are only
        // read, and they outlive both threads because of the joins below.
        std::thread a(work, std::cref(warm), std::cref(warm_expected));
        std::thread b(work, std::cref(cool), std::cref(cool_expected));
        a.join();
        b.join();
        QCOMPARE(mismatches.load(), 0);
        // Read after the joins, when no insert can be under way: the limit must also hold after
        // both threads have been adding entries.
        QVERIFY(grade::cached_tables() <= 33);
    }
};

// The guiless main needs no display, which is enough because everything here is drawn into QImage.
QTEST_GUILESS_MAIN(TestGrade)
#include "test_grade.moc"
