#include "Speakers.h"

#include "shared_memory.h"
#include "sound_share.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(CORVANITE_HAVE_PULSE)
#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>
#endif

#if defined(CORVANITE_HAVE_PULSE)

namespace {

// What the server keeps queued, and how little it asks for at a time (µs):
// short enough that a volume is heard within a tenth of a second (a pause
// corks at once), long enough that the sink is not woken more than a few
// dozen times a second (with PA_STREAM_ADJUST_LATENCY the sink's own latency
// is the queue less two requests: 40 ms here).
constexpr pa_usec_t kQueuedUs = 80000;
constexpr pa_usec_t kRequestUs = 20000;
// A latency past this on a stream that asked for kQueuedUs is not yet the
// sink's answer to it, for at most kSettleUs.
constexpr pa_usec_t kUnsettledUs = 1000000;
constexpr std::int64_t kSettleUs = 500000;
// How often a server that is gone is asked for again while sound comes.
constexpr std::int64_t kReconnectUs = 500000;

// Where each channel goes, in the order libvlc hands them over for their
// count (its audio output's order: left, right, side, rear, centre, LFE).
pa_channel_map ChannelMap(unsigned channels)
{
    using P = pa_channel_position_t;
    constexpr P FL = PA_CHANNEL_POSITION_FRONT_LEFT, FR = PA_CHANNEL_POSITION_FRONT_RIGHT,
                FC = PA_CHANNEL_POSITION_FRONT_CENTER, LFE = PA_CHANNEL_POSITION_LFE,
                RL = PA_CHANNEL_POSITION_REAR_LEFT, RR = PA_CHANNEL_POSITION_REAR_RIGHT,
                SL = PA_CHANNEL_POSITION_SIDE_LEFT, SR = PA_CHANNEL_POSITION_SIDE_RIGHT;
    static const P kOrders[9][8] = {
        {},
        {PA_CHANNEL_POSITION_MONO},
        {FL, FR},
        {FL, FR, FC},
        {FL, FR, RL, RR},
        {FL, FR, RL, RR, FC},
        {FL, FR, RL, RR, FC, LFE},
        {FL, FR, SL, SR, RL, RR, FC},
        {FL, FR, SL, SR, RL, RR, FC, LFE},
    };
    pa_channel_map map{};
    map.channels = static_cast<std::uint8_t>(channels);
    for (unsigned i = 0; i < channels && channels < 9; ++i)
        map.map[i] = kOrders[channels][i];
    return map;
}

// libvlc's clock, which stamps the sound (µs).
std::int64_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

// Everything below but volume and mute belongs to libpulse's thread: it is
// touched only in its callbacks, or with its main loop locked.
struct Speakers::Output
{
    int memoryFd = -1;
    void* memory = nullptr;
    int wake = -1;
    std::unique_ptr<corvanite::SoundReader> reader;
    std::atomic<int> volume{100};
    std::atomic<bool> mute{false};

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool reconnecting = false; // a Connect is on its way, on the loop
    bool closing = false;      // the engine is ending: no new connection
    pa_io_event* woken = nullptr;
    pa_stream* stream = nullptr;
    corvanite::SoundFormat streamFormat;
    bool corked = false;

    corvanite::SoundFormat format; // of the samples read now
    bool holding = false;          // a record read and not yet all written
    corvanite::SoundRecordHeader record;
    std::vector<std::uint8_t> payload;
    std::size_t offset = 0; // bytes of it written
    std::vector<std::int16_t> scratch;
    std::int64_t unsettledSince = 0; // µs; 0: the latency told is believed
    // When the last frame written is heard (µs), and the player's drain
    // waiting for that: answered once it has passed.
    std::int64_t writtenEnd = 0;
    bool draining = false;
    std::uint32_t drainNumber = 0;

    void Connect();
    void MayReconnect();
    std::int64_t connectedAt = 0; // µs, when Connect last ran; 0: may run now
    // The stream, the timer and the context go (the loop locked).
    void Disconnect();
    void DropStream();
    // The stream for format: 1 ready, 0 on its way, -1 none to be had.
    int Ready();
    // Writes what is due of the record held; false when the server takes
    // no more now.
    bool Feed(std::int64_t pausedFor);
    void Service();
    // A drain's record: answered once what was written has been heard, or
    // at once where it is cut short (a flush, the stream gone, no server).
    bool StartDrain();
    void EndDrain();
    // Service again in kRequestUs, whatever the server asks.
    void ArmTimer();
    pa_time_event* timer = nullptr;
    bool armed = false;

    static void OnReconnect(pa_mainloop_api*, void* self)
    {
        auto* out = static_cast<Output*>(self);
        out->reconnecting = false;
        if (!out->closing)
            out->Connect();
    }
    static void OnTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
    {
        static_cast<Output*>(self)->armed = false;
        static_cast<Output*>(self)->Service();
    }
    static void OnContext(pa_context*, void* self) { static_cast<Output*>(self)->Service(); }
    static void OnStream(pa_stream*, void* self) { static_cast<Output*>(self)->Service(); }
    static void OnWritable(pa_stream*, size_t, void* self)
    {
        static_cast<Output*>(self)->Service();
    }
    static void OnWoken(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
        static_cast<Output*>(self)->Service();
    }
};

void Speakers::Output::Disconnect()
{
    DropStream();
    if (timer) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        api->time_free(timer);
        timer = nullptr;
        armed = false;
    }
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
}

// The server gone (ended, restarted): asked again while sound comes, once in
// kReconnectUs, so that a server that is back is heard within that in the
// same media. Later on the loop: this may be the old context's callback.
void Speakers::Output::MayReconnect()
{
    if (reconnecting || closing || (context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))))
        return;
    if (connectedAt != 0 && Now() - connectedAt < kReconnectUs)
        return;
    reconnecting = true;
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop), &OnReconnect, this);
}

void Speakers::Output::Connect()
{
    Disconnect();
    connectedAt = Now();
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    pa_proplist* about = pa_proplist_new();
    pa_proplist_sets(about, PA_PROP_APPLICATION_NAME, "Corvanite");
    pa_proplist_sets(about, PA_PROP_APPLICATION_ICON_NAME, "corvanite");
    pa_proplist_sets(about, PA_PROP_MEDIA_ROLE, "video");
    context = pa_context_new_with_proplist(api, "Corvanite", about);
    pa_proplist_free(about);
    if (!context)
        return;
    pa_context_set_state_callback(context, &OnContext, this);
    // Never a server started for us: none running is silence.
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

void Speakers::Output::DropStream()
{
    EndDrain();
    writtenEnd = 0;
    if (!stream)
        return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
    corked = false;
}

int Speakers::Output::Ready()
{
    const pa_context_state_t state = context ? pa_context_get_state(context) : PA_CONTEXT_FAILED;
    if (state != PA_CONTEXT_READY) {
        DropStream();
        return PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
    }
    if (stream && (streamFormat.rate != format.rate || streamFormat.channels != format.channels))
        DropStream();
    if (!stream) {
        pa_sample_spec samples{};
        samples.format = PA_SAMPLE_S16NE;
        samples.rate = format.rate;
        samples.channels = static_cast<std::uint8_t>(format.channels);
        const pa_channel_map map = ChannelMap(format.channels);
        stream = pa_stream_new(context, "Corvanite", &samples, &map);
        if (!stream)
            return -1;
        streamFormat = format;
        pa_stream_set_state_callback(stream, &OnStream, this);
        pa_stream_set_write_callback(stream, &OnWritable, this);
        pa_stream_set_latency_update_callback(stream, &OnStream, this);
        pa_buffer_attr wanted{};
        wanted.maxlength = static_cast<std::uint32_t>(-1);
        wanted.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kQueuedUs, &samples));
        wanted.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestUs, &samples));
        // No prebuffering: playing starts with the first frame written (the
        // due times say when that is), and a server that asks for less than
        // a whole buffer at first does not wait for the rest.
        wanted.prebuf = 0;
        wanted.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream, nullptr, &wanted, flags, nullptr, nullptr) != 0) {
            DropStream();
            return -1;
        }
    }
    const pa_stream_state_t streamState = pa_stream_get_state(stream);
    if (streamState == PA_STREAM_READY)
        return 1;
    if (PA_STREAM_IS_GOOD(streamState))
        return 0;
    DropStream();
    return -1;
}

bool Speakers::Output::Feed(std::int64_t pausedFor)
{
    const std::size_t frameBytes = std::size_t(format.channels) * corvanite::kSoundSampleBytes;
    for (;;) {
        const std::size_t writable = pa_stream_writable_size(stream);
        pa_usec_t latency = 0;
        int negative = 0;
        // No timing yet (a new or flushed stream): its update calls again.
        if (writable == static_cast<std::size_t>(-1) ||
            pa_stream_get_latency(stream, &latency, &negative) != 0)
            return false;
        // A new stream's first timing may tell the sink's latency from
        // before it took ours (a null sink's 2 s): all would be late and
        // dropped. It is asked again, and believed after kSettleUs.
        if (!negative && latency > kUnsettledUs) {
            const std::int64_t now = Now();
            if (unsettledSince == 0)
                unsettledSince = now;
            if (now - unsettledSince < kSettleUs) {
                if (pa_operation* asking = pa_stream_update_timing_info(stream, nullptr, nullptr))
                    pa_operation_unref(asking);
                return false;
            }
        } else {
            unsettledSince = 0;
        }
        const std::int64_t heard =
            Now() + (negative ? -std::int64_t(latency) : std::int64_t(latency));
        // What the server asked for, or what keeps kQueuedUs queued: a
        // server may ask for less than that, and then for nothing more.
        const pa_usec_t queued = negative ? 0 : latency;
        const std::size_t topUp =
            queued < kQueuedUs
                ? pa_usec_to_bytes(kQueuedUs - queued, pa_stream_get_sample_spec(stream))
                : 0;
        const std::size_t room = std::max(writable, topUp);
        // Never a sliver: each write is a message the server handles and a
        // wake-up of its own, so the queue is topped up a request at a time
        // (a few frames at each wake would cost it several times libvlc's
        // own output). Below a request's worth queued, any room is taken.
        const std::size_t least =
            queued + kRequestUs >= kQueuedUs
                ? pa_usec_to_bytes(kRequestUs, pa_stream_get_sample_spec(stream))
                : frameBytes;
        if (room < least) {
            ArmTimer();
            return false;
        }
        const std::uint64_t done = offset / frameBytes;
        // The player's numbers, which may be any.
        const std::int64_t due =
            corvanite::AddSaturating(corvanite::AddSaturating(record.due, pausedFor),
                                     std::int64_t(done * 1000000 / format.rate));
        const std::uint64_t left = (payload.size() - offset) / frameBytes;
        const corvanite::SoundStep step =
            corvanite::PlanSound(due, heard, left, room / frameBytes, format.rate);
        const std::uint64_t writing = step.silence + step.play;
        if (writing > 0)
            writtenEnd =
                std::max(writtenEnd, heard + std::int64_t(writing * 1000000 / format.rate));
        if (step.silence > 0) {
            scratch.assign(step.silence * format.channels, 0);
            pa_stream_write(stream, scratch.data(), step.silence * frameBytes, nullptr, 0,
                            PA_SEEK_RELATIVE);
        }
        offset += step.skip * frameBytes;
        if (step.play > 0) {
            const std::size_t count = step.play * format.channels;
            scratch.resize(count);
            std::memcpy(scratch.data(), payload.data() + offset, count * sizeof(std::int16_t));
            corvanite::ApplySoundGain(scratch.data(), count,
                                      corvanite::SoundGain(volume.load(), mute.load()));
            pa_stream_write(stream, scratch.data(), count * sizeof(std::int16_t), nullptr, 0,
                            PA_SEEK_RELATIVE);
            offset += step.play * frameBytes;
        }
        if (offset >= payload.size()) {
            holding = false;
            return true;
        }
        if (step.play == 0 && step.skip == 0 && step.silence == 0) {
            ArmTimer();
            return false;
        }
    }
}

void Speakers::Output::ArmTimer()
{
    if (armed || !context)
        return;
    armed = true;
    const pa_usec_t at = pa_rtclock_now() + kRequestUs;
    if (!timer)
        timer = pa_context_rttime_new(context, at, &OnTimer, this);
    else
        pa_context_rttime_restart(context, timer, at);
}

bool Speakers::Output::StartDrain()
{
    drainNumber = 0;
    if (payload.size() == sizeof drainNumber)
        std::memcpy(&drainNumber, payload.data(), sizeof drainNumber);
    holding = false;
    // Not the server's drain: it answers only once the sink has pulled the
    // stream empty, which a sink that runs ahead (a null sink) may not do
    // for long; the time the last frame is heard is known here.
    draining = stream && pa_stream_get_state(stream) == PA_STREAM_READY && writtenEnd > Now();
    if (!draining) {
        reader->Drained(drainNumber);
        return false;
    }
    ArmTimer();
    return true;
}

void Speakers::Output::EndDrain()
{
    if (!draining)
        return;
    draining = false;
    reader->Drained(drainNumber);
}

void Speakers::Output::Service()
{
    const corvanite::SoundReader::Controls controls = reader->Look();
    if (controls.flushed) {
        EndDrain();
        holding = false;
        writtenEnd = 0;
        if (stream && pa_stream_get_state(stream) == PA_STREAM_READY)
            if (pa_operation* flushing = pa_stream_flush(stream, nullptr, nullptr))
                pa_operation_unref(flushing);
    }
    if (stream && pa_stream_get_state(stream) == PA_STREAM_READY && controls.paused != corked) {
        corked = controls.paused;
        if (pa_operation* corking = pa_stream_cork(stream, corked ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(corking);
    }
    if (draining && !controls.paused) {
        if (Now() < writtenEnd) {
            ArmTimer();
            return; // the next records are of after the drain
        }
        EndDrain();
    }
    if (controls.paused || draining)
        return; // what is queued waits, here and in the server
    for (;;) {
        if (!holding) {
            if (!reader->Next(record, payload))
                return;
            holding = true;
            offset = 0;
        }
        if (record.kind == static_cast<std::uint32_t>(corvanite::SoundKind::Drain)) {
            if (StartDrain())
                return; // its end calls again
            continue;
        }
        if (record.kind == static_cast<std::uint32_t>(corvanite::SoundKind::Format)) {
            holding = false;
            format = {};
            if (payload.size() == sizeof format)
                std::memcpy(&format, payload.data(), sizeof format);
            if (!corvanite::IsSoundFormat(format)) {
                format = {}; // its samples are dropped
                continue;
            }
            // A new media's sound: a server that failed or was not there
            // may be there now, whenever it was last asked.
            connectedAt = 0;
            MayReconnect();
            continue;
        }
        const std::size_t frameBytes = std::size_t(format.channels) * corvanite::kSoundSampleBytes;
        if (!corvanite::IsSoundFormat(format) || payload.size() % frameBytes != 0) {
            holding = false; // not sound of a format it told
            continue;
        }
        const int ready = Ready();
        if (ready == 0)
            return; // the server's answer calls again
        if (ready < 0) {
            holding = false; // no server: dropped as it comes
            MayReconnect();
            continue;
        }
        if (!Feed(controls.pausedFor))
            return;
    }
}

Speakers::Speakers() : m_output(std::make_unique<Output>())
{
    Output& out = *m_output;
    out.memoryFd = corvanite::MakeSealedMemory("corvanite-sound", corvanite::kSoundShareBytes);
    out.memory = corvanite::MapSealedMemory(out.memoryFd, corvanite::kSoundShareBytes);
    out.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    out.loop = out.memory && out.wake >= 0 ? pa_threaded_mainloop_new() : nullptr;
    if (!out.loop)
        return;
    out.reader = std::make_unique<corvanite::SoundReader>(out.memory);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(out.loop);
    out.woken = api->io_new(api, out.wake, PA_IO_EVENT_INPUT, &Output::OnWoken, &out);
    out.Connect();
    if (pa_threaded_mainloop_start(out.loop) != 0) {
        pa_threaded_mainloop_free(out.loop);
        out.loop = nullptr;
    }
}

Speakers::~Speakers()
{
    Output& out = *m_output;
    if (out.loop) {
        pa_threaded_mainloop_lock(out.loop);
        out.closing = true;
        out.Disconnect();
        if (out.woken) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(out.loop);
            api->io_free(out.woken);
        }
        pa_threaded_mainloop_unlock(out.loop);
        pa_threaded_mainloop_stop(out.loop);
        pa_threaded_mainloop_free(out.loop);
    }
    if (out.wake >= 0)
        close(out.wake);
    corvanite::UnmapSealedMemory(out.memory, corvanite::kSoundShareBytes);
    if (out.memoryFd >= 0)
        close(out.memoryFd);
}

int Speakers::MemoryFd() const
{
    return m_output->loop ? m_output->memoryFd : -1;
}

int Speakers::WakeFd() const
{
    return m_output->loop ? m_output->wake : -1;
}

void Speakers::SetVolume(int percent)
{
    m_output->volume = percent;
}

void Speakers::SetMute(bool mute)
{
    m_output->mute = mute;
}

#else

struct Speakers::Output
{
};

Speakers::Speakers() = default;
Speakers::~Speakers() = default;

int Speakers::MemoryFd() const
{
    return -1;
}

int Speakers::WakeFd() const
{
    return -1;
}

void Speakers::SetVolume(int) {}
void Speakers::SetMute(bool) {}

#endif
