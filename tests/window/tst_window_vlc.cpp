// The player window on real libvlc, real clips and a real X server, driven
// through its own controls and dialogs.
#include "CDialogInput.h"
#include "loopback_http_server.h"
#include "test_support.h"
#include "text.h"
#include "window_fixture.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <thread>

using namespace windowtest;
using testsupport::MediaPath;

namespace {
// A server that accepts connections and holds them, never answering; its
// address for scheme, or "" when it cannot listen.
QString SilentServer(QTcpServer& server, const QString& scheme)
{
    if (!server.listen(QHostAddress::LocalHost, 0))
        return QString();
    return QStringLiteral("%1://127.0.0.1:%2/live").arg(scheme).arg(server.serverPort());
}

// Waits until libvlc has connected to the silent server (again): from then on
// it waits for an answer that never comes. The connection is held, unread.
bool Connected(QTcpServer& server)
{
    if (!server.hasPendingConnections() &&
        !QSignalSpy(&server, &QTcpServer::newConnection).wait(10000))
        return false;
    server.nextPendingConnection(); // a child of the server from now on
    return true;
}
} // namespace

class TstWindowVlc : public QObject
{
    Q_OBJECT
    // The time text does not change over ms.
    bool StaysFor(int ms)
    {
        const QString before = TimeText(W());
        QTest::qWait(ms);
        return TimeText(W()) == before;
    }
    // Within timeoutMs, the time text stops changing for ms. (Not a QTRY of
    // StaysFor: the macro evaluates a true expression up to four times.)
    bool SettlesFor(int ms, int timeoutMs)
    {
        QElapsedTimer clock, unchanged;
        clock.start();
        unchanged.start();
        QString last = TimeText(W());
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(20);
            const QString now = TimeText(W());
            if (now != last) {
                last = now;
                unchanged.restart();
            } else if (unchanged.elapsed() >= ms) {
                return true;
            }
        }
        return false;
    }
    // Playback goes on: the time libvlc reports moves on within timeoutMs (it
    // reports several times a second; the time text moves once a second).
    bool GoesOn(int timeoutMs = 5000)
    {
        const MediaTime at = m_dlg->Playback().Time();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(20);
            if (m_dlg->Playback().Time() > at)
                return true;
        }
        return false;
    }
    std::unique_ptr<CCorvaniteDlg> m_dlg;
    QWidget* W() { return m_dlg.get(); }
    QSlider* Position() { return Child<QSlider>(W(), "m_sliderPosition"); }

    void OpenClip(const QString& path)
    {
        AnswerFileDialog(path);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnOpen"), Qt::LeftButton);
    }

private slots:
    void init()
    {
        m_dlg = ShowWindow();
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
        // The engine's volume, as libvlc reports it before any audio output
        // exists, with no percent sign.
        CMediaEngine reference;
        const QString volume = Child<QLabel>(W(), "m_staticVolumePercent")->text();
        QCOMPARE(volume, QString::number(reference.GetVolume()));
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
        QCOMPARE(m_dlg->Length() / 100, MediaTime(4000 / 100));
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
        QCOMPARE(m_dlg->Length(), MediaTime(0));
        QCOMPARE(GroupTitle(W()).isEmpty(), false);
    }

    void seekToHalf()
    {
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Length() > 0, 20000);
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

    // Capture onto a path that exists asks first, default No; No writes
    // nothing. Playback and the title are left alone either way.
    void captureAsksBeforeReplacing_data()
    {
        QTest::addColumn<QString>("target"); // "new", "existing" or "clip"
        QTest::addColumn<QString>("answer"); // to the question: "yes", "no"; "" for none
        QTest::addColumn<bool>("cancel");    // the file dialog is cancelled
        QTest::addColumn<bool>("written");
        QTest::newRow("new path") << "new"
                                  << "" << false << true;
        QTest::newRow("existing file, Yes") << "existing"
                                            << "yes" << false << true;
        QTest::newRow("existing file, No") << "existing"
                                           << "no" << false << false;
        QTest::newRow("the playing clip, No") << "clip"
                                              << "no" << false << false;
        QTest::newRow("cancelled") << "existing"
                                   << "" << true << false;
    }
    void captureAsksBeforeReplacing()
    {
        QFETCH(QString, target);
        QFETCH(QString, answer);
        QFETCH(bool, cancel);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString clip = dir.filePath("playing.mp4");
        QVERIFY(QFile::copy(MediaPath("long.mp4"), clip));
        const QString existing = dir.filePath("notes.txt");
        {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me\n");
        }
        const QString path = target == "new"        ? dir.filePath("shot.png")
                             : target == "existing" ? existing
                                                    : clip;
        const QByteArray before = testsupport::ReadFile(path);
        OpenClip(clip);
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        const QString title = GroupTitle(W());

        QString asked;
        testsupport::WhenModal<QMessageBox>([&](QMessageBox* box) {
            asked = box->text();
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            box->button(answer == "yes" ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        AnswerFileDialog(cancel ? QString() : path);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnCapture"), Qt::LeftButton);
        QCOMPARE(asked.isEmpty(), answer.isEmpty());
        if (!asked.isEmpty())
            QVERIFY(asked.contains(QFileInfo(path).fileName()));
        if (written) {
            QTRY_VERIFY_WITH_TIMEOUT(QImage(path, "PNG").size() == QSize(640, 480), 5000);
        } else {
            // A snapshot would land within this time (see the new path row).
            QTest::qWait(1000);
            QCOMPARE(testsupport::ReadFile(path), before);
        }
        QCOMPARE(GroupTitle(W()), title);
        QVERIFY2(GoesOn(), "playback stopped");
    }

    // A server that takes connections and never reads or answers (the kernel
    // completes them; nobody accepts): Stop, opening another clip
    // and closing each leave the UI answering a 10 ms timer within 200 ms,
    // and the user's commands still act in order (the clip plays).
    void deadServerNeverFreezesTheWindow_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("rtsp") << "rtsp";
        QTest::newRow("http") << "http";
    }
    void deadServerNeverFreezesTheWindow()
    {
        QFETCH(QString, scheme);
        QTcpServer silent;
        const QString url = SilentServer(silent, scheme);
        QVERIFY(!url.isEmpty());
        testsupport::UiStallWatch stalls;
        stalls.Start();
        AnswerStreamDialog(url, true);
        MediaAction(W(), 2)->trigger();
        QVERIFY(Connected(silent)); // libvlc waits for an answer
        QCOMPARE(GroupTitle(W()), url);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        QVERIFY(GroupTitle(W()).endsWith("clip.mp4"));
        // Again, closing while libvlc waits on the server.
        AnswerStreamDialog(url, true);
        MediaAction(W(), 2)->trigger();
        QVERIFY(Connected(silent));
        // Esc: the window stops playback and goes at once; what the engine
        // still waits for afterwards is bounded.
        QTest::keyClick(W(), Qt::Key_Escape);
        QTest::qWait(50);
        stalls.Stop();
        const qint64 worst = stalls.Worst();
        QVERIFY(!W()->isVisible());
        QVERIFY2(worst < 200, qPrintable(QString("the UI stalled %1 ms").arg(worst)));
        QElapsedTimer closing;
        closing.start();
        m_dlg.reset();
        const qint64 closeMs = closing.elapsed();
        QVERIFY2(closeMs < 1000, qPrintable(QString("closing took %1 ms").arg(closeMs)));
    }

    // A server that accepts and never answers keeps libvlc's stop from
    // returning (sftp: for minutes): Open and Play of a clip after it still
    // play at once, on a fresh media player in the same window.
    void deadServerLetsTheNextClipPlay_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("sftp") << "sftp";
        QTest::newRow("rtsp") << "rtsp";
    }
    void deadServerLetsTheNextClipPlay()
    {
        QFETCH(QString, scheme);
        QTcpServer silent;
        const QString url = SilentServer(silent, scheme);
        QVERIFY(!url.isEmpty());
        AnswerStreamDialog(url, true);
        MediaAction(W(), 2)->trigger();
        QVERIFY(Connected(silent)); // libvlc waits for an answer
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        QTest::qWait(600); // the stop hangs
        // Open and Play as a drop gives them (no file dialog to time). Left
        // behind the stuck stop, the clip would not play for minutes; the
        // bound is generous for a loaded machine, the figure is printed.
        QElapsedTimer clock;
        clock.start();
        m_dlg->OpenAsDropped(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(TimeText(W()).endsWith("/00:00:04]"), 3000);
        qInfo("the clip played %lld ms after Open", clock.elapsed());
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Playing,
                                  2000);
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 5000);
    }

    // The user's order holds behind a dead server's stop: Open, Play, then
    // Pause 0.2 s later end paused, once the clip has opened.
    void pauseBehindADeadStopHolds()
    {
        QTcpServer silent;
        const QString url = SilentServer(silent, "rtsp");
        QVERIFY(!url.isEmpty());
        AnswerStreamDialog(url, true);
        MediaAction(W(), 2)->trigger();
        QVERIFY(Connected(silent));
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        OpenClip(MediaPath("long.mp4"));
        QTest::qWait(200);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPause"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Paused,
                                  10000);
        QVERIFY(SettlesFor(1500, 5000));
        QCOMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Paused);
        QVERIFY(ElapsedSeconds(W()) <= 2);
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
        QVERIFY(m_dlg->IsFullScreen());
        QVERIFY(W()->windowState() & Qt::WindowFullScreen);
        QVERIFY(!W()->findChild<QMenuBar*>()->isVisible());
        QVERIFY(!Child<QGroupBox>(W(), "m_groupControls")->isVisible());
        for (const ButtonSpec& b : kButtons)
            QVERIFY2(!Child<QPushButton>(W(), b.member)->isVisible(), b.member);
        QVERIFY(!ad->isVisible());
        QCOMPARE(m_dlg->ClientArea()->geometry(), W()->rect());
        QCOMPARE(video->geometry(), m_dlg->ClientArea()->rect());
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
        QVERIFY(!m_dlg->IsFullScreen());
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

    void eventStormKeepsUiResponsive()
    {
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Length() > 0, 20000);
        std::atomic<bool> stop{false};
        CCorvaniteDlg* dlg = m_dlg.get();
        std::thread storm([&] {
            while (!stop)
                dlg->RequestUpdatePosition();
        });
        // A timer on the UI thread still fires on time while the storm goes on.
        QElapsedTimer clock;
        clock.start();
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        QTest::qWait(1000);
        stop = true;
        storm.join();
        QVERIFY2(ticks >= 25, qPrintable(QString::number(ticks)));
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 5000);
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

CORVANITE_TEST_MAIN(TstWindowVlc)
#include "tst_window_vlc.moc"
