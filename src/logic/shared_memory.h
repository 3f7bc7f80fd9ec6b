// Memory shared with the playback process: made here, handed to it as a
// descriptor, and sealed so that its size can never change (a player that
// shrank it would fault the window as it read).
#pragma once

#include <cstddef>

namespace corvanite {

// -1 where the platform has none, or it cannot be made.
int MakeSealedMemory(const char* name, std::size_t bytes);
// Maps it, read and write, shared; nullptr on failure or another size.
void* MapSealedMemory(int fd, std::size_t bytes);
void UnmapSealedMemory(void* memory, std::size_t bytes);

} // namespace corvanite
