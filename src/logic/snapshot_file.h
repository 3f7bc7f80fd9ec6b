// Writing a snapshot so that the target is either as it was or holds a whole
// new picture: libvlc writes into a file of ours beside the target, which
// replaces the target only once it is a whole PNG. Paths are the file
// system's bytes (UTF-8 on Windows). No Qt: the engine's worker calls these.
#pragma once

#include <string>

namespace corvanite {

// Makes a new, empty file beside target (same folder, a hidden name of ours,
// created exclusively, with the mode new files get). Returns its path, or ""
// when the folder takes no new file (read-only, missing, full of inodes).
std::string MakeSnapshotTemp(const std::string& target);

// Whether the file holds a whole PNG: the signature first and the IEND chunk
// last. A write cut short (a full disk) fails this.
bool IsWholePng(const std::string& path);

// Ends a snapshot written to temp: when it is whole, it takes target's place
// (an existing target's permissions kept) in one rename; otherwise, or when
// the rename fails, temp is removed and target left as it was. True when
// target now holds the new picture.
bool CommitSnapshot(const std::string& temp, const std::string& target);

} // namespace corvanite
