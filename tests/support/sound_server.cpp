/*
 * Runs a sound server with a null sink for the tests, and records what that sink plays to tell
 * when and how loud it was. The server must be up before a recorder is made, as the recorder
 * connects to the sink's monitor. A thread of the recorder appends samples in chunks of fixed
 * size, with one end time per chunk; the queries take the same lock and turn sample positions into
 * times. Times are microseconds of the monotonic clock, so results compare directly with Now().
 */
#include "sound_server.h"

#include <cmath>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/prctl.h>
#include <time.h>

namespace testsupport {

SoundServer::~SoundServer()
{
    Stop();
}

bool SoundServer::Start()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    const QString socket = runtime + "/pulse/native";
    // No configuration of the machine's: only what is named here.
    m_process.setProgram("pulseaudio");
    m_process.setArguments({"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                            "--log-level=error",
                            QString("--load=module-null-sink sink_name=%1 rate=48000").arg(kSink),
                            "--load=module-native-protocol-unix", "--load=module-always-sink"});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // It ends with the test, however the test ends: left running, it would
    // hold the test's output open, and ctest would wait on it.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        // The socket's presence alone does not show that a server answers on it, so pactl has to
        // get a reply as well.
        if (QFileInfo::exists(socket)) {
            QProcess info;
            info.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            info.start("pactl", {"info"});
            if (info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit &&
                info.exitCode() == 0)
                return true;
        }
        // A server that has already ended will not come up; there is no use in waiting out the 10
        // s.
        if (m_process.state() != QProcess::Running)
            return false;
        QThread::msleep(50);
    }
    return false;
}

void SoundServer::Stop()
{
    // Makes a second call do nothing, so the destructor can follow an explicit Stop().
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::int64_t SinkRecorder::Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678900 ns give 12345678.
    return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

SinkRecorder::SinkRecorder() : m_thread([this] { Run(); })
{
    QElapsedTimer clock;
    clock.start();
    // If the connection fails, m_recording stays false and this wait runs its full 5 s.
    while (!m_recording && clock.elapsed() < 5000)
        QThread::msleep(10);
    // An idle null sink plays in blocks of 2 s, and takes the recording's
    // low latency only once the block it plays ends: until then what it
    // plays reaches the monitor late, in bursts. Settled once the last
    // 500 ms of sound came over at least 400 ms.
    const auto settled = [this] {
        // Chunks that come in a burst have nearly the same end time, so the span over 100 of them
        // falls far short of 400000.
        std::lock_guard<std::mutex> guard(m_lock);
        const std::size_t n = m_chunkEnds.size();
        return n > 100 && m_chunkEnds[n - 1] - m_chunkEnds[n - 101] >= 400000;
    };
    QThread::msleep(2500);
    while (m_recording && !settled() && clock.elapsed() < 10000)
        QThread::msleep(50);
}

std::int64_t SinkRecorder::TimeOf(std::size_t sample) const
{
    // The caller must hold m_lock, which is not taken here. With chunks of 240 samples at 48000
    // Hz, sample 250 would be in chunk 1 with 229 samples after it, so 4770 us before that chunk's
    // end.
    const std::size_t chunk = sample / kChunk;
    const std::size_t after = kChunk - 1 - sample % kChunk;
    return m_chunkEnds[chunk] - std::int64_t(after) * 1000000 / kRate;
}

SinkRecorder::~SinkRecorder()
{
    // The flag is looked at between reads, so join() may wait for the read under way.
    m_stop = true;
    m_thread.join();
}

void SinkRecorder::Run()
{
    pa_sample_spec samples{};
    samples.format = PA_SAMPLE_S16NE;
    samples.rate = kRate;
    samples.channels = 1;
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // In bytes: one chunk of mono samples at two bytes each.
    attributes.fragsize = kChunk * 2;
    int error = 0;
    const std::string monitor = std::string(SoundServer::kSink) + ".monitor";
    pa_simple* source = pa_simple_new(nullptr, "corvanite-test", PA_STREAM_RECORD, monitor.c_str(),
                                      "monitor", &samples, nullptr, &attributes, &error);
    if (!source)
        return;
    m_recording = true;
    std::int16_t chunk[kChunk];
    while (!m_stop) {
        if (pa_simple_read(source, chunk, sizeof chunk, &error) != 0)
            break;
        // A chunk is read as the sink plays its last sample (a monitor of
        // a sink at low latency, which the recording itself asks for):
        // each sample is placed back from there.
        const std::int64_t lastAt = Now();
        // Samples and end time are added under one lock, so a query never meets a sample without
        // its time. The time was taken before this, so waiting for a query does not shift it.
        std::lock_guard<std::mutex> guard(m_lock);
        m_samples.insert(m_samples.end(), chunk, chunk + kChunk);
        m_chunkEnds.push_back(lastAt);
    }
    m_recording = false;
    pa_simple_free(source);
}

std::vector<std::int64_t> SinkRecorder::Onsets(int threshold, int quietMs) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::int64_t> onsets;
    const std::size_t quietFrames = std::size_t(quietMs) * kRate / 1000;
    // Starting as if after a full silence lets a sound at the very first sample count as an onset.
    std::size_t quiet = quietFrames;
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        if (std::abs(int(m_samples[i])) > threshold) {
            // The short quiet stretches where a wave crosses zero stay under quietFrames and do
            // not start a new onset.
            if (quiet >= quietFrames)
                onsets.push_back(TimeOf(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

int SinkRecorder::Peak(std::int64_t from, std::int64_t to) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    int peak = 0;
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        const std::int64_t at = TimeOf(i);
        // The window includes from but not to; with no sample inside, the peak is 0.
        if (at >= from && at < to)
            peak = std::max(peak, std::abs(int(m_samples[i])));
    }
    return peak;
}

SinkRecorder::Loudness SinkRecorder::Loud(int threshold, std::int64_t from) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    Loudness loud;
    for (std::size_t chunk = 0; chunk < m_chunkEnds.size(); ++chunk) {
        // The chunk's end is compared, so a chunk that straddles from is taken whole, and first
        // may lie slightly before from.
        if (m_chunkEnds[chunk] < from)
            continue;
        std::size_t at = chunk * kChunk;
        const std::size_t end = at + kChunk;
        while (at < end && std::abs(int(m_samples[at])) <= threshold)
            ++at;
        if (at == end)
            continue;
        if (loud.ms == 0)
            loud.first = TimeOf(at);
        std::size_t last = end - 1;
        // This stops at the latest at the loud sample found above.
        while (std::abs(int(m_samples[last])) <= threshold)
            --last;
        loud.last = TimeOf(last);
        // A chunk with a single loud sample counts with its full length.
        loud.ms += int(kChunk * 1000 / kRate);
    }
    return loud;
}

std::vector<std::int64_t> SinkRecorder::Breaks(double hz, std::int64_t from, std::int64_t to) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::int64_t> breaks;
    // In a pure tone, the two neighbours of a sample add up to this factor times the sample,
    // whatever the phase or loudness. At a quarter of the rate the factor is 0: in 0, 1000, 0,
    // -1000 the neighbours cancel, but with the third sample lost, 0, 1000, -1000 misses by 1000.
    const double twice = 2 * std::cos(2 * M_PI * hz / kRate);
    int amplitude = 0;
    // These start values make an empty window fail the length check below.
    std::size_t first = m_samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        const std::int64_t at = TimeOf(i);
        if (at < from || at >= to)
            continue;
        first = std::min(first, i);
        last = i;
        amplitude = std::max(amplitude, std::abs(int(m_samples[i])));
    }
    // Rounding to whole samples can add a miss of about 2, far below the limit of 100 that an
    // amplitude of 1000 gives.
    if (amplitude < 1000 || last < first + 2)
        return breaks;
    std::int64_t lastBreak = 0;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double miss = m_samples[i + 1] + m_samples[i - 1] - twice * m_samples[i];
        if (std::abs(miss) > amplitude / 10.0) {
            const std::int64_t at = TimeOf(i);
            // Misses up to 10 ms apart count as one break. lastBreak moves with each miss, so a
            // long disturbance is listed once, at its start.
            if (breaks.empty() || at - lastBreak > 10000)
                breaks.push_back(at);
            lastBreak = at;
        }
    }
    return breaks;
}

} // namespace testsupport
