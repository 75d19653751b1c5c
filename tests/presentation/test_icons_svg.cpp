// Reading path data and building the path-data glyphs.
#include "presentation/icons_svg.h"

#include <QTest>

namespace {

// Lets a data row hold its expected path as one expression next to the input; the callback draws
// into an empty path.
QPainterPath path_of(const std::function<void(QPainterPath&)>& build)
{
    QPainterPath path;
    build(path);
    return path;
}

}  // namespace

// Qt Test runs a slot once for each row of the table filled by the slot of the same name ending in
// _data.
class TestIconsSvg : public QObject {
    Q_OBJECT

private slots:
    // Expected paths are drawn with QPainterPath's own calls in absolute coordinates, so relative,
    // mirrored and closing steps are checked against worked-out points.
    void duong_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QPainterPath>("expected");

        QTest::newRow("absolute M L H V Z") << "M 10 20 L 30 40 H 50 V 60 Z" << path_of([](QPainterPath& p) {
            p.moveTo(10, 20);
            p.lineTo(30, 40);
            p.lineTo(50, 40);
            p.lineTo(50, 60);
            p.closeSubpath();
        });
        // Each step starts from the point before it: 10,20 plus 5,5 is 15,25, then h 10 moves x to
        // 25 and v -5 takes y back to 20.
        QTest::newRow("relative m l h v z") << "m 10 20 l 5 5 h 10 v -5 z" << path_of([](QPainterPath& p) {
            p.moveTo(10, 20);
            p.lineTo(15, 25);
            p.lineTo(25, 25);
            p.lineTo(25, 20);
            p.closeSubpath();
        });
        QTest::newRow("pairs after m are relative lines") << "m 1 2 3 4 5 6" << path_of([](QPainterPath& p) {
            p.moveTo(1, 2);
            p.lineTo(4, 6);
            p.lineTo(9, 12);
        });
        QTest::newRow("pairs after M are absolute lines") << "M 1 2 3 4 5 6" << path_of([](QPainterPath& p) {
            p.moveTo(1, 2);
            p.lineTo(3, 4);
            p.lineTo(5, 6);
        });
        // A sign right after an exponent's e belongs to the exponent, while other signs start a
        // new number: l-.5+2.5e+1 is the offset -0.5,25, which leads from 10,0.2 to 9.5,25.2.
        QTest::newRow("a sign separates numbers, exponents")
            << "M10.5-3.2L1e1 2E-1l-.5+2.5e+1" << path_of([](QPainterPath& p) {
                   p.moveTo(10.5, -3.2);
                   p.lineTo(10, 0.2);
                   p.lineTo(9.5, 25.2);
               });
        QTest::newRow("commas, tabs and line ends separate") << "M1,2\tL3,4\r\nL 5 ,6" << path_of([](QPainterPath& p) {
            p.moveTo(1, 2);
            p.lineTo(3, 4);
            p.lineTo(5, 6);
        });
        // All three points of c are offsets from the current point 5,6, not from each other, which
        // gives 6,7 then 7,8 then 8,9.
        QTest::newRow("C absolute then c relative")
            << "M 0 0 C 1 2 3 4 5 6 c 1 1 2 2 3 3" << path_of([](QPainterPath& p) {
                   p.moveTo(0, 0);
                   p.cubicTo(1, 2, 3, 4, 5, 6);
                   p.cubicTo(6, 7, 7, 8, 8, 9);
               });
        // The first control point is the previous one reflected in the current point: twice 3,0
        // minus 2,2 is 4,-2.
        QTest::newRow("S mirrors the previous control point")
            << "M0 0 C 1 1 2 2 3 0 S 5 -2 6 0" << path_of([](QPainterPath& p) {
                   p.moveTo(0, 0);
                   p.cubicTo(1, 1, 2, 2, 3, 0);
                   p.cubicTo(4, -2, 5, -2, 6, 0);
               });
        QTest::newRow("s relative, mirroring through the current point")
            << "M0 0 c 1 1 2 2 3 0 s 2 -2 3 0" << path_of([](QPainterPath& p) {
                   p.moveTo(0, 0);
                   p.cubicTo(1, 1, 2, 2, 3, 0);
                   p.cubicTo(4, -2, 5, -2, 6, 0);
               });
        QTest::newRow("S after a line starts at the current point")
            << "M0 0 L 2 0 S 3 1 4 0" << path_of([](QPainterPath& p) {
                   p.moveTo(0, 0);
                   p.lineTo(2, 0);
                   p.cubicTo(2, 0, 3, 1, 4, 0);
               });
        // Z moves the current point back to 0,0 and drops the remembered control point 2,2; if
        // that were kept, the curve would start with -2,-2.
        QTest::newRow("S after Z does not mirror") << "M0 0 C 1 1 2 2 3 0 Z S 1 1 2 0" << path_of([](QPainterPath& p) {
            p.moveTo(0, 0);
            p.cubicTo(1, 1, 2, 2, 3, 0);
            p.closeSubpath();
            p.cubicTo(0, 0, 1, 1, 2, 0);
        });
        QTest::newRow("Z returns to the start of the subpath") << "M 5 5 L 10 5 Z l 1 1" << path_of([](QPainterPath& p) {
            p.moveTo(5, 5);
            p.lineTo(10, 5);
            p.closeSubpath();
            p.lineTo(6, 6);
        });
        // An arc stops the reading but keeps what was drawn before it, so the L 30 0 behind it
        // adds nothing.
        QTest::newRow("an arc ends the parse") << "M 0 0 L 10 0 A 5 5 0 0 1 20 0 L 30 0"
                                               << path_of([](QPainterPath& p) {
                                                      p.moveTo(0, 0);
                                                      p.lineTo(10, 0);
                                                  });
        QTest::newRow("a quadratic ends the parse") << "M 0 0 L 1 1 q 1 1 2 2" << path_of([](QPainterPath& p) {
            p.moveTo(0, 0);
            p.lineTo(1, 1);
        });
        // The well-formed L further on is not drawn either, so the result is an empty path.
        QTest::newRow("numbers before the first command") << "10 10 L 20 20" << QPainterPath();
        QTest::newRow("numbers after Z") << "M0 0 L1 1 Z 5 5" << path_of([](QPainterPath& p) {
            p.moveTo(0, 0);
            p.lineTo(1, 1);
            p.closeSubpath();
        });
        QTest::newRow("a missing coordinate drops the segment") << "M 0 0 L 4 4 L 10" << path_of([](QPainterPath& p) {
            p.moveTo(0, 0);
            p.lineTo(4, 4);
        });
        // The text is not split into 1.2 and .3: the L draws nothing and only the move remains.
        QTest::newRow("a malformed number ends the parse") << "M 0 0 L 1.2.3 4" << path_of([](QPainterPath& p) {
            p.moveTo(0, 0);
        });
        QTest::newRow("empty") << "" << QPainterPath();
    }
    void duong()
    {
        QFETCH(QString, d);
        QFETCH(QPainterPath, expected);
        const QPainterPath path = icons_svg::duong(d);
        // A mismatch leaves the test here, so the loop below cannot index past the end of the
        // expected path.
        QCOMPARE(path.elementCount(), expected.elementCount());
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element got = path.elementAt(i);
            const QPainterPath::Element want = expected.elementAt(i);
            // A cubic is stored as three elements of two types, so comparing types tells its
            // control points from plain line ends.
            QCOMPARE(got.type, want.type);
            QCOMPARE(QPointF(got), QPointF(want));
        }
    }

    // The end column holds the position after the last number that could be read, which is where a
    // caller would go on.
    void so_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QList<double>>("numbers");
        QTest::addColumn<qsizetype>("end");
        // Five separators and the four characters of 12.5 put the end at 9.
        QTest::newRow("separators first") << " ,\t\r\n12.5" << QList<double>{12.5} << qsizetype(9);
        QTest::newRow("signs split numbers") << "10.5-3.2+4" << QList<double>{10.5, -3.2, 4} << qsizetype(10);
        QTest::newRow("exponents") << "1e3 1E-2 2.5e+1" << QList<double>{1000, 0.01, 25} << qsizetype(15);
        QTest::newRow("a bare e is not an exponent") << "2e" << QList<double>{2} << qsizetype(1);
        QTest::newRow("leading point") << ".5" << QList<double>{0.5} << qsizetype(2);
        QTest::newRow("a lone point") << "." << QList<double>{} << qsizetype(0);
        // The space in front is not consumed either: a failed read leaves the position where it
        // was.
        QTest::newRow("a lone sign") << " -" << QList<double>{} << qsizetype(0);
        QTest::newRow("a letter") << "L 1" << QList<double>{} << qsizetype(0);
        QTest::newRow("nothing") << "" << QList<double>{} << qsizetype(0);
    }
    void so()
    {
        QFETCH(QString, d);
        QFETCH(QList<double>, numbers);
        qsizetype pos = 0;
        QList<double> read;
        // Each successful read has to move pos forward, since only an empty result ends this loop.
        while (const std::optional<double> number = icons_svg::_so(d, pos))
            read << *number;
        QCOMPARE(read, numbers);
        QTEST(pos, "end");
    }

    // Each glyph fits its view box and has its holes where the figure needs them, so the fill rule and the
    // winding of the path data agree.
    void glyphs_data()
    {
        // khung is the side of the square view box, and the points are given in its coordinates;
        // filled ones must lie on ink, open ones in a hole or outside the figure.
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("khung");
        QTest::addColumn<Qt::FillRule>("rule");
        QTest::addColumn<QList<QPointF>>("filled");
        QTest::addColumn<QList<QPointF>>("open");
        // Going down x = 12, the points at 5, 10 and 13.6 must be filled, open and filled, so a
        // lost hole shows up.
        QTest::newRow("camera") << "camera" << 24.0 << Qt::WindingFill
                                << QList<QPointF>{{12, 13.6}, {4, 12}, {12, 5}}
                                << QList<QPointF>{{12, 10}, {18.6, 9.5}, {1, 1}};
        QTest::newRow("gear") << "gear" << 24.0 << Qt::WindingFill << QList<QPointF>{{12, 7}, {12, 3}, {17, 12}}
                              << QList<QPointF>{{12, 12}, {1, 1}};
        QTest::newRow("eye") << "eye" << 25.0 << Qt::OddEvenFill << QList<QPointF>{{12.5, 12.5}, {12.5, 6}, {3, 12.5}}
                             << QList<QPointF>{{12.5, 8.7}, {12.5, 3}};
        QTest::newRow("eye_off") << "eye_off" << 24.0 << Qt::WindingFill
                                 << QList<QPointF>{{12, 12}, {12, 5.5}, {4, 4}}
                                 << QList<QPointF>{{13.3, 10.7}, {12, 9.5}, {22, 2}};
    }
    void glyphs()
    {
        QFETCH(QString, name);
        QFETCH(QList<QPointF>, filled);
        QFETCH(QList<QPointF>, open);
        const std::optional<icons_svg::Hinh> glyph = icons_svg::hinh(name);
        // Leaves the test for an unknown name, before the optional is dereferenced below.
        QVERIFY(glyph);
        QTEST(glyph->khung, "khung");
        QTEST(glyph->path.fillRule(), "rule");
        const QRectF box(0, 0, glyph->khung, glyph->khung);
        // A glyph may touch the edge of its box but not cross it.
        QVERIFY2(box.contains(glyph->path.boundingRect()), qPrintable(name));
        // The contains call follows the path's fill rule, so a contour wound the wrong way changes
        // the answer at these points.
        for (const QPointF& point : filled)
            QVERIFY2(glyph->path.contains(point), qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
        for (const QPointF& point : open)
            QVERIFY2(!glyph->path.contains(point), qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
    }

    void glyph_names()
    {
        // Adding a glyph means changing this count; a row in glyphs_data then covers its shape.
        QCOMPARE(icons_svg::SVG().size(), 4);
        for (const QString& name : icons_svg::SVG().keys())
            QVERIFY(icons_svg::hinh(name));
        QVERIFY(!icons_svg::hinh(QStringLiteral("no-such-glyph")));
        // Built once: the same shared path comes back.
        QCOMPARE(icons_svg::hinh(QStringLiteral("gear"))->path, icons_svg::hinh(QStringLiteral("gear"))->path);
    }
};

// Paths are plain geometry, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestIconsSvg)
#include "test_icons_svg.moc"
