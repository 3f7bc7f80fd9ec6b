#include "media_source.h"

#include "text.h"

#include <cerrno>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/vfs.h>
#endif

namespace corvanite {

std::string LocalFileOf(std::string_view utf8)
{
    if (!StartsWithNoCase(utf8, "file://")) {
        // Any other scheme is an address; a bare path is a file.
        if (HasUrlScheme(std::u16string(utf8.begin(), utf8.end())))
            return {};
        return std::string(utf8);
    }
    std::string_view rest = utf8.substr(7);
    // file://host/path: only the local host names a file here.
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return {};
    rest = rest.substr(slash);
    // libvlc opens the path without its query and fragment: so is it read.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigitValue(rest[i + 1]) >= 0 &&
            HexDigitValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(HexDigitValue(rest[i + 1]) * 16 + HexDigitValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

#if !defined(_WIN32)
namespace {
// statfs's names for procfs and sysfs (linux/magic.h).
constexpr long kProcMagic = 0x9fa0;
constexpr long kSysfsMagic = 0x62656572;
} // namespace
#endif

bool PlaysAsFile(const std::string& localFile)
{
    if (localFile.empty())
        return true;
    // A NUL (file:///a%00b) ends the name where the system and libvlc read
    // it: another file would open.
    if (localFile.find('\0') != std::string::npos)
        return false;
#if defined(_WIN32)
    struct _stat64 info;
    if (_stat64(localFile.c_str(), &info) != 0)
        return true;
    return (info.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat info;
    if (stat(localFile.c_str(), &info) != 0)
        return true; // missing, or unreadable: libvlc says so at once
    if (!S_ISREG(info.st_mode))
        return false;
    // The kernel's own files (/proc/self/mem, /proc/self/environ, /sys) are
    // plain by their mode but are no media: a process's memory and secrets.
    struct statfs where;
    if (statfs(localFile.c_str(), &where) == 0 &&
        (where.f_type == kProcMagic || where.f_type == kSysfsMagic))
        return false;
    return true;
#endif
}

bool MissingLocalFile(std::string_view address)
{
    const std::string file = LocalFileOf(address);
    if (file.empty() || file.find('\0') != std::string::npos)
        return false;
#if defined(_WIN32)
    struct _stat64 info;
    return _stat64(file.c_str(), &info) != 0 && errno == ENOENT;
#else
    struct stat info;
    return stat(file.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
#endif
}

bool IsNetworkAddress(std::string_view address)
{
    static constexpr std::string_view kSchemes[] = {
        "http", "https", "ftp",  "ftps", "sftp", "rtsp", "rtsps", "rtp", "rtmp", "rtmps",
        "udp",  "mms",   "mmsh", "mmst", "mmsu", "srt",  "smb",   "nfs", "tcp"};
    const std::size_t end = address.find("://");
    // Text with no "://", or with nothing before it, has no scheme to compare.
    if (end == std::string_view::npos || end == 0)
        return false;
    std::string scheme(address.substr(0, end));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The whole scheme must match: "httpx" is not taken for "http".
    for (const std::string_view known : kSchemes)
        if (scheme == known)
            return true;
    return false;
}

bool ListedItemPlays(std::string_view itemAddress, bool listFromNetwork)
{
    if (itemAddress.find('\0') != std::string_view::npos)
        return false;
    if (IsNetworkAddress(itemAddress))
        return true;
    if (listFromNetwork || !StartsWithNoCase(itemAddress, "file://"))
        return false;
    const std::string file = LocalFileOf(itemAddress);
    return !file.empty() && PlaysAsFile(file);
}

} // namespace corvanite
