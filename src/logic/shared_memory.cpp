/*
 * Creates an anonymous memory file of fixed size on Linux and maps it by descriptor. On other
 * platforms creation and mapping report failure, so a caller has to handle -1 and nullptr.
 */
#include "shared_memory.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvanite {

#if defined(__linux__)

int MakeSealedMemory(const char* name, std::size_t bytes)
{
    const int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    // The size comes first: once sealed against growing, the empty file could not be given one.
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    // The caller owns the descriptor and closes it.
    return fd;
}

void* MapSealedMemory(int fd, std::size_t bytes)
{
    struct stat about
    {
    };
    // Touching pages past the file's end would raise SIGBUS, so the size must match exactly.
    if (fd < 0 || fstat(fd, &about) != 0 || about.st_size != static_cast<off_t>(bytes))
        return nullptr;
    // Pages are made as they are first written: what is never used costs
    // nothing.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void UnmapSealedMemory(void* memory, std::size_t bytes)
{
    if (memory)
        munmap(memory, bytes);
}

#else

int MakeSealedMemory(const char*, std::size_t)
{
    return -1;
}

void* MapSealedMemory(int, std::size_t)
{
    return nullptr;
}

void UnmapSealedMemory(void*, std::size_t) {}

#endif

} // namespace corvanite
