// The lives of the engine's player processes on real libvlc: a player that
// fails before it is ready, says what is not ours or speaks another version,
// one killed from outside, and how the last one ends. A stand-in program, a
// shell script of the test's, misbehaves at its first start and runs this
// build's player at the next.
#include "CMediaEngine.h"
#include "engine_picture.h"
#include "loopback_http_server.h"
#include "player_protocol.h"
#include "processes.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWidget>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using testsupport::MediaPath;

namespace {

// The engine's log of its players, and libvlc's time as told.
struct Record
{
    std::mutex lock;
    QStringList lines;
    MediaTime time = -1;
    int errors = 0;

    static Record& The()
    {
        static Record record;
        return record;
    }
    static void Log(const char* line)
    {
        std::lock_guard<std::mutex> guard(The().lock);
        The().lines << QString::fromUtf8(line);
    }
    static void Event(const EngineEvent* event, void*)
    {
        std::lock_guard<std::mutex> guard(The().lock);
        if (event->type == kEngineError)
            ++The().errors;
        if (event->type == kEngineTimeChanged)
            The().time = event->newTime;
    }
    int Errors()
    {
        std::lock_guard<std::mutex> guard(lock);
        return errors;
    }
    QStringList Matching(const QString& pattern)
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines.filter(QRegularExpression(pattern));
    }
    MediaTime Time()
    {
        std::lock_guard<std::mutex> guard(lock);
        return time;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.clear();
        time = -1;
        errors = 0;
    }
};

QList<qint64> Players()
{
    return testsupport::LiveDescendants(QCoreApplication::applicationPid(), "corvanite-play");
}

// The one player now, or -1; and the one player if it is not old. Each reads
// the process list once: two reads may see two lists while players change.
qint64 OnlyPlayer()
{
    const QList<qint64> players = Players();
    return players.size() == 1 ? players[0] : -1;
}
qint64 NewPlayer(qint64 old)
{
    const qint64 now = OnlyPlayer();
    return now != old ? now : -1;
}

// The words of a process's command line.
QList<QByteArray> CommandLine(qint64 pid)
{
    QList<QByteArray> words =
        testsupport::ReadFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words;
}

// The player's own folder, as the engine named it to the player.
QString FolderOf(qint64 pid)
{
    const QList<QByteArray> words = CommandLine(pid);
    const int flag = words.indexOf("--folder");
    return flag >= 0 && flag + 1 < words.size() ? QFile::decodeName(words[flag + 1]) : QString();
}

// A line of /proc/PID/status, by its name ("Seccomp").
QByteArray Status(qint64 pid, const QByteArray& name)
{
    for (const QByteArray& line :
         testsupport::ReadFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    return QByteArray();
}

} // namespace

class TstEnginePlayers : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QWidget* m_video = nullptr;

    // A stand-in that does first at its first start, and runs the real
    // player from then on; it counts its starts in a file.
    QString StandIn(const QString& first)
    {
        const QString path = m_dir.filePath(QStringLiteral("player.sh"));
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        const QString starts = m_dir.filePath(QStringLiteral("starts"));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "n=$(cat '%1' 2>/dev/null || echo 0)\n"
                                    "echo $((n + 1)) > '%1'\n"
                                    "if [ \"$n\" -eq 0 ]; then\n%2\nfi\n"
                                    "exec '%3' \"$@\"\n")
                         .arg(starts, first, QStringLiteral(CORVANITE_PLAYER_PROGRAM))
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(starts);
        return path;
    }
    int Starts()
    {
        return testsupport::ReadFile(m_dir.filePath(QStringLiteral("starts"))).trimmed().toInt();
    }
    std::unique_ptr<CMediaEngine> Engine(const QString& program)
    {
        CMediaEngine::SetPlayerProgram(program.toStdString());
        auto engine = std::make_unique<CMediaEngine>();
        CMediaEngine::SetPlayerProgram(CORVANITE_PLAYER_PROGRAM);
        engine->AttachEvent(&Record::Event, nullptr);
        engine->SetHwnd(static_cast<NativeWindowId>(m_video->winId()));
        return engine;
    }
    static void Play(CMediaEngine& engine, const QString& clip)
    {
        engine.OpenMedia(clip.toStdU16String().c_str());
        engine.Play();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        CMediaEngine::SetLog(&Record::Log);
    }
    void init()
    {
        Record::The().Clear();
        m_video = new QWidget;
        m_video->setAttribute(Qt::WA_NativeWindow);
        m_video->resize(320, 240);
        m_video->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_video));
    }
    void cleanup()
    {
        delete m_video;
        m_video = nullptr;
        QTRY_COMPARE(Players().size(), 0);
    }

    // What the first player does, and the clip plays all the same, in the
    // player started next. Before ready, it is started again at the next
    // command; after, it is replaced at once with the user's wishes.
    void aFailedPlayerIsStartedAgain_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("exits before ready") << "exit 3";
        QTest::newRow("killed before ready") << "kill -9 $$";
        QTest::newRow("a line not ours before ready") << "echo 'hello there'; sleep 30";
        QTest::newRow("an oversized line before ready")
            << "head -c 100000 /dev/zero | tr '\\0' x; echo; sleep 30";
        QTest::newRow("a line not ours after ready")
            << QString("echo 'ready %1 0 0'; echo 'event x'; sleep 30")
                   .arg(player::kProtocolVersion);
        // A player taken over says what only a player whose libvlc cannot
        // start says: no reason to switch playback off for the session.
        QTest::newRow("failed after ready")
            << QString("echo 'ready %1 0 0'; echo failed; sleep 30").arg(player::kProtocolVersion);
        QTest::newRow("an oversized line after ready")
            << QString("echo 'ready %1 0 0'; head -c 100000 /dev/zero | tr '\\0' x; echo; sleep 30")
                   .arg(player::kProtocolVersion);
    }
    void aFailedPlayerIsStartedAgain()
    {
        QFETCH(QString, first);
        auto engine = Engine(StandIn(first));
        QTRY_VERIFY(Starts() >= 1);
        Play(*engine, MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(Record::The().Time() > 300, 20000);
        QCOMPARE(Starts(), 2);
        QCOMPARE(Record::The().Matching("^player \\d+ started$").size(), 2);
        engine.reset();
        // Each of the two has ended, and been reaped.
        QCOMPARE(Record::The().Matching("^player \\d+ (exited|killed)").size(), 2);
    }

    // A player of another protocol is not used, nor started again: its
    // lines would be read as something they are not.
    void anotherVersionIsRefused()
    {
        auto engine = Engine(StandIn("echo 'ready 1'; sleep 30"));
        QTRY_COMPARE(Record::The().Matching("ended").size(), 1);
        Play(*engine, MediaPath("clip.mp4"));
        engine->SetVolume(50);
        QTest::qWait(1000);
        QCOMPARE(Starts(), 1);
        QCOMPARE(Record::The().Time(), MediaTime(-1));
        QCOMPARE(Players().size(), 0);
    }

    // The player runs confined from its start: no new privileges, the
    // system-call filter, Landlock where the kernel has it; its folder is
    // the user's alone while it runs, and goes when it ends.
    // What a player says on stderr reaches the engine's, with nothing in it
    // that a terminal would act on (a title, the clipboard, the cursor).
    void stderrIsCopiedTamed()
    {
        QTemporaryFile copy;
        QVERIFY(copy.open());
        std::fflush(stderr);
        const int saved = ::dup(2);
        QVERIFY(saved >= 0 && ::dup2(copy.handle(), 2) == 2);
        {
            auto engine = Engine(StandIn("printf 'corvanite: said \\033]52;c;aGk=\\007 "
                                         "\\033[2J\\rend\\n' >&2"));
            QTRY_VERIFY(Starts() >= 1);
            Play(*engine, MediaPath("clip.mp4"));
            QTRY_VERIFY_WITH_TIMEOUT(Record::The().Time() > 300, 20000);
        }
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        const QByteArray said = testsupport::ReadFile(copy.fileName());
        QVERIFY2(said.contains("corvanite: said ?]52;c;aGk=? ?[2J?end\n"), said.constData());
        QVERIFY(!said.contains('\033') && !said.contains('\007') && !said.contains('\r'));
    }

    // What a player says on stderr past 64 KiB is dropped, said in one line
    // and counted; the clip plays all the same.
    void aFloodOfStderrIsCapped()
    {
        QTemporaryFile copy;
        QVERIFY(copy.open());
        std::fflush(stderr);
        const int saved = ::dup(2);
        QVERIFY(saved >= 0 && ::dup2(copy.handle(), 2) == 2);
        {
            auto engine = Engine(StandIn("head -c 4000000 /dev/zero | tr '\\0' x >&2"));
            QTRY_VERIFY(Starts() >= 1);
            Play(*engine, MediaPath("clip.mp4"));
            QTRY_VERIFY_WITH_TIMEOUT(Record::The().Time() > 300, 20000);
        }
        // The count comes as the pipe ends, after the player's group.
        const QRegularExpression counted(
            "\\ncorvanite: (\\d+) bytes the player said were dropped\\n");
        const auto text = [&copy] {
            QFile told(copy.fileName());
            return told.open(QIODevice::ReadOnly) ? QString::fromLatin1(told.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(text().contains(counted), 5000);
        // The flood, and whatever libvlc said after the first 64 KiB.
        QVERIFY(counted.match(text()).captured(1).toLongLong() >= 4000000 - 64 * 1024);
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        QVERIFY2(text().size() < 80 * 1024, qPrintable(QString::number(text().size())));
        QCOMPARE(text().count('x'), 64 * 1024);
        QVERIFY(text().contains("the rest is dropped"));
    }
    void confinedWhileItPlays()
    {
        // The session's addresses stay with the engine.
        const auto pretend = [](const char* name, const char* value) {
            const QByteArray was = qgetenv(name);
            qputenv(name, value);
            return qScopeGuard([name, was] {
                if (was.isNull())
                    qunsetenv(name);
                else
                    qputenv(name, was);
            });
        };
        const auto bus =
            pretend("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-corvanite-bus");
        const auto sound = pretend("PULSE_SERVER", "unix:/nonexistent-corvanite-sound");
        auto engine = Engine(CORVANITE_PLAYER_PROGRAM);
        Play(*engine, MediaPath("long.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(Record::The().Time() > 300, 20000);
        const QList<qint64> players = Players();
        QCOMPARE(players.size(), 1);
        const qint64 pid = players[0];
        QCOMPARE(Status(pid, "NoNewPrivs"), QByteArray("1"));
        // Its memory is bounded: 4 GiB of data, soft and hard (not in the
        // sanitizer builds, whose shadow memory is data).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const QByteArray limits = testsupport::ReadFile(QStringLiteral("/proc/%1/limits").arg(pid));
        QVERIFY2(QRegularExpression("Max data size +4294967296 +4294967296 +bytes")
                     .match(QString::fromLatin1(limits))
                     .hasMatch(),
                 limits.constData());
#endif
        QCOMPARE(Status(pid, "Seccomp"), QByteArray("2"));
        for (const char* set : {"CapEff", "CapPrm", "CapInh", "CapBnd", "CapAmb"})
            QCOMPARE(Status(pid, set), QByteArray("0000000000000000"));
        // A session of its own, with no controlling terminal: the fields of
        // /proc/PID/stat after the name are state, ppid, pgrp, session, tty.
        const QByteArray stat = testsupport::ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        QVERIFY(fields.size() > 4);
        QCOMPARE(fields[2].toLongLong(), pid);
        QCOMPARE(fields[3].toLongLong(), pid);
        QCOMPARE(fields[4], QByteArray("0"));
        // Its stderr is the engine's pipe, not a terminal.
        char target[256] = {};
        const ssize_t got =
            ::readlink(QByteArray("/proc/" + QByteArray::number(pid) + "/fd/2").constData(), target,
                       sizeof target - 1);
        QVERIFY(got > 0);
        QVERIFY2(QByteArray(target).startsWith("pipe:"), target);
        const QByteArray environment =
            testsupport::ReadFile(QStringLiteral("/proc/%1/environ").arg(pid));
        QVERIFY(!environment.isEmpty());
        for (const QByteArray& entry : environment.split('\0'))
            for (const char* name :
                 {"DISPLAY=", "XAUTHORITY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=",
                  "SESSION_MANAGER=", "PULSE_SERVER=", "XDG_RUNTIME_DIR="})
                QVERIFY2(!entry.startsWith(name), entry.constData());
        // Its one socket is the engine's connection (stdin and stdout): none
        // to the display server, the bus or the sound server.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        const auto opened = [&fds](const QString& fd) {
            char named[256] = {};
            const ssize_t size =
                ::readlink(QFile::encodeName(fds + "/" + fd).constData(), named, sizeof named - 1);
            return size > 0 ? QByteArray(named, int(size)) : QByteArray();
        };
        const QByteArray connection = opened("0");
        QVERIFY2(connection.startsWith("socket:"), connection.constData());
        for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QByteArray target = opened(fd);
            QVERIFY2(!target.startsWith("socket:") || target == connection,
                     qPrintable(fd + " " + target));
        }
        const bool landlock = syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U) > 0;
        QCOMPARE(Record::The()
                     .Matching(QStringLiteral("^player %1 is confined: Landlock version "
                                              "\\d+, system-call filter$")
                                   .arg(pid))
                     .size(),
                 landlock ? 1 : 0);
        const QString folder = FolderOf(pid);
        QVERIFY(!folder.isEmpty());
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 0777, 0700u);
        QCOMPARE(info.st_uid, ::getuid());
        engine.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Killed as a picture is taken: nothing is left beside the target but
    // the whole picture (the player never writes there), and its folder goes.
    void killedMidCaptureLeavesNothing()
    {
        QTemporaryDir pictures;
        auto engine = Engine(CORVANITE_PLAYER_PROGRAM);
        Play(*engine, MediaPath("long.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(Record::The().Time() > 300, 20000);
        const qint64 pid = Players().value(0);
        const QString folder = FolderOf(pid);
        QVERIFY(!folder.isEmpty());
        engine->TakeSnapshot(pictures.filePath(QStringLiteral("shot.png")).toStdU16String(),
                             enginetest::PictureAsPng(*engine));
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(NewPlayer(pid) > 0, 5000);
        QTRY_VERIFY(!QFileInfo::exists(folder));
        engine.reset();
        const QStringList left =
            QDir(pictures.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // A picture finished before the kill lands whole; nothing else does.
        QVERIFY2(left.isEmpty() || left == QStringList{"shot.png"}, qPrintable(left.join(' ')));
    }

    // A server that redirects to a local location: libvlc opens nothing of
    // it, the media fails at once, and the player stays idle (it is not
    // replaced: the open itself was refused).
    void redirectToLocalOpensNothing_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("a device") << QByteArray("file:///dev/zero");
        QTest::newRow("a random device") << QByteArray("file:///dev/urandom");
        QTest::newRow("a local clip") << QUrl::fromLocalFile(MediaPath("long.mp4")).toEncoded();
        QTest::newRow("the player's own connection") << QByteArray("fd://0");
        QTest::newRow("a path with no scheme") << MediaPath("long.mp4").toUtf8();
    }
    void redirectToLocalOpensNothing()
    {
        QFETCH(QByteArray, location);
        LoopbackHttpServer server;
        server.addRedirect(QStringLiteral("/clip"), location);
        auto engine = Engine(CORVANITE_PLAYER_PROGRAM);
        QTRY_COMPARE(Players().size(), 1);
        const qint64 pid = OnlyPlayer();
        QVERIFY(pid > 0);
        const qint64 cpuBefore = testsupport::ProcessCpuMs(pid);
        Play(*engine, server.url(QStringLiteral("/clip")));
        QTRY_VERIFY_WITH_TIMEOUT(Record::The().Errors() >= 1, 10000);
        QTest::qWait(5000);
        QCOMPARE(Record::The().Time(), MediaTime(-1));
        QCOMPARE(Players(), QList<qint64>{pid});
        // Five seconds of an idle player (1.5 cores on /dev/zero, before).
        const qint64 used = testsupport::ProcessCpuMs(pid) - cpuBefore;
        QVERIFY2(used < 500, qPrintable(QString::number(used)));
        QVERIFY(server.requestCount(QStringLiteral("/clip")) >= 1);
    }

    // A file that runs on as zeros for a terabyte: libvlc reads it at a full
    // core and never plays. The player is ended within seconds, the media
    // fails, and the next clip plays in its replacement.
    void aBurningPlayerIsReplaced()
    {
        auto engine = Engine(CORVANITE_PLAYER_PROGRAM);
        QTRY_COMPARE(Players().size(), 1);
        const qint64 first = OnlyPlayer();
        QVERIFY(first > 0);
        Play(*engine, MediaPath("sparse.mkv"));
        QTRY_VERIFY_WITH_TIMEOUT(Record::The().Errors() >= 1, 30000);
        QCOMPARE(
            Record::The().Matching(QStringLiteral("^player %1 ended: it burned").arg(first)).size(),
            1);
        QTRY_VERIFY_WITH_TIMEOUT(NewPlayer(first) > 0, 5000);
        Play(*engine, MediaPath("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(Record::The().Time() > 300, 20000);
    }

    // A player killed from outside is replaced; the replacement, the last
    // player, ends by itself when the engine closes (it releases libvlc in
    // its grace), and is reaped.
    void theLastPlayerEndsByItself()
    {
        auto engine = Engine(CORVANITE_PLAYER_PROGRAM);
        Play(*engine, MediaPath("long.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(Record::The().Time() > 300, 20000);
        const QList<qint64> first = Players();
        QCOMPARE(first.size(), 1);
        QCOMPARE(::kill(static_cast<pid_t>(first[0]), SIGKILL), 0);
        qint64 second = -1;
        QTRY_VERIFY_WITH_TIMEOUT((second = NewPlayer(first[0])) > 0, 5000);
        Record::The().Clear();
        engine->Play();
        QTRY_VERIFY_WITH_TIMEOUT(Record::The().Time() > 300, 20000);
        engine.reset();
        QCOMPARE(Record::The()
                     .Matching(QStringLiteral("^player %1 exited with status 0$").arg(second))
                     .size(),
                 1);
        QVERIFY(Players().isEmpty());
    }
};

QTEST_MAIN(TstEnginePlayers)
#include "tst_engine_players.moc"
