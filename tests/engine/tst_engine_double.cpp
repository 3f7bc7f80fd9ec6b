// What the engine hands to libvlc, checked against the libvlc test double.
#include "CMediaEngine.h"
#include "fake_libvlc.h"
#include "libvlc_sound.h"
#include "line_channel.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vlc/vlc.h>

namespace {

using fakevlc::callCount;
using fakevlc::callIndex;

// Written by the engine's reading thread, read by the test's.
struct Received
{
    std::mutex lock;
    std::vector<EngineEvent> events;
    std::vector<void*> userData;
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events.size();
    }
    // How many pictures were told.
    long Pictures()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::count_if(events.begin(), events.end(),
                             [](const EngineEvent& e) { return e.type == kEnginePicture; });
    }
    EngineEvent Last()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events.back();
    }
};

// The callback given to AttachEvent, with a Received as its user data. It copies the event, so
// nothing depends on the pointer after it returns, and keeps userData itself so that a test can
// check the pointer came through unchanged. It dereferences userData: where a test attaches it
// with nullptr, no event may arrive.
void Record(const EngineEvent* event, void* userData)
{
    auto* r = static_cast<Received*>(userData);
    std::lock_guard<std::mutex> guard(r->lock);
    r->events.push_back(*event);
    r->userData.push_back(userData);
}

} // namespace

class TstEngineDouble : public QObject
{
    Q_OBJECT
private slots:
    // Qt runs this before every test function and every data row. The tests compare absolute call
    // counts, so each has to start from a fresh record.
    void init() { fakevlc::reset(); }

    void startArguments()
    {
        {
            // Built and destroyed at once, so the single libvlc_new counted below covers the
            // engine's whole life.
            CMediaEngine engine;
        }
        const auto& args = fakevlc::state().newArgs;
        QCOMPARE(args.size(), std::size_t(1));
        const std::vector<std::string> expected{"-I", "dumy", "--ignore-config",
                                                "--plugin-path=./plugins"};
        // The whole list is compared: an extra, missing or reordered argument fails as well.
        QCOMPARE(args[0], expected);
        // At 0 libvlc leaves mouse and key input on the video window to the program. Construction
        // alone has to set both, as nothing else is called here.
        QCOMPARE(fakevlc::state().mouseInput, 0);
        QCOMPARE(fakevlc::state().keyInput, 0);
    }

    // libvlc's picture reaches the window at the area's size, in the
    // colour it was drawn, for the media opened last; after a stop, or of
    // media opened before, none is given.
    void picturesReachTheWindow()
    {
        Received received;
        CMediaEngine engine;
        engine.AttachEvent(&Record, &received);
        engine.SetVideoSize(320, 240);
        engine.OpenMedia(u"/tmp/a.mp4");
        const auto pictures = [&received] { return received.Pictures(); };
        // 16:9 decoded, fitted into 320x240.
        const fakevlc::Drawn drawn = fakevlc::drawPicture(1280, 720, 0x336699);
        QCOMPARE(drawn.width, 320u);
        QCOMPARE(drawn.height, 180u);
        QTRY_COMPARE(pictures(), 1);
        corvanite::PictureView picture;
        QCOMPARE(engine.TakePicture(picture), corvanite::PictureTake::Fresh);
        QCOMPARE(picture.header.width, 320u);
        QCOMPARE(picture.header.height, 180u);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, picture.pixels + picture.header.pitch * 100 + 4 * 200, 4);
        QCOMPARE(pixel & 0xffffff, 0x336699u);
        QVERIFY(engine.TakePicture(picture) != corvanite::PictureTake::Fresh); // none newer
        // A new size takes effect at libvlc's next output.
        engine.SetVideoSize(640, 360);
        QCOMPARE(fakevlc::drawPicture(1280, 720, 0).width, 640u);
        QTRY_COMPARE(pictures(), 2);
        engine.Stop();
        fakevlc::drawPicture(1280, 720, 0xffffff);
        QTest::qWait(100);
        QVERIFY(engine.TakePicture(picture) != corvanite::PictureTake::Fresh);
        engine.OpenMedia(u"/tmp/b.mp4");
        QVERIFY(engine.TakePicture(picture) != corvanite::PictureTake::Fresh);
        fakevlc::drawPicture(1280, 720, 0x00ff00);
        // The stopped one's picture told nothing: this is the third.
        QTRY_COMPARE(pictures(), 3);
        QCOMPARE(engine.TakePicture(picture), corvanite::PictureTake::Fresh);
        std::memcpy(&pixel, picture.pixels, 4);
        QCOMPARE(pixel & 0xffffff, 0x00ff00u);
    }

    // Play after Stop, with no new open: the pictures come back.
    void picturesComeBackAfterStopThenPlay()
    {
        Received received;
        CMediaEngine engine;
        engine.AttachEvent(&Record, &received);
        engine.SetVideoSize(320, 240);
        engine.OpenMedia(u"/tmp/a.mp4");
        engine.Play();
        const auto pictures = [&received] { return received.Pictures(); };
        fakevlc::drawPicture(1280, 720, 0x112233);
        QTRY_COMPARE(pictures(), 1);
        corvanite::PictureView picture;
        QCOMPARE(engine.TakePicture(picture), corvanite::PictureTake::Fresh);
        engine.Stop();
        engine.Play();
        // The stop and the play have reached the player before it draws.
        QTRY_VERIFY(fakevlc::callCount("libvlc_media_player_play") >= 2);
        fakevlc::drawPicture(1280, 720, 0x445566);
        QTRY_COMPARE(pictures(), 2);
        QCOMPARE(engine.TakePicture(picture), corvanite::PictureTake::Fresh);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, picture.pixels, 4);
        QCOMPARE(pixel & 0xffffff, 0x445566u);
    }

    void refusedArgumentsRetried()
    {
        // Returning true makes libvlc_new fail for that list. Only lists with the plugin path are
        // refused, so the first attempt fails and the second, without it, succeeds. It has to be
        // set before the engine is built.
        fakevlc::state().refuseArgs = [](const std::vector<std::string>& a) {
            return std::find(a.begin(), a.end(), "--plugin-path=./plugins") != a.end();
        };
        CMediaEngine engine;
        const auto& args = fakevlc::state().newArgs;
        QCOMPARE(args.size(), std::size_t(2));
        const std::vector<std::string> expected{"-I", "dumy", "--ignore-config"};
        QCOMPARE(args[1], expected);
        // Shows that the second attempt left a working player, not just an instance.
        engine.Play();
        QCOMPARE(callCount("libvlc_media_player_play"), 1);
    }

    void noInstanceIsSafe()
    {
        fakevlc::state().refuseArgs = [](const std::vector<std::string>&) { return true; };
        {
            CMediaEngine engine;
            engine.SetHwnd(42);
            engine.AttachEvent(&Record, nullptr);
            engine.OpenMedia(u"/tmp/a.mp4");
            engine.Play();
            engine.Pause();
            engine.Stop();
            engine.SetTime(10);
            engine.SetMute(true);
            engine.SetVolume(50);
            // Not a whole picture: nothing is written, even where it may be.
            engine.TakeSnapshot(u"/tmp/s.png", "not a picture");
            QCOMPARE(engine.GetTime(), MediaTime(-1));
            QCOMPARE(engine.GetLength(), MediaTime(-1));
            // The engine's own sound output, as it started: never -1.
            QCOMPARE(engine.GetVolume(), 100);
            QCOMPARE(engine.GetMute(), false);
        }
        QCOMPARE(fakevlc::state().newArgs.size(), std::size_t(4));
        QVERIFY(fakevlc::state().newArgs.back().empty());
        // Only the four libvlc_new attempts reached libvlc.
        QCOMPARE(fakevlc::state().calls.size(), std::size_t(4));
    }

    // The engine's own output: volume and mute are its own, set at once and
    // read back, and libvlc hands it the sound instead of playing it.
    void ownVolumeAndMute()
    {
        CMediaEngine engine;
        fakevlc::state().volume = 87;
        fakevlc::state().mute = 1;
        QCOMPARE(engine.GetVolume(), 100);
        QCOMPARE(engine.GetMute(), false);
        for (const auto& [set, held] : {std::pair{40, 40}, {130, 100}, {-5, 0}, {100, 100}}) {
            engine.SetVolume(set);
            QCOMPARE(engine.GetVolume(), held);
        }
        engine.SetMute(true);
        QCOMPARE(engine.GetMute(), true);
        engine.SetMute(false);
        QCOMPARE(engine.GetMute(), false);
        QCOMPARE(callCount("libvlc_audio_set_volume"), 0);
        QCOMPARE(callCount("libvlc_audio_set_mute"), 0);
        QCOMPARE(callCount("libvlc_audio_get_volume"), 0);
        QCOMPARE(fakevlc::state().audioCallbacks, 2);
    }

    // The format the player asks of libvlc: 16-bit, the media's own rate
    // and channels, within what the window plays.
    void soundFormat_data()
    {
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<unsigned>("askedRate");
        QTest::addColumn<unsigned>("askedChannels");
        QTest::newRow("44.1 kHz mono") << 44100u << 1u << 44100u << 1u;
        QTest::newRow("48 kHz stereo") << 48000u << 2u << 48000u << 2u;
        // Surround goes to the sound server as it is (it mixes down for a
        // stereo sink, at the level): libvlc's own mix-down adds the channels.
        QTest::newRow("5.1 as it is") << 48000u << 6u << 48000u << 6u;
        QTest::newRow("7.1 as it is") << 48000u << 8u << 48000u << 8u;
        QTest::newRow("8.1 held to 7.1") << 48000u << 9u << 48000u << 8u;
        QTest::newRow("384 kHz") << 384000u << 2u << 192000u << 2u;
        QTest::newRow("4 kHz") << 4000u << 1u << 8000u << 1u;
    }
    void soundFormat()
    {
        QFETCH(unsigned, rate);
        QFETCH(unsigned, channels);
        QFETCH(unsigned, askedRate);
        QFETCH(unsigned, askedChannels);
        CMediaEngine engine;
        const fakevlc::Sounded asked = fakevlc::playSound(rate, channels, 480, 1000, 0);
        QCOMPARE(asked.rate, askedRate);
        QCOMPARE(asked.channels, askedChannels);
    }

    void noPlayerIsSafe()
    {
        // Here the instance is made but the player is not, so the engine holds half of what it
        // needs.
        fakevlc::state().refusePlayer = true;
        {
            CMediaEngine engine;
            engine.OpenMedia(u"/tmp/a.mp4");
            engine.Play();
            QCOMPARE(engine.GetTime(), MediaTime(-1));
        }
        // OpenMedia has to stop before it makes a media item, since there is no player to give it
        // to.
        QCOMPARE(callCount("libvlc_media_new_path"), 0);
        QCOMPARE(callCount("libvlc_media_player_play"), 0);
        // The instance is still released, exactly once, though no player was ever made from it.
        QCOMPARE(callCount("libvlc_release"), 1);
    }

    void mute_data()
    {
        QTest::addColumn<int>("libvlcState");
        QTest::addColumn<bool>("muted");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("-1 undefined") << -1 << true;
        QTest::newRow("2") << 2 << true;
    }
    // Where libvlc plays the sound itself (EngineLimits::libvlcSound).
    void mute()
    {
        QFETCH(int, libvlcState);
        QFETCH(bool, muted);
        const auto restore = fakevlc::LibvlcSound();
        CMediaEngine engine;
        fakevlc::state().mute = libvlcState;
        QCOMPARE(engine.GetMute(), muted);
        engine.SetMute(true);
        engine.SetMute(false);
        QCOMPARE(fakevlc::state().setMute, (std::vector<int>{1, 0}));
    }

    void passThrough()
    {
        const auto restore = fakevlc::LibvlcSound();
        CMediaEngine engine;
        fakevlc::state().volume = 87;
        fakevlc::state().length = 5400000;
        fakevlc::state().time = 3723999;
        QCOMPARE(engine.GetVolume(), 87);
        QCOMPARE(engine.GetLength(), MediaTime(5400000));
        QCOMPARE(engine.GetTime(), MediaTime(3723999));
        engine.SetVolume(0);
        engine.SetVolume(130); // held to 100
        engine.SetTime(1800000);
        engine.SetHwnd(0x2a00007);
        QCOMPARE(fakevlc::state().setVolume, (std::vector<int>{0, 100}));
        QCOMPARE(fakevlc::state().setTime, (std::vector<std::int64_t>{1800000}));
        // The window is kept, not handed to libvlc: it draws into memory.
        QCOMPARE(callCount("libvlc_media_player_set_xwindow"), 0);
        // Pause reaches libvlc while media plays (before that it waits for
        // the media to play: see pauseWhileOpening).
        fakevlc::state().playerState = libvlc_Playing;
        engine.Pause();
        engine.Stop();
        QCOMPARE(callCount("libvlc_media_player_set_pause"), 1);
        QCOMPARE(callCount("libvlc_media_player_stop"), 1);
    }

    // The window's picture is written at the target, off the caller's
    // thread, the user's alone; nothing else stays. libvlc takes no
    // snapshot: the picture is the window's.
    void snapshot()
    {
        QTemporaryDir dir;
        CMediaEngine engine;
        const std::string png = fakevlc::WholePng();
        engine.TakeSnapshot(QString(dir.path() + "/caf\u00e9.png").toStdU16String(), png);
        QCOMPARE(callCount("libvlc_video_take_snapshot"), 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"caf\u00e9.png"});
        QFile placed(dir.filePath("caf\u00e9.png"));
        QVERIFY(placed.open(QIODevice::ReadOnly));
        QCOMPARE(placed.readAll(), QByteArray::fromStdString(png));
        QCOMPARE(int(placed.permissions() & 0x7777),
                 int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
    }

    // A picture cut short leaves the target as it was, and nothing beside it.
    void cutSnapshotLeavesTheTarget_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new name") << false;
        QTest::newRow("existing file") << true;
    }
    void cutSnapshotLeavesTheTarget()
    {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString target = dir.filePath("shot.png");
        if (existing) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old picture") == 11);
        }
        const std::string whole = fakevlc::WholePng();
        CMediaEngine engine;
        engine.TakeSnapshot(target.toStdU16String(), whole.substr(0, whole.size() - 5));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 existing ? QStringList{"shot.png"} : QStringList{});
        if (existing) {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("old picture"));
        }
    }

    void pathBytes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("location");
        QTest::newRow("e acute") << QString(QChar(0xE9)) << QByteArray("\xC3\xA9") << false;
        QTest::newRow("surrogate pair")
            << QString::fromUcs4(U"/m/\U0001F3AC") << QByteArray("/m/\xF0\x9F\x8E\xAC") << false;
        QTest::newRow("blanks kept") << " /a b " << QByteArray(" /a b ") << false;
        QTest::newRow("http") << "http://127.0.0.1:81/x.ts"
                              << QByteArray("http://127.0.0.1:81/x.ts") << true;
        QTest::newRow("rtsp") << "rtsp://cam/s" << QByteArray("rtsp://cam/s") << true;
        QTest::newRow("mms") << "mms://h/p" << QByteArray("mms://h/p") << true;
        QTest::newRow("file url") << "file:///tmp/a.mp4" << QByteArray("file:///tmp/a.mp4") << true;
        QTest::newRow("path with colon") << "/tmp/a:b" << QByteArray("/tmp/a:b") << false;
        // What the name guards let through: escapes kept as typed, a long
        // address that fits the line.
        QTest::newRow("escaped NUL in an http address")
            << "http://h/a%00b" << QByteArray("http://h/a%00b") << true;
        QTest::newRow("escaped percent in a file address")
            << "file:///tmp/a%2500b" << QByteArray("file:///tmp/a%2500b") << true;
        const QByteArray longest =
            "http://h/" + QByteArray(int(corvanite::kMaxLineBytes) - 40, 'a');
        QTest::newRow("an address near the line's bound") << QString(longest) << longest << true;
    }
    void pathBytes()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, location);
        CMediaEngine engine;
        const std::u16string wide = path.toStdU16String();
        engine.OpenMedia(wide.c_str());
        const auto& s = fakevlc::state();
        QCOMPARE(s.mediaLocations.size(), std::size_t(location ? 1 : 0));
        QCOMPARE(s.mediaPaths.size(), std::size_t(location ? 0 : 1));
        const std::string& got = location ? s.mediaLocations[0] : s.mediaPaths[0];
        QCOMPARE(QByteArray::fromStdString(got), bytes);
    }

    // An empty name opens nothing (the player holds no media), as a refused
    // one does.
    void emptyNameOpensNothing()
    {
        CMediaEngine engine;
        engine.OpenMedia(u"/tmp/a.mp4");
        engine.OpenMedia(u"");
        // Still just the first path: the empty name never reached libvlc, yet the earlier media
        // was taken out of the player.
        QCOMPARE(fakevlc::state().mediaPaths, std::vector<std::string>{"/tmp/a.mp4"});
        QCOMPARE(fakevlc::state().playerMedia, nullptr);
    }

    void openDoesNotPlayAndReplaces()
    {
        {
            CMediaEngine engine;
            engine.OpenMedia(u"/a.mp4");
            QCOMPARE(callCount("libvlc_media_player_play"), 0);
            // Kept as an address to compare and never dereferenced, since the item may be freed by
            // the next open.
            const void* first = fakevlc::state().playerMedia;
            engine.OpenMedia(u"/b.mp4");
            QVERIFY(fakevlc::state().playerMedia != first);
            // One live item after two opens: the first has been released.
            QCOMPARE(fakevlc::state().liveMedia, 1);
            // The new item is handed over before the old one is let go.
            const auto& calls = fakevlc::state().calls;
            const auto lastSet = std::find(calls.rbegin(), calls.rend(),
                                           std::string("libvlc_media_player_set_media"));
            // Both searches run from the end, so they find the calls of the second open. With
            // set_media followed by release as the last two calls, release is at rbegin()+0 and
            // set_media at rbegin()+1, so the smaller iterator is the later call. A missing
            // release gives rend() and fails the check.
            const auto release =
                std::find(calls.rbegin(), calls.rend(), std::string("libvlc_media_release"));
            QVERIFY(release < lastSet); // later in call order
        }
        QCOMPARE(fakevlc::state().liveMedia, 0);
    }

    void play_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("stops");
        QTest::newRow("stopped") << int(libvlc_Stopped) << 0;
        QTest::newRow("paused") << int(libvlc_Paused) << 0;
        QTest::newRow("playing") << int(libvlc_Playing) << 0;
        // libvlc does not start again from Ended or Error by a play call alone, so a stop has to
        // go first.
        QTest::newRow("ended restarts") << int(libvlc_Ended) << 1;
        QTest::newRow("error restarts") << int(libvlc_Error) << 1;
    }
    void play()
    {
        QFETCH(int, state);
        QFETCH(int, stops);
        CMediaEngine engine;
        fakevlc::state().playerState = state;
        // No media was opened, and Play is passed on all the same. After a refused name it is held
        // back instead: see refusedNamesOpenNothing.
        engine.Play();
        QCOMPARE(callCount("libvlc_media_player_stop"), stops);
        QCOMPARE(callCount("libvlc_media_player_play"), 1);
        // The rows with no stop have no order to check.
        if (stops)
            QVERIFY(callIndex("libvlc_media_player_stop") < callIndex("libvlc_media_player_play"));
    }

    // A name that is not a plain file opens nothing: what was open goes,
    // libvlc gets no media and no play, and Play reports an error (the
    // window shows Stopped; there is no message). The next file plays.
    void refusedNamesOpenNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("a folder") << "/tmp";
        // A file address is judged by the file it names, so writing a device as an address does
        // not get round the check for plain files.
        QTest::newRow("a device as an address") << "file:///dev/urandom";
        // The system and libvlc read a name up to a NUL: another file.
        QTest::newRow("a NUL in an address") << "file:///tmp/a.mp4%00.txt";
        // Past what one line to the player holds; a client may send any size.
        QTest::newRow("a name past the line")
            << "http://h/" + QString(int(corvanite::kMaxLineBytes), QLatin1Char('a'));
        // Unescaped, this is about half the bound and would fit. Each blank grows when escaped:
        // even at 2 bytes apiece the blanks and "/tmp/" together are over kMaxLineBytes.
        QTest::newRow("escapes past the line")
            << "/tmp/" + QString(int(corvanite::kMaxLineBytes) / 2, QLatin1Char(' '));
        QTest::newRow("16 MiB") << "http://h/" + QString(16 << 20, QLatin1Char('a'));
    }
    void refusedNamesOpenNothing()
    {
        QFETCH(QString, name);
        Received received;
        CMediaEngine engine;
        engine.AttachEvent(&Record, &received);
        // No test creates this file, so opening a name must not depend on the file being there.
        engine.OpenMedia(u"/tmp/a.mp4");
        engine.Play();
        const std::u16string wide = name.toStdU16String();
        engine.OpenMedia(wide.c_str());
        engine.Play();
        QCOMPARE(fakevlc::state().mediaPaths, std::vector<std::string>{"/tmp/a.mp4"});
        QVERIFY(fakevlc::state().mediaLocations.empty());
        QCOMPARE(fakevlc::state().playerMedia, nullptr);
        // The one play is from before the refusal; the Play after it did not reach libvlc.
        QCOMPARE(callCount("libvlc_media_player_play"), 1);
        // The test raises no libvlc event, so this single event comes from the engine itself.
        QTRY_COMPARE(received.Count(), std::size_t(1));
        QCOMPARE(received.Last().type, kEngineError);
        engine.OpenMedia(u"/tmp/b.mp4");
        engine.Play();
        QCOMPARE(callCount("libvlc_media_player_play"), 2);
        QCOMPARE(fakevlc::state().mediaPaths.back(), std::string("/tmp/b.mp4"));
    }

    // A name of megabytes is refused before anything is made of it: once it
    // held the caller for seconds (encoded and written under the lock the
    // next call waits on). Timed with the program's limits, where a call
    // never waits for the player, so that only the engine's own work counts.
    void hugeNameReturnsAtOnce()
    {
        // The limits are static, shared by all engines, so the old ones are kept to be put back.
        const EngineLimits tests = CMediaEngine::Limits();
        EngineLimits program = tests;
        program.callWaitMs = 0;
        program.startWaitMs = 0;
        CMediaEngine::SetLimits(program);
        // A failed check returns early, and the guard restores the limits on that path too. It is
        // declared before the engine, so the engine is destroyed first and lives under one set of
        // limits throughout.
        const auto restore = qScopeGuard([&] { CMediaEngine::SetLimits(tests); });
        Received received;
        CMediaEngine engine;
        engine.AttachEvent(&Record, &received);
        const std::u16string huge = u"http://h/" + std::u16string(16 << 20, u'a');
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 10; ++i)
            engine.OpenMedia(huge.c_str());
        engine.Play();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        // Polled, because with no waiting Play may return before the error is delivered.
        QTRY_VERIFY(received.Count() >= 1);
        QCOMPARE(received.Last().type, kEngineError);
        QVERIFY(fakevlc::state().mediaLocations.empty());
    }

    void releaseOrder()
    {
        {
            CMediaEngine engine;
        }
        const int player = callIndex("libvlc_media_player_release");
        const int instance = callIndex("libvlc_release");
        // Confirms that the player's release was recorded at all, before its place in the order is
        // compared.
        QVERIFY(player < int(fakevlc::state().calls.size()));
        // The player is made from the instance, so it has to go first.
        QVERIFY(instance > player);
        QVERIFY(callIndex("libvlc_new") < callIndex("libvlc_media_player_new"));
        QVERIFY(callIndex("libvlc_media_player_new") <
                callIndex("libvlc_media_player_event_manager"));
    }

    void events()
    {
        Received received;
        CMediaEngine engine;
        engine.AttachEvent(&Record, &received);
        fakevlc::fireTimeChanged(1234);
        QTRY_COMPARE(received.Count(), std::size_t(1));
        QCOMPARE(received.events[0].type, kEngineTimeChanged);
        QCOMPARE(received.events[0].newTime, MediaTime(1234));
        QCOMPARE(received.userData[0], static_cast<void*>(&received));
        // Attaching again replaces the listeners rather than doubling them.
        engine.AttachEvent(&Record, &received);
        // libvlc's events, and its video output's start (the picture's shape).
        QCOMPARE(fakevlc::listenerCount(), std::size(kEngineEvents) + 1);
        engine.DetachEvent();
        engine.DetachEvent();
        fakevlc::fireTimeChanged(2000);
        engine.GetTime(); // the player has answered since: the event came before
        QCOMPARE(received.Count(), std::size_t(1));
    }

    // Each state event reaches the callback typed, in the order libvlc raised
    // them, with the value it carries; events the engine does not attach
    // (buffering, position) never do.
    void stateEvents()
    {
        Received received;
        CMediaEngine engine;
        engine.AttachEvent(&Record, &received);
        const struct
        {
            int type;
            std::int64_t value;
        } raised[] = {
            {libvlc_MediaPlayerOpening, 0},          {libvlc_MediaPlayerBuffering, 0},
            {libvlc_MediaPlayerSeekableChanged, 1},  {libvlc_MediaPlayerPausableChanged, 0},
            {libvlc_MediaPlayerLengthChanged, 4000}, {libvlc_MediaPlayerPlaying, 0},
            {libvlc_MediaPlayerTimeChanged, 250},    {libvlc_MediaPlayerPositionChanged, 0},
            {libvlc_MediaPlayerPaused, 0},           {libvlc_MediaPlayerPlaying, 0},
            {libvlc_MediaPlayerEndReached, 0},       {libvlc_MediaPlayerStopped, 0},
            {libvlc_MediaPlayerEncounteredError, 0}};
        for (const auto& e : raised)
            fakevlc::fire(e.type, e.value);
        // Thirteen are raised. Opening, Buffering and PositionChanged are not passed on, which
        // leaves ten.
        QTRY_COMPARE(received.Count(), std::size_t(10));
        const std::vector<int> types{kEngineSeekableChanged, kEnginePausableChanged,
                                     kEngineLengthChanged,   kEnginePlaying,
                                     kEngineTimeChanged,     kEnginePaused,
                                     kEnginePlaying,         kEngineEndReached,
                                     kEngineStopped,         kEngineError};
        std::vector<int> got;
        for (const EngineEvent& e : received.events)
            got.push_back(e.type);
        QCOMPARE(got, types);
        // These indexes count received events, not raised ones: the length is fifth in raised but
        // received[2], and the time 250 is seventh there but received[4].
        QCOMPARE(received.events[0].newFlag, true);
        QCOMPARE(received.events[1].newFlag, false);
        QCOMPARE(received.events[2].newLength, MediaTime(4000));
        QCOMPARE(received.events[4].newTime, MediaTime(250));
        engine.DetachEvent();
        fakevlc::fire(libvlc_MediaPlayerPlaying);
        engine.GetTime();
        QCOMPARE(received.Count(), std::size_t(10));
    }

    // A Pause that comes while the media still opens (libvlc would drop it)
    // holds once the media plays; a later Pause, Play or Stop takes it back.
    void pauseWhileOpening_data()
    {
        QTest::addColumn<int>("state"); // libvlc's state when Pause runs
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("pauses"); // libvlc set_pause calls in all
        QTest::newRow("playing: at once") << int(libvlc_Playing) << "" << 1;
        QTest::newRow("paused already: pause holds") << int(libvlc_Paused) << "" << 1;
        QTest::newRow("opening: once it plays") << int(libvlc_Opening) << "" << 1;
        QTest::newRow("just after play(): once it plays") << int(libvlc_NothingSpecial) << "" << 1;
        QTest::newRow("opening, Pause again") << int(libvlc_Opening) << "pause" << 0;
        QTest::newRow("opening, then Play") << int(libvlc_Opening) << "play" << 0;
        QTest::newRow("opening, then Stop") << int(libvlc_Opening) << "stop" << 0;
        QTest::newRow("opening, then new media") << int(libvlc_Opening) << "open" << 0;
    }
    // Each row puts libvlc in a state, pauses, may follow with another call, then reports that the
    // media plays. From Opening, Pause sends nothing at first and the Playing event brings the one
    // set_pause. From Playing it is sent at once, and the event must not add a second.
    void pauseWhileOpening()
    {
        QFETCH(int, state);
        QFETCH(QString, then);
        QFETCH(int, pauses);
        Received received;
        CMediaEngine engine;
        engine.AttachEvent(&Record, &received);
        engine.OpenMedia(u"/tmp/a.mp4");
        engine.Play();
        fakevlc::state().playerState = state;
        engine.Pause();
        if (then == "pause")
            engine.Pause();
        else if (then == "play")
            engine.Play();
        else if (then == "stop")
            engine.Stop();
        else if (then == "open")
            engine.OpenMedia(u"/tmp/b.mp4");
        // The state changes before the event is raised, so an engine that asks libvlc on hearing
        // the event is told the same thing.
        fakevlc::state().playerState = libvlc_Playing;
        fakevlc::fire(libvlc_MediaPlayerPlaying);
        // In the rows that expect 0, the comparison below would pass at once and miss a pause that
        // came late, so the wait has to come first.
        QTest::qWait(100); // a pause posted by the event would have run
        QTRY_COMPARE(callCount("libvlc_media_player_set_pause"), pauses);
        // The event itself still reaches the window.
        QTRY_VERIFY(received.Count() > 0);
        QCOMPARE(received.Last().type, kEnginePlaying);
    }

    void destructionDetaches()
    {
        Received received;
        {
            CMediaEngine engine;
            engine.AttachEvent(&Record, &received);
        }
        QCOMPARE(fakevlc::listenerCount(), std::size_t(0));
        // The listeners hang on the player's event manager, so they have to be removed while the
        // player still exists.
        QVERIFY(callIndex("libvlc_event_detach") < callIndex("libvlc_media_player_release"));
    }

    // Once DetachEvent returns, the caller may free its user data, so a callback already running
    // has to finish first.
    void detachWaitsForRunningCallback()
    {
        struct Slow
        {
            std::atomic<bool> entered{false};
            std::atomic<bool> finished{false};
        } slow;
        CMediaEngine engine;
        engine.AttachEvent(
            [](const EngineEvent*, void* data) {
                auto* s = static_cast<Slow*>(data);
                s->entered = true;
                // Long enough that a DetachEvent that did not wait would return well before
                // finished is set.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                s->finished = true;
            },
            &slow);
        std::thread libvlcThread([] { fakevlc::fireTimeChanged(1); });
        // Detaching before the callback has begun would prove nothing, so the test first waits
        // until it is inside.
        while (!slow.entered)
            std::this_thread::yield();
        engine.DetachEvent();
        // Sampled before join(), which could give the callback time to finish and hide a detach
        // that returned early.
        const bool finishedWhenDetached = slow.finished;
        libvlcThread.join();
        // Checked after the join, because a failed QVERIFY returns, and destroying a thread that
        // is still joinable ends the process.
        QVERIFY(finishedWhenDetached);
    }
};

// This main creates no application object, so the tests here must not rely on one.
QTEST_APPLESS_MAIN(TstEngineDouble)
#include "tst_engine_double.moc"
