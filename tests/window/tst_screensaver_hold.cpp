// The screen saver's hold where no screen saver answers (a session bus of
// the test's own with none on it): Inhibit is asked once per playing item,
// not at every change of state; a new item asks again.
#include "CPlaybackState.h"
#include "CScreenSaverHold.h"

#include <QDBusConnection>
#include <QProcess>
#include <QtTest>

class TstScreenSaverHold : public QObject
{
    Q_OBJECT

    // Watches the bus for Inhibit calls, as they are sent.
    QProcess m_monitor;
    int Inhibits()
    {
        QTest::qWait(300); // what was sent reaches the monitor
        return QString::fromUtf8(m_monitor.readAllStandardOutput()).count("member=Inhibit");
    }

    static void Playing(CPlaybackState& state, MediaTime& time)
    {
        state.ReportEvent(EngineEvent{kEnginePlaying, 0, 0, false});
        state.ReportTime(time += 250);
        state.ReportPicture();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        m_monitor.start(
            "dbus-monitor",
            {"--session", "type='method_call',interface='org.freedesktop.ScreenSaver'"});
        QVERIFY(m_monitor.waitForStarted());
        QTest::qWait(500); // the monitor has its match
        m_monitor.readAllStandardOutput();
    }
    void cleanupTestCase()
    {
        m_monitor.kill();
        m_monitor.waitForFinished();
    }

    void onceAnItemWhereNoneAnswers()
    {
        CPlaybackState state;
        CScreenSaverHold hold(state);
        MediaTime time = 0;
        state.Opened("/tmp/a.mp4");
        Playing(state, time);
        QCOMPARE(Inhibits(), 1);
        // Pause, play, pause, play, and time moving: no more asks.
        for (int i = 0; i < 5; ++i) {
            state.ReportEvent(EngineEvent{kEnginePaused, 0, 0, false});
            Playing(state, time);
        }
        for (int i = 0; i < 20; ++i)
            state.ReportTime(time += 250);
        QCOMPARE(Inhibits(), 0);
        // Another item: asked once more.
        state.Opened("/tmp/b.mp4");
        Playing(state, time);
        QCOMPARE(Inhibits(), 1);
    }
};

QTEST_GUILESS_MAIN(TstScreenSaverHold)
#include "tst_screensaver_hold.moc"
