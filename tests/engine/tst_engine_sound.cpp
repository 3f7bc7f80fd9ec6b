// The engine's own sound output, on real libvlc and a PulseAudio null sink
// of the test's own: what the player process decodes is heard from the
// window's process, with its pictures, at the engine's volume.
#include "CMediaEngine.h"
#include "sound_server.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

using testsupport::MediaPath;
using testsupport::SinkRecorder;

// Named: the test's class holds one (an unnamed one warns in a unity build).
namespace soundtest {

// When the last picture was told, on the engine's reader thread, and how
// many have been; and when the end was told.
struct Pictures
{
    std::mutex lock;
    std::int64_t lastAt = 0;
    unsigned count = 0;
    std::int64_t endAt = 0;

    static void Callback(const EngineEvent* event, void* data)
    {
        auto* self = static_cast<Pictures*>(data);
        std::lock_guard<std::mutex> guard(self->lock);
        if (event->type == kEngineEndReached)
            self->endAt = SinkRecorder::Now();
        if (event->type != kEnginePicture)
            return;
        self->lastAt = SinkRecorder::Now();
        ++self->count;
    }
    std::int64_t EndAt()
    {
        std::lock_guard<std::mutex> guard(lock);
        return endAt;
    }
    // The last picture's time, if one came since count.
    bool Since(unsigned& seen, std::int64_t& at)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (count == seen)
            return false;
        seen = count;
        at = lastAt;
        return true;
    }
};

// The clip: a white picture and a 1 kHz beep for 80 ms at each whole
// second, black and silent between.
constexpr int kBeepThreshold = 2000;
// How far from where libvlc's own output puts a beep against its flash
// (µs), typically and at each beep: the faults are a second (sound played
// as it is decoded) and a pause's length (a pause not carried over). What
// it measured is in the test's output.
constexpr std::int64_t kTypicalUs = 20000;
constexpr std::int64_t kEachUs = 45000;

} // namespace soundtest

using namespace soundtest;

class TstEngineSound : public QObject
{
    Q_OBJECT
    testsupport::SoundServer m_server;
    QWidget* m_video = nullptr;
    std::unique_ptr<CMediaEngine> m_engine;
    Pictures m_pictures;

    void Open(const QString& path)
    {
        const std::u16string wide = path.toStdU16String();
        m_engine->OpenMedia(wide.c_str());
    }

    // A new engine in place of the test's, with libvlc's own sound output
    // or the engine's, on the test's video area.
    void FreshEngine(bool libvlcSound)
    {
        const EngineLimits usual = CMediaEngine::Limits();
        EngineLimits limits = usual;
        limits.libvlcSound = libvlcSound;
        CMediaEngine::SetLimits(limits);
        m_engine = std::make_unique<CMediaEngine>();
        CMediaEngine::SetLimits(usual);
        m_engine->SetHwnd(static_cast<NativeWindowId>(m_video->winId()));
        m_engine->AttachEvent(&Pictures::Callback, &m_pictures);
    }

    // Watches the pictures for forMs: when each white one was first told.
    std::vector<std::int64_t> Flashes(int forMs)
    {
        std::vector<std::int64_t> flashes;
        bool white = false;
        QElapsedTimer clock;
        clock.start();
        unsigned seen = 0;
        while (clock.elapsed() < forMs) {
            // Taken as each is told: the memory may hold the next before it is.
            std::int64_t at = 0;
            corvanite::PictureView picture;
            if (m_pictures.Since(seen, at) &&
                m_engine->TakePicture(picture) == corvanite::PictureTake::Fresh) {
                const corvanite::PictureHeader& h = picture.header;
                const std::uint8_t* middle =
                    picture.pixels + std::size_t(h.height / 2) * h.pitch + (h.width / 2) * 4;
                const bool now = middle[0] > 128 && middle[1] > 128 && middle[2] > 128;
                if (now && !white)
                    flashes.push_back(at);
                white = now;
            }
            QTest::qWait(1);
        }
        return flashes;
    }

    // Each flash's beep: the onset nearest to it, less the flash's time.
    static std::vector<std::int64_t> Offsets(const std::vector<std::int64_t>& flashes,
                                             const std::vector<std::int64_t>& beeps)
    {
        std::vector<std::int64_t> offsets;
        for (const std::int64_t flash : flashes) {
            std::int64_t best = INT64_MAX;
            for (const std::int64_t beep : beeps)
                if (std::llabs(beep - flash) < std::llabs(best))
                    best = beep - flash;
            offsets.push_back(best);
        }
        return offsets;
    }

private slots:
    void initTestCase() { QVERIFY2(m_server.Start(), "pulseaudio did not start"); }

    void init()
    {
        {
            std::lock_guard<std::mutex> guard(m_pictures.lock);
            m_pictures.endAt = 0;
        }
        m_video = new QWidget;
        m_video->resize(320, 240);
        m_video->show();
        m_engine = std::make_unique<CMediaEngine>();
        m_engine->SetHwnd(static_cast<NativeWindowId>(m_video->winId()));
        m_engine->AttachEvent(&Pictures::Callback, &m_pictures);
    }
    void cleanup()
    {
        m_engine.reset();
        delete m_video;
        m_video = nullptr;
    }

    // Plays the clip on a fresh engine, libvlc's own output or the
    // engine's, and measures each beep against its flash after the step.
    std::vector<std::int64_t> MeasureSync(bool libvlcSound, const QString& step,
                                          const SinkRecorder& recorder)
    {
        FreshEngine(libvlcSound);
        Open(MediaPath("flash.mkv"));
        m_engine->Play();
        QElapsedTimer clock;
        clock.start();
        while (step != "start" && m_engine->GetTime() < 1200 && clock.elapsed() < 20000)
            QTest::qWait(10);
        if (step == "pause") {
            m_engine->Pause();
            QTest::qWait(1000);
            m_engine->Pause();
        } else if (step == "seek") {
            m_engine->SetTime(300);
        }
        const std::int64_t from = SinkRecorder::Now();
        const std::vector<std::int64_t> flashes = Flashes(4500);
        QTest::qWait(200); // the last beep reaches the recording
        m_engine->Stop();
        std::vector<std::int64_t> beeps = recorder.Onsets(kBeepThreshold);
        beeps.erase(std::remove_if(beeps.begin(), beeps.end(),
                                   [from](std::int64_t at) { return at < from - 500000; }),
                    beeps.end());
        QTest::qWait(1500); // quiet between the two
        return Offsets(flashes, beeps);
    }

    static std::int64_t Median(std::vector<std::int64_t> offsets)
    {
        std::sort(offsets.begin(), offsets.end());
        return offsets[offsets.size() / 2];
    }

    static QString Shown(const std::vector<std::int64_t>& offsets)
    {
        QStringList shown;
        for (const std::int64_t offset : offsets)
            shown << QString::number(offset / 1000.0, 'f', 1);
        return shown.join(' ');
    }

    void beepsArriveWithTheirFlashes_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("playing") << "";
        QTest::newRow("after a pause") << "pause";
        QTest::newRow("after a seek back") << "seek";
        QTest::newRow("from the first beep") << "start";
    }
    // Against libvlc's own sound output as it plays on (after a seek it
    // sits late for a while), in the same recording.
    void beepsArriveWithTheirFlashes()
    {
        QFETCH(QString, step);
        m_engine.reset();
        SinkRecorder recorder;
        QVERIFY(recorder.Recording());
        const std::vector<std::int64_t> theirs = MeasureSync(true, "", recorder);
        const std::vector<std::int64_t> ours = MeasureSync(false, step, recorder);
        qInfo("beep less flash, ms: libvlc's own %s; the engine's %s", qPrintable(Shown(theirs)),
              qPrintable(Shown(ours)));
        QVERIFY2(theirs.size() >= 3 && ours.size() >= 3, "too few flashes");
        // Every flash has its beep (a second apart, so within half of one).
        for (const std::int64_t offset : theirs)
            QVERIFY2(std::llabs(offset) < 500000, qPrintable(Shown(theirs)));
        for (const std::int64_t offset : ours)
            QVERIFY2(std::llabs(offset) < 500000, qPrintable(Shown(ours)));
        const std::int64_t difference = Median(ours) - Median(theirs);
        QVERIFY2(std::llabs(difference) <= kTypicalUs, qPrintable(QString::number(difference)));
        for (const std::int64_t offset : ours)
            QVERIFY2(std::llabs(offset - Median(theirs)) <= kEachUs, qPrintable(Shown(ours)));
    }

    void volumeAndMuteChangeWhatIsHeard()
    {
        QCOMPARE(m_engine->GetVolume(), 100);
        QCOMPARE(m_engine->GetMute(), false);
        SinkRecorder recorder;
        QVERIFY(recorder.Recording());
        Open(MediaPath("sound.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 500, 20000);
        // What is heard over the next 400 ms, once a change has come
        // through the server's 50 ms.
        const auto heard = [&recorder] {
            QTest::qWait(150);
            const std::int64_t from = SinkRecorder::Now();
            QTest::qWait(400);
            return recorder.Peak(from, SinkRecorder::Now());
        };
        const int full = heard();
        QVERIFY2(full > 3000, qPrintable(QString::number(full))); // the clip's tone: 4096
        m_engine->SetVolume(50);
        QCOMPARE(m_engine->GetVolume(), 50);
        const int half = heard();
        // Cubic, as the server's own volume: 50 % is an eighth of the amplitude.
        QVERIFY2(half > full / 8 * 0.8 && half < full / 8 * 1.25,
                 qPrintable(QString("%1 of %2").arg(half).arg(full)));
        m_engine->SetMute(true);
        QCOMPARE(m_engine->GetMute(), true);
        QCOMPARE(heard(), 0);
        m_engine->SetMute(false);
        QVERIFY(heard() > full / 8 * 0.8);
        m_engine->SetVolume(0);
        QCOMPARE(heard(), 0);
    }

    void pauseAndStopSilenceIt_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("pause") << false;
        QTest::newRow("stop") << true;
    }
    void pauseAndStopSilenceIt()
    {
        QFETCH(bool, stop);
        SinkRecorder recorder;
        Open(MediaPath("sound.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 500, 20000);
        if (stop)
            m_engine->Stop();
        else
            m_engine->Pause();
        // The sound a second ahead in the ring is not heard.
        QTest::qWait(300);
        const std::int64_t from = SinkRecorder::Now();
        QTest::qWait(1000);
        QCOMPARE(recorder.Peak(from, SinkRecorder::Now()), 0);
        if (stop)
            return;
        m_engine->Pause();
        QTest::qWait(300);
        const std::int64_t again = SinkRecorder::Now();
        QTest::qWait(400);
        QVERIFY(recorder.Peak(again, SinkRecorder::Now()) > 3000);
    }

    // Sound alone is heard to its end, however short, and the end is told
    // after the last of it is heard. (The fault: libvlc hands the last
    // second over early and flushes at its end, so it went unheard.)
    void everyFileIsHeardToItsEnd_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("lengthMs");
        QTest::newRow("a system sound, 1.4 s") << "tone-1400ms.wav" << 1400;
        QTest::newRow("2 s") << "tone-2s.wav" << 2000;
        QTest::newRow("5 s") << "tone-5s.wav" << 5000;
    }
    void everyFileIsHeardToItsEnd()
    {
        QFETCH(QString, clip);
        QFETCH(int, lengthMs);
        SinkRecorder recorder;
        QVERIFY(recorder.Recording());
        const std::int64_t from = SinkRecorder::Now();
        Open(MediaPath(clip));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_pictures.EndAt() > 0, lengthMs + 10000);
        QTest::qWait(300); // anything after the end would reach the recording
        const SinkRecorder::Loudness heard = recorder.Loud(kBeepThreshold, from);
        qInfo("heard %d ms of %d; the end told %.1f ms after the last sound", heard.ms, lengthMs,
              (m_pictures.EndAt() - heard.last) / 1000.0);
        // Whole, within a few chunks of the recording (5 ms each).
        QVERIFY2(std::abs(heard.ms - lengthMs) <= 30, qPrintable(QString::number(heard.ms)));
        // After the last sound, and not by the player's own time limit
        // (1.5 s past the end) but as the window has played it out.
        const std::int64_t after = m_pictures.EndAt() - heard.last;
        QVERIFY2(after >= -20000 && after < 700000, qPrintable(QString::number(after)));
    }

    // The loudest of what a fresh engine plays of clip, over a second from
    // its first.
    int PeakOf(bool libvlcSound, const QString& clip, const SinkRecorder& recorder)
    {
        FreshEngine(libvlcSound);
        Open(MediaPath(clip));
        m_engine->Play();
        QElapsedTimer clock;
        clock.start();
        while (m_engine->GetTime() < 1000 && clock.elapsed() < 20000)
            QTest::qWait(10);
        const std::int64_t from = SinkRecorder::Now();
        QTest::qWait(1000);
        const int peak = recorder.Peak(from, SinkRecorder::Now());
        m_engine->Stop();
        QTest::qWait(500);
        return peak;
    }

    // 5.1 reaches the server as its channels, which it mixes down for the
    // stereo sink at the level libvlc's own output gets (which hands the
    // server the channels too). The fault: libvlc's own mix-down adds them,
    // +7.7 dB, and clips loud ones.
    void surroundIsHeardAtItsLevel_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::newRow("a quarter a channel") << "surround.ac3";
        QTest::newRow("0.7 a channel") << "surround-loud.ac3";
    }
    void surroundIsHeardAtItsLevel()
    {
        QFETCH(QString, clip);
        m_engine.reset();
        SinkRecorder recorder;
        QVERIFY(recorder.Recording());
        const int theirs = PeakOf(true, clip, recorder);
        const int ours = PeakOf(false, clip, recorder);
        const double db = 20 * std::log10(double(std::max(ours, 1)) / std::max(theirs, 1));
        qInfo("peak: libvlc's own output %d, the engine's %d (%+.2f dB)", theirs, ours, db);
        QVERIFY2(theirs > 3000, qPrintable(QString::number(theirs)));
        QVERIFY2(std::abs(db) <= 1.0, qPrintable(QString::number(db)));
        QVERIFY2(ours < 32000, qPrintable(QString::number(ours))); // not clipped
    }

    // Play after Stop starts the sound cleanly: once heard, it goes on
    // without a gap (the fault: a 20 ms blip, 240 ms of silence, then sound).
    void playAfterStopStartsCleanly()
    {
        SinkRecorder recorder;
        QVERIFY(recorder.Recording());
        Open(MediaPath("sound.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 1500, 20000);
        m_engine->Stop();
        QTest::qWait(700);
        const std::int64_t from = SinkRecorder::Now();
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.Loud(3000, from).ms > 0, 10000);
        const std::int64_t first = recorder.Loud(3000, from).first;
        QTest::qWait(1200);
        // Every 5 ms chunk of the first second after the first sound is loud.
        const SinkRecorder::Loudness second = recorder.Loud(3000, first);
        const int span = int((std::min(second.last, first + 1000000) - first) / 1000);
        qInfo("first sound %.0f ms after Play; %d ms loud of the next %d", (first - from) / 1000.0,
              recorder.Loud(3000, first).ms, span);
        const std::vector<std::int64_t> breaks =
            recorder.Breaks(440, first + 10000, first + 1000000);
        QVERIFY2(breaks.empty(), qPrintable(QString::number(breaks.size())));
    }

    // The server ends while the film plays: it plays on, silent; the next
    // media's sound finds the server once it is back.
    void aServerThatEndsIsFoundAgain()
    {
        Open(MediaPath("sound.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 500, 20000);
        m_server.Stop();
        const MediaTime at = m_engine->GetTime();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > at + 1000, 10000);
        QVERIFY(m_server.Start());
        SinkRecorder recorder;
        QVERIFY(recorder.Recording());
        Open(MediaPath("sound.mp4"));
        m_engine->Play();
        // Heard within seconds: a connection, a stream, a settled latency.
        QElapsedTimer clock;
        clock.start();
        int peak = 0;
        while (peak <= 3000 && clock.elapsed() < 10000) {
            const std::int64_t from = SinkRecorder::Now();
            QTest::qWait(250);
            peak = recorder.Peak(from, SinkRecorder::Now());
        }
        QVERIFY2(peak > 3000, qPrintable(QString::number(peak)));
    }

    // The server ends and comes back while the film plays: heard again
    // within seconds in the same media (the fault: silent until the next).
    void aServerThatComesBackIsHeardInTheSameMedia()
    {
        Open(MediaPath("sound.mp4"));
        m_engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 500, 20000);
        m_server.Stop();
        const MediaTime at = m_engine->GetTime();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > at + 1000, 10000);
        QVERIFY(m_server.Start());
        const std::int64_t back = SinkRecorder::Now();
        SinkRecorder recorder;
        QVERIFY(recorder.Recording());
        QElapsedTimer clock;
        clock.start();
        while (recorder.Loud(3000, back).ms == 0 && clock.elapsed() < 10000)
            QTest::qWait(100);
        const SinkRecorder::Loudness heard = recorder.Loud(3000, back);
        QVERIFY2(heard.ms > 0, "never heard again");
        qInfo("heard again %.0f ms after the server was back", (heard.first - back) / 1000.0);
        QVERIFY2(heard.first - back < 5000000, qPrintable(QString::number(heard.first - back)));
        QVERIFY(m_engine->GetTime() < 38000); // the same media, still playing
    }

    // No sound server at all: the film plays, silently, and nothing is said.
    void silentWithoutAServer()
    {
        m_server.Stop();
        const auto restart = qScopeGuard([this] { QVERIFY(m_server.Start()); });
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::fflush(stderr);
        const int saved = ::dup(2);
        const QByteArray said = QFile::encodeName(dir.filePath("stderr"));
        const int file = ::open(said.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        QVERIFY(saved >= 0 && file >= 0 && ::dup2(file, 2) == 2);
        ::close(file);
        {
            const auto back = qScopeGuard([saved] {
                std::fflush(stderr);
                ::dup2(saved, 2);
                ::close(saved);
            });
            m_engine = std::make_unique<CMediaEngine>();
            Open(MediaPath("sound.mp4"));
            m_engine->Play();
            QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 1500, 20000);
            QCOMPARE(m_engine->GetVolume(), 100);
            m_engine->SetVolume(30);
            QCOMPARE(m_engine->GetVolume(), 30);
            m_engine.reset();
        }
        QFile told(dir.filePath("stderr"));
        QVERIFY(told.open(QIODevice::ReadOnly));
        // What libvlc says at each start whatever the sound (its arguments)
        // may be there; nothing of the sound.
        const QString text = QString::fromUtf8(told.readAll());
        const QRegularExpression sound("audio|sound|pulse|alsa",
                                       QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!text.contains(sound), qPrintable(text));
    }
};

QTEST_MAIN(TstEngineSound)
#include "tst_engine_sound.moc"
