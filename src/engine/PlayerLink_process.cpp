// The player as a process of its own (corvanite-play), in a process group of
// its own so that ending it ends whatever it started.
#include "PlayerLink.h"

#include "helper_program.h"
#include "private_folder.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#endif

namespace {

#if defined(_WIN32)
constexpr char kPlayerFile[] = "corvanite-play.exe";
#else
constexpr char kPlayerFile[] = "corvanite-play";
#endif

// The program to start: the one named, or the one beside us.
std::string PlayerProgram(const std::string& named)
{
    if (!named.empty())
        return named;
    const std::string found = corvanite::FindHelperProgram(kPlayerFile);
    return found.empty() ? std::string(kPlayerFile) : found;
}

#if !defined(_WIN32)
// The player's stderr is a pipe, never the user's terminal (which a decoder
// taken over could type into): what it says is copied to ours, with any
// control byte but a line end or a tab shown as '?', so that nothing it says
// moves the cursor, sets a title or reaches the clipboard (OSC 52). At most
// kMostErrorBytes of each player are copied (a player taken over could fill
// the user's log, or the journal, at the pipe's speed); the rest is read and
// dropped, said once as it starts and counted at the end. Ends at the pipe's
// end: the player's, since its whole group is killed.
constexpr std::size_t kMostErrorBytes = 64 * 1024;

void CopyErrors(int fd)
{
    char bytes[16384];
    std::size_t copied = 0;
    unsigned long long dropped = 0;
    for (;;) {
        const ssize_t got = read(fd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const std::size_t take = std::min(static_cast<std::size_t>(got), kMostErrorBytes - copied);
        for (std::size_t i = 0; i < take; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
                bytes[i] = '?';
        }
        if (take > 0) {
            std::fwrite(bytes, 1, take, stderr);
            copied += take;
        }
        if (take < static_cast<std::size_t>(got)) {
            if (dropped == 0)
                std::fprintf(stderr,
                             "\ncorvanite: the player has said %zu bytes; the rest "
                             "is dropped\n",
                             kMostErrorBytes);
            dropped += static_cast<std::size_t>(got) - take;
        }
        std::fflush(stderr);
    }
    if (dropped > 0)
        std::fprintf(stderr, "corvanite: %llu bytes the player said were dropped\n", dropped);
    close(fd);
}

// Nothing of the session that the player has no use for: no display server
// (its pictures go to memory), no session bus, no session manager; and
// where its sound goes to memory too, no sound server (PulseAudio's and
// PipeWire's addresses, and the runtime folder their sockets are in).
bool KeptForPlayer(std::string_view entry, bool sound)
{
    const auto starts = [entry](const char* name) { return entry.rfind(name, 0) == 0; };
    for (const char* name :
         {"DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY=", "DBUS_SESSION_BUS_ADDRESS=",
          "DBUS_STARTER_ADDRESS=", "DBUS_STARTER_BUS_TYPE=", "SESSION_MANAGER="})
        if (starts(name))
            return false;
    if (sound)
        for (const char* name : {"PULSE_", "PIPEWIRE_", "XDG_RUNTIME_DIR="})
            if (starts(name))
                return false;
    return true;
}
#endif

void TellUnstartable(const std::string& program)
{
    static bool told = false;
    if (!std::exchange(told, true))
        std::fprintf(stderr, "corvanite: cannot start %s; playback is unavailable\n",
                     program.c_str());
}

} // namespace

#if defined(_WIN32)

bool StartPlayer(const std::string& named, PlayerLink& link)
{
    const std::string program = PlayerProgram(named);
    // One duplex named pipe: its client end is the player's stdin and
    // stdout, as a socket is elsewhere.
    static long serial = 0;
    const std::wstring name = L"\\\\.\\pipe\\corvanite-play-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++serial);
    HANDLE ours = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    if (ours == INVALID_HANDLE_VALUE)
        return false;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE theirs = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherit,
                                OPEN_EXISTING, 0, nullptr);
    if (theirs == INVALID_HANDLE_VALUE) {
        CloseHandle(ours);
        return false;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = theirs;
    startup.hStdOutput = theirs;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // The job ends the player and all it started when it is closed.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    std::wstring wide(program.size() + 1, L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(
        CP_UTF8, 0, program.c_str(), -1, wide.data(), static_cast<int>(wide.size()))));
    std::wstring command = L"\"" + std::wstring(wide.c_str()) + L"\"";
    link.folder = corvanite::MakePrivateFolder();
    if (!link.folder.empty()) {
        std::wstring folder(link.folder.size() + 1, L'\0');
        folder.resize(static_cast<std::size_t>(MultiByteToWideChar(
            CP_UTF8, 0, link.folder.c_str(), -1, folder.data(), static_cast<int>(folder.size()))));
        command += L" --folder \"" + std::wstring(folder.c_str()) + L"\"";
    }
    PROCESS_INFORMATION process{};
    const BOOL made = CreateProcessW(wide.c_str(), command.data(), nullptr, nullptr, TRUE,
                                     CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    CloseHandle(theirs);
    if (!made) {
        corvanite::RemovePrivateFolder(std::exchange(link.folder, std::string()));
        CloseHandle(ours);
        CloseHandle(job);
        TellUnstartable(program);
        return false;
    }
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    link.fd = _open_osfhandle(reinterpret_cast<intptr_t>(ours), _O_BINARY);
    link.pid = GetProcessId(process.hProcess);
    link.thread = job;
    return link.fd >= 0;
}

std::string EndPlayer(PlayerLink& link, int graceMs)
{
    HANDLE job = static_cast<HANDLE>(link.thread);
    if (!job)
        return {};
    HANDLE ours = reinterpret_cast<HANDLE>(_get_osfhandle(link.fd));
    FlushFileBuffers(ours);
    DisconnectNamedPipe(ours); // the player's input ends
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    for (int waited = 0; waited < graceMs; waited += 5) {
        QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                  nullptr);
        if (info.ActiveProcesses == 0)
            break;
        Sleep(5);
    }
    const bool exited = info.ActiveProcesses == 0;
    TerminateJobObject(job, 1);
    CloseHandle(job);
    link.thread = nullptr;
    return exited ? "exited" : "terminated";
}

long long PlayerCpuMs(const PlayerLink&)
{
    return -1;
}

#else

bool StartPlayer(const std::string& named, PlayerLink& link)
{
    const std::string program = PlayerProgram(named);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The player's end becomes its stdin and stdout (dup2 clears CLOEXEC).
    posix_spawn_file_actions_adddup2(&files, ends[1], 0);
    posix_spawn_file_actions_adddup2(&files, ends[1], 1);
    posix_spawn_file_actions_adddup2(&files, errors[1], 2);
    // The memories it shares with the engine as its descriptors 3 to 5,
    // each flag naming its number. Copies above those first, so that no
    // move puts one over another still to move.
    int shared[] = {link.pictures, link.sound, link.soundWake};
    for (int& fd : shared)
        fd = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 16) : -1;
    const auto closeShared = [&shared] {
        for (const int fd : shared)
            if (fd >= 0)
                close(fd);
    };
    static const char* const kFlags[] = {"--pictures", "--sound", "--sound-wake"};
    std::vector<std::string> flags;
    std::vector<std::string> numbers;
    int next = 3;
    for (std::size_t i = 0; i < std::size(shared); ++i)
        if (shared[i] >= 0) {
            flags.emplace_back(kFlags[i]);
            numbers.push_back(std::to_string(next));
            posix_spawn_file_actions_adddup2(&files, shared[i], next++);
        }
    // Nothing else of ours: a descriptor some library opened without
    // CLOEXEC (a connection, a file) is not the player's to hold.
    posix_spawn_file_actions_addclosefrom_np(&files, next);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own, and so a group of its own: ending the group
    // ends all it started, and it has no controlling terminal. Default
    // signal handling, whatever the player's own is.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Its folder, made here so that the player never makes one itself.
    link.folder = corvanite::MakePrivateFolder();
    std::string folderFlag = "--folder";
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    if (!link.folder.empty())
        argv.insert(argv.end(), {folderFlag.data(), link.folder.data()});
    for (std::size_t i = 0; i < flags.size(); ++i)
        argv.insert(argv.end(), {flags[i].data(), numbers[i].data()});
    argv.push_back(nullptr);
    extern char** environ;
    std::vector<char*> environment;
    for (char** each = environ; *each; ++each)
        if (KeptForPlayer(*each, link.sound >= 0))
            environment.push_back(*each);
    // libvlc loads its sound server's client as it makes its media player,
    // before the sound is handed over: with no runtime folder it would try
    // to make one in the temporary folder, which it may not, and say so.
    // Its own folder stands in, with no server in it.
    std::string runtime = "PULSE_RUNTIME_PATH=" + link.folder;
    if (link.sound >= 0 && !link.folder.empty())
        environment.push_back(runtime.data());
    environment.push_back(nullptr);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, program.c_str(), &files, &attributes, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    closeShared();
    close(ends[1]);
    close(errors[1]);
    if (error != 0) {
        close(ends[0]);
        close(errors[0]);
        corvanite::RemovePrivateFolder(std::exchange(link.folder, std::string()));
        TellUnstartable(program);
        return false;
    }
    link.fd = ends[0];
    link.pid = pid;
    link.errors = std::make_shared<std::thread>(CopyErrors, errors[0]);
    return true;
}

std::string EndPlayer(PlayerLink& link, int graceMs)
{
    if (link.pid <= 0)
        return {};
    const pid_t pid = static_cast<pid_t>(link.pid);
    // Its input ends: it releases libvlc and exits, if libvlc lets it.
    shutdown(link.fd, SHUT_WR);
    // Waited for without reaping it: while it is not reaped its pid, and so
    // its group's, cannot be given to another process, which the kill below
    // would reach.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The whole group: what the player started goes with it. Its group is
    // its pid, never ours, so this cannot reach the player's own processes.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Its group is gone, and with it every writer of its stderr.
    if (link.errors && link.errors->joinable())
        link.errors->join();
    link.pid = 0;
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

long long PlayerCpuMs(const PlayerLink& link)
{
#if defined(__linux__)
    if (link.pid <= 0)
        return -1;
    const std::string path = "/proc/" + std::to_string(link.pid) + "/stat";
    FILE* in = std::fopen(path.c_str(), "re");
    if (!in)
        return -1;
    char text[1024];
    const std::size_t got = std::fread(text, 1, sizeof text - 1, in);
    std::fclose(in);
    text[got] = '\0';
    // Past the name, which may hold anything but ends at the last ')':
    // state, then ten numbers, then user and system time in clock ticks.
    const char* at = std::strrchr(text, ')');
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (!at || std::sscanf(at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                           &system) != 2)
        return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<long long>((user + system) * 1000 / ticks) : -1;
#else
    (void)link;
    return -1;
#endif
}

#endif
