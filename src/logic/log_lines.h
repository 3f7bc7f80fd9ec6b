// Collapses a log that repeats itself: each distinct line is let through
// once, then only its count, at the 10th, 100th, 1000th... time it comes.
// Not thread-safe; its owner serialises the calls.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace corvanite {

class RepeatedLines
{
public:
    // At most this many distinct lines are remembered; past it, every count
    // is forgotten and lines pass again as new.
    explicit RepeatedLines(std::size_t capacity = 512) : m_capacity(capacity) {}

    // What to print for line: the line itself the first time, the line with
    // " (repeated N times)" at N = 10, 100, 1000..., and otherwise "".
    std::string Take(const std::string& line);

private:
    std::size_t m_capacity;
    std::unordered_map<std::string, unsigned long long> m_seen;
};

} // namespace corvanite
