// The three columns of the real window: the right column exactly its width and the rest to the cut column, the
// tiers sharing its height, the slide in and out over 220 ms with the snapshot, the width a dragged edge leaves,
// and toggles that arrive while a slide still runs.
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "ui/main_window.h"
#include "ui/widgets/bong_cot.h"
#include "ui/widgets/key_button.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <memory>

using app::MainWindow;

class TestColumnLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> w;

    QList<int> sizes() const { return w->_body->sizes(); }
    // The sizes with the right column `right` wide. The widths count two handles, but the splitter draws none
    // before its hidden left column, so the cut column gets that pixel too.
    QList<int> with_right(int right) const { return {0, w->_body->width() - 1 - right, right}; }
    int right_width() const { return w->_right->isHidden() ? 0 : w->_right->width(); }
    QList<widgets::BongCot*> snapshots() const { return w->_right->findChildren<widgets::BongCot*>(); }
    [[nodiscard]] bool settle() const
    {
        return QTest::qWaitFor([this] { return !w->_truot_may; });
    }

    // Drags the edge between the cut column and the right column by `dx` pixels, as the user would.
    void drag_right_edge(int dx)
    {
        QSplitterHandle* handle = w->_body->handle(2);
        const QPoint from = handle->rect().center();
        const QPoint global = handle->mapToGlobal(from);
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, handle->mapFromGlobal(at), at, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, global, Qt::LeftButton);
        send(QEvent::MouseMove, global + QPoint(dx / 2, 0), Qt::LeftButton);
        send(QEvent::MouseMove, global + QPoint(dx, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, global + QPoint(dx, 0), Qt::NoButton);
    }

private slots:
    void initTestCase()
    {
        qputenv("VELLUMO_CHANNEL", "external");
        i18n::set_lang(QStringLiteral("en"));
        qApp->setStyleSheet(theme::QSS());
    }

    void init()
    {
        w = std::make_unique<MainWindow>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTRY_COMPARE(sizes(), with_right(416));
    }

    void cleanup()
    {
        w.reset();
    }

    void spare_width_goes_to_the_cut_column()
    {
        // 1560 wide with the output controls on: two 1-pixel handles, 416 on the right.
        QCOMPARE(w->width(), 1560);
        QCOMPARE(sizes(), (QList<int>{0, 1143, 416}));
        w->resize(1040, 900);
        QTRY_COMPARE(sizes(), (QList<int>{0, 1040 - 1 - 416, 416}));
        w->resize(1900, 900);
        QTRY_COMPARE(sizes(), (QList<int>{0, 1900 - 1 - 416, 416}));
    }

    void tiers_share_the_height()
    {
        w->btn_board_tgl->click();
        // The column was already there: no slide, only the height division changes.
        QVERIFY(!w->_truot_may);
        QVERIFY(w->board->isVisible());
        QCOMPARE(sizes()[2], 416);
        QTRY_VERIFY(std::abs(w->side->height() - w->board->height()) <= 1);

        w->btn_grade_tgl->click();
        QVERIFY(!w->_truot_may);
        const QList<int> heights = w->_right->sizes();
        QVERIFY(std::abs(heights[0] - heights[1]) <= 1 && std::abs(heights[1] - heights[2]) <= 1);
        // However small its share, the output tier keeps its readout and its buttons whole in sight.
        QTest::qWait(50);
        for (QWidget* shown : {static_cast<QWidget*>(w->rows.value(QStringLiteral("range"))),
                               static_cast<QWidget*>(w->rows.value(QStringLiteral("est"))),
                               static_cast<QWidget*>(w->btn_copy), static_cast<QWidget*>(w->btn_export),
                               static_cast<QWidget*>(w->btn_board)})
            QCOMPARE(shown->visibleRegion().boundingRect(), shown->rect());

        // Hiding one of several tiers happens at once, the others take its height.
        w->btn_board_tgl->click();
        QVERIFY(!w->_truot_may);
        QVERIFY(w->board->isHidden());
        // The adjust tier too, while the output controls stay.
        w->btn_grade_tgl->click();
        QVERIFY(!w->_truot_may);
        QVERIFY(w->grade_panel->isHidden());
        QTRY_COMPARE(w->side->height(), w->_right->height());
        QCOMPARE(sizes()[2], 416);
    }

    void last_tier_slides_out_then_hides()
    {
        QElapsedTimer clock;
        clock.start();
        w->btn_side_tgl->click();
        QVERIFY(!w->btn_side_tgl->isChecked());
        QVERIFY(w->_truot_may);
        // Still drawn, under its snapshot, while it slides.
        QVERIFY(w->side->isVisible() && w->_right->isVisible());
        QCOMPARE(snapshots().size(), 1);
        QVERIFY(!snapshots()[0]->pinned_right());
        QCOMPARE(w->_sap_an, static_cast<QWidget*>(w->_right));

        QList<int> widths;
        while (w->_truot_may) {
            widths.append(right_width());
            QTest::qWait(5);
        }
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= MainWindow::TRUOT_MS - 20, qPrintable(QString::number(took)));
        QVERIFY(widths.size() >= 2);
        QVERIFY(std::is_sorted(widths.rbegin(), widths.rend()));
        QVERIFY(w->_right->isHidden());
        QVERIFY(w->side->isHidden());
        QVERIFY(snapshots().isEmpty());
        QVERIFY(w->_truot_goc.isEmpty());
        QVERIFY(!w->_sap_an);
        QVERIFY(sizes()[1] >= 1558);
    }

    void showing_a_tier_slides_in_from_nothing()
    {
        w->btn_side_tgl->click();
        QVERIFY(settle());
        w->btn_board_tgl->click();
        QVERIFY(w->_truot_may);
        QVERIFY(w->_right->isVisible());
        QVERIFY(right_width() < 100);
        QVERIFY(snapshots().isEmpty());  // coming in, the column draws itself
        QVERIFY(settle());
        QCOMPARE(sizes(), with_right(416));
        // Its own limits are back: the splitter keeps it at least as wide as the board needs.
        QCOMPARE(w->_right->maximumWidth(), QWIDGETSIZE_MAX);
        QVERIFY(w->_truot_goc.isEmpty());
    }

    void dragged_width_is_remembered()
    {
        drag_right_edge(-84);
        const int dragged = w->_right->width();
        QVERIFY(std::abs(dragged - 500) <= 2);
        QCOMPARE(w->_right_w, dragged);
        w->btn_side_tgl->click();
        QVERIFY(settle());
        w->btn_side_tgl->click();
        QVERIFY(settle());
        QCOMPARE(sizes(), with_right(dragged));
        // A narrower window takes from the cut column only.
        w->resize(1200, 900);
        QTRY_COMPARE(sizes(), (QList<int>{0, 1200 - 1 - dragged, dragged}));

        // During a slide the edge's moves are not remembered.
        w->btn_side_tgl->click();
        QVERIFY(w->_truot_may);
        w->_truot_may->setCurrentTime(60);
        w->_remember_board_width();
        QCOMPARE(w->_right_w, dragged);
    }

    void toggles_during_a_slide_data()
    {
        QTest::addColumn<bool>("same_tier");
        QTest::newRow("the same tier back: the hide is cancelled") << true;
        QTest::newRow("another tier: the first goes, the column stays") << false;
    }

    void toggles_during_a_slide()
    {
        QFETCH(bool, same_tier);
        w->btn_side_tgl->click();
        QVERIFY(w->_truot_may);
        w->_truot_may->setCurrentTime(60);  // partway, however busy the machine is
        const int partway = right_width();
        QVERIFY(partway < 416 && partway > 0);
        (same_tier ? w->btn_side_tgl : w->btn_board_tgl)->click();
        QVERIFY(!w->_sap_an);
        QVERIFY(snapshots().isEmpty());
        QCOMPARE(w->side->isHidden(), !same_tier);
        QCOMPARE(w->board->isHidden(), same_tier);
        QCOMPARE(w->btn_side_tgl->isChecked(), same_tier);
        QCOMPARE(w->btn_board_tgl->isChecked(), !same_tier);
        // The column slides back from where it was.
        QVERIFY(right_width() <= partway + 2);
        QVERIFY(settle());
        QVERIFY(w->_right->isVisible());
        QCOMPARE(sizes(), with_right(416));
        QVERIFY(w->_truot_goc.isEmpty());
    }

    void snapshot_keeps_the_picture_unsqueezed()
    {
        QPixmap picture(416, 50);
        picture.fill(Qt::red);
        widgets::BongCot left_edge(picture, false);
        widgets::BongCot right_edge(picture, true);
        for (widgets::BongCot* bong : {&left_edge, &right_edge})
            bong->resize(100, 50);
        QCOMPARE(left_edge.picture_x(), 0);
        QCOMPARE(right_edge.picture_x(), 100 - 416);
        QVERIFY(left_edge.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

QTEST_MAIN(TestColumnLayout)
#include "test_column_layout.moc"
