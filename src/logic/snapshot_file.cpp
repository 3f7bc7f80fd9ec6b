#include "snapshot_file.h"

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

int Close(int fd)
{
#if defined(_WIN32)
    return _close(fd);
#else
    return ::close(fd);
#endif
}

} // namespace

bool IsWholePng(std::string_view png)
{
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    // Length 0, "IEND", and its CRC: the same 12 bytes in every PNG.
    static constexpr std::string_view kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png.size() >= kSignature.size() + kEnd.size() &&
           png.substr(0, kSignature.size()) == kSignature &&
           png.substr(png.size() - kEnd.size()) == kEnd;
}

bool PlacePicture(std::string_view png, const std::string& target)
{
    if (!IsWholePng(png))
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
    const bool copied = WriteWhole(fd, png.data(), png.size());
    const bool closed = Close(fd) == 0;
    // Every byte was written: the file is as whole as the picture.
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
