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

// Opens a new file at path for writing, only if nothing is there, with
// exactly mode (the umask may only narrow a creation; it is set again).
int CreateExclusive(const fs::path& path, unsigned mode)
{
#if defined(_WIN32)
    (void)mode;
    return _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode & 0600);
    if (fd >= 0 && ::fchmod(fd, mode) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
#endif
}

bool WriteWhole(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
#if defined(_WIN32)
        const int wrote = _write(fd, data, static_cast<unsigned>(size));
#else
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
#endif
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

FILE* OpenForReading(const fs::path& path)
{
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// Copies from into the open file fd; false on any read or write failure.
bool CopyInto(const fs::path& from, int fd)
{
    FILE* in = OpenForReading(from);
    if (!in)
        return false;
    std::array<char, 65536> block{};
    bool copied = true;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got > 0 && !WriteWhole(fd, block.data(), got)) {
            copied = false;
            break;
        }
        if (got < block.size()) {
            copied = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    return copied;
}

int Close(int fd)
{
#if defined(_WIN32)
    return _close(fd);
#else
    return ::close(fd);
#endif
}

} // namespace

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
    FILE* in = OpenForReading(file);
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

bool PlaceSnapshot(const std::string& picture, const std::string& target)
{
    const fs::path from = Native(picture);
    struct Consumed
    {
        const fs::path& path;
        ~Consumed()
        {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } consumed{from};
    if (!IsWholePng(picture))
        return false;
    const fs::path to = Native(target);
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    // A replaced picture keeps who may read it; a new one is the user's alone.
    std::error_code error;
    const fs::file_status old = fs::status(to, error);
    const unsigned mode = !error && fs::is_regular_file(old)
                              ? static_cast<unsigned>(old.permissions()) & 07777
                              : 0600;
    std::random_device seed;
    std::mt19937 random(seed());
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        // Hidden, and named after the target, so that a user who sees one
        // left by a crash knows what it was.
        fs::path name(".");
        name += to.filename();
        name += std::string(".") + suffix + ".part";
        temp = folder / name;
        fd = CreateExclusive(temp, mode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const bool copied = CopyInto(from, fd);
    const bool closed = Close(fd) == 0;
    // Every byte read was written: the copy is as whole as the picture.
    if (!copied || !closed) {
        fs::remove(temp, error);
        return false;
    }
    // What the user was asked about may have been swapped since for a link
    // (which a rename would replace: a link stays), a FIFO, a device or a
    // folder: refused, as at the question. The name is looked at, not
    // followed.
    const fs::file_status now = fs::symlink_status(to, error);
    if (!error && now.type() != fs::file_type::regular) {
        fs::remove(temp, error);
        return false;
    }
    if (error && error != std::errc::no_such_file_or_directory) {
        fs::remove(temp, error);
        return false;
    }
    fs::rename(temp, to, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

} // namespace corvanite
