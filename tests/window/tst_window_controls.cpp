// Transport, volume, position display and the open commands of the player
// window, driven as a user would, against the libvlc test double.
#include "CDialogInput.h"
#include "CVideoView.h"
#include "fake_libvlc.h"
#include "libvlc_sound.h"

#include "test_support.h"
#include "text.h"
#include "window_fixture.h"
#include <optional>

#include <QAccessible>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <atomic>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vlc/vlc.h>

using namespace windowtest;

// The group box's title for a name, by the window's rule (its last 80 code
// units when longer): the test folders' names are as long as the checkout's.
static QString Titled(const QString& name)
{
    return QString::fromStdU16String(corvanite::MediaTitle(name.toStdU16String()));
}

class TstWindowControls : public QObject
{
    Q_OBJECT
    std::unique_ptr<CCorvaniteDlg> m_dlg;
    std::optional<decltype(fakevlc::LibvlcSound())> m_libvlcSound;
    QWidget* W() { return m_dlg.get(); }

    // Opens a file and has libvlc's double draw one picture of colour,
    // which the window then shows.
    void ShowPicture(const QTemporaryDir& dir, QRgb colour)
    {
        const QString clip = dir.filePath("clip.mp4");
        QFile file(clip);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        file.close();
        AnswerFileDialog(clip);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnOpen"), Qt::LeftButton);
        QVERIFY(fakevlc::drawPicture(640, 360, colour).width > 0);
        QTRY_VERIFY(Child<CVideoView>(W(), "m_staticVideo")->HasPicture());
    }

private slots:
    // What the controls hand the engine is read at libvlc's double, where
    // libvlc plays the sound itself; the engine's own output is the engine
    // tests' (tst_engine_double, tst_engine_sound).
    void initTestCase() { m_libvlcSound.emplace(fakevlc::LibvlcSound()); }
    void cleanupTestCase() { m_libvlcSound.reset(); }
    void init()
    {
        fakevlc::reset();
        fakevlc::state().volume = 100;
        m_dlg = ShowWindow();
        QVERIFY(m_dlg);
        fakevlc::state().calls.clear();
    }
    void cleanup() { m_dlg.reset(); }

    void refreshShowsTimeAndPosition()
    {
        fakevlc::state().length = 5400000;
        fakevlc::state().time = 3723999;
        fakevlc::fireTimeChanged(3723999);
        QTRY_COMPARE(TimeText(W()), QString("[01:02:03/01:30:00]"));
        QCOMPARE(Child<QSlider>(W(), "m_sliderPosition")->value(), 68);
        // The refresh sets the trackbar; a program-set position never seeks.
        QCOMPARE(fakevlc::callCount("libvlc_media_player_set_time"), 0);
        // Beyond the length: handed to the trackbar, which bounds it.
        fakevlc::state().time = 6000000;
        fakevlc::fireTimeChanged(6000000);
        QTRY_COMPARE(Child<QSlider>(W(), "m_sliderPosition")->value(), 100);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_set_time"), 0);
    }

    void stormLeavesFewRefreshes()
    {
        fakevlc::state().length = 1000;
        fakevlc::state().time = 500;
        // The UI thread is busy here: events pile up on their way to it.
        std::thread libvlc([] {
            for (int i = 0; i < 5000; ++i)
                fakevlc::fireTimeChanged(i % 1000);
        });
        libvlc.join();
        QTRY_COMPARE(TimeText(W()), QString("[00:00:00/00:00:01]"));
        QTest::qWait(200);
        // Each refresh reads the player once; 5000 events make a handful.
        const int refreshes = fakevlc::callCount("libvlc_media_player_get_length");
        QVERIFY2(refreshes >= 1 && refreshes <= 5, qPrintable(QString::number(refreshes)));
        // The next event after a refresh queues the next one.
        fakevlc::fireTimeChanged(1);
        QTRY_COMPARE(fakevlc::callCount("libvlc_media_player_get_length"), refreshes + 1);
    }

    // Events from a libvlc thread while the user works the controls: only the
    // UI thread may touch the window (checked under ThreadSanitizer too).
    void eventsWhileUserActs()
    {
        fakevlc::state().length = 120000;
        fakevlc::state().time = 30000;
        std::atomic<bool> stop{false};
        std::thread libvlc([&] {
            while (!stop)
                fakevlc::fireTimeChanged(30000);
        });
        auto* volume = Child<QSlider>(W(), "m_sliderVolume");
        volume->setFocus();
        for (int i = 0; i < 20; ++i) {
            QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
            QTest::keyClick(volume, i % 2 ? Qt::Key_Left : Qt::Key_Right);
            QTest::qWait(5);
        }
        stop = true;
        libvlc.join();
        QTRY_COMPARE(TimeText(W()), QString("[00:00:30/00:02:00]"));
        QCOMPARE(Child<QSlider>(W(), "m_sliderPosition")->value(), 25);
    }

    // State events raised on a libvlc thread reach the window's playback
    // state on the UI thread, each once and in the order raised, however many
    // time changes come between them (checked under ThreadSanitizer too).
    void stateEventsInOrder()
    {
        using corvanite::PlaybackStatus;
        std::vector<PlaybackStatus> seen;
        std::vector<MediaTime> lengths;
        const CPlaybackState& state = m_dlg->Playback();
        connect(&state, &CPlaybackState::Changed, this, [&](corvanite::Changes c) {
            QVERIFY(QThread::currentThread() == thread());
            if (c & corvanite::kStatusChanged)
                seen.push_back(state.Status());
            if (c & corvanite::kLengthChanged)
                lengths.push_back(state.Length());
        });
        // As libvlc raises them: each state, then the time changes of its run
        // (none for the last Playing: broken media fails before its time moves).
        const struct
        {
            int type;
            bool times;
        } raised[] = {
            {libvlc_MediaPlayerPlaying, true},          {libvlc_MediaPlayerPaused, true},
            {libvlc_MediaPlayerPlaying, true},          {libvlc_MediaPlayerEndReached, true},
            {libvlc_MediaPlayerStopped, true},          {libvlc_MediaPlayerPlaying, false},
            {libvlc_MediaPlayerEncounteredError, false}};
        std::thread libvlc([&] {
            fakevlc::fire(libvlc_MediaPlayerLengthChanged, 4000);
            for (const auto& r : raised) {
                fakevlc::fire(r.type);
                if (r.times)
                    for (int i = 0; i < 50; ++i)
                        fakevlc::fireTimeChanged(i);
            }
        });
        libvlc.join();
        // Stopped after EndReached is no change of status. The last Playing
        // ends in an error before its time moved: broken media, never playing.
        const std::vector<PlaybackStatus> expected{PlaybackStatus::Playing, PlaybackStatus::Paused,
                                                   PlaybackStatus::Playing,
                                                   PlaybackStatus::Stopped};
        QTRY_COMPARE(seen, expected);
        QTest::qWait(800); // past the wait that confirms a Playing without time
        QCOMPARE(seen, expected);
        QCOMPARE(lengths, std::vector<MediaTime>{4000});
        QCOMPARE(m_dlg->Playback().Status(), PlaybackStatus::Stopped);
        QCOMPARE(m_dlg->Playback().Length(), MediaTime(4000));
        // An error shows nothing: no dialog, the window stays usable.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(m_dlg->isVisible());
    }

    // Opening new media forgets the old length; the title names it.
    void openForgetsLength()
    {
        std::vector<MediaTime> lengths;
        const CPlaybackState& state = m_dlg->Playback();
        connect(&state, &CPlaybackState::Changed, this, [&](corvanite::Changes c) {
            if (c & corvanite::kLengthChanged)
                lengths.push_back(state.Length());
        });
        fakevlc::fire(libvlc_MediaPlayerLengthChanged, 4000);
        QTRY_COMPARE(m_dlg->Playback().Length(), MediaTime(4000));
        m_dlg->OpenAsDropped("/tmp/b & c.mp4");
        QCOMPARE(m_dlg->Playback().Length(), MediaTime(-1));
        QCOMPARE(m_dlg->Playback().Address(), QString("/tmp/b & c.mp4"));
        QCOMPARE(GroupTitle(W()), QString("/tmp/b & c.mp4"));
        QCOMPARE(lengths, (std::vector<MediaTime>{4000, -1}));
        QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 1);
    }

    // The desktop's volume and seek requests take the trackbars' own paths.
    void volumeAndSeekAsUser()
    {
        QSignalSpy changes(&m_dlg->Playback(), &CPlaybackState::Changed);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnMute"), Qt::LeftButton);
        m_dlg->SetVolumeAsUser(40);
        QCOMPARE(Child<QLabel>(W(), "m_staticVolumePercent")->text(), QString("40"));
        QCOMPARE(Child<QSlider>(W(), "m_sliderVolume")->value(), 40);
        QCOMPARE(fakevlc::state().setVolume.back(), 40);
        QVERIFY(ShowsIcon(Child<QPushButton>(W(), "m_btnMute"), ":/icons/sound_on.svg"));
        m_dlg->SetVolumeAsUser(250);
        QCOMPARE(fakevlc::state().setVolume.back(), 100);
        const auto count = [&](corvanite::Changes bit) {
            return std::count_if(changes.begin(), changes.end(), [bit](const QList<QVariant>& c) {
                return (c.at(0).value<corvanite::Changes>() & bit) != 0;
            });
        };
        // Unmuted by the move, then two volumes.
        QCOMPARE(count(corvanite::kVolumeChanged), 2);
        QCOMPARE(m_dlg->Playback().Volume(), 100);

        fakevlc::state().length = 20000;
        fakevlc::state().time = 1000;
        fakevlc::fire(libvlc_MediaPlayerSeekableChanged, 1);
        fakevlc::fire(libvlc_MediaPlayerPlaying);
        fakevlc::fireTimeChanged(1000);
        QTRY_COMPARE(TimeText(W()), QString("[00:00:01/00:00:20]"));
        QTRY_COMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Playing);
        changes.clear();
        m_dlg->SeekAsUser(12000);
        QCOMPARE(fakevlc::state().setTime.back(), std::int64_t(12000));
        QCOMPARE(Child<QSlider>(W(), "m_sliderPosition")->value(), 60);
        // The state hears where the seek went, as a jump.
        QCOMPARE(m_dlg->Playback().Time(), MediaTime(12000));
        QCOMPARE(count(corvanite::kJumped), 1);
    }

    void playAndPause()
    {
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPlay"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 1);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_set_pause"), 2);
    }

    void stopResetsElapsed()
    {
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        QCOMPARE(TimeText(W()), QString("[00:00:00/00:00:00]"));
        fakevlc::state().length = 296000;
        fakevlc::state().time = 83000;
        fakevlc::fireTimeChanged(83000);
        QTRY_COMPARE(TimeText(W()), QString("[00:01:23/00:04:56]"));
        QVERIFY(Child<QSlider>(W(), "m_sliderPosition")->value() > 0);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        QCOMPARE(TimeText(W()), QString("[00:00:00/00:04:56]"));
        QCOMPARE(Child<QSlider>(W(), "m_sliderPosition")->value(), 0);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_stop"), 2);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_set_time"), 0);
        // Stopped, the length is forgotten: a seek goes to the start.
        QTest::keyClick(Child<QSlider>(W(), "m_sliderPosition"), Qt::Key_End);
        QCOMPARE(fakevlc::state().setTime, (std::vector<std::int64_t>{0}));
        QCOMPARE(GroupTitle(W()), QString("Media control"));
    }

    void muteTwice()
    {
        auto* mute = Child<QPushButton>(W(), "m_btnMute");
        fakevlc::state().mute = 0;
        QTest::mouseClick(mute, Qt::LeftButton);
        QVERIFY(ShowsIcon(mute, ":/icons/sound_off.svg"));
        QVERIFY(MuteShown(W()));
        fakevlc::state().mute = 1;
        QTest::mouseClick(mute, Qt::LeftButton);
        QVERIFY(ShowsIcon(mute, ":/icons/sound_on.svg"));
        QVERIFY(!MuteShown(W()));
        QCOMPARE(fakevlc::state().setMute, (std::vector<int>{1, 0}));
    }

    void muteReadsNonZeroAsMuted()
    {
        auto* mute = Child<QPushButton>(W(), "m_btnMute");
        fakevlc::state().mute = -1; // no audio output: undefined
        QTest::mouseClick(mute, Qt::LeftButton);
        QVERIFY(!MuteShown(W()));
        QVERIFY(ShowsIcon(mute, ":/icons/sound_on.svg"));
        QCOMPARE(fakevlc::state().setMute, (std::vector<int>{0}));
    }

    void volumeAfterMute()
    {
        auto* mute = Child<QPushButton>(W(), "m_btnMute");
        auto* volume = Child<QSlider>(W(), "m_sliderVolume");
        QTest::mouseClick(mute, Qt::LeftButton);
        QVERIFY(ShowsIcon(mute, ":/icons/sound_off.svg"));
        volume->setFocus();
        volume->setValue(50); // program-set: nothing reaches the engine
        QCOMPARE(fakevlc::callCount("libvlc_audio_set_volume"), 0);
        QTest::keyClick(volume, Qt::Key_Home);
        QCOMPARE(fakevlc::state().setVolume, (std::vector<int>{0}));
        QCOMPARE(Child<QLabel>(W(), "m_staticVolumePercent")->text(), QString("0"));
        QVERIFY(ShowsIcon(mute, ":/icons/sound_on.svg"));
        QVERIFY(!MuteShown(W()));
        QCOMPARE(fakevlc::state().setMute.size(), std::size_t(1));
        QTest::keyClick(volume, Qt::Key_Right);
        QCOMPARE(fakevlc::state().setVolume, (std::vector<int>{0, 1}));
        QCOMPARE(Child<QLabel>(W(), "m_staticVolumePercent")->text(), QString("1"));
    }

    void seekByUserOnly()
    {
        fakevlc::state().length = 3600000;
        fakevlc::state().time = 0;
        fakevlc::fireTimeChanged(0);
        QTRY_COMPARE(TimeText(W()), QString("[00:00:00/01:00:00]"));
        auto* position = Child<QSlider>(W(), "m_sliderPosition");
        position->setFocus();
        position->setValue(49); // as the refresh and Stop set it
        QCOMPARE(fakevlc::callCount("libvlc_media_player_set_time"), 0);
        QTest::keyClick(position, Qt::Key_Right);
        QTest::keyClick(position, Qt::Key_End);
        QCOMPARE(fakevlc::state().setTime, (std::vector<std::int64_t>{1800000, 3600000}));
        // A drag: one seek per move, and one more on release.
        fakevlc::state().setTime.clear();
        position->setSliderDown(true);
        position->triggerAction(QAbstractSlider::SliderMove);
        position->setSliderDown(false);
        QCOMPARE(fakevlc::state().setTime.size(), std::size_t(2));
    }

    void seekWithoutLengthGoesToZero()
    {
        auto* position = Child<QSlider>(W(), "m_sliderPosition");
        position->setFocus();
        QTest::keyClick(position, Qt::Key_End);
        QCOMPARE(fakevlc::state().setTime, (std::vector<std::int64_t>{0}));
    }

    void openFileTitleAndPlay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        const QString dir = QDir::tempPath();
        const QString p80 = dir + "/" + QString(80 - dir.size() - 1, 'a');
        QTest::newRow("short") << dir + "/clip one.mp4" << dir + "/clip one.mp4";
        QTest::newRow("80 kept") << p80 << p80;
        const QString p81 = p80 + "b";
        QTest::newRow("81 cut") << p81 << "..." + p81.right(80);
        QTest::newRow("ampersand shown") << dir + "/Tom & Jerry.mp4" << dir + "/Tom & Jerry.mp4";
    }
    void openFileTitleAndPlay()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        AnswerFileDialog(path);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnOpen"), Qt::LeftButton);
        QCOMPARE(fakevlc::state().mediaPaths.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(fakevlc::state().mediaPaths[0]), path);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 1);
        QCOMPARE(GroupTitle(W()), title);
    }

    void openTwiceThenCancel()
    {
        const QString first = QDir::tempPath() + "/first.mp4";
        const QString second = QDir::tempPath() + "/second.mp4";
        AnswerFileDialog(first);
        MediaAction(W(), 0)->trigger();
        AnswerFileDialog(second);
        MediaAction(W(), 0)->trigger();
        QCOMPARE(GroupTitle(W()), second);
        // The player carries the opens out on a thread of its own, as late as
        // a loaded machine lets it: what the cancel does is counted from the
        // second open made on.
        QTRY_COMPARE(QString::fromStdString(fakevlc::lastMediaPath()), second);
        const int paths = fakevlc::callCount("libvlc_media_new_path");
        const int locations = fakevlc::callCount("libvlc_media_new_location");
        AnswerFileDialog(QString());
        MediaAction(W(), 0)->trigger();
        QCOMPARE(GroupTitle(W()), second);
        QTest::qWait(200);
        // Nothing opened: no new media, and the player keeps the second.
        QCOMPARE(fakevlc::callCount("libvlc_media_new_path"), paths);
        QCOMPARE(fakevlc::callCount("libvlc_media_new_location"), locations);
        QCOMPARE(QString::fromStdString(fakevlc::lastMediaPath()), second);
    }

    // Capture writes the picture the window shows, 640 x 480, through the
    // engine; libvlc is asked for nothing. With nothing shown, nothing.
    void captureWritesOnlyASnapshot()
    {
        QTemporaryDir dir;
        const QString shot = dir.filePath("not-yet-there.png");
        AnswerFileDialog(shot);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnCapture"), Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(shot));
        QTemporaryDir clips;
        ShowPicture(clips, 0x336699);
        const QString title = GroupTitle(W());
        fakevlc::clearCalls();
        AnswerFileDialog(shot);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnCapture"), Qt::LeftButton);
        QImage written;
        QVERIFY(written.load(shot, "PNG"));
        QCOMPARE(written.size(), QSize(640, 480));
        QCOMPARE(written.pixel(320, 240) & 0xffffff, 0x336699u);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"not-yet-there.png"});
        QCOMPARE(fakevlc::callCount("libvlc_video_take_snapshot"), 0);
        QCOMPARE(GroupTitle(W()), title);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 0);
        // Cancelled, it writes nothing and asks libvlc for nothing (the
        // player's own work on the clip's size may go on meanwhile).
        QVERIFY(QFile::remove(shot));
        fakevlc::clearCalls();
        AnswerFileDialog(QString());
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnCapture"), Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(shot));
        for (const char* call : {"libvlc_video_take_snapshot", "libvlc_media_new_path",
                                 "libvlc_media_player_set_media", "libvlc_media_player_play",
                                 "libvlc_media_player_stop"})
            QCOMPARE(fakevlc::callCount(call), 0);
    }

    // Capture onto what is not a plain new name: a FIFO, a device or a
    // folder is refused without a word; a link, dangling or not, is asked
    // about (default No) as an existing file is.
    void captureTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<QString>("named"); // what the question names
        QTest::addColumn<QString>("lands"); // the file that then holds the picture
        QTest::newRow("new name") << "new.png" << false << false << true << ""
                                  << "new.png";
        QTest::newRow("existing file, no") << "file.png" << true << false << false << "file.png"
                                           << "";
        QTest::newRow("existing file, yes") << "file.png" << true << true << true << "file.png"
                                            << "file.png";
        QTest::newRow("fifo") << "fifo" << false << false << false << ""
                              << "";
        QTest::newRow("link to a fifo") << "link-fifo" << false << false << false << ""
                                        << "";
        QTest::newRow("device") << "/dev/null" << false << false << false << ""
                                << "";
        QTest::newRow("folder link") << "link-dir" << false << false << false << ""
                                     << "";
        QTest::newRow("link to a file, no")
            << "link-file" << true << false << false << "DIR/file.png"
            << "";
        QTest::newRow("link to a file, yes")
            << "link-file" << true << true << true << "DIR/file.png"
            << "file.png";
        QTest::newRow("dangling link, no")
            << "dangling" << true << false << false << "DIR/nowhere.png"
            << "";
        QTest::newRow("dangling link, yes")
            << "dangling" << true << true << true << "DIR/nowhere.png"
            << "nowhere.png";
    }
    void captureTargets()
    {
        QFETCH(QString, target);
        QFETCH(bool, asks);
        QFETCH(bool, yes);
        QFETCH(bool, snapshot);
        QFETCH(QString, named);
        QFETCH(QString, lands);
        QTemporaryDir dir;
        const QString file = dir.filePath("file.png");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("old") == 3);
        f.close();
        QVERIFY(mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(QFile::link(dir.filePath("fifo"), dir.filePath("link-fifo")));
        QVERIFY(QFile::link(dir.path(), dir.filePath("link-dir")));
        QVERIFY(QFile::link(file, dir.filePath("link-file")));
        QVERIFY(QFile::link(dir.filePath("nowhere.png"), dir.filePath("dangling")));
        const QString path = target.startsWith('/') ? target : dir.filePath(target);
        QTemporaryDir clips;
        ShowPicture(clips, 0x20c040);

        // Answers the question, or, where none is due, closes one that came
        // all the same so that the test fails rather than hangs; it lives no
        // longer than this row.
        auto asked = std::make_shared<bool>(false);
        auto question = std::make_shared<QString>();
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [asked, question, yes] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *asked = true;
                *question = box->text();
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            }
        });
        answer.start(50);
        // A folder, or a link to one, is opened by the dialog rather than
        // taken: the dialog still up a second later is closed.
        AnswerFileDialog(path, 1000);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnCapture"), Qt::LeftButton);
        QCOMPARE(*asked, asks);
        if (asks)
            QVERIFY2(question->startsWith(QString(named).replace("DIR", dir.path()) + " already"),
                     qPrintable(*question));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(!lands.isEmpty(), snapshot);
        // The picture lands in the file a link leads to, the link stays; a
        // file the user kept is untouched.
        if (!lands.isEmpty()) {
            QImage picture;
            QVERIFY(picture.load(dir.filePath(lands), "PNG"));
            QCOMPARE(picture.size(), QSize(640, 480));
        }
        if (lands != "file.png")
            QCOMPARE(testsupport::ReadFile(file), QByteArray("old"));
        for (const char* link : {"link-fifo", "link-dir", "link-file", "dangling"})
            QVERIFY(QFileInfo(dir.filePath(link)).isSymLink());
    }

    void openDvd_data()
    {
        QTest::addColumn<bool>("drive");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("no drive: nothing shown") << false << false;
        QTest::newRow("drive, cancelled") << true << false;
        QTest::newRow("drive, file chosen") << true << true;
    }
    void openDvd()
    {
        QFETCH(bool, drive);
        QFETCH(bool, confirm);
        QTemporaryDir mount;
        int lookups = 0;
        m_dlg->SetDriveLookup([&]() -> std::optional<corvanite::OpticalDrive> {
            ++lookups;
            if (!drive)
                return std::nullopt;
            return corvanite::OpticalDrive{"/dev/sr0", mount.path().toStdString()};
        });
        QString started;
        bool shown = false;
        testsupport::WhenModal<QFileDialog>(
            [&](QFileDialog* dialog) {
                shown = true;
                started = dialog->directory().absolutePath();
                if (confirm) {
                    testsupport::AcceptFileDialog(dialog, mount.filePath("VIDEO_TS.VOB"));
                } else {
                    dialog->reject();
                }
            },
            1500);
        MediaAction(W(), 1)->trigger();
        QCOMPARE(lookups, 1);
        QCOMPARE(shown, drive);
        if (drive)
            QCOMPARE(started, mount.path());
        QCOMPARE(fakevlc::state().mediaPaths.size(), std::size_t(confirm ? 1 : 0));
        QCOMPARE(GroupTitle(W()),
                 confirm ? Titled(mount.filePath("VIDEO_TS.VOB")) : "Media control");
        // No dialog comes later, and nothing looks for a drive again.
        QTest::qWait(1600);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(lookups, 1);
    }

    void openStream_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("location");
        QTest::addColumn<QString>("sent"); // what reaches libvlc and the title
        QTest::newRow("http") << "http://127.0.0.1:9/live.ts" << true << true
                              << "http://127.0.0.1:9/live.ts";
        QTest::newRow("blanks around trimmed") << "  mms://h/p " << true << true << "mms://h/p";
        QTest::newRow("blanks within kept, as a path") << " a b " << true << false << "a b";
        QTest::newRow("empty") << "" << true << false << "";
        QTest::newRow("cancelled") << "http://x/y" << false << false << "";
    }
    void openStream()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, location);
        QFETCH(QString, sent);
        AnswerStreamDialog(text, ok);
        MediaAction(W(), 2)->trigger();
        const auto& s = fakevlc::state();
        if (!ok) {
            // Nothing opened (the player may still be starting, on its thread).
            QTest::qWait(200);
            QCOMPARE(fakevlc::callCount("libvlc_media_new_location"), 0);
            QCOMPARE(fakevlc::callCount("libvlc_media_new_path"), 0);
            QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 0);
            QCOMPARE(GroupTitle(W()), QString("Media control"));
            return;
        }
        if (sent.isEmpty()) {
            // No name opens nothing: libvlc gets no media.
            QVERIFY(s.mediaLocations.empty() && s.mediaPaths.empty());
        } else {
            QCOMPARE((location ? s.mediaLocations : s.mediaPaths).size(), std::size_t(1));
            const std::string& given = location ? s.mediaLocations.at(0) : s.mediaPaths.at(0);
            QCOMPARE(QString::fromStdString(given), sent);
        }
        QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 1);
        QCOMPARE(GroupTitle(W()), Titled(sent));
    }

    // Drops on the window, as a file manager or a browser makes them.
    void dropOpens_data()
    {
        QTest::addColumn<QString>("kind"); // what the mime data carries
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("opened");    // path or address; "" when refused
        QTest::addColumn<bool>("location");     // went to libvlc as an address
        QTemporaryDir* dir = new QTemporaryDir; // lives for the rows
        dir->setAutoRemove(true);
        connect(this, &QObject::destroyed, [dir] { delete dir; });
        const QString clip = dir->filePath("clip.mp4");
        const QString odd = dir->filePath("my clip é中.mp4");
        const QString second = dir->filePath("second.mp4");
        for (const QString& f : {clip, odd, second}) {
            QFile file(f);
            file.open(QIODevice::WriteOnly);
        }
        const QString url = QUrl::fromLocalFile(clip).toString();
        QTest::newRow("a file URL") << "urls" << QStringList{url} << clip << false;
        QTest::newRow("spaces and non-ASCII")
            << "urls" << QStringList{QUrl::fromLocalFile(odd).toString()} << odd << false;
        QTest::newRow("two files: the first")
            << "urls" << QStringList{url, QUrl::fromLocalFile(second).toString()} << clip << false;
        QTest::newRow("an http link") << "urls" << QStringList{"http://127.0.0.1:9/live.ts"}
                                      << "http://127.0.0.1:9/live.ts" << true;
        QTest::newRow("a missing file")
            << "urls" << QStringList{QUrl::fromLocalFile(dir->filePath("gone.mp4")).toString()}
            << dir->filePath("gone.mp4") << false;
        QTest::newRow("a folder") << "urls"
                                  << QStringList{QUrl::fromLocalFile(dir->path()).toString()} << ""
                                  << false;
        // Bytes that are not UTF-8 stay escaped: libvlc is given the address.
        const QByteArray bad =
            QFile::encodeName(dir->path()).toPercentEncoding("/") + "/b%FF%FE.mp4";
        QTest::newRow("a name that is not UTF-8")
            << "urls" << QStringList{"file://" + QString::fromLatin1(bad)}
            << "file://" + QString::fromLatin1(bad) << true;
        QTest::newRow("plain text") << "text" << QStringList{"just some words"} << "" << false;
        QTest::newRow("text: an address")
            << "text" << QStringList{"mms://127.0.0.1:9/cam"} << "mms://127.0.0.1:9/cam" << true;
        // Schemes the player does not open are refused, as by the media
        // controls: what libvlc lacks, and what is no media at all.
        QTest::newRow("an rtsp link")
            << "urls" << QStringList{"rtsp://127.0.0.1:9/cam"} << "" << false;
        QTest::newRow("a javascript: link")
            << "urls" << QStringList{"javascript:alert(1)"} << "" << false;
        QTest::newRow("text: an smb address")
            << "text" << QStringList{"smb://127.0.0.1/share/x.mp4"} << "" << false;
        QTest::newRow("text: a data: address")
            << "text" << QStringList{"data:video/mp4;base64,AAAA"} << "" << false;
        QTest::newRow("text: an absolute path") << "text" << QStringList{clip} << clip << false;
        QTest::newRow("text: a relative path") << "text" << QStringList{"clip.mp4"} << "" << false;
        QTest::newRow("nothing usable") << "none" << QStringList{} << "" << false;
        // A NUL would end the name early, at the clip: another file would open.
        QTest::newRow("a file URL holding a NUL")
            << "urls" << QStringList{QUrl::fromLocalFile(clip).toString() + "%00.txt"} << ""
            << false;
        QTest::newRow("text: a file address holding a NUL")
            << "text" << QStringList{QUrl::fromLocalFile(clip).toString() + "%00.txt"} << ""
            << false;
        QTest::newRow("text: a path holding a NUL")
            << "text" << QStringList{clip + QChar(u'\0') + ".txt"} << "" << false;
    }
    void dropOpens()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, items);
        QFETCH(QString, opened);
        QFETCH(bool, location);
        QMimeData data;
        if (kind == "urls") {
            QList<QUrl> urls;
            for (const QString& u : items)
                urls << QUrl(u);
            data.setUrls(urls);
        } else if (kind == "text") {
            data.setText(items.constFirst());
        } else {
            data.setData("application/x-corvanite-nothing", "x");
        }
        // Over the video area, as the pointer would be.
        QWidget* video = Child<QWidget>(W(), "m_staticVideo");
        const QPoint at = video->mapTo(W(), video->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(W(), &enter);
        // The pointer says "copy" only over what opens.
        QCOMPARE(enter.isAccepted(), !opened.isEmpty());
        if (enter.isAccepted())
            QCOMPARE(enter.dropAction(), Qt::CopyAction);
        // And over the rest of the way.
        QDragMoveEvent move(at + QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(W(), &move);
        QCOMPARE(move.isAccepted(), !opened.isEmpty());
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(W(), &drop);
        const auto& s = fakevlc::state();
        if (opened.isEmpty()) {
            QVERIFY(s.mediaPaths.empty() && s.mediaLocations.empty());
            QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 0);
            QCOMPARE(GroupTitle(W()), QString("Media control"));
        } else {
            const std::vector<std::string>& sent = location ? s.mediaLocations : s.mediaPaths;
            QCOMPARE(sent.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(sent.front()), opened);
            QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 1);
            QCOMPARE(GroupTitle(W()), Titled(opened));
        }
        // The window goes on working.
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_stop"), 1);
    }

    // A folder typed into the file dialog is listed by name and kind: the UI
    // keeps answering whatever the files in it would do if read (as root,
    // a read of /proc/kmsg waits for kernel messages forever).
    void fileDialogReadsNoContent_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Open, /proc/") << "m_btnOpen"
                                      << "/proc/";
        QTest::newRow("Capture, /proc/") << "m_btnCapture"
                                         << "/proc/";
        QTest::newRow("Open, /dev/") << "m_btnOpen"
                                     << "/dev/";
    }
    // Assistive technology presses a button or a menu entry whatever modal
    // dialog is up: while one open or capture dialog is, no other opens.
    void oneDialogAtATime_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("Open up") << "m_btnOpen";
        QTest::newRow("Capture up") << "m_btnCapture";
    }
    void oneDialogAtATime()
    {
        QFETCH(QString, first);
        int most = 0, ticks = 0;
        bool pressed = false;
        // Counts the dialogs up; once, presses the others' buttons as AT-SPI
        // does; half a second later closes whatever is up, the top first.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            int up = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() &&
                    (qobject_cast<QFileDialog*>(w) || qobject_cast<CDialogInput*>(w)))
                    ++up;
            most = std::max(most, up);
            if (up == 1 && !std::exchange(pressed, true)) {
                for (const char* button : {"m_btnOpen", "m_btnCapture"})
                    QAccessible::queryAccessibleInterface(Child<QPushButton>(W(), button))
                        ->actionInterface()
                        ->doAction(QAccessibleActionInterface::pressAction());
                MediaAction(W(), 2)->trigger();
            }
            if (pressed && ++ticks > 10)
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    d->reject();
        });
        watch.start(50);
        QTest::mouseClick(Child<QPushButton>(W(), first.toLatin1()), Qt::LeftButton);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(pressed);
        QCOMPARE(most, 1);
        QVERIFY(fakevlc::state().mediaPaths.empty());
        // Once it is closed, a press opens one again.
        watch.stop();
        const QString again = QDir::tempPath() + "/again.mp4";
        AnswerFileDialog(again);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnOpen"), Qt::LeftButton);
        QCOMPARE(GroupTitle(W()), Titled(again));
    }

    void fileDialogReadsNoContent()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        testsupport::UiStallWatch stalls;
        bool typedIt = false;
        testsupport::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            if (std::exchange(typedIt, true))
                return;
            // Once the dialog has listed the folder typed, it has done what
            // it does with it: then it is cancelled.
            auto* model = dialog->findChild<QFileSystemModel*>();
            QVERIFY(model);
            const QString folder = QDir::cleanPath(typed);
            connect(model, &QFileSystemModel::directoryLoaded, dialog,
                    [dialog, folder](const QString& path) {
                        if (QDir::cleanPath(path) == folder)
                            QTimer::singleShot(100, dialog, &QDialog::reject);
                    });
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setFocus();
            QTest::keyClicks(name, typed);
        });
        stalls.Start();
        QTest::mouseClick(Child<QPushButton>(W(), button.toLatin1()), Qt::LeftButton);
        stalls.Stop();
        const qint64 worst = stalls.Worst();
        QVERIFY(typedIt);
        QVERIFY2(worst < 200, qPrintable(QString("the UI stalled %1 ms").arg(worst)));
        QVERIFY(fakevlc::state().mediaPaths.empty());
        QCOMPARE(fakevlc::callCount("libvlc_video_take_snapshot"), 0);
    }

    // Pictures announced far faster than the screen refreshes (a player
    // taken over) are painted at most at its refresh: the newest each time.
    void picturesArePaintedAtMostAtTheRefresh()
    {
        QTemporaryDir dir;
        ShowPicture(dir, 0x102030);
        auto* view = Child<CVideoView>(W(), "m_staticVideo");
        struct Counter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    ++paints;
                return false;
            }
        } counter;
        view->installEventFilter(&counter);
        std::atomic<bool> stop{false};
        std::atomic<int> drawn{0};
        std::thread flood([&] {
            while (!stop) {
                fakevlc::drawPicture(640, 360, 0x203040 + (drawn % 2), false);
                ++drawn;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(2000);
        stop = true;
        flood.join();
        const double seconds = clock.elapsed() / 1000.0;
        const qreal hz = view->screen() ? view->screen()->refreshRate() : 60;
        qInfo("%d pictures, %d paints in %.1f s at %.0f Hz", drawn.load(), counter.paints, seconds,
              hz);
        QVERIFY2(drawn > 1000, qPrintable(QString::number(drawn)));
        QVERIFY2(counter.paints <= seconds * hz * 1.5 + 5,
                 qPrintable(QString::number(counter.paints)));
        QVERIFY(counter.paints > 10); // and painted all the while
        view->removeEventFilter(&counter);
    }
};

CORVANITE_TEST_MAIN(TstWindowControls)
#include "tst_window_controls.moc"
