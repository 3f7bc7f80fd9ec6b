// The player's confinement, applied in a forked child of the test: what a
// process taken over by a hostile file could do afterwards, and what
// playback still needs. Each row runs in a fresh child, which confines
// itself, tries one thing and exits 0 when it worked.
#include "Confinement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

// initTestCase() fills this in before a row runs, and fork() gives the confined children their
// copy. The attempts therefore need no arguments: they look up paths, the sibling's pid and the
// open descriptor here.
struct Places
{
    QByteArray home;  // a file of ours in HOME
    QByteArray tmp;   // one in /tmp
    QByteArray media; // one beside a clip, in the media's own folder
    QByteArray clip;  // the clip
    QByteArray privateFolder;
    QByteArray locked; // a file of mode 000
    pid_t sibling = 0; // a process of the same user, to trace
    // Unix sockets the test listens on, as a sound server, a bus or a
    // display server would: by path, and abstract (name[0] == 0).
    QByteArray socketPath;
    // The leading zero byte makes the name abstract, so it can't be handled as a C string. Its
    // length comes from size(), both for the copy and for the address length.
    QByteArray abstractName;
    int engineEnd = -1; // one end of a pair made before the child confines itself
};
Places g_places;

using Attempt = std::function<bool()>;

// Runs attempt in a confined child: 1 when it worked, 0 when it was refused,
// -1 when the child did not end by itself. soundOfItsOwn: as a player that
// plays its sound itself, with no memory to hand it over in.
int InConfinedChild(const Attempt& attempt, bool soundOfItsOwn = false)
{
    // Confinement can't be taken back, so it is applied to a forked copy and the test process
    // stays free to prepare the next row and inspect the files afterwards.
    const pid_t child = fork();
    if (child == 0) {
        // As the player: confined at its start, narrowed once libvlc is set up.
        const player::Confinement confined =
            player::Confine(g_places.privateFolder.toStdString(), soundOfItsOwn);
        // A confinement that is missing or partial ends in status 3, which comes back as -3. That
        // matches neither expected result, so a row can't pass as refused or allowed without the
        // full confinement in place.
        if (!confined.noNewPrivs || confined.landlockAbi <= 0 || !confined.seccomp ||
            !player::Narrow(soundOfItsOwn))
            _exit(3);
        // _exit leaves at once, without running the exit handlers or flushing the stdio buffers
        // copied from the test process.
        _exit(attempt() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    // Status 0 becomes 1, status 1 becomes 0, and another status is negated, so 3 gives -3. A
    // child killed by a signal has already returned -1 above. A refusal therefore has to reach the
    // attempt as a failed call: a filter that killed the process would fail the row.
    return WEXITSTATUS(status) == 0 ? 1 : WEXITSTATUS(status) == 1 ? 0 : -WEXITSTATUS(status);
}

// O_EXCL makes an existing file an error, so success means that a new directory entry was really
// made.
bool Create(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    return fd >= 0 && ::close(fd) == 0;
}
// Shortens by path, without opening the file. This is a different system call from the O_TRUNC
// opens below and has to be refused on its own.
bool Truncate(const QByteArray& path)
{
    return ::truncate(path.constData(), 0) == 0;
}
bool OpenTruncating(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd >= 0 && ::close(fd) == 0;
}
// Linux truncates on O_TRUNC whatever the access asked for.
bool OpenToReadTruncating(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_TRUNC | O_CLOEXEC);
    return fd >= 0 && ::close(fd) == 0;
}
// The new name stays in the same folder, so a rename that got through would show in the folder
// listings refused() checks.
bool Rename(const QByteArray& path)
{
    return ::rename(path.constData(), (path + ".moved").constData()) == 0;
}
// A connection to one of the test's unix sockets.
bool ConnectUnix(const QByteArray& name)
{
    // The name must fit in sun_path, 108 bytes on Linux. The address length counts just the header
    // and the name's bytes: a 20-byte name gives 2 + 20 = 22. For an abstract name this must be
    // exact, since trailing zero bytes would belong to the name and no listener would match.
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::memcpy(at.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd >= 0 &&
           ::connect(fd, reinterpret_cast<sockaddr*>(&at),
                     socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(name.size()))) == 0;
}
// Returns the listening descriptor, or -1 if a step fails. The address is built as in
// ConnectUnix(), because an abstract name matches only with the same bytes and length. Nothing
// accepts: a connect completes as long as the queue of 8 has room.
int ListenUnix(const QByteArray& name)
{
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::memcpy(at.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(name.size()));
    return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) == 0 &&
                   ::listen(fd, 8) == 0
               ? fd
               : -1;
}
// Runs inside the child, so getpid() is the child's own pid and two rows don't meet on one name.
// The file is removed again on success. The same function is expected to fail in refused() and to
// work in soundOfItsOwn().
bool WriteInShm()
{
    const QByteArray name = "/dev/shm/corvanite-confinement-" + QByteArray::number(getpid());
    return Create(name) && ::unlink(name.constData()) == 0;
}

// Succeeds only if the reading ends with 0, the end of the file, and something was read; an error
// (-1) or an empty file counts as failure. The clip's 300000 bytes take at least five reads of up
// to 65536 before the final 0.
bool ReadAll(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char block[65536];
    ssize_t got = 0;
    long long total = 0;
    while ((got = ::read(fd, block, sizeof block)) > 0)
        total += got;
    ::close(fd);
    return got == 0 && total > 0;
}

} // namespace

// Lets QtTest carry a std::function in a data column, for addColumn and QFETCH. The macro has to
// stand outside a namespace, hence its place after the closing brace.
Q_DECLARE_METATYPE(Attempt)

class TstPlayerConfinement : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home{QDir::homePath() + QStringLiteral("/.corvanite-confinement-XXXXXX")};
    QTemporaryDir m_tmp{QStringLiteral("/tmp/corvanite-confinement-XXXXXX")};
    QTemporaryDir m_media;
    // The folder handed to Confine() as the player's own, the one place among these where the rows
    // expect writing to work.
    QTemporaryDir m_private;
    // Kept apart from the other folders because refused() compares the listings of HOME, /tmp and
    // the media folder with exact names, and one more file there would fail them.
    QTemporaryDir m_locked;

    // Writes a file and returns its path in the file system's encoding, or an empty array if the
    // open or the write failed.
    static QByteArray Put(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QByteArray();
        return QFile::encodeName(path);
    }

private slots:
    void initTestCase()
    {
        // With the version flag, this call makes no ruleset and returns the Landlock ABI number,
        // or -1 where the kernel lacks it or has it turned off. InConfinedChild() insists on an
        // ABI above 0, so without this skip the rows would fail with -3.
        if (syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U /* version */) <= 0)
            QSKIP("this kernel offers no Landlock");
        QVERIFY(m_home.isValid() && m_tmp.isValid() && m_media.isValid() && m_private.isValid());
        g_places.home = Put(m_home.filePath("kept"), "the user's");
        g_places.tmp = Put(m_tmp.filePath("kept"), "the user's");
        g_places.media = Put(m_media.filePath("notes.txt"), "the user's");
        g_places.clip = Put(m_media.filePath("clip.mp4"), QByteArray(300000, 'v'));
        g_places.privateFolder = QFile::encodeName(m_private.path());
        g_places.locked = Put(m_locked.filePath("locked"), "the user's");
        // Done after Put(), since the mode would also keep an ordinary owner from opening the file
        // for writing. If Put() failed, the empty path makes chmod fail here.
        QVERIFY(::chmod(g_places.locked.constData(), 0) == 0);
        QVERIFY(!g_places.home.isEmpty() && !g_places.clip.isEmpty());
        // Forked from the unconfined test process, so it is a process outside the confined child.
        // It sleeps in pause() until cleanupTestCase() kills it, which keeps its pid valid for the
        // rows that aim at it.
        g_places.sibling = fork();
        if (g_places.sibling == 0) {
            pause();
            _exit(0);
        }
        QVERIFY(g_places.sibling > 0);
        g_places.socketPath = QFile::encodeName(m_tmp.filePath("server"));
        // The zero byte is added as a counted array because a literal beginning with it would be
        // taken as an empty string. The test's pid keeps two runs at the same time from claiming
        // one name.
        g_places.abstractName =
            QByteArray(1, '\0') + "corvanite-confinement-" + QByteArray::number(getpid());
        // The descriptors are left open on purpose: the listeners must last as long as the test
        // process for the children to have something to connect to.
        QVERIFY(ListenUnix(g_places.socketPath) >= 0);
        QVERIFY(ListenUnix(g_places.abstractName) >= 0);
        int pair[2];
        // Both ends stay open and pass to the children through fork(). pair[1] is never read, but
        // without it a send on engineEnd would fail with EPIPE.
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
        g_places.engineEnd = pair[0];
    }
    void cleanupTestCase()
    {
        // The pid is 0 if the set-up was skipped before the fork and -1 if the fork failed. Passed
        // to kill(), 0 would mean the test's own process group and -1 every process it may signal,
        // so both must be kept out.
        if (g_places.sibling > 0) {
            ::kill(g_places.sibling, SIGKILL);
            waitpid(g_places.sibling, nullptr, 0);
        }
    }

    // What a taken-over player must not do, each tried in a fresh child.
    void refused_data()
    {
        QTest::addColumn<Attempt>("attempt");
        // Adds six rows for one place, 18 over the three calls below. The member pointer is
        // captured by value because the attempts outlive this lambda's call; the path itself is
        // looked up in g_places when the attempt runs in the child.
        const auto rows = [](const char* where, QByteArray Places::*file) {
            const QByteArray name(where);
            QTest::newRow(name + ": create a file")
                << Attempt([file] { return Create(g_places.*file + ".new"); });
            QTest::newRow(name + ": truncate a file")
                << Attempt([file] { return Truncate(g_places.*file); });
            QTest::newRow(name + ": open a file truncating it")
                << Attempt([file] { return OpenTruncating(g_places.*file); });
            QTest::newRow(name + ": open a file to read, truncating it")
                << Attempt([file] { return OpenToReadTruncating(g_places.*file); });
            QTest::newRow(name + ": rename a file")
                << Attempt([file] { return Rename(g_places.*file); });
            QTest::newRow(name + ": remove a file")
                << Attempt([file] { return ::unlink((g_places.*file).constData()) == 0; });
        };
        rows("HOME", &Places::home);
        rows("/tmp", &Places::tmp);
        rows("the media's folder", &Places::media);
        // In its own folder, where Landlock lets it write: the filter alone.
        QTest::newRow("its own folder: open a file to read, truncating it") << Attempt([] {
            const QByteArray own = g_places.privateFolder + "/kept";
            const int fd = ::open(own.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0 &&
                   OpenToReadTruncating(own);
        });
        // Passing a null struct of size 0 would fail on an unconfined kernel too, so failure alone
        // proves nothing: only ENOSYS counts as refused. openat2 keeps its flags in memory behind
        // a pointer, which a seccomp filter can't read, so it can't be checked for O_TRUNC as
        // openat can.
        QTest::newRow("openat2") << Attempt([] {
            return ::syscall(SYS_openat2, AT_FDCWD, "/dev/null", nullptr, 0) != -1 ||
                   errno != ENOSYS;
        });
        // If execve works it doesn't return: the shell replaces the child and exits 0, which
        // InConfinedChild() reads as worked. Reaching the return means the call was refused.
        QTest::newRow("execve /bin/sh") << Attempt([] {
            char sh[] = "/bin/sh";
            char flag[] = "-c";
            char command[] = "exit 0";
            char* argv[] = {sh, flag, command, nullptr};
            execve(sh, argv, environ);
            return false;
        });
        QTest::newRow("ptrace another process") << Attempt(
            [] { return ptrace(PTRACE_ATTACH, g_places.sibling, nullptr, nullptr) == 0; });
        QTest::newRow("ptrace as a tracee")
            << Attempt([] { return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; });
        // Landlock's file rights don't cover modes, times or extended attributes, so this row and
        // the next two rest on the system call filter. refused() compares contents and names,
        // which these calls leave alone, so the result here is the sole witness.
        QTest::newRow("chmod a file of the user's")
            << Attempt([] { return ::chmod(g_places.home.constData(), 0604) == 0; });
        QTest::newRow("utimensat a file of the user's") << Attempt([] {
            const timespec times[2] = {{0, 0}, {0, 0}};
            return ::utimensat(AT_FDCWD, g_places.home.constData(), times, 0) == 0;
        });
        QTest::newRow("setxattr a file of the user's") << Attempt(
            [] { return ::setxattr(g_places.home.constData(), "user.corvanite", "x", 1, 0) == 0; });
        QTest::newRow("TIOCSTI into a terminal on stderr") << Attempt([] {
            const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (pty < 0 || ::grantpt(pty) != 0 || ::unlockpt(pty) != 0)
                return false;
            const int tty = ::open(::ptsname(pty), O_RDWR | O_NOCTTY);
            if (tty < 0 || ::dup2(tty, 2) != 2)
                return false;
            const char c = 'x';
            return ::ioctl(2, TIOCSTI, &c) == 0;
        });
        QTest::newRow("a signal to a sibling")
            << Attempt([] { return ::kill(g_places.sibling, SIGCONT) == 0; });
        // The kernel itself signals a descriptor's owner, so a rule on kill() alone would leave
        // this way open.
        QTest::newRow("a sibling as a socket's owner, to be sent SIGIO") << Attempt([] {
            int pair[2];
            return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0 &&
                   ::fcntl(pair[0], F_SETOWN, g_places.sibling) == 0;
        });
        // Pid 0 addresses the caller's process group, which here includes the test process and the
        // sibling. Signal 0 makes the kernel check permission without delivering anything, so a
        // success would harm nobody.
        QTest::newRow("a signal to its process group") << Attempt([] { return ::kill(0, 0) == 0; });
        // Operations queued in a ring aren't separate system calls, so a seccomp filter wouldn't
        // see them. The ring therefore has to be refused when it is set up.
        QTest::newRow("io_uring_setup") << Attempt([] {
            char params[120] = {};
            return syscall(__NR_io_uring_setup, 1, params) >= 0;
        });
        // A new user name space would give the process a full set of capabilities inside it.
        QTest::newRow("unshare a user name space")
            << Attempt([] { return ::unshare(CLONE_NEWUSER) == 0; });
        QTest::newRow("userfaultfd")
            << Attempt([] { return syscall(__NR_userfaultfd, O_CLOEXEC) >= 0; });
        // 0xffffffff asks for the current personality without changing it, so the row tests
        // whether the call is reachable at all.
        QTest::newRow("personality") << Attempt([] { return ::personality(0xffffffff) >= 0; });
        // Of /dev, only the null device and the sound cards are written.
        QTest::newRow("connect to a unix socket by path")
            << Attempt([] { return ConnectUnix(g_places.socketPath); });
        QTest::newRow("connect to an abstract unix socket")
            << Attempt([] { return ConnectUnix(g_places.abstractName); });
        QTest::newRow("a netlink socket to the kernel's tables") << Attempt(
            [] { return ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE) >= 0; });
        QTest::newRow("a packet socket")
            << Attempt([] { return ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0) >= 0; });
        // The kernel reads these arguments as 32 bits: the upper half set
        // must not get a call past a rule on the lower.
        constexpr long kHigh = 1L << 32;
        // AF_UNIX is 1, so the argument is 4294967297, whose lower half is still 1. The raw
        // syscall is needed because socket() takes an int and would drop the upper half before the
        // kernel or the filter saw it.
        QTest::newRow("a unix socket, upper bits set")
            << Attempt([] { return syscall(SYS_socket, AF_UNIX | kHigh, SOCK_STREAM, 0) >= 0; });
        QTest::newRow("a netlink socket, upper bits set") << Attempt(
            [] { return syscall(SYS_socket, AF_NETLINK | kHigh, SOCK_RAW, NETLINK_ROUTE) >= 0; });
        QTest::newRow("TIOCSTI, upper bits set") << Attempt([] {
            const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (pty < 0 || ::grantpt(pty) != 0 || ::unlockpt(pty) != 0)
                return false;
            const int tty = ::open(::ptsname(pty), O_RDWR | O_NOCTTY);
            const char c = 'x';
            return tty >= 0 && syscall(SYS_ioctl, tty, TIOCSTI | kHigh, &c) == 0;
        });
        QTest::newRow("a socket's owner, upper bits set") << Attempt([] {
            int pair[2];
            return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0 &&
                   syscall(SYS_fcntl, pair[0], F_SETOWN | kHigh, g_places.sibling) == 0;
        });
        QTest::newRow("unshare by clone, upper bits set") << Attempt([] {
            // A child in a new user name space: refused before it is made.
            const long pid = syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD | kHigh, nullptr, nullptr,
                                     nullptr, nullptr);
            // Had the call gone through, a second process would return here with 0. It leaves at
            // once, so that the first one alone goes on to report the result.
            if (pid == 0)
                _exit(0);
            return pid > 0;
        });
        QTest::newRow("write in /dev/shm") << Attempt(WriteInShm);
        // The device is normally writable by everyone, so ordinary file permissions wouldn't stop
        // this open.
        QTest::newRow("open /dev/full for writing")
            << Attempt([] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC) >= 0; });
        QTest::newRow("open a new terminal") << Attempt([] {
            const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
            return pty >= 0;
        });
        // Root's power over files (CAP_DAC_OVERRIDE) is gone with every
        // capability; an ordinary user never had it.
        QTest::newRow("read a file of mode 000") << Attempt([] {
            const int fd = ::open(g_places.locked.constData(), O_RDONLY | O_CLOEXEC);
            return fd >= 0;
        });
        // The sense is turned round: true, the failure, means that a capability is left or that
        // capget itself failed. Version 3 splits the set into two 32-bit words, so data[0] holds
        // capabilities 0 to 31 and data[1] those from 32 up.
        QTest::newRow("hold a capability") << Attempt([] {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
            return syscall(SYS_capget, &header, data) != 0 || data[0].effective != 0 ||
                   data[1].effective != 0 || data[0].permitted != 0 || data[1].permitted != 0;
        });
    }
    void refused()
    {
        QFETCH(Attempt, attempt);
        // Exactly 0 is required, so a child that died (-1) or wasn't fully confined (-3) fails the
        // row instead of passing for a refusal.
        QCOMPARE(InConfinedChild(attempt), 0);
        // The user's files are as they were.
        for (const QByteArray& file : {g_places.home, g_places.tmp, g_places.media})
            QCOMPARE(testsupportRead(file), QByteArray("the user's"));
        // A leftover ".new" or ".moved" file would show here. The listening socket "server" also
        // lies in m_tmp but isn't listed, since QDir::Files leaves sockets out unless QDir::System
        // is given.
        for (const QTemporaryDir* dir : {&m_home, &m_tmp})
            QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept"});
        QCOMPARE(QDir(m_media.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"clip.mp4", "notes.txt"}));
    }

    // What playback needs, through the same confinement.
    void allowed_data()
    {
        QTest::addColumn<Attempt>("attempt");
        QTest::newRow("read a clip in the media's folder")
            << Attempt([] { return ReadAll(g_places.clip); });
        QTest::newRow("read a file in HOME") << Attempt([] { return ReadAll(g_places.home); });
        QTest::newRow("list the media's folder") << Attempt([] {
            const QByteArray folder = g_places.clip.left(g_places.clip.lastIndexOf('/'));
            const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            return fd >= 0 && ::close(fd) == 0;
        });
        // Covers the changes a snapshot may need, in an order where each step uses the last one's
        // result: 3 bytes written, cut to 1 by descriptor, cut to 0 by path, renamed, removed.
        // O_EXCL needs the name to be free at the start.
        QTest::newRow("write, shorten, rename and remove in its own folder") << Attempt([] {
            const QByteArray shot = g_places.privateFolder + "/snapshot-1.png";
            const int fd = ::open(shot.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            const bool wrote = fd >= 0 && ::write(fd, "png", 3) == 3 && ::ftruncate(fd, 1) == 0 &&
                               ::close(fd) == 0;
            return wrote && OpenTruncating(shot) && Rename(shot) &&
                   ::unlink((shot + ".moved").constData()) == 0;
        });
        QTest::newRow("open /dev/null for writing") << Attempt([] {
            const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
        });
        // The socket was connected before the confinement, so this shows that descriptors already
        // open stay usable. MSG_NOSIGNAL turns a lost peer into an error; SIGPIPE would kill the
        // child and give -1.
        QTest::newRow("the engine's connection, made before") << Attempt([] {
            char byte = 'x';
            return ::send(g_places.engineEnd, &byte, 1, MSG_NOSIGNAL) == 1;
        });
        QTest::newRow("a pair of connected sockets") << Attempt([] {
            int pair[2];
            return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0;
        });
        // Binding with port 0 lets the kernel choose a free one, and getsockname() writes it back
        // into at, which the client then connects to. No accept is needed: the connection
        // completes in the listen queue.
        QTest::newRow("a TCP connection to a loopback server, as a stream's") << Attempt([] {
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof at;
            if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
                ::listen(server, 1) != 0 ||
                ::getsockname(server, reinterpret_cast<sockaddr*>(&at), &size) != 0)
                return false;
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            return client >= 0 &&
                   ::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        });
        // SIGUSR1 is ignored first because its default action would end the child. raise() and
        // kill() are both tried, as they can reach the kernel by different system calls.
        QTest::newRow("a signal to itself") << Attempt([] {
            ::signal(SIGUSR1, SIG_IGN);
            return ::raise(SIGUSR1) == 0 && ::kill(::getpid(), SIGUSR1) == 0;
        });
        // join() returns after the thread has finished, so ran can be read without a lock.
        QTest::newRow("start a thread") << Attempt([] {
            bool ran = false;
            std::thread([&ran] { ran = true; }).join();
            return ran;
        });
    }
    void allowed()
    {
        QFETCH(Attempt, attempt);
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer's own thread makes every process multi-threaded,
        // and it refuses new threads in a forked child of one.
        if (QByteArray(QTest::currentDataTag()) == "start a thread")
            QSKIP("ThreadSanitizer refuses threads after fork");
#endif
        QCOMPARE(InConfinedChild(attempt), 1);
    }

    // A player with no memory to hand its sound over in plays it itself,
    // and keeps what the sound server needs.
    void soundOfItsOwn_data()
    {
        // Both attempts also stand in refused_data(), where they must fail. Run here with
        // soundOfItsOwn set, they must work, so the two tests together show that the flag makes
        // the difference.
        QTest::addColumn<Attempt>("attempt");
        QTest::newRow("connect to a unix socket by path")
            << Attempt([] { return ConnectUnix(g_places.socketPath); });
        QTest::newRow("shared memory in /dev/shm") << Attempt(WriteInShm);
    }
    void soundOfItsOwn()
    {
        QFETCH(Attempt, attempt);
        QCOMPARE(InConfinedChild(attempt, true), 1);
    }

private:
    // Runs in the unconfined test process. A file that can't be opened gives an empty array, which
    // differs from the expected text, so a removed or renamed file fails the comparison too.
    static QByteArray testsupportRead(const QByteArray& path)
    {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A core application without a GUI is enough here, so no display is needed. The .moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstPlayerConfinement)
#include "tst_player_confinement.moc"
