// Destroying the engine while media plays and events flow: no crash, and no
// callback after destruction. Run under AddressSanitizer too.
#include "CMediaEngine.h"
#include "test_support.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>
#include <atomic>

namespace {
std::atomic<int> g_calls{0};
// Set only once the engine's destructor has returned, so callbacks that arrive while it is still
// closing count as ordinary ones, not late ones.
std::atomic<bool> g_engineGone{false};
std::atomic<int> g_lateCalls{0};

// Lives on the heap and is freed after the engine, so that a callback arriving too late writes to
// freed memory.
struct Target
{
    int events = 0;
};

void Callback(const EngineEvent*, void* data)
{
    ++g_calls;
    if (g_engineGone)
        ++g_lateCalls;
    ++static_cast<Target*>(data)->events; // use after free shows under ASan
}
} // namespace

class TstEngineTeardown : public QObject
{
    Q_OBJECT
private slots:
    void destroyWhilePlaying_data()
    {
        QTest::addColumn<int>("playMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("early") << 150;
        QTest::newRow("playing") << 1200;
    }
    void destroyWhilePlaying()
    {
        QFETCH(int, playMs);
        QWidget video;
        video.setAttribute(Qt::WA_NativeWindow);
        video.resize(320, 240);
        video.show();
        QVERIFY(QTest::qWaitForWindowExposed(&video));
        auto target = std::make_unique<Target>();
        // The rows share these globals, so each run starts them afresh before its engine exists.
        g_engineGone = false;
        g_lateCalls = 0;
        g_calls = 0;
        {
            CMediaEngine engine;
            engine.SetHwnd(static_cast<NativeWindowId>(video.winId()));
            engine.AttachEvent(&Callback, target.get());
            const std::u16string path = testsupport::MediaPath("clip.mp4").toStdU16String();
            engine.OpenMedia(path.c_str());
            engine.Play();
            // The row with 0 skips this and destroys the engine straight after Play(), perhaps
            // before its first event. The others wait for a first event, then for playMs more.
            if (playMs > 0)
                QTRY_VERIFY_WITH_TIMEOUT(g_calls > 0, 20000);
            QTest::qWait(playMs);
        }
        g_engineGone = true;
        target.reset();
        // Gives a stray callback half a second to show itself before the count is read.
        QTest::qWait(500);
        QCOMPARE(g_lateCalls.load(), 0);
    }
};

CORVANITE_TEST_MAIN(TstEngineTeardown)
#include "tst_engine_teardown.moc"
