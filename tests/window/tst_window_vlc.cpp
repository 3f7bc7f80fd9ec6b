// The player window on real libvlc where time is what is proven: the UI's
// answer while libvlc waits on a server that never answers, the user's order
// behind a stop that hangs, a storm of events, and the capture question,
// whose "No" is proven by a snapshot that has not landed a second later.
// Runs alone on the test command's X server.
#include "processes.h"
#include "test_support.h"
#include "vlc_window_fixture.h"

#include <QImage>
#include <csignal>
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

class TstWindowVlc : public QObject, public VlcWindow
{
    Q_OBJECT

private slots:
    void init()
    {
        Show();
        QVERIFY(m_dlg);
    }
    void cleanup() { m_dlg.reset(); }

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

    // A server that accepts and never answers keeps libvlc's stop (and the
    // next open, which stops first) from returning: sftp for minutes. A clip
    // opened after it still plays at once, in a fresh player process in the
    // same window, with or without a Stop first, after one dead open or
    // thirty; and no more than one player, with no connection to the dead
    // server, is left.
    void deadServerLetsTheNextClipPlay_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("deadOpens");
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("sftp, Stop") << "sftp" << 1 << true;
        QTest::newRow("sftp, no Stop") << "sftp" << 1 << false;
        QTest::newRow("rtsp, Stop") << "rtsp" << 1 << true;
        QTest::newRow("30 sftp, no Stop") << "sftp" << 30 << false;
    }
    void deadServerLetsTheNextClipPlay()
    {
        QFETCH(QString, scheme);
        QFETCH(int, deadOpens);
        QFETCH(bool, stopFirst);
        QTcpServer silent;
        const QString url = SilentServer(silent, scheme);
        QVERIFY(!url.isEmpty());
        const int threadsBefore = testsupport::ThreadCount();
        for (int i = 0; i < deadOpens; ++i) {
            m_dlg->OpenAsDropped(url);
            QVERIFY(Connected(silent)); // libvlc waits for an answer
        }
        if (stopFirst) {
            QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
            QTest::qWait(600); // the stop hangs
        }
        // Open and Play as a drop gives them (no file dialog to time). Left
        // behind the stuck call, the clip would not play for minutes; the
        // bound is generous for a loaded machine, the figure is printed.
        QElapsedTimer clock;
        clock.start();
        m_dlg->OpenAsDropped(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(TimeText(W()).endsWith("/00:00:04]"), 5000);
        qInfo("the clip played %lld ms after Open", clock.elapsed());
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Playing,
                                  2000);
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 5000);
        // What the dead server held went with its player.
        QCOMPARE(testsupport::LiveDescendants(QCoreApplication::applicationPid(), "corvanite-play")
                     .size(),
                 1);
        QTRY_COMPARE(testsupport::ConnectionsTo(silent.serverPort()), 0);
        QVERIFY2(testsupport::ThreadCount() <= threadsBefore + 1,
                 qPrintable(QString("%1 threads, %2 before")
                                .arg(testsupport::ThreadCount())
                                .arg(threadsBefore)));
    }

    // A flood of opens (a client calling OpenUri ten thousand times, the
    // event loop running between every ten), then Stop: the UI answers a
    // 10 ms timer within 200 ms throughout (ten opens take a few ms of the
    // window's own work; an open that waited on the player took 80), and
    // nothing plays after Stop.
    void floodOfOpensThenStop()
    {
        testsupport::UiStallWatch stalls;
        stalls.Start();
        const QString clips[] = {MediaPath("clip.mp4"), MediaPath("long.mp4")};
        for (int i = 0; i < 10000; ++i) {
            m_dlg->OpenAsDropped(clips[i % 2]);
            if (i % 10 == 0)
                QCoreApplication::processEvents();
        }
        m_dlg->OnStop();
        QTest::qWait(1500);
        stalls.Stop();
        QVERIFY2(stalls.Worst() < 200,
                 qPrintable(QString("the UI stalled %1 ms").arg(stalls.Worst())));
        QCOMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Stopped);
        QVERIFY(StaysFor(1000));
        QCOMPARE(ElapsedSeconds(W()), 0);
    }

    // The playback process stopped (SIGSTOP, as a machine too busy to run it
    // would hold it): a thousand calls of the window's handlers, the road the
    // media controls take, with a name of a megabyte among them, complete
    // at once, and a clip plays afterwards in the player that replaces it.
    void stoppedPlayerHoldsNoCall()
    {
        OpenClip(MediaPath("long.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        const QList<qint64> players =
            testsupport::LiveDescendants(QCoreApplication::applicationPid(), "corvanite-play");
        QCOMPARE(players.size(), 1);
        QCOMPARE(::kill(static_cast<pid_t>(players[0]), SIGSTOP), 0);
        const QString huge = "http://127.0.0.1:9/" + QString(1 << 20, QLatin1Char('a'));
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 1000; ++i) {
            switch (i % 5) {
            case 0:
                m_dlg->SetVolumeAsUser(i % 101);
                break;
            case 1:
                m_dlg->SeekAsUser(1000 * (i % 7));
                break;
            case 2:
                m_dlg->OnPause();
                break;
            case 3:
                m_dlg->OnPlay();
                break;
            case 4:
                if (i == 504)
                    m_dlg->OpenAsDropped(huge);
                QCoreApplication::processEvents();
                break;
            }
        }
        const qint64 took = clock.elapsed();
        qInfo("1000 calls took %lld ms", took);
        ::kill(static_cast<pid_t>(players[0]), SIGCONT);
        // Each call once waited up to 80 ms, and the megabyte froze the
        // window until the process ran again.
        QVERIFY2(took < 1000, qPrintable(QString("1000 calls took %1 ms").arg(took)));
        m_dlg->OpenAsDropped(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(TimeText(W()).endsWith("/00:00:04]"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 10000);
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

    void eventStormKeepsUiResponsive()
    {
        OpenClip(MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Playback().Length() > 0, 20000);
        std::atomic<bool> stop{false};
        CCorvaniteDlg* dlg = m_dlg.get();
        // Time events as fast as a thread can make them, on the engine's road.
        std::thread storm([&] {
            for (MediaTime t = 0; !stop; ++t) {
                const EngineEvent event{kEngineTimeChanged, t % 1000, 0, false};
                OnEngineEvent(&event, dlg);
            }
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
};

CORVANITE_TEST_MAIN(TstWindowVlc)
#include "tst_window_vlc.moc"
