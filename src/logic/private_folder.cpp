/*
 * Makes, sweeps up and deletes the folders a player process writes into. Making and sweeping both
 * start from Base, and the process id that MakePrivateFolder puts in a name is what
 * RemoveStalePrivateFolders later reads back, so the two must agree on the name's form. On Windows
 * the sweep does nothing.
 */
#include "private_folder.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvanite {

namespace fs = std::filesystem;

namespace {

// An empty path means no usable parent folder was found.
fs::path Base()
{
#if !defined(_WIN32)
    // The user's own tmpfs: no other user can list it, and it goes with the session.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        struct stat info = {};
        if (*runtime == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_uid == ::getuid())
            return runtime;
    }
#endif
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    return error ? fs::path() : temp;
}

} // namespace

std::string MakePrivateFolder()
{
    const fs::path base = Base();
    if (base.empty())
        return {};
#if defined(_WIN32)
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        // create_directory returns false for a folder that already exists, so a taken name leads
        // to another random number.
        const fs::path folder = base / ("corvanite-play-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(folder, error))
            return folder.u8string();
    }
    return {};
#else
    // mkdtemp makes it 0700, whatever the umask.
    std::string name =
        (base / ("corvanite-play-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp overwrites the six X in place, so name then holds the real path.
    return ::mkdtemp(name.data()) ? name : std::string();
#endif
}

void RemoveStalePrivateFolders()
{
#if !defined(_WIN32)
    const fs::path base = Base();
    std::error_code error;
    fs::directory_iterator entries(base, error);
    if (error)
        return;
    constexpr std::string_view kPrefix = "corvanite-play-";
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, kPrefix.size(), kPrefix) != 0)
            continue;
        char* end = nullptr;
        // "corvanite-play-1234-ab12cd" gives 1234 and leaves end at the dash. Zero and negative
        // numbers must be skipped, since kill would take them for process groups. lstat does not
        // follow a link, so a link is never taken for a folder.
        const long pid = std::strtol(name.c_str() + kPrefix.size(), &end, 10);
        struct stat info = {};
        if (pid <= 0 || !end || *end != '-' || ::lstat(entry.path().c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        // Signal 0 delivers nothing and just tests for the process. Only ESRCH proves it is gone:
        // EPERM means it runs under another user, and a reused id keeps the folder.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), error);
    }
#endif
}

void RemovePrivateFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    std::error_code error;
#if defined(_WIN32)
    fs::remove_all(fs::u8path(folder), error);
#else
    fs::remove_all(fs::path(folder), error);
#endif
}

} // namespace corvanite
