// The playback process's second system-call filter, once libvlc is set up
// and before any media: what a taken-over decoder could use against the
// desktop and the kernel, and libvlc with its pictures and sound handed to
// the window never does. For every thread at once
// (TSYNC): libvlc's own have started by then.
#include "Confinement.h"

#if defined(__linux__) && defined(CORVANITE_HAVE_SECCOMP)
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace player {

#if defined(__linux__) && defined(CORVANITE_HAVE_SECCOMP)

namespace {

// Refused outright (EPERM).
constexpr const char* kNarrowedCalls[] = {
    // Interfaces it has no use for, through which sockets and memory escape
    // a filter's rules.
    "io_uring_setup", "io_uring_enter", "io_uring_register", "userfaultfd", "personality",
    // Name spaces and new mounts.
    "unshare", "setns", "fsopen", "fsmount", "fsconfig", "fspick", "open_tree", "move_mount",
    // Who may read or run a file, its times and attributes, and its length
    // by path: a user's files keep theirs (Landlock of Debian 12's kernel
    // cannot refuse these; a file the player opened keeps ftruncate).
    "truncate", "chmod", "fchmod", "fchmodat", "chown", "fchown", "lchown", "fchownat", "utime",
    "utimes", "futimesat", "utimensat", "setxattr", "lsetxattr", "fsetxattr", "removexattr",
    "lremovexattr", "fremovexattr",
    // Signals by thread id alone or through pidfds: no one else's.
    "tkill", "pidfd_open", "pidfd_send_signal"};

bool Refuse(scmp_filter_ctx filter, const char* name, int error, unsigned count = 0,
            scmp_arg_cmp first = {})
{
    const int call = seccomp_syscall_resolve_name(name);
    if (call == __NR_SCMP_ERROR)
        return true; // not on this architecture
    return count == 0 ? seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), call, 0) == 0
                      : seccomp_rule_add(filter, SCMP_ACT_ERRNO(error), call, 1, first) == 0;
}

// The kernel reads these arguments as 32 bits (an int, an unsigned int), a
// filter sees all 64: a rule compares the lower half only, and a call with
// the upper half set is refused whatever the lower says, as no caller of
// ours makes one.
constexpr scmp_datum_t kLow = 0xffffffffu;
scmp_arg_cmp Low32Is(unsigned arg, scmp_datum_t value)
{
    return scmp_arg_cmp{arg, SCMP_CMP_MASKED_EQ, kLow, value};
}
bool RefuseUpperHalf(scmp_filter_ctx filter, const char* name, unsigned arg)
{
    return Refuse(filter, name, EPERM, 1, scmp_arg_cmp{arg, SCMP_CMP_GT, kLow, 0});
}

} // namespace

bool Narrow(bool soundOfItsOwn)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    bool made = seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
    for (const char* name : kNarrowedCalls)
        made = Refuse(filter, name, EPERM) && made;
    // clone3 takes its flags in memory, out of a filter's sight: refused as
    // missing, so that glibc starts threads with clone, whose flags are seen.
    made = Refuse(filter, "clone3", ENOSYS) && made;
    for (const unsigned long flag : {CLONE_NEWNS, CLONE_NEWUSER, CLONE_NEWPID, CLONE_NEWNET,
                                     CLONE_NEWIPC, CLONE_NEWUTS, CLONE_NEWCGROUP})
        made = Refuse(filter, "clone", EPERM, 1, SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)) && made;
    // Typing into a terminal, and the Linux console's own requests.
    for (const unsigned long request : {TIOCSTI, TIOCLINUX})
        made = Refuse(filter, "ioctl", EPERM, 1, Low32Is(1, request)) && made;
    made = RefuseUpperHalf(filter, "ioctl", 1) && made;
    // Signals to itself only (raise, pthread_kill: its own pid as the
    // target); to another process or a process group, refused.
    const scmp_datum_t self = static_cast<scmp_datum_t>(getpid());
    for (const char* name : {"kill", "tgkill", "rt_sigqueueinfo", "rt_tgsigqueueinfo"})
        made = Refuse(filter, name, EPERM, 1, SCMP_A0(SCMP_CMP_NE, self)) && made;
    // Nor through a descriptor's owner, to whom the kernel sends SIGIO.
    for (const unsigned long command : {F_SETOWN, F_SETOWN_EX})
        made = Refuse(filter, "fcntl", EPERM, 1, Low32Is(1, command)) && made;
    made = RefuseUpperHalf(filter, "fcntl", 1) && made;
    // A file opened for reading only and truncated as it opens: Landlock
    // before version 3 (Debian 12's 6.1) sees a read, whatever the file.
    // Opens for writing are Landlock's to refuse or allow. openat2 takes
    // its flags in memory: refused as missing, glibc opens with openat.
    const scmp_datum_t readTruncating = O_ACCMODE | O_TRUNC;
    made = Refuse(filter, "openat", EPERM, 1,
                  SCMP_A2(SCMP_CMP_MASKED_EQ, readTruncating, O_RDONLY | O_TRUNC)) &&
           made;
    made = Refuse(filter, "open", EPERM, 1,
                  SCMP_A1(SCMP_CMP_MASKED_EQ, readTruncating, O_RDONLY | O_TRUNC)) &&
           made;
    made = Refuse(filter, "openat2", ENOSYS) && made;
    // Sockets of the network only: streams keep theirs, and the engine's
    // connection was made before. A socketpair reaches no one.
    if (!soundOfItsOwn)
        for (const int domain : {AF_UNIX, AF_NETLINK, AF_PACKET})
            made = Refuse(filter, "socket", EACCES, 1,
                          Low32Is(0, static_cast<scmp_datum_t>(domain))) &&
                   made;
    made = RefuseUpperHalf(filter, "socket", 0) && made;
    const bool loaded = made && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

#else

bool Narrow(bool)
{
    return false;
}

#endif

} // namespace player
