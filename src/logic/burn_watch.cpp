#include "burn_watch.h"

namespace corvanite {

bool BurnWatch::Look(std::int64_t atMs, std::int64_t cpuMs, bool progress)
{
    if (progress || cpuMs < 0) {
        m_since.reset();
        return false;
    }
    if (!m_since || cpuMs < m_since->cpuMs || atMs < m_since->atMs) {
        m_since = Sample{atMs, cpuMs};
        return false;
    }
    const std::int64_t span = atMs - m_since->atMs;
    if (span < m_spanMs)
        return false;
    // Over the span as a whole, at the rate burnMs in spanMs; a quiet span
    // starts the next one, so an old pause does not hide a new burn.
    const bool burning = (cpuMs - m_since->cpuMs) * m_spanMs >= m_burnMs * span;
    m_since = Sample{atMs, cpuMs};
    return burning;
}

} // namespace corvanite
