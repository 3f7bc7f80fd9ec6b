#include "snapshot_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace corvanite {

namespace {

namespace fs = std::filesystem;

fs::path Native(const std::string& bytes)
{
#if defined(_WIN32)
    return fs::u8path(bytes);
#else
    return fs::path(bytes);
#endif
}

// Creates path only if nothing is there; 0666 less the umask, as libvlc's
// own fopen would have made the target.
bool CreateExclusive(const fs::path& path)
{
#if defined(_WIN32)
    const int fd =
        _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd >= 0 && _close(fd) == 0;
#else
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    return fd >= 0 && ::close(fd) == 0;
#endif
}

} // namespace

std::string MakeSnapshotTemp(const std::string& target)
{
    const fs::path to = Native(target);
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        // Hidden, and named after the target, so that a user who sees one
        // left by a crash knows what it was.
        fs::path name(".");
        name += to.filename();
        name += std::string(".") + suffix + ".part";
        const fs::path temp = folder / name;
        if (CreateExclusive(temp))
            return temp.string();
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

bool IsWholePng(const std::string& path)
{
    static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                                '\r', '\n', 0x1a, '\n'};
    // Length 0, "IEND", and its CRC: the same 12 bytes in every PNG.
    static constexpr std::array<unsigned char, 12> kEnd = {0,   0,   0,    0,    'I',  'E',
                                                           'N', 'D', 0xae, 0x42, 0x60, 0x82};
    std::error_code error;
    const fs::path file = Native(path);
    const auto size = fs::file_size(file, error);
    if (error || size < kSignature.size() + kEnd.size())
        return false;
#if defined(_WIN32)
    FILE* in = _wfopen(file.c_str(), L"rb");
#else
    FILE* in = std::fopen(file.c_str(), "rb");
#endif
    if (!in)
        return false;
    std::array<unsigned char, 8> head{};
    std::array<unsigned char, 12> tail{};
    const bool read = std::fread(head.data(), 1, head.size(), in) == head.size() &&
                      std::fseek(in, -static_cast<long>(tail.size()), SEEK_END) == 0 &&
                      std::fread(tail.data(), 1, tail.size(), in) == tail.size();
    std::fclose(in);
    return read && head == kSignature && tail == kEnd;
}

bool CommitSnapshot(const std::string& temp, const std::string& target)
{
    std::error_code error;
    const fs::path from = Native(temp);
    const fs::path to = Native(target);
    if (!IsWholePng(temp)) {
        fs::remove(from, error);
        return false;
    }
    // A replaced picture keeps who may read it.
    const fs::file_status old = fs::status(to, error);
    if (!error && fs::is_regular_file(old))
        fs::permissions(from, old.permissions(), error);
    fs::rename(from, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove(from, ignored);
        return false;
    }
    return true;
}

} // namespace corvanite
