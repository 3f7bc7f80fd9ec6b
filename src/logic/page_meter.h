// What the page window's web page costs the machine: fed with samples of the
// page's processes (the helper and everything below it: Chromium's renderers,
// zygotes, GPU and utility processes), it tells when the page has used more
// CPU than its budget within any window of time, or holds more memory than
// its bound. The page helper replaces such a page with its own.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string_view>
#include <vector>

namespace corvanite {

struct ProcessSample
{
    int64_t pid;
    int64_t cpuMs;  // CPU time (user + system) so far
    int64_t memKiB; // private resident memory: anonymous and shared-memory pages
};

class PageMeter
{
public:
    // budgetMs of CPU within any windowMs; memory bound in KiB.
    PageMeter(int64_t windowMs, int64_t budgetMs, int64_t memoryLimitKiB)
        : m_windowMs(windowMs), m_budgetMs(budgetMs), m_memoryLimitKiB(memoryLimitKiB)
    {
    }

    // A sample of every process of the page at wallMs. CPU counts from the
    // first sample on; a process first seen later (a new renderer, after a
    // navigation or a crash) counts whole, and one that ended keeps what it
    // used. Nothing the page does resets the count.
    void Add(int64_t wallMs, const std::vector<ProcessSample>& processes);
    // CPU used within the last window (or since the first sample, if shorter).
    int64_t CpuInWindowMs() const;
    int64_t MemoryKiB() const { return m_memKiB; }
    bool OverCpu() const { return CpuInWindowMs() >= m_budgetMs; }
    bool OverMemory() const { return m_memKiB > m_memoryLimitKiB; }

private:
    struct Point
    {
        int64_t wallMs;
        int64_t usedMs; // CPU used since the first sample
    };
    int64_t m_windowMs;
    int64_t m_budgetMs;
    int64_t m_memoryLimitKiB;
    bool m_started = false;
    int64_t m_usedMs = 0;
    int64_t m_memKiB = 0;
    std::map<int64_t, int64_t> m_lastCpu; // by pid
    std::deque<Point> m_points;
};

// From the text of a Linux /proc/PID/stat: the parent's pid and the CPU time
// (user + system) in ms, or -1 for both when it cannot be read (the command
// name, in parentheses, may hold spaces and parentheses of its own).
// ticksPerSecond is sysconf(_SC_CLK_TCK).
struct ProcStat
{
    int64_t ppid = -1;
    int64_t cpuMs = -1;
};
ProcStat ParseProcStat(std::string_view stat, long ticksPerSecond);
// Only the CPU time, as above.
int64_t CpuMsFromProcStat(std::string_view stat, long ticksPerSecond);
// RssAnon + RssShmem in KiB from the text of /proc/PID/status; -1 when absent.
int64_t PrivateKiBFromProcStatus(std::string_view status);

} // namespace corvanite
