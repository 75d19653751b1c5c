// The stack under the video takes the height of the page it shows.
#include "ui/chong_dai.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

// Lays out a _ChongDai stack below a stretching widget in a real window and checks that its size
// hints and its actual height follow the current page. The pages differ in where their height
// comes from: a fixed height, a minimum height, or only a size hint. Without pages the hints have
// to equal those of a plain QStackedWidget.
class TestChongDai : public QObject {
    Q_OBJECT

private slots:
    void follows_the_shown_page()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* video = new QWidget;
        video->setMinimumHeight(100);
        // The stretch factor gives the spare height to this widget, so the stack gets no more than
        // it asks for.
        column->addWidget(video, 1);
        auto* stack = new app::_ChongDai;
        auto* timeline = new QWidget;
        timeline->setFixedHeight(60);  // a fixed height and no layout: no valid size hint
        auto* strip = new QLabel(QStringLiteral("edit strip"));
        strip->setMinimumHeight(0);
        strip->setFixedWidth(50);
        auto* tall = new QWidget;
        tall->setMinimumHeight(220);
        stack->addWidget(timeline);
        stack->addWidget(tall);
        stack->addWidget(strip);
        column->addWidget(stack);
        window.resize(400, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(stack->sizeHint().height(), 60);
        QCOMPARE(stack->minimumSizeHint().height(), 60);
        // The hint changes at once, but the height only when the layout runs again from the event
        // loop, hence the wait.
        QTRY_COMPARE(stack->height(), 60);

        stack->setCurrentIndex(1);
        QCOMPARE(stack->sizeHint().height(), 220);
        QTRY_COMPARE(stack->height(), 220);

        // A page without a minimum height gives its hint's height.
        stack->setCurrentIndex(2);
        QCOMPARE(stack->sizeHint().height(), strip->sizeHint().height());
        QTRY_COMPARE(stack->height(), strip->sizeHint().height());
        // A plain QStackedWidget sizes itself for its largest page, so this fails if the hidden
        // pages still count.
        QVERIFY(stack->height() < 60);

        stack->setCurrentIndex(0);
        QTRY_COMPARE(stack->height(), 60);
    }

    void without_pages_it_keeps_the_stack_hint()
    {
        app::_ChongDai stack;
        QStackedWidget plain;
        QCOMPARE(stack.sizeHint(), plain.sizeHint());
        QCOMPARE(stack.minimumSizeHint(), plain.minimumSizeHint());
    }
};

QTEST_MAIN(TestChongDai)
#include "test_chong_dai.moc"
