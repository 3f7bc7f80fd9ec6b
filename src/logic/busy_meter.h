// Tells whether a process has kept a core busy: fed with samples of the
// process's CPU time, it answers whether, across the last window, the CPU time
// used reached a share of the wall time. The page helper uses it to stop a
// page whose script never rests.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

namespace corvanite {

class BusyMeter
{
public:
    BusyMeter(int64_t windowMs, int percent) : m_windowMs(windowMs), m_percent(percent) {}

    // A sample: wall clock and the process's CPU time so far, both in ms.
    // Samples going back in time (a new process) start the meter again.
    void Add(int64_t wallMs, int64_t cpuMs);
    // Busy across at least the whole window, up to the last sample.
    bool Busy() const;
    void Reset() { m_samples.clear(); }

private:
    struct Sample
    {
        int64_t wallMs;
        int64_t cpuMs;
    };
    int64_t m_windowMs;
    int m_percent;
    std::deque<Sample> m_samples;
};

// CPU time (user + system) in ms from the text of a Linux /proc/PID/stat, or
// -1 when it cannot be read (the command name, in parentheses, may hold
// spaces and parentheses of its own). ticksPerSecond is sysconf(_SC_CLK_TCK).
int64_t CpuMsFromProcStat(std::string_view stat, long ticksPerSecond);

} // namespace corvanite
