// The queue the engine's commands and frames travel through: order, capacity, timed waits, many threads.
#include "core/base/blocking_queue.h"

#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Checks BlockingQueue from one thread and from several: items leave in the order they came, a
// full queue holds a put back, and a take on an empty one gives up when its time is over. The
// single-thread cases use limits of 0 or 20 ms to see a refusal quickly. Where a helper thread
// must wake the main one, it sleeps 50 ms first, so that the main thread is normally waiting by
// then.
class TestBlockingQueue : public QObject {
    Q_OBJECT

private slots:
    void keeps_order_and_capacity()
    {
        BlockingQueue<std::unique_ptr<int>> queue(2);
        QVERIFY(queue.put_for(std::make_unique<int>(1), 0ms));
        QVERIFY(!queue.full());
        queue.put(std::make_unique<int>(2));
        QVERIFY(queue.full());
        // Both places are taken and nobody takes, so the put must give up after 20 ms and leave
        // the size at 2.
        QVERIFY(!queue.put_for(std::make_unique<int>(3), 20ms));
        QCOMPARE(queue.size(), size_t(2));
        QCOMPARE(*queue.try_take().value(), 1);
        QCOMPARE(*queue.take_for(0ms).value(), 2);
        QVERIFY(!queue.try_take());
        QVERIFY(!queue.take_for(20ms));
    }

    void unbounded_never_fills()
    {
        BlockingQueue<int> queue;
        for (int i = 0; i < 10000; ++i)
            QVERIFY(queue.put_for(i, 0ms));
        QVERIFY(!queue.full());
        QCOMPARE(queue.size(), size_t(10000));
        queue.clear();
        QVERIFY(!queue.try_take());
    }

    void timed_take_wakes_on_put()
    {
        BlockingQueue<int> queue;
        std::thread producer([&] {
            std::this_thread::sleep_for(50ms);
            queue.put(7);
        });
        QCOMPARE(queue.take_for(10s), std::optional<int>(7));
        producer.join();
    }

    void waiting_put_gets_room_from_take_and_clear()
    {
        BlockingQueue<int> queue(1);
        queue.put(1);
        std::thread taker([&] {
            std::this_thread::sleep_for(50ms);
            queue.try_take();
        });
        // The queue holds its one item, so this put succeeds only once the taker has removed it.
        // Afterwards 2 fills the queue again, ready for the clear below.
        QVERIFY(queue.put_for(2, 10s));
        taker.join();

        std::thread clearer([&] {
            std::this_thread::sleep_for(50ms);
            queue.clear();
        });
        queue.put(3);  // waits until the clear makes room
        clearer.join();
        QCOMPARE(queue.try_take(), std::optional<int>(3));
    }

    void many_threads_lose_nothing_data()
    {
        QTest::addColumn<int>("capacity");
        // Capacity 0 means no limit; with 4, the producers keep meeting a full queue.
        QTest::newRow("unbounded") << 0;
        QTest::newRow("capacity 4") << 4;
    }
    void many_threads_lose_nothing()
    {
        QFETCH(int, capacity);
        constexpr int PRODUCERS = 4;
        constexpr int ITEMS = 2000;
        BlockingQueue<std::pair<int, int>> queue(capacity);
        std::vector<std::thread> threads;
        for (int p = 0; p < PRODUCERS; ++p) {
            threads.emplace_back([&queue, p] {
                for (int i = 0; i < ITEMS; ++i)
                    queue.put({p, i});
            });
        }
        // Two takers; each sees every producer's items in the order they were put.
        std::vector<std::map<int, std::vector<int>>> seen(2);
        for (auto& mine : seen) {
            threads.emplace_back([&queue, &mine] {
                // There is no end marker: a taker stops once 500 ms pass without an item.
                while (auto item = queue.take_for(500ms))
                    mine[item->first].push_back(item->second);
            });
        }
        for (std::thread& thread : threads)
            thread.join();

        for (int p = 0; p < PRODUCERS; ++p) {
            std::vector<int> all;
            for (auto& mine : seen) {
                // One taker may hold 0, 2, 5 of a producer and the other 1, 3, 4: each list rises
                // by itself, and together they must give 2000 different numbers.
                QVERIFY(std::is_sorted(mine[p].begin(), mine[p].end()));
                all.insert(all.end(), mine[p].begin(), mine[p].end());
            }
            std::sort(all.begin(), all.end());
            QCOMPARE(int(all.size()), ITEMS);
            QVERIFY(std::adjacent_find(all.begin(), all.end()) == all.end());
        }
    }
};

QTEST_GUILESS_MAIN(TestBlockingQueue)
#include "test_blocking_queue.moc"
