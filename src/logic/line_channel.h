// The framing of the lines between our processes (the engine and its player,
// the player and its page helper): one line a message, ended by '\n', each at
// most kMaxLineBytes. No Qt, no libvlc: every end links it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvanite {

// The longest line either end sends or takes, without its '\n' (bytes). A
// name is escaped on the line, so the longest name is shorter still.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

// Gathers what arrives and hands it back a line at a time. Each byte is
// looked at once, however the line arrives; a line past the bound is
// dropped, never held.
class LineReader
{
public:
    enum class Result
    {
        Line,     // line holds the next one, without its '\n'
        Oversized, // a line past the bound was dropped (told once for each)
        More       // nothing whole yet: append what comes next
    };
    void Append(const char* bytes, std::size_t count);
    Result Next(std::string& line);

private:
    std::string m_buffer;
    std::size_t m_start = 0;   // where the next line begins in m_buffer
    std::size_t m_scanned = 0; // m_buffer holds no '\n' from m_start to here
    bool m_dropping = false;   // inside an oversized line, until its '\n'
};

// Reads what the descriptor has (blocking) into reader; false at its end or
// on an error.
bool ReadInto(int fd, LineReader& reader);

// Writes all of text; false once the other end has gone, and the rest is
// lost. On a socket, MSG_NOSIGNAL: an end that has just closed must not raise
// SIGPIPE, which would take the process with it. A pipe is written as such.
bool WriteAll(int fd, std::string_view text);

} // namespace corvanite
