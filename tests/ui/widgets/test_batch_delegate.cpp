// The batch queue's row painter: frame, thumbnail or placeholder, the two lines and the progress bar.
#include "presentation/theme.h"
#include "support/pixels.h"
#include "ui/widgets/batch_delegate.h"
#include "ui/widgets/metrics.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <optional>

using pixels::close_to;
using pixels::over;
using widgets::BatchDelegate;

namespace {

constexpr int W = 320;
// The height a row asks for, as row_size_follows_the_view() checks, so the painter is tested at
// its real size.
constexpr int H = 63;

// An unset percent leaves the role without data, which is a different input from a stored -1; the
// painter must treat both as no progress.
struct Job {
    std::optional<int> percent = std::nullopt;
    QIcon poster = {};
    QStyle::State state = QStyle::State_Enabled;
};

// One row painted on the column's panel colour.
QImage painted(const Job& job)
{
    QStandardItemModel model;
    auto* item = new QStandardItem;
    item->setData(QStringLiteral("holiday clip with a long name.mp4"), BatchDelegate::TITLE);
    item->setData(QStringLiteral("Waiting · 720p"), BatchDelegate::META);
    if (job.percent)
        item->setData(*job.percent, BatchDelegate::PHAN_TRAM);
    if (!job.poster.isNull())
        item->setIcon(job.poster);
    // The model takes ownership of the item here.
    model.appendRow(item);

    // A format without alpha, filled first, makes each pixel read later the final blended colour.
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(QColor(theme::PANEL));
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, W, H);
    option.state = job.state;
    option.font = QApplication::font();
    BatchDelegate().paint(&painter, option, model.index(0, 0));
    return image;
}

// The text area, and the track's place when a row has one.
const int TEXT_X = BatchDelegate::PAD + BatchDelegate::THUMB.width() + BatchDelegate::GAP;
// The last column of the text area, itself included, so a width taken from it needs + 1.
const int TEXT_R = W - 1 - BatchDelegate::PAD;

// The top row of the track, filled or not, near its right end; -1 without one.
int track_y(const QImage& image)
{
    // The unfilled track is white at alpha 41, blended over the panel to get the colour really
    // seen.
    const QRgb track = over(QColor(theme::PANEL), QColor(255, 255, 255, 41));
    for (int y = 0; y < H; ++y) {
        // Eight pixels in from the end keeps clear of the track's rounded corner. Accent is
        // accepted as well, since a full bar covers the track there.
        const QRgb pixel = image.pixel(TEXT_R - 8, y);
        if (close_to(pixel, track, 2) || close_to(pixel, QColor(theme::ACCENT).rgb(), 2))
            return y;
    }
    return -1;
}

// The first row with text ink in the text area.
int ink_top(const QImage& image)
{
    // Scans the first 60 text columns from the top and takes a red value more than 40 above the
    // panel's as ink, so faint blending is not mistaken for text.
    for (int y = 0; y < H; ++y)
        for (int x = TEXT_X; x < TEXT_X + 60; ++x)
            if (qRed(image.pixel(x, y)) > QColor(theme::PANEL).red() + 40)
                return y;
    return -1;
}

}  // namespace

// Paints single rows off screen through painted() and reads pixels at places worked out from the
// delegate's own constants. track_y() and ink_top() find the bar and the text, so the tests
// compare positions and shares instead of whole images, which would change with the font. Expected
// colours come from the theme, blended with over() where the painter uses transparency. The size
// test alone uses a real list view.
class TestBatchDelegate : public QObject {
    Q_OBJECT

private slots:
    void row_size_follows_the_view()
    {
        QListView view;
        view.resize(300, 400);
        // The view does not own a delegate given to it, so the parent is what frees it.
        view.setItemDelegate(new BatchDelegate(&view));
        QStandardItemModel model(1, 1);
        view.setModel(&model);
        view.show();
        QStyleOptionViewItem option;
        option.widget = &view;
        const QSize hint = view.itemDelegate()->sizeHint(option, model.index(0, 0));
        // The width is the viewport's, not the 300 of the view, whose frame takes some of it.
        QCOMPARE(hint, QSize(view.viewport()->width(), BatchDelegate::THUMB.height() + 2 * BatchDelegate::PAD));
        QCOMPARE(hint.height(), 63);
    }

    void a_row_without_a_poster_shows_the_placeholder()
    {
        const QImage image = painted({});
        // A point well inside the thumbnail, away from its edges. It is used for both images, so
        // the poster must replace the placeholder at the same place.
        const QPoint inside(BatchDelegate::PAD + 40, BatchDelegate::PAD + 20);
        QVERIFY(close_to(image.pixel(inside), over(QColor(theme::PANEL), QColor(0, 0, 0, 60)), 1));

        QPixmap red(84, 47);
        red.fill(Qt::red);
        const QImage with_poster = painted({.poster = QIcon(red)});
        QVERIFY(close_to(with_poster.pixel(inside), qRgb(255, 0, 0), 1));
    }

    void progress_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("filled");  // share of the track in accent
        QTest::newRow("at 0 %") << 0 << 0.0;
        QTest::newRow("at 40 %") << 40 << 0.4;
        // A value over 100 must fill the track and not run past it.
        QTest::newRow("past 100 %") << 130 << 1.0;
    }
    void progress()
    {
        QFETCH(int, percent);
        QFETCH(double, filled);
        const QImage image = painted({.percent = percent});
        const int y = track_y(image);
        QVERIFY(y > H / 2);
        const int width = TEXT_R - TEXT_X + 1;
        // Reads one row below the top of the track, where the rounded ends take away less of the
        // width.
        const auto accent = [&](int x) { return close_to(image.pixel(x, y + 1), QColor(theme::ACCENT).rgb(), 2); };
        int accent_columns = 0;
        for (int x = TEXT_X; x <= TEXT_R; ++x)
            accent_columns += accent(x);
        // Three columns of slack cover the rounded ends and the rounding of the share; at 40 % the
        // count must lie near 0.4 of the width.
        QVERIFY2(std::abs(accent_columns - filled * width) <= 3,
                 qPrintable(QStringLiteral("%1 of %2").arg(accent_columns).arg(width)));
        // The count alone would accept a bar filled from the right, so this pins the left end.
        if (filled > 0)
            QVERIFY(accent(TEXT_X + 2));
    }

    void without_progress_the_lines_are_centred_alone_data()
    {
        QTest::addColumn<bool>("minus_one");
        QTest::newRow("datum -1") << true;
        QTest::newRow("no datum") << false;
    }
    void without_progress_the_lines_are_centred_alone()
    {
        QFETCH(bool, minus_one);
        const QImage none = painted({.percent = minus_one ? std::optional<int>(-1) : std::nullopt});
        // A bar at 0 % still has its track and keeps its room, which makes it the row to measure
        // the shift against.
        const QImage empty_track = painted({.percent = 0});
        QCOMPARE(track_y(none), -1);
        QVERIFY(track_y(empty_track) > 0);
        // The bar and its gap (6 + 3 pixels) no longer take room: the two lines move down by half of it.
        const int shift = ink_top(none) - ink_top(empty_track);
        // Half of 9 is 4.5, so either way of rounding is accepted.
        QVERIFY2(shift == 4 || shift == 5, qPrintable(QString::number(shift)));
    }

    void frame_follows_the_state_data()
    {
        // The flags travel as a plain int, and the column type must match the one named in QFETCH.
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("outline");
        QTest::addColumn<QColor>("fill");
        const QColor panel(theme::PANEL);
        QTest::newRow("plain") << int(QStyle::State_Enabled) << QColor(theme::STROKE_SOFT) << panel;
        QTest::newRow("under the mouse") << int(QStyle::State_Enabled | QStyle::State_MouseOver)
                                         << QColor(theme::STROKE) << panel;
        QTest::newRow("selected") << int(QStyle::State_Enabled | QStyle::State_Selected) << QColor(theme::ACCENT)
                                  << QColor(theme::PANEL_2);
    }
    void frame_follows_the_state()
    {
        QFETCH(int, state);
        QFETCH(QColor, outline);
        QFETCH(QColor, fill);
        const QImage image = painted({.state = QStyle::State(state)});
        QVERIFY(close_to(image.pixel(0, H / 2), outline.rgb(), 2));
        QVERIFY(close_to(image.pixel(W - 1, H / 2), outline.rgb(), 2));
        QVERIFY(close_to(image.pixel(W / 2, 0), outline.rgb(), 2));
        // Lies just inside the right edge, in the margin beside the text, where the fill shows
        // undisturbed.
        QVERIFY(close_to(image.pixel(W - 4, H / 2), fill.rgb(), 1));
        // Two pixels under the frame stay free, so rows stand apart.
        QVERIFY(close_to(image.pixel(W / 2, H - 3), outline.rgb(), 2));
        // With H at 63 the frame's bottom line is row 60, and rows 61 and 62 keep the panel
        // colour. A selected row must not spill its own fill into them.
        QVERIFY(close_to(image.pixel(W / 2, H - 2), QColor(theme::PANEL).rgb(), 1));
        QVERIFY(close_to(image.pixel(W / 2, H - 1), QColor(theme::PANEL).rgb(), 1));
    }
};

QTEST_MAIN(TestBatchDelegate)
#include "test_batch_delegate.moc"
