// The engine's command worker: order, bounded waits, queries that never wait
// on a command, and a shutdown that does not wait on a stuck one.
#include "CommandQueue.h"
#include "gate.h"

#include <QtTest>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
qint64 MsSince(const QElapsedTimer& t)
{
    return t.elapsed();
}

// Something runs or waits: the queue will not run a query now.
bool Busy(CommandQueue& queue)
{
    return !queue.RunIfIdle([] {});
}

} // namespace

class TstCommandQueue : public QObject
{
    Q_OBJECT
private slots:
    void quickCommandsActAsCalls()
    {
        CommandQueue queue;
        int value = 0;
        for (int i = 1; i <= 50; ++i) {
            QVERIFY(queue.Post([&value, i] { value = i; }, 1000));
            QCOMPARE(value, i); // finished before Post returned
        }
        QVERIFY(!Busy(queue));
    }

    // After Shutdown a command is refused at once: never run, and the caller
    // does not wait out its time for it.
    void postAfterShutdownIsRefused()
    {
        CommandQueue queue;
        queue.Shutdown(nullptr, 1000);
        bool ran = false;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!queue.Post([&ran] { ran = true; }, 2000));
        QVERIFY(MsSince(clock) < 500);
        QVERIFY(!ran);
    }

    // A stuck command shows how long it has run; what waits behind it can be
    // taken out whole, in order, and never runs here.
    void stuckCommandCanBeLeftBehind()
    {
        auto gate = std::make_shared<Gate>();
        CommandQueue queue;
        QCOMPARE(queue.RunningForMs(), -1LL);
        queue.Post([gate] { gate->Wait(); }, 0);
        std::atomic<int> ranHere{0};
        std::vector<int> order;
        for (int i = 1; i <= 3; ++i)
            queue.Post([&ranHere] { ++ranHere; }, 0);
        std::this_thread::sleep_for(120ms);
        QVERIFY(queue.RunningForMs() >= 100);
        std::deque<std::function<void()>> taken = queue.TakePending();
        QCOMPARE(taken.size(), std::size_t(3));
        gate->Open();
        QTRY_VERIFY(!Busy(queue));
        QCOMPARE(queue.RunningForMs(), -1LL);
        QCOMPARE(ranHere.load(), 0);
        for (auto& command : taken)
            command();
        QCOMPARE(ranHere.load(), 3);
    }

    void stuckCommandKeepsOrderAndFreesTheCaller()
    {
        auto gate = std::make_shared<Gate>();
        std::mutex lock;
        std::vector<int> order;
        const auto record = [&](int n) {
            std::lock_guard<std::mutex> l(lock);
            order.push_back(n);
        };
        CommandQueue queue;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!queue.Post(
            [gate, &record] {
                gate->Wait();
                record(1);
            },
            50)); // "stop"
        QVERIFY(MsSince(clock) < 1000);
        clock.restart();
        // Posted behind a stuck command: no wait at all.
        QVERIFY(!queue.Post([&] { record(2); }, 1000)); // "open"
        QVERIFY(!queue.Post([&] { record(3); }, 1000)); // "play"
        QVERIFY(MsSince(clock) < 100);
        QVERIFY(Busy(queue));
        // Queries do not wait on it either.
        bool ran = false;
        QVERIFY(!queue.RunIfIdle([&] { ran = true; }));
        QVERIFY(!ran);
        gate->Open();
        QTRY_VERIFY(!Busy(queue));
        std::lock_guard<std::mutex> l(lock);
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
    }

    void queryHoldsTheWorkerOff()
    {
        CommandQueue queue;
        std::atomic<bool> inQuery{false};
        std::atomic<bool> overlapped{false};
        std::thread poster([&] {
            for (int i = 0; i < 200; ++i)
                queue.Post([&] { overlapped = overlapped || inQuery; }, 0);
        });
        for (int i = 0; i < 200; ++i) {
            queue.RunIfIdle([&] {
                inQuery = true;
                std::this_thread::sleep_for(50us);
                inQuery = false;
            });
        }
        poster.join();
        QTRY_VERIFY(!Busy(queue));
        QVERIFY(!overlapped);
    }

    void shutdownRunsTheLastCommandAfterTheRest()
    {
        std::vector<int> order;
        {
            CommandQueue queue;
            queue.Post([&] { order.push_back(1); }, 0);
            queue.Post([&] { order.push_back(2); }, 0);
            queue.Shutdown([&] { order.push_back(3); }, 5000);
        }
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
    }

    void shutdownDoesNotWaitOnAStuckCommand()
    {
        auto gate = std::make_shared<Gate>();
        auto last = std::make_shared<std::atomic<bool>>(false);
        const int before = CommandQueue::WorkersRunning();
        QElapsedTimer clock;
        {
            CommandQueue queue;
            queue.Post([gate] { gate->Wait(); }, 0);
            clock.start();
            queue.Shutdown([last] { *last = true; }, 200);
        }
        QVERIFY(MsSince(clock) < 1000);
        QVERIFY(!*last);
        // The process can tell that a worker still runs (it must not exit
        // normally under one).
        QCOMPARE(CommandQueue::WorkersRunning(), before + 1);
        // The worker, left on its own, still finishes what it was given.
        gate->Open();
        QTRY_VERIFY(*last);
        QTRY_COMPARE(CommandQueue::WorkersRunning(), before);
    }
};

QTEST_APPLESS_MAIN(TstCommandQueue)
#include "tst_command_queue.moc"
