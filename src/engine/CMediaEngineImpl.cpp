#include "CMediaEngineImpl.h"

#include "PlayerSocket.h"
#include "media_source.h"
#include "text.h"

#include <cstdio>
#include <utility>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

void CloseConnection(int fd)
{
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
}

bool IsState(int type)
{
    return type == kEnginePlaying || type == kEnginePaused || type == kEngineStopped ||
           type == kEngineEndReached || type == kEngineError;
}

} // namespace

CMediaEngineImpl::CMediaEngineImpl(const EngineLimits& limits, std::string program)
    : m_limits(limits), m_program(std::move(program))
{
    // Started here, so that it starts while the window is being made.
    {
        std::unique_lock<std::mutex> lock(m_lock);
        Start(lock);
    }
    m_supervisor = std::thread([this] { Supervise(); });
}

CMediaEngineImpl::~CMediaEngineImpl()
{
    DetachEvent();
    PlayerLink link;
    std::thread reader;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closing = true;
        ++m_generation;
        link = std::exchange(m_link, PlayerLink{});
        reader = std::move(m_reader);
    }
    m_changed.notify_all();
    m_supervisor.join();
    // The player releases libvlc (its video output leaves the window, its
    // hold on the screen saver ends) or is ended, with all it started.
    if (link.fd >= 0)
        EndPlayer(link, m_limits.closeMs);
    if (reader.joinable())
        reader.join();
    if (link.fd >= 0)
        CloseConnection(link.fd);
}

void CMediaEngineImpl::Supervise()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_closing) {
        if (m_link.fd < 0 && !m_unavailable)
            Start(lock);
        if (m_closing)
            break;
        if (m_ended) {
            m_ended = false;
            if (!m_ready) {
                // It died before it could play anything: another would too.
                m_unavailable = true;
                std::fprintf(stderr, "corvanite: the player process failed to start; playback "
                                     "is unavailable\n");
            }
            Replace(lock, true);
            continue;
        }
        if (m_link.fd >= 0 && m_ready && !m_inFlight && !m_pending.empty()) {
            const player::Verb verb = m_pending.front().verb;
            if (verb == player::Verb::Open && m_openingSince &&
                Clock::now() - *m_openingSince >= std::chrono::milliseconds(m_limits.openingMs)) {
                // Stopping what never started to play would hang on its server.
                Replace(lock, false);
                continue;
            }
            m_inFlight = std::move(m_pending.front());
            m_pending.pop_front();
            m_sentAt = Clock::now();
            if (verb == player::Verb::Play && !m_openingSince && m_lastState != kEnginePlaying &&
                m_lastState != kEnginePaused)
                m_openingSince = m_sentAt;
            else if (verb == player::Verb::Stop || verb == player::Verb::Open)
                m_openingSince.reset();
            player::WriteAll(m_link.fd, player::Encode(*m_inFlight));
        }
        // When the player of the moment is given up.
        std::optional<Clock::time_point> deadline;
        if (m_link.fd >= 0 && !m_ready) {
            deadline = m_startedAt + std::chrono::milliseconds(m_limits.startMs);
        } else if (m_inFlight) {
            const bool alone = m_pending.empty() || m_inFlight->verb == player::Verb::Snapshot;
            deadline = m_sentAt + std::chrono::milliseconds(alone ? m_limits.answerAloneMs
                                                                  : m_limits.answerMs);
        }
        if (deadline && Clock::now() >= *deadline) {
            Replace(lock, false);
            continue;
        }
        if (deadline)
            m_changed.wait_until(lock, *deadline);
        else
            m_changed.wait(lock);
    }
}

void CMediaEngineImpl::Start(std::unique_lock<std::mutex>& lock)
{
    PlayerLink link;
    lock.unlock();
    const bool started = StartPlayer(m_program, link);
    lock.lock();
    if (!started) {
        m_unavailable = true;
        m_changed.notify_all();
        return;
    }
    if (m_closing) {
        // The destructor took no link: this one ends here.
        lock.unlock();
        EndPlayer(link, 0);
        CloseConnection(link.fd);
        lock.lock();
        return;
    }
    m_link = link;
    m_ready = false;
    m_ended = false;
    m_startedAt = Clock::now();
    m_reader = std::thread([this, link, generation = m_generation] { Read(link, generation); });
}

void CMediaEngineImpl::Replace(std::unique_lock<std::mutex>& lock, bool died)
{
    ++m_generation;
    PlayerLink old = std::exchange(m_link, PlayerLink{});
    std::thread reader = std::move(m_reader);
    m_ready = false;
    m_inFlight.reset();
    m_openingSince.reset();
    m_timeTold = false;
    m_lengthTold = false;
    // What the user wants now, and nothing that waited behind the stuck
    // command: the intent holds all of it but snapshots, whose picture went
    // with the player.
    m_pending.clear();
    if (died) {
        // A player that dies by itself (a decoder's crash on a broken file)
        // would die again: the media stays, not its playing.
        m_intent.want = Want::Stopped;
        m_intent.resumeMs = -1;
    }
    const Intent& intent = m_intent;
    if (intent.window != 0)
        m_pending.push_back({player::Verb::Window, static_cast<std::int64_t>(intent.window), {}});
    if (intent.volume >= 0)
        m_pending.push_back({player::Verb::Volume, intent.volume, {}});
    if (intent.mute)
        m_pending.push_back({player::Verb::Mute, *intent.mute ? 1 : 0, {}});
    if (!intent.media.empty()) {
        m_pending.push_back({player::Verb::Open, intent.refused ? -1 : intent.resumeMs,
                             intent.refused ? std::string() : intent.media});
        if (!intent.refused && intent.want != Want::Stopped)
            m_pending.push_back({player::Verb::Play, 0, {}});
        if (!intent.refused && intent.want == Want::Paused)
            m_pending.push_back({player::Verb::Pause, 0, {}});
    }
    // What the window was told last may be a state the player never left
    // (a stop that never returned): it hears where playback now stands.
    int told = 0;
    if (died && !intent.media.empty())
        told = kEngineError;
    else if (intent.want == Want::Stopped &&
             (m_lastState == kEnginePlaying || m_lastState == kEnginePaused))
        told = kEngineStopped;
    if (told != 0)
        m_lastState = told;
    lock.unlock();
    if (old.fd >= 0) {
        EndPlayer(old, 0);
        // Its reader sees the end and returns.
        if (reader.joinable())
            reader.join();
        CloseConnection(old.fd);
    }
    if (told != 0)
        Deliver(EngineEvent{told, 0, 0, false});
    lock.lock();
    m_changed.notify_all();
}

void CMediaEngineImpl::Read(PlayerLink link, unsigned generation)
{
    std::string buffer;
    char chunk[4096];
    for (;;) {
#if defined(_WIN32)
        const int n = _read(link.fd, chunk, sizeof chunk);
#else
        const ssize_t n = read(link.fd, chunk, sizeof chunk);
#endif
        if (n <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos;
             start = end + 1) {
            player::Reply reply;
            if (player::Decode(std::string_view(buffer).substr(start, end - start), reply))
                OnReply(reply, generation);
        }
        buffer.erase(0, start);
    }
    // Its end: by our hand (the generation has moved on), or by itself, which
    // the supervisor takes up.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (generation != m_generation)
            return;
        m_ended = true;
    }
    m_changed.notify_all();
}

void CMediaEngineImpl::OnReply(const player::Reply& reply, unsigned generation)
{
    std::optional<EngineEvent> event;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (generation != m_generation)
            return;
        switch (reply.kind) {
        case player::Kind::Ready:
            m_ready = true;
            m_everReady = true;
            break;
        case player::Kind::Failed:
            // The player has said why on stderr.
            m_unavailable = true;
            break;
        case player::Kind::Done:
            m_inFlight.reset();
            break;
        case player::Kind::Reading:
            if (reply.read & player::kReadTime)
                m_time = reply.time;
            if (reply.read & player::kReadLength)
                m_length = reply.length;
            if (reply.read & player::kReadVolume)
                m_volume = reply.volume;
            if (reply.read & player::kReadMute)
                m_mute = reply.mute;
            ++m_readings;
            break;
        case player::Kind::Event: {
            EngineEvent copy{reply.event, 0, 0, false};
            if (reply.event == kEngineTimeChanged) {
                copy.newTime = m_time = reply.value;
                m_timeTold = true;
                if (m_intent.want != Want::Stopped)
                    m_intent.resumeMs = reply.value;
            } else if (reply.event == kEngineLengthChanged) {
                copy.newLength = m_length = reply.value;
                m_lengthTold = true;
            } else if (reply.event == kEngineSeekableChanged ||
                       reply.event == kEnginePausableChanged) {
                copy.newFlag = reply.value != 0;
            }
            if (reply.event == kEngineEndReached || reply.event == kEngineError) {
                m_intent.want = Want::Stopped;
                m_intent.resumeMs = -1;
            }
            if (IsState(reply.event)) {
                m_lastState = reply.event;
                m_openingSince.reset();
            }
            event = copy;
            break;
        }
        }
    }
    m_changed.notify_all();
    if (event)
        Deliver(*event);
}

void CMediaEngineImpl::Deliver(const EngineEvent& event)
{
    std::lock_guard<std::mutex> lock(m_callbackLock);
    if (m_callback)
        m_callback(&event, m_userData);
}

bool CMediaEngineImpl::Idle() const
{
    return m_link.fd >= 0 && m_ready && !m_inFlight && m_pending.empty();
}

void CMediaEngineImpl::Command(player::Command command)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_unavailable)
        return;
    AwaitStart(lock);
    const bool idleBefore = Idle();
    // What may move the time (or, for new media, the length) is read afresh.
    if (command.verb == player::Verb::Open) {
        m_timeTold = false;
        m_lengthTold = false;
    } else if (command.verb != player::Verb::Volume && command.verb != player::Verb::Mute &&
               command.verb != player::Verb::Snapshot && command.verb != player::Verb::Window) {
        m_timeTold = false;
    }
    player::Enqueue(m_pending, std::move(command));
    m_changed.notify_all();
    WaitForCallers(lock, idleBefore);
}

void CMediaEngineImpl::AwaitStart(std::unique_lock<std::mutex>& lock)
{
    // Only the first player is waited for: while a fresh one replaces a
    // stuck one, calls queue behind its start without waiting.
    if (!m_ready && !m_everReady && m_limits.startWaitMs > 0)
        m_changed.wait_for(lock, std::chrono::milliseconds(m_limits.startWaitMs),
                           [this] { return m_ready || m_unavailable || m_closing; });
}

// A quick command acts as a call: the caller sees its effect. Behind a slow
// one, nobody waits.
void CMediaEngineImpl::WaitForCallers(std::unique_lock<std::mutex>& lock, bool idleBefore)
{
    if (!idleBefore)
        return;
    const auto until = Clock::now() + std::chrono::milliseconds(m_limits.callWaitMs);
    m_changed.wait_until(lock, until, [this] {
        return m_unavailable || m_closing || (!m_inFlight && m_pending.empty());
    });
}

// Asks the player for its values when it is idle, waiting up to the call
// wait; otherwise (a command under way, the player starting) the last ones
// stand in.
void CMediaEngineImpl::Refresh(std::unique_lock<std::mutex>& lock, int what)
{
    if (m_unavailable)
        return;
    AwaitStart(lock);
    if (!Idle() || (what == player::kReadTime && m_timeTold) ||
        (what == player::kReadLength && m_lengthTold))
        return;
    const unsigned before = m_readings;
    m_pending.push_back({player::Verb::Read, what, {}});
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::milliseconds(m_limits.callWaitMs), [this, before] {
        return (m_readings != before && !m_inFlight) || m_link.fd < 0 || m_closing;
    });
}

void CMediaEngineImpl::SetHwnd(NativeWindowId window)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_intent.window = window;
    }
    Command({player::Verb::Window, static_cast<std::int64_t>(window), {}});
}

void CMediaEngineImpl::AttachEvent(EngineCallback callback, void* userData)
{
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_callback = callback;
    m_userData = callback ? userData : nullptr;
}

void CMediaEngineImpl::DetachEvent()
{
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_callback = nullptr;
    m_userData = nullptr;
}

void CMediaEngineImpl::Play()
{
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        refused = m_intent.refused;
        if (!m_intent.media.empty() && !refused)
            m_intent.want = Want::Playing;
    }
    if (refused) {
        // Nothing to play: the media was not a file playback can read.
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lastState = kEngineError;
        }
        Deliver(EngineEvent{kEngineError, 0, 0, false});
        return;
    }
    Command({player::Verb::Play, 0, {}});
}

void CMediaEngineImpl::Pause()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_intent.want == Want::Playing)
            m_intent.want = Want::Paused;
        else if (m_intent.want == Want::Paused)
            m_intent.want = Want::Playing;
    }
    Command({player::Verb::Pause, 0, {}});
}

void CMediaEngineImpl::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_intent.want = Want::Stopped;
        m_intent.resumeMs = -1;
    }
    Command({player::Verb::Stop, 0, {}});
}

MediaTime CMediaEngineImpl::GetLength()
{
    std::unique_lock<std::mutex> lock(m_lock);
    Refresh(lock, player::kReadLength);
    return m_length;
}

MediaTime CMediaEngineImpl::GetTime()
{
    std::unique_lock<std::mutex> lock(m_lock);
    Refresh(lock, player::kReadTime);
    return m_time;
}

void CMediaEngineImpl::SetTime(MediaTime time)
{
    MediaTime target = -1;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        target = player::BoundSeek(time, m_length);
        if (target < 0)
            return;
        if (m_intent.want != Want::Stopped)
            m_intent.resumeMs = target;
    }
    Command({player::Verb::Seek, target, {}});
}

void CMediaEngineImpl::SetMute(bool mute)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_unavailable)
            return;
        m_intent.mute = mute;
        m_mute = mute;
    }
    Command({player::Verb::Mute, mute ? 1 : 0, {}});
}

bool CMediaEngineImpl::GetMute()
{
    std::unique_lock<std::mutex> lock(m_lock);
    Refresh(lock, player::kReadMute);
    return m_mute;
}

int CMediaEngineImpl::GetVolume()
{
    std::unique_lock<std::mutex> lock(m_lock);
    Refresh(lock, player::kReadVolume);
    return m_volume;
}

void CMediaEngineImpl::SetVolume(int volume)
{
    const int bounded = player::BoundVolume(volume);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_unavailable)
            return;
        m_intent.volume = bounded;
        m_volume = bounded;
    }
    Command({player::Verb::Volume, bounded, {}});
}

void CMediaEngineImpl::OpenMedia(const char16_t* path)
{
    if (!path)
        return;
    std::string utf8 = corvanite::WideToUtf8(path);
    const bool refused = !corvanite::PlaysAsFile(corvanite::LocalFileOf(utf8));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_unavailable)
            return;
        m_intent.media = utf8;
        m_intent.refused = refused;
        m_intent.want = Want::Stopped;
        m_intent.resumeMs = -1;
        // What was last read belongs to the previous media: while a command
        // keeps the player busy, a seek must not use the old clip's length.
        m_length = -1;
        m_time = -1;
    }
    // A refused name still replaces what was open: the player holds nothing.
    Command({player::Verb::Open, -1, refused ? std::string() : std::move(utf8)});
}

void CMediaEngineImpl::TakeSnapshot(std::u16string path)
{
    Command({player::Verb::Snapshot, 0, corvanite::WideToUtf8(path)});
}
