// The player window on real libvlc, real clips and a real X server, driven
// through its own controls and dialogs. Nothing here bounds a time: it runs
// on an X server of its own, beside other tests.
#include "CDialogInput.h"
#include "loopback_http_server.h"
#include "processes.h"
#include "test_support.h"
#include "text.h"
#include "vlc_window_fixture.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace windowtest;
using testsupport::MediaPath;

class TstWindowPlayback : public QObject, public VlcWindow
{
    Q_OBJECT

private slots:
    void init()
    {
        Show();
        QVERIFY(m_dlg);
    }
    void cleanup() { m_dlg.reset(); }

    void startsWithEveryControl()
    {
        QCOMPARE(W()->windowTitle(), QString("Corvanite"));
        QCOMPARE(GroupTitle(W()), QString("Media control"));
        QCOMPARE(TimeText(W()), QString("[00:00:00/00:00:00]"));
        for (const ButtonSpec& b : kButtons) {
            auto* button = Child<QPushButton>(W(), b.member);
            QVERIFY2(button && button->isVisible(), b.member);
            QCOMPARE(button->toolTip(), QString(b.tip));
            QVERIFY2(ShowsIcon(button, b.icon), b.member);
            QVERIFY(button->text().isEmpty());
        }
        // The engine's volume as the window started, with no percent sign:
        // the value an engine gives before its player has told one, or the
        // one a player tells (libvlc's getter after its first command), as
        // the window's player may have told it first on a loaded machine.
        CMediaEngine reference;
        const QString unknown = QString::number(reference.GetVolume());
        reference.SetMute(true); // a command: its player tells its sound after it
        QElapsedTimer clock;
        clock.start();
        while (QString::number(reference.GetVolume()) == unknown && clock.elapsed() < 3000)
            QTest::qWait(20);
        const QString told = QString::number(reference.GetVolume());
        const QString volume = Child<QLabel>(W(), "m_staticVolumePercent")->text();
        QVERIFY2(volume == unknown || volume == told,
                 qPrintable(volume + " is neither " + unknown + " nor " + told));
        QVERIFY(!volume.contains('%'));
        QCOMPARE(Child<QLabel>(W(), "m_staticVolume")->text(), QString("Volume"));
        QVERIFY(Child<QWidget>(W(), "m_staticVideo")->testAttribute(Qt::WA_NativeWindow));
    }

    void playsAndDisplayFollows()
    {
        OpenClip(MediaPath("clip.mp4"));
        QCOMPARE(GroupTitle(W()), QString::fromStdU16String(corvanite::MediaTitle(
                                      MediaPath("clip.mp4").toStdU16String())));
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()).right(10), QString("/00:00:04]"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Position()->value() >= 25, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        QCOMPARE(m_dlg->Playback().Length() / 100, MediaTime(4000 / 100));
    }

    void pauseFreezesStopResets()
    {
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(Position()->value() >= 10, 20000);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
        // Paused once the time text stops moving.
        QVERIFY(SettlesFor(300, 5000));
        const int frozen = Position()->value();
        const QString frozenText = TimeText(W());
        QTest::qWait(1200);
        QCOMPARE(Position()->value(), frozen);
        QCOMPARE(TimeText(W()), frozenText);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Position()->value() > frozen, 5000);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()), QString("[00:00:00/00:00:04]"), 2000);
        QCOMPARE(Position()->value(), 0);
        QCOMPARE(GroupTitle(W()).isEmpty(), false);
    }

    void seekToHalf()
    {
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Playback().Length() > 0, 20000);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
        Position()->setFocus();
        Position()->setSliderPosition(50); // as a drag to the middle
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Position()->value() >= 50, 5000);
        QVERIFY(Position()->value() <= 75);
    }

    void secondOpenAndCancel()
    {
        OpenClip(MediaPath("clip.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()).right(10), QString("/00:00:04]"), 20000);
        OpenClip(MediaPath("short.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()).right(10), QString("/00:00:02]"), 20000);
        QVERIFY(GroupTitle(W()).endsWith("short.mp4"));
        OpenClip(QString());
        QVERIFY(GroupTitle(W()).endsWith("short.mp4"));
    }

    // A file whose name is not UTF-8 (a Linux name is bytes) plays, through
    // the file dialog (its name typed as Qt shows it, U+FFFD for each byte)
    // and dropped as a file URL, whose escapes carry the bytes.
    void nameThatIsNotUtf8Plays_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("file dialog") << false;
        QTest::newRow("dropped file URL") << true;
    }
    void nameThatIsNotUtf8Plays()
    {
        QFETCH(bool, dropped);
        QTemporaryDir dir;
        const QByteArray bytes = QFile::encodeName(dir.path()) + "/bad\xff\xfename.mp4";
        QVERIFY(testsupport::CopyToBytes(MediaPath("clip.mp4"), bytes));
        // QTemporaryDir cannot see the name to remove it.
        const auto remove = qScopeGuard([&bytes] { ::unlink(bytes.constData()); });
        const QString shown = QFile::decodeName(bytes);
        QVERIFY(!QFileInfo::exists(shown)); // Qt's text does not name it
        if (dropped) {
            QMimeData data;
            data.setUrls({QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"))});
            // Entered, then dropped, as the X server's drag hands them over.
            const QPoint at = W()->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(W(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(W(), &drop);
        } else {
            OpenClip(shown);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Playback().Time() > 500, 20000);
        QCOMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Playing);
    }

    void captureWritesPngAndKeepsTitle()
    {
        QTemporaryDir dir;
        const QString shot = dir.filePath("snap \u4e2d.png");
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        const QString title = GroupTitle(W());
        AnswerFileDialog(shot);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnCapture"), Qt::LeftButton);
        // libvlc writes the file on its own thread: whole once it reads as the image.
        QTRY_COMPARE_WITH_TIMEOUT(QImage(shot, "PNG").size(), QSize(640, 480), 5000);
        QCOMPARE(GroupTitle(W()), title);
    }

    // Full screen while a clip plays (or is paused): the controls and the page
    // window go, the video fills the window and keeps going; leaving brings
    // back the geometry, the controls, the page window and the focus.
    void fullScreenInAndOut_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("playing, Esc out") << false << "Esc";
        QTest::newRow("playing, double-click out") << false << "double-click";
        QTest::newRow("playing, Return out: the film goes on") << false << "Return";
        QTest::newRow("paused") << true << "Esc";
    }
    void fullScreenInAndOut()
    {
        QFETCH(bool, paused);
        QFETCH(QString, leaveBy);
        OpenClip(MediaPath("long.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        if (paused) {
            QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
            QVERIFY(SettlesFor(300, 5000));
        }
        auto* video = Child<QWidget>(W(), "m_staticVideo");
        auto* volume = Child<QSlider>(W(), "m_sliderVolume");
        QWidget* ad = W()->findChild<QDialog*>("CDialogAD");
        QVERIFY(ad && ad->isVisible());
        const QRect before = W()->geometry();
        const QRect videoBefore = video->geometry();
        const int volumeBefore = volume->value();
        Child<QPushButton>(W(), "m_btnMute")->setFocus();
        const WId videoWindow = video->winId();

        QTest::mouseDClick(video, Qt::LeftButton);
        QVERIFY(m_dlg->Playback().FullScreen());
        QVERIFY(W()->windowState() & Qt::WindowFullScreen);
        QVERIFY(!W()->findChild<QMenuBar*>()->isVisible());
        QVERIFY(!Child<QGroupBox>(W(), "m_groupControls")->isVisible());
        for (const ButtonSpec& b : kButtons)
            QVERIFY2(!Child<QPushButton>(W(), b.member)->isVisible(), b.member);
        QVERIFY(!ad->isVisible());
        auto* client = Child<QWidget>(W(), "client");
        QCOMPARE(client->geometry(), W()->rect());
        QCOMPARE(video->geometry(), client->rect());
        QCOMPARE(video->winId(), videoWindow); // libvlc keeps drawing into the same window
        if (paused) {
            QVERIFY(StaysFor(600));
        } else {
            QVERIFY2(GoesOn(), "the video stopped in full screen");
        }

        if (leaveBy == "Esc")
            QTest::keyClick(W(), Qt::Key_Escape);
        else if (leaveBy == "Return")
            QTest::keyClick(W(), Qt::Key_Return);
        else
            QTest::mouseDClick(video, Qt::LeftButton);
        QVERIFY(!m_dlg->Playback().FullScreen());
        QVERIFY(W()->isVisible()); // the key only left full screen
        QVERIFY(!(W()->windowState() & Qt::WindowFullScreen));
        QTRY_COMPARE(W()->geometry(), before);
        QTRY_COMPARE(video->geometry(), videoBefore);
        QVERIFY(W()->findChild<QMenuBar*>()->isVisible());
        for (const ButtonSpec& b : kButtons)
            QVERIFY2(Child<QPushButton>(W(), b.member)->isVisible(), b.member);
        QVERIFY(ad->isVisible());
        QCOMPARE(W()->focusWidget(), Child<QWidget>(W(), "m_btnMute"));
        QCOMPARE(volume->value(), volumeBefore);
        if (!paused) {
            const QString now = TimeText(W());
            QTRY_VERIFY_WITH_TIMEOUT(TimeText(W()) != now, 5000);
        }
        // Esc in the window keeps its meaning: stop and close.
        QTest::keyClick(W(), Qt::Key_Escape);
        QVERIFY(!W()->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    }

    void streamDialogPlaysHttp()
    {
        LoopbackHttpServer server;
        server.addFile("/live.ts", testsupport::ReadFile(MediaPath("clip.ts")), "video/mp2t");
        const QString url = server.url("/live.ts");
        testsupport::WhenModal<CDialogInput>([url](CDialogInput* dialog) {
            dialog->m_edit->setFocus();
            QTest::keyClicks(dialog->m_edit, url);
            QTest::keyClick(dialog->m_edit, Qt::Key_Return);
        });
        W()->findChild<QMenuBar*>()->actions()[0]->menu()->actions()[2]->trigger();
        QCOMPARE(GroupTitle(W()), url);
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        QVERIFY(server.requestCount("/live.ts") >= 1);
    }

    // A seek on a stream served over HTTP takes and playback goes on, on a
    // server with byte ranges and on one without (where libvlc's own seek
    // back ends the media: the player opens it again at the target).
    void seekOverHttp_data()
    {
        QTest::addColumn<bool>("ranges");
        QTest::addColumn<int>("fromSeconds");
        QTest::addColumn<int>("toPercent");
        QTest::addColumn<bool>("paused");
        QTest::newRow("ranges, back") << true << 4 << 10 << false;
        QTest::newRow("ranges, forward") << true << 1 << 70 << false;
        QTest::newRow("no ranges, back") << false << 4 << 10 << false;
        QTest::newRow("no ranges, forward") << false << 1 << 70 << false;
        QTest::newRow("no ranges, back while paused") << false << 4 << 10 << true;
    }
    void seekOverHttp()
    {
        QFETCH(bool, ranges);
        QFETCH(int, fromSeconds);
        QFETCH(int, toPercent);
        QFETCH(bool, paused);
        LoopbackHttpServer server;
        const QByteArray clip = testsupport::ReadFile(MediaPath("seek.mp4"));
        QVERIFY(clip.size() > 1000000);
        if (ranges)
            server.addFile("/seek.mp4", clip, "video/mp4");
        else
            server.addFileWithoutRanges("/seek.mp4", clip, "video/mp4");
        AnswerStreamDialog(server.url("/seek.mp4"), true);
        MediaAction(W(), 2)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Playback().Time() >= fromSeconds * 1000, 20000);
        QCOMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Playing);
        QCOMPARE(m_dlg->Playback().Length() / 1000, MediaTime(10));
        if (paused) {
            QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Paused,
                                      5000);
        }
        const MediaTime target = toPercent * 100;
        Position()->setFocus();
        Position()->setSliderPosition(toPercent); // as a drag
        if (paused) {
            // It stands at the target, paused, and stays.
            QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Playback().Time() >= target &&
                                         m_dlg->Playback().Time() < target + 1000,
                                     10000);
            QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Paused,
                                      10000);
            QVERIFY(StaysFor(1500));
            QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Playback().Time() >= target + 500 &&
                                     m_dlg->Playback().Time() < target + 3000,
                                 10000);
        QVERIFY2(GoesOn(), "playback stopped after the seek");
        QCOMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Playing);
        QCOMPARE(m_dlg->Playback().Length() / 1000, MediaTime(10));
    }

    // A failed open shows nothing of the item before it: the time text and
    // the trackbar read 0, as the playback state (the media controls, the
    // screen reader) does.
    void failedOpenShowsNothingOfTheItemBefore_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << MediaPath("missing.mp4");
        QTest::newRow("random bytes") << MediaPath("random.mp4");
        QTest::newRow("empty file") << MediaPath("empty.mp4");
    }
    void failedOpenShowsNothingOfTheItemBefore()
    {
        QFETCH(QString, path);
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1 && Position()->value() > 0, 20000);
        OpenClip(path);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Stopped,
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()), QString("[00:00:00/00:00:00]"), 10000);
        QCOMPARE(Position()->value(), 0);
        QCOMPARE(m_dlg->Playback().Time(), MediaTime(-1));
    }

    // At the end the display shows the end, and agrees with the state.
    void endShowsTheEnd()
    {
        OpenClip(MediaPath("short.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Playing,
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Stopped,
                                  20000);
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()), QString("[00:00:02/00:00:02]"), 5000);
        QCOMPARE(Position()->value(), 100);
        QCOMPARE(m_dlg->Playback().Time(), m_dlg->Playback().Length());
        // Stop then stands nowhere, in the window and the state alike.
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        QCOMPARE(TimeText(W()), QString("[00:00:00/00:00:02]"));
        QCOMPARE(Position()->value(), 0);
        QCOMPARE(m_dlg->Playback().Time(), MediaTime(-1));
    }

    // Moving the trackbar where nothing plays (after the end, after a failed
    // open) shows no time that is not playing: the text stays as it was,
    // or playback goes on from there.
    void trackbarWhereNothingPlays_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ends"); // plays to its end first; else fails to open
        QTest::newRow("after the end") << MediaPath("short.mp4") << true;
        QTest::newRow("after a failed open") << MediaPath("random.mp4") << false;
    }
    void trackbarWhereNothingPlays()
    {
        QFETCH(QString, path);
        QFETCH(bool, ends);
        if (!ends) {
            OpenClip(MediaPath("clip.mp4"));
            QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Playback().Length() > 0, 20000);
        }
        OpenClip(path);
        if (ends)
            QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(),
                                      corvanite::PlaybackStatus::Playing, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Stopped,
                                  20000);
        const QString shown = ends ? "[00:00:02/00:00:02]" : "[00:00:00/00:00:00]";
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()), shown, 5000);
        Position()->setFocus();
        Position()->setSliderPosition(50); // as a drag to the middle
        // Over the next second: the text as it was, or a time that plays.
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(100);
            const QString now = TimeText(W());
            const bool playing = m_dlg->Playback().Status() == corvanite::PlaybackStatus::Playing;
            QVERIFY2(now == shown || playing, qPrintable(now));
        }
        // Nothing of the failed item's length goes out (MPRIS reads it here).
        if (!ends)
            QVERIFY(m_dlg->Playback().Length() <= 0);
    }

    void badInputLeavesWindowWorking_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << MediaPath("missing.mp4");
        QTest::newRow("odd characters") << MediaPath("we ird\t'\"\u00e9\U0001F3AC.mp4");
        QTest::newRow("random bytes") << MediaPath("random.mp4");
        QTest::newRow("empty file") << MediaPath("empty.mp4");
    }
    void badInputLeavesWindowWorking()
    {
        QFETCH(QString, path);
        OpenClip(path);
        QTest::qWait(800);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        QVERIFY(W()->isVisible());
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
    }

    // Names that libvlc would read for ever (at 1.4 cores, showing Playing at
    // 0 s) or take for a playlist: nothing plays, the status says Stopped,
    // and the playback process stays idle. The next clip plays.
    void endlessNamesPlayNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("a folder of clips") << QFileInfo(MediaPath("clip.mp4")).path();
        QTest::newRow("a FIFO") << "fifo";
    }
    void endlessNamesPlayNothing()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        if (name == "fifo") {
            name = dir.filePath("fifo");
            QVERIFY(mkfifo(QFile::encodeName(name).constData(), 0600) == 0);
        }
        const QList<qint64> players =
            testsupport::LiveDescendants(QCoreApplication::applicationPid(), "corvanite-play");
        QCOMPARE(players.size(), 1);
        m_dlg->OpenAsDropped(name);
        QTest::qWait(300);
        const qint64 cpuBefore = testsupport::ProcessCpuMs(players[0]);
        QTest::qWait(1500);
        const qint64 cpuMs = testsupport::ProcessCpuMs(players[0]) - cpuBefore;
        QVERIFY2(cpuMs < 300, qPrintable(QString("%1 ms of CPU in 1.5 s").arg(cpuMs)));
        QCOMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Stopped);
        QCOMPARE(ElapsedSeconds(W()), 0);
        m_dlg->OpenAsDropped(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
    }

    // The playback process killed from outside (as a decoder's crash ends
    // it): the window says Stopped, the media stays open, Play plays it again
    // in a fresh process.
    void playerDeathIsSurvived()
    {
        OpenClip(MediaPath("long.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        const QList<qint64> players =
            testsupport::LiveDescendants(QCoreApplication::applicationPid(), "corvanite-play");
        QCOMPARE(players.size(), 1);
        QVERIFY(::kill(pid_t(players[0]), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Stopped,
                                  5000);
        QVERIFY(StaysFor(1500));
        QVERIFY(GroupTitle(W()).endsWith("long.mp4"));
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPlay"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Playing,
                                  20000);
        const QList<qint64> now =
            testsupport::LiveDescendants(QCoreApplication::applicationPid(), "corvanite-play");
        QCOMPARE(now.size(), 1);
        QVERIFY(now[0] != players[0]);
    }

    void escWhilePlayingStopsAndCloses()
    {
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(Position()->value() > 5, 20000);
        QTest::keyClick(W(), Qt::Key_Escape);
        QVERIFY(!W()->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        const QString text = TimeText(W());
        QTest::qWait(600);
        QCOMPARE(TimeText(W()), text); // stopped: no more refreshes
    }

    // The close box (or a desktop's Quit) while the video output starts and
    // while it plays: libvlc may still draw into the video area's native
    // window, which must outlive the window's close and go with the window.
    void closeKeepsTheVideoWindowUntilReleased_data()
    {
        QTest::addColumn<bool>("waitForPlay");
        QTest::newRow("output starting") << false;
        QTest::newRow("playing") << true;
    }
    void closeKeepsTheVideoWindowUntilReleased()
    {
        QFETCH(bool, waitForPlay);
        auto* video = Child<QWidget>(W(), "m_staticVideo");
        const WId id = video->winId();
        OpenClip(MediaPath("clip.mp4"));
        if (waitForPlay)
            QTRY_VERIFY_WITH_TIMEOUT(Position()->value() > 5, 20000);
        W()->close();
        QVERIFY(!W()->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        QVERIFY(video->windowHandle() && video->windowHandle()->handle());
        QCOMPARE(video->internalWinId(), id);
        m_dlg.reset(); // the engine is released, then the native windows go
    }

    // Enter on a trackbar ends the window without stopping; the window is then
    // destroyed while events still flow. (This suite is not in the sanitizer
    // runs; the same tear-down runs under AddressSanitizer in tst_window_start,
    // against a test double raising events from a thread of its own.)
    void enterWhilePlayingThenDestroy()
    {
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(Position()->value() > 5, 20000);
        Position()->setFocus();
        QTest::keyClick(Position(), Qt::Key_Enter);
        QVERIFY(!W()->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        QTest::qWait(300);
        m_dlg.reset();
        QTest::qWait(500);
    }
};

CORVANITE_TEST_MAIN(TstWindowPlayback)
#include "tst_window_playback.moc"
