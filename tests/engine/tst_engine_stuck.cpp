// A libvlc call that does not return (a dead sftp server, a snapshot into a
// pipe) against the libvlc test double, with the engine's waits made short:
// the commands after it go to a fresh media player, bound to the same window,
// with the same media and sound; the stuck player is released when it
// returns, and nobody waits for it.
#include "CMediaEngine.h"
#include "fake_libvlc.h"
#include "gate.h"

#include <QtTest>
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
    void init() { fakevlc::reset(); }

    void commandsGoToAFreshPlayer()
    {
        auto gate = std::make_shared<Gate>();
        {
            CMediaEngine engine;
            engine.SetHwnd(77);
            engine.SetVolume(40);
            engine.OpenMedia(u"/tmp/first.mp4");
            QCOMPARE(Players(), 1);
            fakevlc::setOnStop([gate] { gate->Wait(); });
            QElapsedTimer clock;
            clock.start();
            engine.Stop(); // hangs in libvlc
            QVERIFY(clock.elapsed() < 1000);
            // Commands that come soon after wait behind it...
            engine.OpenMedia(u"/tmp/second.mp4");
            QCOMPARE(callCount("libvlc_media_player_new"), 1);
            // ...until one comes once it has run too long: then a fresh
            // player takes them all, in order, bound as the first was.
            QTest::qWait(300);
            fakevlc::state().calls.clear();
            fakevlc::setOnStop(nullptr);
            engine.Play();
            QVERIFY(clock.elapsed() < 1500);
            QTRY_COMPARE(callCount("libvlc_media_player_play"), 1);
            const auto& calls = fakevlc::state().calls;
            const auto at = [&](const char* name) {
                return std::find(calls.begin(), calls.end(), name) - calls.begin();
            };
            QCOMPARE(callCount("libvlc_media_player_new"), 1);
            QCOMPARE(fakevlc::state().xwindow, 77u);
            QVERIFY(at("libvlc_media_player_new") < at("libvlc_media_player_set_xwindow"));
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

    // A stop that takes libvlc 3 s, as on a busy machine: once the media has
    // played, closing waits for it (it ends a video output in the window),
    // and the player is released before the engine is gone; media that never
    // played is given up on after half a second.
    void closingWaitsLongerOncePlayed_data()
    {
        QTest::addColumn<bool>("played");
        QTest::newRow("played") << true;
        QTest::newRow("never played") << false;
    }
    void closingWaitsLongerOncePlayed()
    {
        QFETCH(bool, played);
        {
            CMediaEngine engine;
            engine.AttachEvent([](const EngineEvent*, void*) {}, nullptr);
            engine.OpenMedia(u"/tmp/first.mp4");
            engine.Play();
            if (played)
                fakevlc::fire(kEnginePlaying);
            fakevlc::setOnStop([] { std::this_thread::sleep_for(std::chrono::seconds(3)); });
            engine.Stop();
        }
        QCOMPARE(Players(), played ? 0 : 1);
        QTRY_COMPARE(Players(), 0);
        fakevlc::setOnStop(nullptr);
    }

    // Closing while a call hangs does not wait for it beyond the bound.
    void closingDoesNotWaitForAStuckPlayer()
    {
        QTRY_VERIFY(!CMediaEngine::CallsStillRunning()); // nothing left from before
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
