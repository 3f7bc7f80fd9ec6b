#include "Confinement.h"

#include <algorithm>

#if defined(__linux__)
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(CORVANITE_HAVE_SECCOMP)
#include <seccomp.h>
#endif
#endif

namespace player {

#if defined(__linux__)

namespace {

// Rights newer than Debian 12's headers (ABI 2), as the kernel numbers them.
constexpr std::uint64_t kTruncate = 1ULL << 14; // ABI 3

// Every right that changes the file system, and execution; reading is not
// handled, so stays as it was.
std::uint64_t HandledRights(int abi)
{
    std::uint64_t rights =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
        LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
        LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
        LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= kTruncate;
    return rights;
}

bool Allow(int ruleset, const char* path, std::uint64_t rights)
{
    const int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false; // a folder this machine has not: nothing to allow
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    const bool added =
        syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    close(fd);
    return added;
}

// The ruleset's attributes as ABI 6 has them; Debian 12's headers know the
// first field only.
struct RulesetAttributes
{
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0; // ABI 4; 0: the network as it was
    std::uint64_t scoped = 0;           // ABI 6
};
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;
constexpr std::uint64_t kScopeSignal = 1ULL << 1;

int ApplyLandlock(const std::string& folder, bool soundOfItsOwn, bool& scoped)
{
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi <= 0)
        return 0; // a kernel without it, or with it turned off
    const std::uint64_t handled = HandledRights(static_cast<int>(abi));
    RulesetAttributes attributes;
    attributes.handledAccessFs = handled;
    // Where the kernel can: no signal to a process outside, no connection
    // to an abstract socket made outside (the display server's, the bus's).
    scoped = abi >= 6;
    if (scoped)
        attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
    const std::size_t size = scoped ? sizeof attributes : sizeof attributes.handledAccessFs;
    int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0 && scoped) {
        scoped = false; // a kernel that turns the scopes down: the rest holds
        ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes,
                                           sizeof attributes.handledAccessFs, 0));
    }
    if (ruleset < 0)
        return 0;
    const std::uint64_t write = LANDLOCK_ACCESS_FS_WRITE_FILE | (handled & kTruncate);
    // Its own folder, whole (what libvlc writes of its own).
    if (!folder.empty())
        Allow(ruleset, folder.c_str(), handled & ~std::uint64_t(LANDLOCK_ACCESS_FS_EXECUTE));
    // Of the device nodes, only the null device (discarding) is written:
    // the picture and the sound go to the window's memory, so nothing
    // draws through /dev/dri or plays through /dev/snd, and a terminal is
    // never written. None is made. A process that plays its own sound also
    // writes the sound cards (ALSA, where no sound server plays) and shared
    // memory (/dev/shm, the sound server's transport), files made and
    // removed.
    Allow(ruleset, "/dev/null", write);
    if (soundOfItsOwn) {
        Allow(ruleset, "/dev/snd", write);
        Allow(ruleset, "/dev/shm",
              write | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_REMOVE_FILE);
    }
    const bool applied = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    scoped = scoped && applied;
    return applied ? static_cast<int>(abi) : 0;
}

#if defined(CORVANITE_HAVE_SECCOMP)
// Calls a player never makes: starting a program, reaching into another
// process, and the kernel-wide ones.
constexpr const char* kRefusedCalls[] = {"execve",
                                         "execveat",
                                         "ptrace",
                                         "process_vm_writev",
                                         "process_vm_readv",
                                         "init_module",
                                         "finit_module",
                                         "delete_module",
                                         "bpf",
                                         "kexec_load",
                                         "kexec_file_load",
                                         "add_key",
                                         "request_key",
                                         "keyctl",
                                         "mount",
                                         "umount2",
                                         "pivot_root",
                                         "reboot",
                                         "swapon",
                                         "swapoff"};

bool ApplySeccomp()
{
    // Everything else as before; these fail with EPERM. Calls of another
    // architecture (a 32-bit int 0x80) end the process.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    // A binary search over the calls rather than a list: every call the
    // player makes passes the filter.
    seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    bool made = true;
    for (const char* name : kRefusedCalls) {
        const int call = seccomp_syscall_resolve_name(name);
        if (call != __NR_SCMP_ERROR)
            made = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) == 0 && made;
    }
    const bool loaded = made && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}
#endif

// Every capability, from every set: a player started as root (as in CI)
// keeps its user id, but none of root's powers over files and processes.
void DropCapabilities()
{
    for (int cap = 0; cap <= 63; ++cap)
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno == EINVAL)
            break; // past the last this kernel has
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    syscall(SYS_capset, &header, none);
}

// Present where a sanitizer's runtime is linked into the program.
extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

// Memory the process may make its own (RLIMIT_DATA: its heap and private
// writable mappings; the shared pictures and sound are not counted): four
// times what libvlc takes for a 4K HEVC film at full speed on many cores,
// so that a decoder taken over cannot hold the machine's memory. Past it an
// allocation fails; the hard limit is lowered too, and without privileges
// no one in the process raises it again.
void LimitMemory()
{
    // The sanitizers' shadow memory is private data of terabytes: a process
    // that runs one (the tests' sanitizer builds, never shipped; the library
    // may be built without it while the program is not) goes without.
    if (&__asan_init || &__tsan_init)
        return;
    constexpr rlim_t kMostDataBytes = rlim_t(4) << 30;
    rlimit limit{};
    if (getrlimit(RLIMIT_DATA, &limit) != 0)
        return;
    limit.rlim_cur = std::min(limit.rlim_cur, kMostDataBytes);
    limit.rlim_max = std::min(limit.rlim_max, kMostDataBytes);
    setrlimit(RLIMIT_DATA, &limit);
}

} // namespace

Confinement Confine(const std::string& folder, bool soundOfItsOwn)
{
    Confinement done;
    LimitMemory();
    DropCapabilities();
    // Both Landlock and seccomp need it of a process without privileges.
    done.noNewPrivs = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    if (!done.noNewPrivs)
        return done;
    done.landlockAbi = ApplyLandlock(folder, soundOfItsOwn, done.scoped);
#if defined(CORVANITE_HAVE_SECCOMP)
    done.seccomp = ApplySeccomp();
#endif
    return done;
}

#else

Confinement Confine(const std::string&, bool)
{
    return {};
}

#endif

} // namespace player
