/*
 * Locates a helper from the running program's own path, trying that program's folder first and the
 * libexec folder second. When the own path cannot be read, ThisProgram returns an empty string; it
 * holds no separator, so the search ends with an empty result too.
 */
#include "helper_program.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

// The libexec folder relative to the folder of the installed player, set by
// the build from its install folders.
#ifndef CORVANITE_HELPER_FROM_BIN
#define CORVANITE_HELPER_FROM_BIN "../libexec/corvanite"
#endif

namespace corvanite {
namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string ThisProgram()
{
#if defined(_WIN32)
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A return equal to the buffer size means the path was cut short, so it is refused.
    if (n == 0 || n == MAX_PATH)
        return {};
    char utf8[4 * MAX_PATH];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), utf8,
                                          sizeof utf8, nullptr, nullptr);
    return bytes > 0 ? std::string(utf8, static_cast<std::size_t>(bytes)) : std::string();
#else
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no terminating NUL; the string is built from the returned length.
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
#endif
}

bool IsProgram(const std::string& path)
{
#if defined(_WIN32)
    // Mode 0 asks only whether the name exists.
    return _access(path.c_str(), 0) == 0;
#else
    return access(path.c_str(), X_OK) == 0;
#endif
}

} // namespace

std::string FindHelperProgram(std::string_view fileName)
{
    const std::string self = ThisProgram();
    const std::size_t cut = self.find_last_of(kSeparator);
    if (cut == std::string::npos)
        return {};
    // Keeps the trailing separator, so a file name or relative folder can be appended directly.
    const std::string folder = self.substr(0, cut + 1);
    std::string libexec = CORVANITE_HELPER_FROM_BIN;
    // The build's setting is written with forward slashes; this turns them into the platform's
    // separator.
    for (char& c : libexec)
        if (c == '/')
            c = kSeparator;
    for (const std::string& candidate :
         {folder + std::string(fileName), folder + libexec + kSeparator + std::string(fileName)})
        if (IsProgram(candidate))
            return candidate;
    return {};
}

} // namespace corvanite
