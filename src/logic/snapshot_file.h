// Putting a snapshot in place so that the target is either as it was or
// holds a whole new picture: the window encodes the picture it shows; the
// engine writes it into a file of ours beside the target, which replaces the
// target only once it is whole. Paths are the file system's bytes (UTF-8 on
// Windows). No Qt: the engine's threads call these.
#pragma once

#include <string>
#include <string_view>

namespace corvanite {

// Whether the bytes are a whole PNG: the signature first and the IEND chunk
// last.
bool IsWholePng(std::string_view png);

// Puts png, when it is a whole PNG, at target: written into a new file
// beside it (hidden, named after it, created exclusively), which replaces it
// in one rename. That file has the mode of the target it replaces from its
// creation on, or 0600 for a new target: no one reads the picture whom the
// target would not let. On any failure (no picture, a read-only or full
// folder, a target that is no longer a plain file or a missing one: a link,
// a FIFO, a device or a folder put in its place) the file is removed and the
// target left as it was. True when target now holds the new picture.
bool PlacePicture(std::string_view png, const std::string& target);

} // namespace corvanite
