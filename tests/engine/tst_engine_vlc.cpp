// The engine on real libvlc, drawing into a real native window under X.
#include "CMediaEngine.h"
#include "engine_picture.h"
#include "loopback_http_server.h"
#include "test_support.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <mutex>
#include <thread>

using testsupport::MediaPath;

namespace {

// Filled on libvlc's event thread; read by the test thread.
struct EventLog
{
    // Guards every field below, as events come in while the test reads. The methods take it
    // themselves and it is not recursive, so a test that holds it must read the fields directly:
    // calling Count() or Last() then would deadlock.
    std::mutex lock;
    std::vector<MediaTime> times;
    // Grows in step with times, under the same lock: entry i is the thread that told times[i].
    std::vector<std::thread::id> threads;
    int ends = 0; // end reached or error

    // The data pointer is the log given to AttachEvent, so the log must outlive the engine's use
    // of it. Ends and errors only raise a count; time changes are kept in order of arrival.
    static void Callback(const EngineEvent* event, void* data)
    {
        auto* log = static_cast<EventLog*>(data);
        std::lock_guard<std::mutex> guard(log->lock);
        if (event->type == kEngineEndReached || event->type == kEngineError)
            ++log->ends;
        if (event->type == kEngineTimeChanged) {
            log->times.push_back(event->newTime);
            log->threads.push_back(std::this_thread::get_id());
        }
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return times.size();
    }
    int Ends()
    {
        std::lock_guard<std::mutex> guard(lock);
        return ends;
    }
    // Gives -1 before the first time event, so a wait such as Last() > 1500 goes on instead of
    // reading an empty vector.
    MediaTime Last()
    {
        std::lock_guard<std::mutex> guard(lock);
        return times.empty() ? -1 : times.back();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        times.clear();
        threads.clear();
        ends = 0;
    }
};

std::u16string U16(const QString& s)
{
    return s.toStdU16String();
}

} // namespace

class TstEngineVlc : public QObject
{
    Q_OBJECT
    QWidget* m_video = nullptr;
    // Reset in cleanup() and not left to the destructor: m_log is declared later, so it would be
    // destroyed before the engine that calls into it.
    std::unique_ptr<CMediaEngine> m_engine;
    EventLog m_log;

    void Open(const QString& path)
    {
        // A named local, so that the buffer behind c_str() lives through the call.
        const std::u16string wide = U16(path);
        m_engine->OpenMedia(wide.c_str());
    }

private slots:
    void init()
    {
        m_video = new QWidget;
        m_video->setAttribute(Qt::WA_NativeWindow);
        m_video->resize(320, 240);
        m_video->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_video));
        m_engine = std::make_unique<CMediaEngine>();
        m_engine->SetHwnd(static_cast<NativeWindowId>(m_video->winId()));
        // The log is shared by all the tests: it is emptied before the new engine can write to it.
        m_log.Clear();
        m_engine->AttachEvent(&EventLog::Callback, &m_log);
    }
    void cleanup()
    {
        // The engine goes before the widget, whose native window id it was given.
        m_engine.reset();
        delete m_video;
        m_video = nullptr;
    }

    void playsWithGrowingTimesOnAnotherThread()
    {
        Open(MediaPath("clip.mp4"));
        QTest::qWait(300);
        QCOMPARE(m_log.Count(), std::size_t(0)); // opening alone does not play
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_log.Count() >= 5, 20000);
        // The clip may still be playing: an event's push_back could move the vector's storage
        // during the loop.
        std::lock_guard<std::mutex> guard(m_log.lock);
        for (std::size_t i = 1; i < m_log.times.size(); ++i)
            QVERIFY(m_log.times[i] >= m_log.times[i - 1]);
        // Equal neighbours pass the loop above, so this also asks that time moved on overall.
        QVERIFY(m_log.times.back() > m_log.times.front());
        for (const auto& id : m_log.threads)
            QVERIFY(id != std::this_thread::get_id());
    }

    void lengthAndTime()
    {
        Open(MediaPath("clip.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 1000, 20000);
        QVERIFY(qAbs(m_engine->GetLength() - 4000) <= 150);
        const MediaTime t = m_engine->GetTime();
        QVERIFY(t > 1000 && t < 4000);
    }

    void pauseToggles()
    {
        Open(MediaPath("clip.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 300, 20000);
        m_engine->Pause();
        // Time for the pause to take hold; after it the clock must stand exactly still for 700 ms.
        QTest::qWait(300);
        const MediaTime paused = m_engine->GetTime();
        QTest::qWait(700);
        QCOMPARE(m_engine->GetTime(), paused);
        // The same call resumes: 300 ms beyond the paused time can only be reached if playback
        // goes on.
        m_engine->Pause();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > paused + 300, 5000);
    }

    void stopEndsPlayback()
    {
        Open(MediaPath("clip.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 300, 20000);
        m_engine->Stop();
        // Zero and a negative time both count as stopped.
        QVERIFY(m_engine->GetTime() <= 0);
        const std::size_t count = m_log.Count();
        QTest::qWait(600);
        QCOMPARE(m_log.Count(), count);
    }

    void setTimeSeeks()
    {
        Open(MediaPath("clip.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 100, 20000);
        m_engine->SetTime(2500);
        // A seek may land up to 100 ms short of the 2500 asked for.
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() >= 2400, 3000);
    }

    void snapshotIs640x480Png()
    {
        QTemporaryDir dir;
        // The space and the accented letter try the path's conversion to UTF-16 and on to a file
        // name.
        const QString path = dir.filePath(QStringLiteral("shot \u00e9.png"));
        Open(MediaPath("clip.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 500, 20000);
        // The picture libvlc drew into the window's memory, as the window
        // hands it over.
        const std::string png = enginetest::PictureAsPng(*m_engine);
        QVERIFY(!png.empty());
        m_engine->TakeSnapshot(U16(path), png);
        // A new QFileInfo at each poll, since one object would keep the size it first read.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 5000);
        const QByteArray bytes = testsupport::ReadFile(path);
        QVERIFY(bytes.startsWith("\x89PNG"));
        QImage image;
        QVERIFY(image.loadFromData(bytes, "PNG"));
        QCOMPARE(image.size(), QSize(640, 480));
        // The clip is solid orange: the snapshot shows it, not black.
        const QColor c = image.pixelColor(320, 240);
        QVERIFY2(c.red() > 180 && c.blue() < 100, qPrintable(c.name()));
    }

    void secondOpenReplacesFirst()
    {
        Open(MediaPath("clip.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetLength() > 3000, 20000);
        Open(MediaPath("short.mp4"));
        m_engine->Play();
        // Only 1850 to 2150 ms passes, so the first clip's length, over 3000, cannot be taken for
        // the second's.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_engine->GetLength() - 2000) <= 150, 20000);
    }

    void playAfterEndRestarts()
    {
        Open(MediaPath("short.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_log.Last() > 1500, 20000);
        // It ends, and time events stop arriving.
        QTRY_COMPARE_WITH_TIMEOUT(m_log.Ends(), 1, 5000);
        const std::size_t count = m_log.Count();
        QTest::qWait(500);
        QCOMPARE(m_log.Count(), count);
        // Without this the first run's events would satisfy the count below at once, and front()
        // would be its first time.
        m_log.Clear();
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_log.Count() >= 3, 20000);
        std::lock_guard<std::mutex> guard(m_log.lock);
        // Playback began again near the start: going on from the end would give times above 1500.
        QVERIFY(m_log.times.front() < 1000);
    }

    void httpAddressPlays()
    {
        LoopbackHttpServer server;
        server.addFile("/clip.ts", testsupport::ReadFile(MediaPath("clip.ts")), "video/mp2t");
        Open(server.url("/clip.ts"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_log.Count() >= 3, 20000);
        // Shows that the media was really fetched from the loopback server.
        QVERIFY(server.requestCount("/clip.ts") >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 500, 20000);
    }

    void badInputDoesNotHang_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << MediaPath("does-not-exist.mp4");
        QTest::newRow("empty") << MediaPath("empty.mp4");
        QTest::newRow("random bytes") << MediaPath("random.mp4");
        QTest::newRow("directory") << testsupport::MediaDir();
        QTest::newRow("empty text") << QString();
        QTest::newRow("garbage address") << QStringLiteral("http://127.0.0.1:1/nothing");
    }
    void badInputDoesNotHang()
    {
        QFETCH(QString, path);
        // The empty row arrives as a pointer to a lone terminator, not as null.
        Open(path);
        m_engine->Play();
        // libvlc gives up on it, or has tried for a while.
        (void)QTest::qWaitFor([this] { return m_log.Ends() > 0; }, 1000);
        // These commands follow whether or not an end or error was told, so they meet both failed
        // media and media still being tried.
        m_engine->Pause();
        m_engine->SetTime(1000);
        m_engine->Stop();
        // The engine still plays good media afterwards.
        Open(MediaPath("clip.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 300, 20000);
    }
};

CORVANITE_TEST_MAIN(TstEngineVlc)
#include "tst_engine_vlc.moc"
