// The playback process's private folder: the one place it may write (what
// libvlc writes of its own), made by the engine for each player and removed once that
// player has ended. Paths are the file system's bytes. No Qt.
#pragma once

#include <string>

namespace corvanite {

// A new, empty folder only this user can enter (0700), in the user's
// runtime folder ($XDG_RUNTIME_DIR) or else the system's temporary one,
// named after this process (corvanite-play-PID-XXXXXX). "" when none can be
// made.
std::string MakePrivateFolder();

// Removes the folders MakePrivateFolder made for a process that has since
// died without removing them (a player program killed outright): this
// user's, named after a process that no longer runs.
void RemoveStalePrivateFolders();

// Removes folder and whatever is in it; "" does nothing.
void RemovePrivateFolder(const std::string& folder);

} // namespace corvanite
