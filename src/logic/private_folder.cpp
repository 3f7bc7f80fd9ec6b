#include "private_folder.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvanite {

namespace fs = std::filesystem;

namespace {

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
        const fs::path folder = base / ("corvanite-play-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(folder, error))
            return folder.u8string();
    }
    return {};
#else
    // mkdtemp makes it 0700, whatever the umask.
    std::string name = (base / "corvanite-play-XXXXXX").string();
    return ::mkdtemp(name.data()) ? name : std::string();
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
