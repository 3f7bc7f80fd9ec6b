/*
 * Turns the kernel's CD-ROM listing into device names sorted by number, then pairs the first of
 * them with its mount point. Both steps work on text the caller has already read, so nothing here
 * opens a device. FirstOpticalDrive takes the front of the list as it comes, so it relies on the
 * order ParseCdromInfo gives.
 */
#include "drives.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace corvanite {

namespace {

// The number after a device name's letters ("sr12" -> 12), or -1.
long DriveNumber(const std::string& name)
{
    const auto pos = name.find_first_of("0123456789");
    if (pos == std::string::npos || pos == 0)
        return -1;
    // From the first digit on, only digits may follow: "sr1a" gives -1 and is left out of the
    // list.
    for (std::size_t i = pos; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return -1;
    return std::strtol(name.c_str() + pos, nullptr, 10);
}

// /proc/self/mounts escapes blanks and the like as \ooo octal.
std::string UnescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The size check leaves room for three characters after the backslash; when the rest of
        // the field is all octal digits the search returns npos, which also passes.
        const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                           field.find_first_not_of("01234567", i + 1) >= i + 4;
        if (octal) {
            // "\040" becomes 32, a blank; the loop's own step then skips the backslash.
            out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

std::vector<std::string> ParseCdromInfo(const std::string& infoText)
{
    std::vector<std::string> drives;
    std::istringstream lines(infoText);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("drive name:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(11));
        std::string name;
        while (fields >> name)
            if (DriveNumber(name) >= 0)
                drives.push_back(name);
    }
    // Compared as numbers, sr2 comes before sr10; as text it would come after.
    std::stable_sort(drives.begin(), drives.end(), [](const std::string& a, const std::string& b) {
        return DriveNumber(a) < DriveNumber(b);
    });
    return drives;
}

std::optional<OpticalDrive> FirstOpticalDrive(const std::vector<std::string>& drives,
                                              const std::string& mountsText)
{
    if (drives.empty())
        return std::nullopt;
    OpticalDrive drive;
    drive.device = "/dev/" + drives.front();
    // Stays the device node unless a mount line below matches.
    drive.startDir = drive.device;
    std::istringstream lines(mountsText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        if (!(fields >> device >> mountPoint))
            continue;
        if (UnescapeMountField(device) == drive.device) {
            drive.startDir = UnescapeMountField(mountPoint);
            break;
        }
    }
    return drive;
}

} // namespace corvanite
