// Writing to the connection between the engine and its player process, from
// either end. Header only: the engine and the player each build it into their
// own layer.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#if defined(_WIN32)
#include <io.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace player {

// Writes all of text; false once the other end has gone, and the rest is
// lost. MSG_NOSIGNAL: an end that has just closed must not raise SIGPIPE,
// which would take the player's program with it (or a test that runs the
// player on a thread). A pipe (the player run by hand) is written as such.
inline bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
#if defined(_WIN32)
        const int n = _write(fd, text.data() + done, static_cast<unsigned>(text.size() - done));
#else
        ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)
            n = write(fd, text.data() + done, text.size() - done);
#endif
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace player
