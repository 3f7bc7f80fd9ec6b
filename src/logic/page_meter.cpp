#include "page_meter.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace corvanite {

void PageMeter::Add(int64_t wallMs, const std::vector<ProcessSample>& processes)
{
    std::map<int64_t, int64_t> now;
    int64_t used = 0;
    int64_t memory = 0;
    for (const ProcessSample& p : processes) {
        // A process whose CPU time is unknown is left out whole, its memory too.
        if (p.cpuMs < 0)
            continue;
        now[p.pid] = p.cpuMs;
        memory += std::max<int64_t>(p.memKiB, 0);
        // A pid last seen at 400 ms and now at 460 adds 60; one now at 30 adds 30. The first
        // sample adds nothing, as m_started is still false: it only sets the baseline.
        const auto last = m_lastCpu.find(p.pid);
        if (last != m_lastCpu.end() && p.cpuMs >= last->second)
            used += p.cpuMs - last->second;
        else if (m_started) // new since the last sample, or a pid used again
            used += p.cpuMs;
    }
    // Ended processes leave the map here; what they used stays in m_usedMs.
    m_lastCpu.swap(now);
    m_memKiB = memory;
    m_usedMs += used;
    if (!m_started) {
        m_started = true;
        m_points.clear();
    }
    if (!m_points.empty() && wallMs < m_points.back().wallMs)
        wallMs = m_points.back().wallMs; // a clock never goes back here
    // With a 30000 ms window and points at 0, 200 and 30200, the point at 0 goes, since the one at
    // 200 is a full window old.
    m_points.push_back({wallMs, m_usedMs});
    // The oldest point kept is the last one at least a window old.
    while (m_points.size() > 1 && wallMs - m_points[1].wallMs >= m_windowMs)
        m_points.pop_front();
}

int64_t PageMeter::CpuInWindowMs() const
{
    return m_points.empty() ? 0 : m_points.back().usedMs - m_points.front().usedMs;
}

namespace {

// The next space-separated field of rest, which it consumes; empty at the end.
std::string_view Field(std::string_view& rest)
{
    // With nothing but spaces left the search gives npos; min makes that the length, as
    // remove_prefix must not go past the end.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

bool ToInt(std::string_view text, int64_t& value)
{
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && ptr == text.data() + text.size();
}

} // namespace

ProcStat ParseProcStat(std::string_view stat, long ticksPerSecond)
{
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos || ticksPerSecond <= 0)
        return {};
    // After the name: state, ppid, then numbered fields; utime and stime are
    // fields 14 and 15 of the whole line.
    std::string_view rest = stat.substr(close + 1);
    int64_t ppid = 0, utime = 0, stime = 0;
    for (int field = 3; field <= 15; ++field) {
        const std::string_view text = Field(rest);
        if (text.empty())
            return {};
        if ((field == 4 && !ToInt(text, ppid)) || (field == 14 && !ToInt(text, utime)) ||
            (field == 15 && !ToInt(text, stime)))
            return {};
    }
    // A kernel gives no such figures; a negative one is garbage, and an
    // absurd one saturates rather than overflowing.
    if (utime < 0 || stime < 0)
        return {};
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t ticks = utime > kMax - stime ? kMax : utime + stime;
    return {ppid, ticks > kMax / 1000 ? kMax : ticks * 1000 / ticksPerSecond};
}

int64_t CpuMsFromProcStat(std::string_view stat, long ticksPerSecond)
{
    return ParseProcStat(stat, ticksPerSecond).cpuMs;
}

int64_t PrivateKiBFromProcStatus(std::string_view status)
{
    int64_t total = 0;
    int found = 0;
    while (!status.empty()) {
        const std::size_t eol = std::min(status.find('\n'), status.size());
        std::string_view line = status.substr(0, eol);
        status.remove_prefix(std::min(eol + 1, status.size()));
        for (std::string_view key : {"RssAnon:", "RssShmem:"}) {
            if (line.substr(0, key.size()) != key)
                continue;
            line.remove_prefix(key.size());
            int64_t kib = 0;
            line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
            line = line.substr(0, line.find(' '));
            if (ToInt(line, kib) && kib >= 0) {
                total = kib > std::numeric_limits<int64_t>::max() - total
                            ? std::numeric_limits<int64_t>::max()
                            : total + kib;
                ++found;
            }
        }
    }
    return found ? total : -1;
}

} // namespace corvanite
