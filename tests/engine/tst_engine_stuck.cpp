// A libvlc call that does not return (a dead sftp server) against the libvlc
// test double, with the engine's waits made short: the player is given up and
// a fresh one takes the user's latest wishes, bound to the same window, with
// the same media and sound. Here the player runs on a thread, which cannot
// be killed: the stuck one is released when its call returns, and nobody
// waits for it (the process form is tried on real libvlc, tst_window_vlc).
#include "CMediaEngine.h"
#include "fake_libvlc.h"
#include "gate.h"

#include <QtTest>
#include <mutex>
#include <thread>

using fakevlc::callCount;

namespace {
int Players()
{
    return fakevlc::players();
}
} // namespace

class TstEngineStuck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        EngineLimits limits = CMediaEngine::Limits();
        limits.callWaitMs = 50;
        limits.answerMs = 200;
        limits.answerAloneMs = 2000;
        limits.closeMs = 500;
        // The volume is a command of the player's where libvlc plays the
        // sound: a fresh player is given it (commandsGoToAFreshPlayer).
        limits.libvlcSound = true;
        CMediaEngine::SetLimits(limits);
    }
    void init() { fakevlc::reset(); }

    void commandsGoToAFreshPlayer()
    {
        auto gate = std::make_shared<Gate>();
        {
            CMediaEngine engine;
            engine.SetHwnd(77);
            engine.SetVideoSize(640, 360);
            engine.SetVolume(40);
            engine.OpenMedia(u"/tmp/first.mp4");
            QCOMPARE(Players(), 1);
            fakevlc::setOnStop([gate] { gate->Wait(); });
            QElapsedTimer clock;
            clock.start();
            engine.Stop(); // hangs in libvlc
            QVERIFY(clock.elapsed() < 1000);
            // Commands that come soon after wait behind it...
            fakevlc::state().calls.clear();
            engine.OpenMedia(u"/tmp/second.mp4");
            QCOMPARE(callCount("libvlc_media_player_new"), 0);
            // ...until it has run too long with them waiting: then a fresh
            // player takes the latest wishes, bound as the first was.
            QTest::qWait(300);
            fakevlc::setOnStop(nullptr);
            engine.Play();
            QVERIFY(clock.elapsed() < 1500);
            QTRY_COMPARE(callCount("libvlc_media_player_play"), 1);
            const auto& calls = fakevlc::state().calls;
            const auto at = [&](const char* name) {
                return std::find(calls.begin(), calls.end(), name) - calls.begin();
            };
            QCOMPARE(callCount("libvlc_media_player_new"), 1);
            // It draws into the window's memory, at the area's size.
            QVERIFY(at("libvlc_media_player_new") < at("libvlc_video_set_callbacks"));
            const fakevlc::Drawn drawn = fakevlc::drawPicture(1280, 720, 0x00ff00);
            QCOMPARE(drawn.width, 640u);
            QCOMPARE(drawn.height, 360u);
            QVERIFY(at("libvlc_audio_set_volume") < at("libvlc_media_player_play"));
            QCOMPARE(fakevlc::state().setVolume.back(), 40);
            // The second media reached the fresh player before Play.
            QCOMPARE(fakevlc::state().mediaPaths.back(), std::string("/tmp/second.mp4"));
            QVERIFY(at("libvlc_media_player_set_media") < at("libvlc_media_player_play"));
            QCOMPARE(Players(), 2);
            // Reads answer from the fresh player at once.
            fakevlc::state().time = 1234;
            QCOMPARE(engine.GetTime(), MediaTime(1234));
            // The stuck player goes once libvlc returns.
            gate->Open();
            QTRY_COMPARE(Players(), 1);
        }
        QTRY_COMPARE(Players(), 0);
    }

    // While a call hangs, reads give the last values read; new media forgets
    // the old one's, so that a seek never uses the old clip's length.
    void newMediaForgetsCachedReads()
    {
        auto gate = std::make_shared<Gate>();
        CMediaEngine engine;
        engine.OpenMedia(u"/tmp/first.mp4");
        fakevlc::state().length = 20000;
        fakevlc::state().time = 5000;
        QCOMPARE(engine.GetLength(), MediaTime(20000));
        QCOMPARE(engine.GetTime(), MediaTime(5000));
        fakevlc::setOnStop([gate] { gate->Wait(); });
        engine.Stop(); // hangs: reads now come from what was last read
        QCOMPARE(engine.GetLength(), MediaTime(20000));
        engine.OpenMedia(u"/tmp/second.mp4"); // queued behind the stop
        QCOMPARE(engine.GetLength(), MediaTime(-1));
        QCOMPARE(engine.GetTime(), MediaTime(-1));
        fakevlc::setOnStop(nullptr);
        gate->Open();
    }

    // libvlc's events of media A that arrive once media B has been opened
    // (A's input still runs behind a stop that hangs) move nothing: not the
    // window, whose time, length and end are B's, nor the point a fresh
    // player would start B from. B's own events, after, do.
    void eventsOfEarlierMediaMoveNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("value");
        QTest::newRow("time") << int(kEngineTimeChanged) << qint64(5000);
        QTest::newRow("length") << int(kEngineLengthChanged) << qint64(90000);
        QTest::newRow("end") << int(kEngineEndReached) << qint64(0);
        QTest::newRow("error") << int(kEngineError) << qint64(0);
    }
    void eventsOfEarlierMediaMoveNothing()
    {
        QFETCH(int, type);
        QFETCH(qint64, value);
        const EngineLimits before = CMediaEngine::Limits();
        EngineLimits slow = before;
        slow.answerMs = 1500; // the stuck stop is given up only after the checks
        CMediaEngine::SetLimits(slow);
        auto gate = std::make_shared<Gate>();
        std::vector<int> told;
        std::mutex toldLock;
        struct Sink
        {
            std::vector<int>* told;
            std::mutex* lock;
        } sink{&told, &toldLock};
        {
            CMediaEngine engine;
            CMediaEngine::SetLimits(before);
            engine.AttachEvent(
                [](const EngineEvent* e, void* data) {
                    auto* s = static_cast<Sink*>(data);
                    std::lock_guard<std::mutex> guard(*s->lock);
                    s->told->push_back(e->type);
                },
                &sink);
            engine.OpenMedia(u"/tmp/a.mp4");
            engine.Play();
            fakevlc::fire(kEnginePlaying);
            QTRY_COMPARE(told.size(), std::size_t(1));
            fakevlc::setOnStop([gate] { gate->Wait(); });
            engine.Stop(); // hangs in libvlc
            engine.OpenMedia(u"/tmp/b.mp4");
            engine.Play();
            fakevlc::fire(type, value); // A's, on its way
            QTest::qWait(200);
            {
                std::lock_guard<std::mutex> guard(toldLock);
                QCOMPARE(told, std::vector<int>{kEnginePlaying});
            }
            QCOMPARE(engine.GetTime(), MediaTime(-1));
            QCOMPARE(engine.GetLength(), MediaTime(-1));
            // The stuck player is given up: a fresh one opens B from its start.
            fakevlc::setOnStop(nullptr);
            QTRY_COMPARE_WITH_TIMEOUT(Players(), 2, 5000);
            QTRY_COMPARE(fakevlc::state().mediaPaths.size(), std::size_t(2));
            QCOMPARE(fakevlc::state().mediaPaths.back(), std::string("/tmp/b.mp4"));
            QVERIFY(fakevlc::state().mediaOptions.empty());
            gate->Open();
            QTRY_COMPARE(Players(), 1);
            // B's own.
            fakevlc::state().time = 700;
            fakevlc::fire(kEngineTimeChanged, 700);
            QTRY_COMPARE(engine.GetTime(), MediaTime(700));
        }
        std::lock_guard<std::mutex> guard(toldLock);
        QCOMPARE(told.back(), kEngineTimeChanged);
    }

    // Closing lets the player release libvlc (a stop ends a video output in
    // the window) for the close bound, and no longer.
    void closingWaitsForTheRelease_data()
    {
        QTest::addColumn<int>("stopMs");
        QTest::addColumn<bool>("releasedAtClose");
        QTest::newRow("a stop of 0.2 s") << 200 << true;
        QTest::newRow("a stop of 3 s") << 3000 << false;
    }
    void closingWaitsForTheRelease()
    {
        QFETCH(int, stopMs);
        QFETCH(bool, releasedAtClose);
        QElapsedTimer clock;
        {
            CMediaEngine engine;
            engine.AttachEvent([](const EngineEvent*, void*) {}, nullptr);
            engine.OpenMedia(u"/tmp/first.mp4");
            engine.Play();
            fakevlc::fire(kEnginePlaying);
            fakevlc::setOnStop(
                [stopMs] { std::this_thread::sleep_for(std::chrono::milliseconds(stopMs)); });
            engine.Stop();
            clock.start();
        }
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(Players(), releasedAtClose ? 0 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(Players(), 0, 5000);
        fakevlc::setOnStop(nullptr);
    }

    // Closing while a call hangs does not wait for it beyond the bound.
    void closingDoesNotWaitForAStuckPlayer()
    {
        QTRY_COMPARE(Players(), 0); // nothing left from before
        auto gate = std::make_shared<Gate>();
        QElapsedTimer clock;
        {
            CMediaEngine engine;
            engine.OpenMedia(u"/tmp/first.mp4");
            fakevlc::setOnStop([gate] { gate->Wait(); });
            engine.Stop();
            QTest::qWait(300);
            fakevlc::setOnStop(nullptr);
            engine.Play(); // a fresh player
            QTRY_COMPARE(callCount("libvlc_media_player_play"), 1);
            clock.start();
        }
        QVERIFY(clock.elapsed() < 1500);
        gate->Open();
        QTRY_COMPARE(Players(), 0);
    }
};

QTEST_GUILESS_MAIN(TstEngineStuck)
#include "tst_engine_stuck.moc"
