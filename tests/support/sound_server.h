// A sound server of the test's own: PulseAudio in the test's runtime folder
// (own_folders.sh), with one null sink, which plays at the system clock's
// pace and plays nowhere. Clients of the test find it as they would the
// user's. What reaches the sink is recorded from its monitor, each sample
// placed on CLOCK_MONOTONIC (libvlc's clock), µs, within a chunk (5 ms)
// and what the machine's scheduling adds.
#pragma once

#include <QProcess>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class SoundServer
{
public:
    ~SoundServer();
    // False when pulseaudio is missing or does not answer within 10 s.
    bool Start();
    void Stop();
    static constexpr const char* kSink = "corvanite_test";

private:
    QProcess m_process;
};

class SinkRecorder
{
public:
    static constexpr unsigned kRate = 48000;        // Hz, mono
    static constexpr unsigned kChunk = kRate / 200; // 5 ms
    // Records the test sink's monitor from now until destroyed; returns
    // once the sink has taken its low latency (2.5 s).
    SinkRecorder();
    ~SinkRecorder();
    // Whether it is connected and recording.
    bool Recording() const { return m_recording; }
    // When each sound began that is louder than threshold (of 32767) after
    // at least quietMs of less.
    std::vector<std::int64_t> Onsets(int threshold, int quietMs = 100) const;
    // The loudest sample between two times.
    int Peak(std::int64_t from, std::int64_t to) const;
    // What was louder than threshold after from: when it was first and last
    // heard, and for how long, counted in whole chunks (ms).
    struct Loudness
    {
        std::int64_t first = 0;
        std::int64_t last = 0;
        int ms = 0;
    };
    Loudness Loud(int threshold, std::int64_t from) const;
    // Where a steady sine of frequency hz (louder than 1000) recorded between
    // two times breaks: samples at which x[n+1] + x[n-1] = 2 cos(w) x[n]
    // misses by more than a tenth of its amplitude (a gap, a cut, a click),
    // each counted once per 10 ms.
    std::vector<std::int64_t> Breaks(double hz, std::int64_t from, std::int64_t to) const;
    static std::int64_t Now();

private:
    void Run();
    std::int64_t TimeOf(std::size_t sample) const; // under m_lock

    mutable std::mutex m_lock;
    std::vector<std::int16_t> m_samples;
    std::vector<std::int64_t> m_chunkEnds; // when each chunk was read
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testsupport
