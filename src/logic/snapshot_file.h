// Putting a snapshot in place so that the target is either as it was or
// holds a whole new picture: libvlc writes it in the player's private
// folder; the engine copies it into a file of ours beside the target, which
// replaces the target only once it is a whole PNG. Paths are the file
// system's bytes (UTF-8 on Windows). No Qt: the engine's threads call these.
#pragma once

#include <string>

namespace corvanite {

// Whether the file holds a whole PNG: the signature first and the IEND chunk
// last. A write cut short (a full disk, a player killed) fails this.
bool IsWholePng(const std::string& path);

// Puts picture, when it is a whole PNG, at target: copied into a new file
// beside it (hidden, named after it, created exclusively), which replaces it
// in one rename. That file has the mode of the target it replaces from its
// creation on, or 0600 for a new target: no one reads the picture whom the
// target would not let. On any failure (no picture, a read-only or full
// folder, a target that is no longer a plain file or a missing one: a link,
// a FIFO, a device or a folder put in its place) the file is removed and the
// target left as it was. picture is
// removed in every case. True when target now holds the new picture.
bool PlaceSnapshot(const std::string& picture, const std::string& target);

} // namespace corvanite
