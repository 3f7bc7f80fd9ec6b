#include "burn_watch.h"

namespace corvanite {

bool BurnWatch::Look(std::int64_t atMs, std::int64_t cpuMs, bool progress)
{
    if (progress || cpuMs < 0) {
        m_since.reset();
        return false;
    }
    const Sample now{atMs, cpuMs};
    if (!m_since || cpuMs < m_last.cpuMs || atMs <= m_last.atMs) {
        m_since = now;
        m_last = now;
        return false;
    }
    // Since the look before, at the rate burnMs in spanMs: a quieter stretch
    // starts the span again from here.
    const bool steady = (cpuMs - m_last.cpuMs) * m_spanMs >= m_burnMs * (atMs - m_last.atMs);
    m_last = now;
    if (!steady) {
        m_since = now;
        return false;
    }
    if (atMs - m_since->atMs < m_spanMs)
        return false;
    m_since = now;
    return true;
}

} // namespace corvanite
