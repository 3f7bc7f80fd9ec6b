// The desktop's media controls: the player window on real libvlc, its MPRIS
// service on the private session bus this test runs on (dbus-run-session),
// driven by real clients, playerctl and dbus-send.
#include "mpris_fixture.h"
#include "test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <unistd.h>

using namespace windowtest;
using testsupport::MediaPath;

namespace {

// Runs a client to its end while the event loop keeps answering the bus (the
// service lives on this thread); its standard output, trimmed.
QString Run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 15000)
        QTest::qWait(10);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString Ctl(const QStringList& args)
{
    return Run(QStringLiteral("playerctl"),
               QStringList{QStringLiteral("--player=corvanite")} + args);
}

// A raw call, as a client nobody controls may send it.
int Send(const QString& member, const QStringList& args)
{
    int code = -1;
    Run(QStringLiteral("dbus-send"),
        QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.mpris.MediaPlayer2.corvanite"),
                    QStringLiteral("/org/mpris/MediaPlayer2"), member} +
            args,
        &code);
    return code;
}

int SetVolumeRaw(const QString& value)
{
    return Send(QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                {QStringLiteral("string:org.mpris.MediaPlayer2.Player"),
                 QStringLiteral("string:Volume"), QStringLiteral("variant:double:") + value});
}

} // namespace

class TstMpris : public QObject, public MprisWindow
{
    Q_OBJECT
    QString VolumeText() { return Child<QLabel>(W(), "m_staticVolumePercent")->text(); }

    bool OpenByUri(const QString& name)
    {
        Ctl({QStringLiteral("open"), QUrl::fromLocalFile(MediaPath(name)).toString()});
        return GroupTitle(W()).endsWith(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    }

    void init()
    {
        QVERIFY(ShowWithMediaControls());
        // The name a desktop looks for, as the bus has it.
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.mpris.MediaPlayer2.corvanite")));
    }
    void cleanup() { CloseWindow(); }

    void listedAndNamed()
    {
        QVERIFY(Run("playerctl", {"-l"}).split('\n').contains("corvanite"));
        QCOMPARE(Ctl({"status"}), QString("Stopped"));
        int code = 0;
        Run("dbus-send",
            {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.corvanite",
             "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.GetAll",
             "string:org.mpris.MediaPlayer2"},
            &code);
        QCOMPARE(code, 0);
        const QString all = Run(
            "dbus-send", {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.corvanite",
                          "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                          "string:org.mpris.MediaPlayer2", "string:Identity"});
        QVERIFY2(all.contains("\"Corvanite\""), qPrintable(all));
    }

    // The transport table, in the order a user would go through it.
    void transport()
    {
        QVERIFY(OpenByUri("long.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Playing"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Ctl({"metadata", "mpris:length"}) == "20000000", 10000);
        QCOMPARE(Ctl({"metadata", "xesam:title"}), QString("long.mp4"));
        QCOMPARE(Ctl({"metadata", "xesam:url"}),
                 QUrl::fromLocalFile(MediaPath("long.mp4")).toString(QUrl::FullyEncoded));

        // Position advances.
        const double p1 = Ctl({"position"}).toDouble();
        QTRY_VERIFY_WITH_TIMEOUT(Ctl({"position"}).toDouble() > p1 + 0.3, 10000);

        Ctl({"pause"});
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Paused"), 5000);
        // Pause while paused does not toggle back.
        Ctl({"pause"});
        QTest::qWait(300);
        QCOMPARE(Ctl({"status"}), QString("Paused"));
        Ctl({"play-pause"});
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Playing"), 5000);

        // A seek: the time text follows, as after the user's own seek.
        Ctl({"position", "12"});
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 12, 10000);
        QVERIFY(Ctl({"position"}).toDouble() >= 12.0);
        QVERIFY(Child<QSlider>(W(), "m_sliderPosition")->value() >= 60);

        Ctl({"volume", "0.4"});
        QTRY_COMPARE(VolumeText(), QString("40"));
        QCOMPARE(Child<QSlider>(W(), "m_sliderVolume")->value(), 40);
        QCOMPARE(Ctl({"volume"}).toDouble(), 0.4);

        Ctl({"stop"});
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Stopped"), 5000);
        // As the Stop button leaves it: elapsed zero, the length kept.
        QTRY_COMPARE(TimeText(W()), QString("[00:00:00/00:00:20]"));
        QCOMPARE(Child<QSlider>(W(), "m_sliderPosition")->value(), 0);
        // Play after Stop starts again.
        Ctl({"play"});
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Playing"), 10000);
    }

    void endReadsStopped()
    {
        QVERIFY(OpenByUri("short.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Playing"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Stopped"), 20000);
        QCOMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Stopped);
    }

    // Whatever a client sends, the window stays consistent and answers.
    void hostileClient()
    {
        QVERIFY(OpenByUri("long.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(Ctl({"metadata", "mpris:length"}) == "20000000", 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Playing"), 10000);
        Ctl({"pause"});
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Paused"), 5000);
        const QString title = GroupTitle(W());
        const int position = Child<QSlider>(W(), "m_sliderPosition")->value();

        // Seeks the player must ignore: another track, before 0, past the end.
        for (const QString& args :
             {QString("objpath:/org/corvanite/track/999 int64:5000000"),
              QString("objpath:/org/mpris/MediaPlayer2/TrackList/NoTrack int64:5000000"),
              QString("objpath:/org/corvanite/track/1 int64:-5"),
              QString("objpath:/org/corvanite/track/1 int64:9223372036854775807")})
            QCOMPARE(Send("org.mpris.MediaPlayer2.Player.SetPosition", args.split(' ')), 0);
        // A relative seek of any size lands inside the media.
        QCOMPARE(Send("org.mpris.MediaPlayer2.Player.Seek", {"int64:-9223372036854775808"}), 0);
        QTRY_VERIFY(Child<QSlider>(W(), "m_sliderPosition")->value() <= position);

        // Volumes: NaN is refused, below 0 is 0, above 1 is full.
        QCOMPARE(SetVolumeRaw("0.5"), 0);
        QTRY_COMPARE(VolumeText(), QString("50"));
        QCOMPARE(SetVolumeRaw("nan"), 0);
        QTest::qWait(200);
        QCOMPARE(VolumeText(), QString("50"));
        QCOMPARE(SetVolumeRaw("-3"), 0);
        QTRY_COMPARE(VolumeText(), QString("0"));
        QCOMPARE(SetVolumeRaw("1e300"), 0);
        QTRY_COMPARE(VolumeText(), QString("100"));

        // Addresses nothing opens: unknown schemes, a folder, garbage, and a
        // NUL that would end the name at another clip.
        for (const QString& uri :
             {QString("irc://example.invalid/x"), QString("javascript:alert(1)"),
              QUrl::fromLocalFile(MediaPath("clip.mp4")).toString() + "%00.txt",
              QUrl::fromLocalFile(testsupport::MediaDir()).toString(), QString("::::"), QString()})
            QCOMPARE(Send("org.mpris.MediaPlayer2.Player.OpenUri", {"string:" + uri}), 0);
        QTest::qWait(300);
        QCOMPARE(GroupTitle(W()), title);
        QCOMPARE(m_dlg->Playback().Address(), MediaPath("long.mp4"));
        // Wrong argument types are refused by the bus layer, not acted on.
        QVERIFY(Send("org.mpris.MediaPlayer2.Player.Seek", {"string:far"}) != 0);
        QCOMPARE(Ctl({"status"}), QString("Paused"));
        QVERIFY(m_dlg->isVisible());
    }

    // An address of a file whose name is not UTF-8: its escapes carry the
    // bytes, and the file plays.
    void openUriOfANameThatIsNotUtf8Plays()
    {
        QTemporaryDir dir;
        const QByteArray bytes = QFile::encodeName(dir.path()) + "/bad\xff\xfename.mp4";
        QVERIFY(testsupport::CopyToBytes(MediaPath("clip.mp4"), bytes));
        // QTemporaryDir cannot see the name to remove it.
        const auto remove = qScopeGuard([&bytes] { ::unlink(bytes.constData()); });
        const QString uri = "file://" + QString::fromLatin1(bytes.toPercentEncoding("/"));
        QCOMPARE(Send("org.mpris.MediaPlayer2.Player.OpenUri", {"string:" + uri}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Ctl({"status"}), QString("Playing"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->Playback().Time() > 500, 15000);
        // The address the desktop reads is the file's, byte for byte.
        QCOMPARE(Ctl({"metadata", "xesam:url"}), uri);
    }

    void quitClosesAsTheCloseBox()
    {
        QSignalSpy finished(m_dlg.get(), &QDialog::finished);
        QCOMPARE(Send("org.mpris.MediaPlayer2.Quit", {}), 0);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    }
};

CORVANITE_TEST_MAIN(TstMpris)
#include "tst_mpris.moc"
