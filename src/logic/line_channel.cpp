/*
 * Cuts a byte stream into lines and moves bytes over descriptors. ReadInto does one successful
 * read and appends it to the LineReader; the caller then calls Next until it returns More, since
 * one chunk may hold several lines. In the reader, m_start is the first byte not yet handed back
 * and m_scanned the first not yet searched, so a line arriving in pieces is not searched twice.
 */
#include "line_channel.h"

#include <cerrno>
#include <cstring>
#if defined(_WIN32)
#include <io.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace corvanite {

void LineReader::Append(const char* bytes, std::size_t count)
{
    // What was handed back goes before the buffer grows: at most one line's
    // bound is ever held.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        // Waiting until half the buffer is used up means an erase moves no more bytes than it
        // frees. Both indexes must shift with it.
        m_buffer.erase(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
    m_buffer.append(bytes, count);
}

LineReader::Result LineReader::Next(std::string& line)
{
    for (;;) {
        const void* found = m_scanned < m_buffer.size()
                                ? std::memchr(m_buffer.data() + m_scanned, '\n',
                                              m_buffer.size() - m_scanned)
                                : nullptr;
        if (!found) {
            m_scanned = m_buffer.size();
            if (!m_dropping && m_buffer.size() - m_start <= kMaxLineBytes)
                return Result::More;
            // Past the bound: what is held goes, and the rest of the line with it.
            const bool told = m_dropping;
            // The held bytes contain no newline, so clearing them cannot lose the start of the
            // next line.
            m_dropping = true;
            m_buffer.clear();
            m_start = m_scanned = 0;
            if (!told)
                return Result::Oversized;
            return Result::More;
        }
        const std::size_t end = static_cast<const char*>(found) - m_buffer.data();
        const std::size_t begin = m_start;
        m_start = m_scanned = end + 1;
        if (m_dropping) {
            m_dropping = false;
            continue; // the end of a line already told
        }
        // A too long line can arrive with its newline already there; m_start is past it by now, so
        // no dropping state is needed.
        if (end - begin > kMaxLineBytes)
            return Result::Oversized;
        line.assign(m_buffer, begin, end - begin);
        return Result::Line;
    }
}

bool ReadInto(int fd, LineReader& reader)
{
    char chunk[16384];
    for (;;) {
#if defined(_WIN32)
        const int n = _read(fd, chunk, sizeof chunk);
#else
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // A signal interrupted the call before any data came; this is not the end of the stream.
        if (n < 0 && errno == EINTR)
            continue;
#endif
        if (n <= 0)
            return false;
        reader.Append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

bool WriteAll(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
#if defined(_WIN32)
        const int n = _write(fd, text.data() + done, static_cast<unsigned>(text.size() - done));
#else
        ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        // send fails with ENOTSOCK on a pipe, so the same bytes go through write, whose result and
        // errno the checks below then judge.
        if (n < 0 && errno == ENOTSOCK)
            n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
#endif
        if (n <= 0)
            return false;
        // A call may take only part of the text; the loop goes on from there.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace corvanite
