#include "busy_meter.h"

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

} // namespace corvanite
