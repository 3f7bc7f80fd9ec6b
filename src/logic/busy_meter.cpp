#include "busy_meter.h"

#include <algorithm>
#include <charconv>

namespace corvanite {

void BusyMeter::Add(int64_t wallMs, int64_t cpuMs)
{
    if (!m_samples.empty() && (wallMs < m_samples.back().wallMs || cpuMs < m_samples.back().cpuMs))
        m_samples.clear();
    m_samples.push_back({wallMs, cpuMs});
    // Keep the newest sample at least a window old, and nothing older.
    while (m_samples.size() > 2 && wallMs - m_samples[1].wallMs >= m_windowMs)
        m_samples.pop_front();
}

bool BusyMeter::Busy() const
{
    if (m_samples.size() < 2)
        return false;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const int64_t wall = last.wallMs - first.wallMs;
    if (wall < m_windowMs || wall <= 0)
        return false;
    return (last.cpuMs - first.cpuMs) * 100 >= wall * m_percent;
}

int64_t CpuMsFromProcStat(std::string_view stat, long ticksPerSecond)
{
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos || ticksPerSecond <= 0)
        return -1;
    // After the name: state, then numbered fields; utime and stime are the
    // 12th and 13th of them (fields 14 and 15 of the whole line).
    std::string_view rest = stat.substr(close + 1);
    int64_t ticks = 0;
    for (int field = 0; field < 13; ++field) {
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (end == 0)
            return -1;
        if (field >= 11) {
            int64_t value = 0;
            const auto [ptr, error] = std::from_chars(rest.data(), rest.data() + end, value);
            if (error != std::errc() || ptr != rest.data() + end)
                return -1;
            ticks += value;
        }
        rest.remove_prefix(end);
    }
    return ticks * 1000 / ticksPerSecond;
}

} // namespace corvanite
