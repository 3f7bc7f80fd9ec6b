#include "log_lines.h"

namespace corvanite {

std::string RepeatedLines::Take(const std::string& line)
{
    auto found = m_seen.find(line);
    if (found == m_seen.end()) {
        // Lines that carry a time or an address never repeat: the memory they
        // take is bounded by forgetting all counts at once.
        if (m_seen.size() >= m_capacity)
            m_seen.clear();
        m_seen.emplace(line, 1);
        return line;
    }
    const unsigned long long times = ++found->second;
    unsigned long long mark = 10;
    while (mark < times && mark <= times / 10)
        mark *= 10;
    if (times != mark)
        return std::string();
    return line + " (repeated " + std::to_string(times) + " times)";
}

} // namespace corvanite
