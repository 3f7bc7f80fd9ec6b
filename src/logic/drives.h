// Finding the first optical drive. Linux has no drive letters: the kernel
// lists its CD-ROM drives in /proc/sys/dev/cdrom/info, and they are examined
// in the order sr0, sr1, ... (by number, not by text).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvanite {

// Device names ("sr0", "sr1", ...) from the text of /proc/sys/dev/cdrom/info,
// in ascending numeric order; empty when there is none or the text is garbage.
std::vector<std::string> ParseCdromInfo(const std::string& infoText);

// A drive and where the file dialog starts for it: its mount point when the
// drive is mounted, else the device node itself.
struct OpticalDrive
{
    std::string device;   // "/dev/sr0"
    std::string startDir; // "/media/cdrom0" or "/dev/sr0"
};

// mounts: the text of /proc/self/mounts (fields: device, mount point, ...).
// Only the first listed drive is considered; the rest are never examined.
std::optional<OpticalDrive> FirstOpticalDrive(const std::vector<std::string>& drives,
                                              const std::string& mountsText);

} // namespace corvanite
