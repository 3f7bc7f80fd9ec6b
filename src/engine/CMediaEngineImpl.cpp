#include "CMediaEngineImpl.h"

#include "Speakers.h"
#include "line_channel.h"
#include "media_source.h"
#include "private_folder.h"
#include "snapshot_file.h"
#include "text.h"

#include <algorithm>
#include <atomic>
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

player::Command Make(player::Verb verb, std::int64_t number = 0, std::string text = {},
                     std::uint32_t serial = 0)
{
    return player::Command{verb, number, std::move(text), serial};
}

// What a player's "ready" says of its confinement, for the engine's log. A
// player with no Landlock says so once: a kernel that has none has none for
// the next either.
std::string ConfinementLine(long long pid, const player::Reply& ready)
{
    if (pid <= 0)
        return {};
    const std::string who = "player " + std::to_string(pid);
    if (ready.landlock <= 0) {
        static std::atomic<bool> told{false};
        if (told.exchange(true))
            return {};
        return who + " runs unconfined: the kernel offers no Landlock" +
               (ready.seccomp ? " (its system-call filter holds)" : "");
    }
    return who + " is confined: Landlock version " + std::to_string(ready.landlock) +
           (ready.seccomp ? ", system-call filter" : ", no system-call filter");
}

bool FitsLine(const player::Command& command)
{
    return player::Encode(command).size() <= corvanite::kMaxLineBytes + 1;
}

} // namespace

CMediaEngineImpl::CMediaEngineImpl(const EngineLimits& limits, std::string program, EngineLog log)
    : m_limits(limits), m_program(std::move(program)), m_log(log),
      m_burn(limits.burnSpanMs, limits.burnMs)
{
    // Without it the media's sound plays, and no picture.
    m_picturesFd = corvanite::MakePictureMemory();
    m_pictureMemory = corvanite::MapPictureMemory(m_picturesFd);
    if (m_pictureMemory)
        m_pictureReader = std::make_unique<corvanite::PictureReader>(m_pictureMemory);
    // The sound is played here, at this engine's volume; without it, by
    // libvlc in the player, at libvlc's.
    if (!limits.libvlcSound)
        m_speakers = std::make_unique<Speakers>();
    if (m_speakers && m_speakers->MemoryFd() < 0)
        m_speakers.reset(); // no memory to hand the sound over in
    if (m_speakers) {
        m_volume = 100;
        m_mute = false;
    }
    // The supervisor starts the first player at once, while the window is
    // being made; nothing here waits for it (but for tests' round trips).
    m_supervisor = std::thread([this] { Supervise(); });
    std::unique_lock<std::mutex> lock(m_lock);
    AwaitStart(lock);
}

CMediaEngineImpl::~CMediaEngineImpl()
{
    DetachEvent();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closing = true;
    }
    m_changed.notify_all();
    // It lets the player of the moment release libvlc (its video output
    // leaves the window, its hold on the screen saver ends), then ends it.
    m_supervisor.join();
    m_pictureReader.reset();
    m_speakers.reset();
    corvanite::UnmapPictureMemory(m_pictureMemory);
    if (m_picturesFd >= 0)
        CloseConnection(m_picturesFd);
}

void CMediaEngineImpl::Log(const std::string& line) const
{
    if (m_log)
        m_log(line.c_str());
}

void CMediaEngineImpl::Supervise()
{
    std::unique_lock<std::mutex> lock(m_lock);
    Start(lock);
    // The folders of players whose program was killed outright, once the
    // first player is on its way.
    lock.unlock();
    corvanite::RemoveStalePrivateFolders();
    lock.lock();
    while (!m_closing) {
        if (!m_shots.empty()) {
            PlaceShots(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (m_fault != Fault::None) {
            const Fault fault = std::exchange(m_fault, Fault::None);
            const char* why = fault == Fault::Garbled  ? "it sent a line that is not ours"
                              : fault == Fault::Failed ? "it has no libvlc"
                                                       : "it ended";
            // Started again at once or at the next command, within the
            // tries: a player that cannot run would otherwise be started
            // for ever.
            m_failedStarts.push_back(now);
            if (!m_ready)
                End(lock, 0, why);
            else
                Replace(lock, fault == Fault::Ended, why);
            continue;
        }
        std::optional<Clock::time_point> deadline;
        if (m_link.fd < 0) {
            if (m_unavailable)
                break;
            if (MayStart(now, deadline)) {
                Start(lock);
                continue;
            }
        } else if (!m_ready) {
            deadline = m_startedAt + std::chrono::milliseconds(m_limits.startMs);
        } else if (!m_inFlight && !m_pending.empty()) {
            if (m_pending.front().verb == player::Verb::Open && m_openingSince &&
                now - *m_openingSince >= std::chrono::milliseconds(m_limits.openingMs)) {
                // Stopping what never started to play would hang on its server.
                Replace(lock, false, "its media has not opened");
                continue;
            }
            Send(lock);
            continue;
        } else if (m_inFlight) {
            const bool alone = m_pending.empty();
            deadline = m_sentAt + std::chrono::milliseconds(alone ? m_limits.answerAloneMs
                                                                  : m_limits.answerMs);
        }
        if (m_link.fd >= 0 && m_ready && m_intent.want == Want::Playing && !m_intent.refused) {
            if (now >= m_nextLook && Burning(lock, now)) {
                Replace(lock, true, "it burned processor time with nothing playing");
                continue;
            }
            if (!deadline || m_nextLook < *deadline)
                deadline = m_nextLook;
        } else {
            m_burn.Reset();
        }
        if (m_link.fd >= 0 && deadline && now >= *deadline) {
            if (m_ready) {
                Replace(lock, false, "it did not answer");
            } else {
                m_failedStarts.push_back(now);
                End(lock, 0, "it was not ready in time");
            }
            continue;
        }
        if (deadline)
            m_changed.wait_until(lock, *deadline);
        else
            m_changed.wait(lock);
    }
    // What the user asked for last that outlives the window: a snapshot, a
    // stop (within the player's grace; the rest goes with it).
    PlaceShots(lock);
    if (m_link.fd >= 0) {
        std::string last;
        for (const player::Command& c : m_pending)
            if (c.verb == player::Verb::Stop)
                last += player::Encode(c);
        m_pending.clear();
        const int fd = m_link.fd;
        lock.unlock();
        corvanite::WriteAll(fd, last);
        lock.lock();
    }
    End(lock, m_limits.closeMs, "the player closes");
    PlaceShots(lock);
    m_supervisorDone = true;
    m_changed.notify_all();
}

// A player that failed (it ended by itself, said what is not ours or was not
// ready in time) is followed by another only for a command waiting, and no
// more than the tries allow in their time.
bool CMediaEngineImpl::MayStart(Clock::time_point now,
                                std::optional<Clock::time_point>& retryAt) const
{
    if (m_failedStarts.empty())
        return true;
    if (m_pending.empty())
        return false;
    const auto window = std::chrono::milliseconds(m_limits.startTriesMs);
    int recent = 0;
    for (const Clock::time_point at : m_failedStarts)
        if (now - at < window)
            ++recent;
    if (recent < m_limits.startTries)
        return true;
    retryAt =
        m_failedStarts[m_failedStarts.size() - static_cast<std::size_t>(m_limits.startTries)] +
        window;
    return false;
}

void CMediaEngineImpl::Start(std::unique_lock<std::mutex>& lock)
{
    PlayerLink link;
    link.pictures = m_pictureMemory ? m_picturesFd : -1;
    if (m_speakers) {
        link.sound = m_speakers->MemoryFd();
        link.soundWake = m_speakers->WakeFd();
    }
    lock.unlock();
    const bool started = StartPlayer(m_program, link);
    lock.lock();
    while (m_failedStarts.size() > static_cast<std::size_t>(m_limits.startTries))
        m_failedStarts.pop_front();
    if (!started) {
        m_failedStarts.push_back(Clock::now());
        return;
    }
    m_link = link;
    m_ready = false;
    m_fault = Fault::None;
    m_startedAt = Clock::now();
    if (link.pid > 0)
        Log("player " + std::to_string(link.pid) + " started");
    m_reader = std::thread([this, link, generation = m_generation] { Read(link, generation); });
    m_changed.notify_all();
}

void CMediaEngineImpl::End(std::unique_lock<std::mutex>& lock, int graceMs, const char* why)
{
    ++m_generation;
    PlayerLink old = std::exchange(m_link, PlayerLink{});
    std::thread reader = std::move(m_reader);
    m_ready = false;
    m_inFlight.reset();
    m_openingSince.reset();
    m_burn.Reset();
    if (old.fd < 0)
        return;
    lock.unlock();
    const std::string pid = std::to_string(old.pid);
    if (old.pid > 0)
        Log("player " + pid + " ended: " + why);
    const std::string how = EndPlayer(old, graceMs);
    // Its reader sees the end and returns.
    if (reader.joinable())
        reader.join();
    CloseConnection(old.fd);
    if (!how.empty())
        Log("player " + pid + " " + how);
    corvanite::RemovePrivateFolder(old.folder);
    lock.lock();
    m_changed.notify_all();
}

void CMediaEngineImpl::Replace(std::unique_lock<std::mutex>& lock, bool died, const char* why)
{
    End(lock, 0, why);
    // What the user wants now, and nothing that waited behind the stuck
    // command: the intent holds all of it.
    m_pending.clear();
    if (died) {
        // A player that dies by itself (a decoder's crash on a broken file)
        // would die again: the media stays, not its playing.
        m_intent.want = Want::Stopped;
        m_intent.resumeMs = -1;
    }
    const Intent& intent = m_intent;
    if (intent.videoSize >= 0)
        m_pending.push_back(Make(player::Verb::Size, intent.videoSize));
    if (intent.volume >= 0)
        m_pending.push_back(Make(player::Verb::Volume, intent.volume));
    if (intent.mute)
        m_pending.push_back(Make(player::Verb::Mute, *intent.mute ? 1 : 0));
    const bool hasMedia = !intent.media.empty() || intent.refused;
    if (hasMedia) {
        m_pending.push_back(
            {player::Verb::Open, intent.refused ? -1 : intent.resumeMs, intent.media, m_serial});
        if (!intent.refused && intent.want != Want::Stopped)
            m_pending.push_back(Make(player::Verb::Play));
        if (!intent.refused && intent.want == Want::Paused)
            m_pending.push_back(Make(player::Verb::Pause, 1));
    }
    // What the window was told last may be a state the player never left
    // (a stop that never returned): it hears where playback now stands.
    int told = 0;
    if (died && hasMedia)
        told = kEngineError;
    else if (intent.want == Want::Stopped &&
             (m_lastState == kEnginePlaying || m_lastState == kEnginePaused))
        told = kEngineStopped;
    if (told != 0)
        m_lastState = told;
    std::optional<Clock::time_point> later; // the supervisor's loop starts it then
    if (MayStart(Clock::now(), later))
        Start(lock);
    if (told != 0) {
        lock.unlock();
        Deliver(EngineEvent{told, 0, 0, false});
        lock.lock();
    }
}

bool CMediaEngineImpl::Burning(std::unique_lock<std::mutex>& lock, Clock::time_point now)
{
    // Four looks a span: a burn is seen within two spans of its start.
    m_nextLook = now + std::chrono::milliseconds(std::max(1, m_limits.burnSpanMs / 4));
    // Read with the lock released; only this thread changes the player.
    const PlayerLink link = m_link;
    lock.unlock();
    const long long cpuMs = PlayerCpuMs(link);
    lock.lock();
    if (m_link.pid != link.pid || m_closing)
        return false;
    const bool progress = m_lastState == kEnginePlaying && m_time != m_lookedTime;
    m_lookedTime = m_time;
    const auto atMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return m_burn.Look(atMs, cpuMs, progress);
}

// Writes the next command. The line is made and written with the lock
// released: a caller never waits on an encoding or a player that reads
// slowly. Only this thread writes, and at most one command (one bounded
// line) is unanswered, so the write fits the socket's buffer.
void CMediaEngineImpl::Send(std::unique_lock<std::mutex>& lock)
{
    m_inFlight = std::move(m_pending.front());
    m_pending.pop_front();
    m_sentAt = Clock::now();
    const player::Verb verb = m_inFlight->verb;
    if (verb == player::Verb::Play && !m_openingSince && m_lastState != kEnginePlaying &&
        m_lastState != kEnginePaused)
        m_openingSince = m_sentAt;
    else if (verb == player::Verb::Stop || verb == player::Verb::Open)
        m_openingSince.reset();
    const player::Command command = *m_inFlight;
    const int fd = m_link.fd;
    lock.unlock();
    const std::string line = player::Encode(command);
    corvanite::WriteAll(fd, line);
    lock.lock();
}

void CMediaEngineImpl::Read(PlayerLink link, unsigned generation)
{
    corvanite::LineReader in;
    std::string line;
    Fault fault = Fault::Ended;
    for (;;) {
        const corvanite::LineReader::Result got = in.Next(line);
        if (got == corvanite::LineReader::Result::More) {
            if (!corvanite::ReadInto(link.fd, in))
                break;
            continue;
        }
        player::Reply reply;
        if (got == corvanite::LineReader::Result::Oversized || !player::Decode(line, reply)) {
            fault = Fault::Garbled;
            break;
        }
        OnReply(reply, generation);
    }
    // Its end: by our hand (the generation has moved on), or its own, which
    // the supervisor takes up.
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (generation != m_generation || m_fault != Fault::None)
            return;
        m_fault = fault;
    }
    m_changed.notify_all();
}

// Whether a command of this kind waits to be sent: a reading from before it
// must not undo the user's wish.
bool CMediaEngineImpl::Waiting(player::Verb verb) const
{
    for (const player::Command& c : m_pending)
        if (c.verb == verb)
            return true;
    return false;
}

void CMediaEngineImpl::OnReply(const player::Reply& reply, unsigned generation)
{
    std::optional<EngineEvent> event;
    std::string confinement;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (generation != m_generation)
            return;
        switch (reply.kind) {
        case player::Kind::Ready:
            if (reply.version != player::kProtocolVersion) {
                std::fprintf(stderr,
                             "corvanite: the player program speaks version %d, not %d; "
                             "playback is unavailable\n",
                             reply.version, player::kProtocolVersion);
                m_unavailable = true;
                m_fault = Fault::Failed;
                break;
            }
            m_ready = true;
            m_everReady = true;
            confinement = ConfinementLine(m_link.pid, reply);
            break;
        case player::Kind::Failed:
            // Once ready, no player of ours says it (its libvlc has started):
            // one taken over by its media is replaced, as for any line not
            // ours, and switches nothing off.
            if (m_ready) {
                m_fault = Fault::Garbled;
                break;
            }
            // The player has said why on stderr. libvlc that cannot start
            // here would not start in another player either.
            m_unavailable = true;
            m_fault = Fault::Failed;
            break;
        case player::Kind::Done:
            m_inFlight.reset();
            break;
        case player::Kind::Reading:
            if ((reply.read & player::kReadVolume) && !Waiting(player::Verb::Volume) && !m_speakers)
                m_volume = reply.volume;
            if ((reply.read & player::kReadMute) && !Waiting(player::Verb::Mute) && !m_speakers)
                m_mute = reply.mute;
            if (reply.serial == m_serial) {
                if (reply.read & player::kReadTime)
                    m_time = reply.time;
                if (reply.read & player::kReadLength)
                    m_length = reply.length;
            }
            ++m_readings;
            break;
        case player::Kind::Picture:
            if (reply.serial == m_serial && m_showing)
                event = EngineEvent{kEnginePicture, 0, 0, false};
            break;
        case player::Kind::Item:
            if (reply.serial != m_serial)
                break;
            // What was told belongs to the item before.
            m_item = reply.text;
            m_length = -1;
            m_time = -1;
            m_intent.resumeMs = -1;
            event = EngineEvent{kEngineItem, 0, 0, false};
            break;
        case player::Kind::Event: {
            // Of media opened before the last: it moves nothing.
            if (reply.serial != m_serial)
                break;
            EngineEvent copy{reply.event, 0, 0, false};
            if (reply.event == kEngineTimeChanged) {
                copy.newTime = m_time = reply.value;
                if (m_intent.want != Want::Stopped)
                    m_intent.resumeMs = reply.value;
            } else if (reply.event == kEngineLengthChanged) {
                copy.newLength = m_length = reply.value;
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
    if (!confinement.empty())
        Log(confinement);
    if (event)
        Deliver(*event);
}

void CMediaEngineImpl::Deliver(const EngineEvent& event)
{
    std::lock_guard<std::mutex> lock(m_callbackLock);
    if (m_callback)
        m_callback(&event, m_userData);
}

void CMediaEngineImpl::Queue(std::unique_lock<std::mutex>& lock, player::Command command)
{
    if (m_unavailable)
        return;
    AwaitStart(lock);
    const bool idleBefore = Idle();
    player::Enqueue(m_pending, std::move(command));
    m_changed.notify_all();
    AwaitIdle(lock, idleBefore);
}

bool CMediaEngineImpl::Idle() const
{
    return m_link.fd >= 0 && m_ready && !m_inFlight && m_pending.empty();
}

// The tests' round trips: the first player waited for, a command on an idle
// player waited for, a reading asked of an idle player. The program's limits
// are 0: none of these waits.
void CMediaEngineImpl::AwaitStart(std::unique_lock<std::mutex>& lock)
{
    if (!m_everReady && m_limits.startWaitMs > 0)
        m_changed.wait_for(lock, std::chrono::milliseconds(m_limits.startWaitMs), [this] {
            return m_ready || m_unavailable || m_closing || !m_failedStarts.empty();
        });
}

void CMediaEngineImpl::AwaitIdle(std::unique_lock<std::mutex>& lock, bool idleBefore)
{
    if (!idleBefore || m_limits.callWaitMs <= 0)
        return;
    // Across a replacement too (media that has not opened in time is handed
    // to a fresh player): until the player of the moment has run it all, or
    // none runs.
    m_changed.wait_for(lock, std::chrono::milliseconds(m_limits.callWaitMs), [&] {
        return m_closing || m_unavailable || (m_link.fd < 0 && !m_failedStarts.empty()) ||
               (m_ready && !m_inFlight && m_pending.empty());
    });
}

void CMediaEngineImpl::Refresh(std::unique_lock<std::mutex>& lock, int what)
{
    if (m_limits.callWaitMs <= 0)
        return;
    AwaitStart(lock);
    if (!Idle())
        return;
    const unsigned before = m_readings;
    const unsigned generation = m_generation;
    m_pending.push_back(Make(player::Verb::Read, what));
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::milliseconds(m_limits.callWaitMs), [&] {
        return (m_readings != before && !m_inFlight) || generation != m_generation || m_closing;
    });
}

void CMediaEngineImpl::SetHwnd(NativeWindowId window)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_intent.window = window;
}

void CMediaEngineImpl::SetVideoSize(int width, int height)
{
    const std::int64_t size =
        player::PackSize(static_cast<std::uint32_t>(std::clamp(width, 0, 0xffff)),
                         static_cast<std::uint32_t>(std::clamp(height, 0, 0xffff)));
    std::unique_lock<std::mutex> lock(m_lock);
    if (size == m_intent.videoSize)
        return;
    m_intent.videoSize = size;
    Queue(lock, Make(player::Verb::Size, size));
}

corvanite::PictureTake CMediaEngineImpl::TakePicture(corvanite::PictureView& picture)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_pictureReader)
        return corvanite::PictureTake::Kept;
    // Only a picture of what plays now: one of media before, or drawn as a
    // stop was made, goes back to the player unseen.
    if (!m_showing)
        return m_pictureReader->Take(
            picture, [](const corvanite::PictureHeader&, const void*) { return false; });
    return m_pictureReader->Take(
        picture,
        [](const corvanite::PictureHeader& header, const void* serial) {
            return header.serial == *static_cast<const std::uint32_t*>(serial);
        },
        &m_serial);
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
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_intent.refused) {
            if (!m_intent.media.empty()) {
                m_intent.want = Want::Playing;
                // Back into playing without a new open (after a stop): its
                // pictures carry the stop's serial, which is m_serial.
                m_showing = true;
            }
            Queue(lock, Make(player::Verb::Play));
            return;
        }
        // Nothing to play: the name opens nothing.
        m_lastState = kEngineError;
    }
    Deliver(EngineEvent{kEngineError, 0, 0, false});
}

void CMediaEngineImpl::Pause()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // A state, not a toggle, on the line: two pauses that cross a slow
    // player cannot end in the state the user did not ask for.
    bool pause = true;
    if (m_intent.want == Want::Playing) {
        m_intent.want = Want::Paused;
    } else if (m_intent.want == Want::Paused) {
        m_intent.want = Want::Playing;
        pause = false;
    }
    Queue(lock, Make(player::Verb::Pause, pause ? 1 : 0));
}

void CMediaEngineImpl::Stop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_intent.want = Want::Stopped;
    m_intent.resumeMs = -1;
    // Stopped, libvlc reads no time; and a time it told before the stop,
    // still on its way, is of playback that has ended: a serial of its own.
    m_time = -1;
    m_showing = false;
    Queue(lock, Make(player::Verb::Stop, 0, {}, ++m_serial));
}

std::string CMediaEngineImpl::GetItem()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_item;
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
    std::unique_lock<std::mutex> lock(m_lock);
    const MediaTime target = player::BoundSeek(time, m_length);
    if (target < 0)
        return;
    if (m_intent.want != Want::Stopped)
        m_intent.resumeMs = target;
    Queue(lock, Make(player::Verb::Seek, target));
}

void CMediaEngineImpl::SetMute(bool mute)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_unavailable)
        return;
    m_mute = mute;
    if (m_speakers) {
        m_speakers->SetMute(mute);
        return;
    }
    m_intent.mute = mute;
    Queue(lock, Make(player::Verb::Mute, mute ? 1 : 0));
}

bool CMediaEngineImpl::GetMute()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_speakers)
        Refresh(lock, player::kReadMute);
    return m_mute;
}

int CMediaEngineImpl::GetVolume()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_speakers)
        Refresh(lock, player::kReadVolume);
    return m_volume;
}

void CMediaEngineImpl::SetVolume(int volume)
{
    const int bounded = player::BoundVolume(volume);
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_unavailable)
        return;
    m_volume = bounded;
    if (m_speakers) {
        m_speakers->SetVolume(bounded);
        return;
    }
    m_intent.volume = bounded;
    Queue(lock, Make(player::Verb::Volume, bounded));
}

void CMediaEngineImpl::OpenMedia(const char16_t* path)
{
    if (!path)
        return;
    // Made and checked before the lock: a name of megabytes costs the
    // caller its own time only, and one past the line's bound opens nothing.
    player::Command open = Make(player::Verb::Open, -1);
    // Its end is looked for no further than the bound: the cost of a refusal
    // does not grow with the name.
    bool refused = true;
    for (std::size_t i = 0; i <= corvanite::kMaxLineBytes; ++i) {
        if (path[i] == u'\0') {
            refused = false;
            break;
        }
    }
    if (!refused) {
        open.text = corvanite::WideToUtf8(path);
        refused = !FitsLine(open) || !corvanite::PlaysAsFile(corvanite::LocalFileOf(open.text));
    }
    if (refused)
        open.text.clear(); // the player holds nothing
    std::unique_lock<std::mutex> lock(m_lock);
    m_intent.media = open.text;
    m_intent.refused = refused;
    m_intent.want = Want::Stopped;
    m_intent.resumeMs = -1;
    // What was told belongs to the previous media: a seek must not use the
    // old clip's length, and its late events are dropped by their serial.
    m_length = -1;
    m_time = -1;
    m_item.clear();
    open.serial = ++m_serial;
    m_showing = true;
    Queue(lock, std::move(open));
}

void CMediaEngineImpl::TakeSnapshot(std::u16string path, std::string png)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_supervisorDone) {
        // No player will serve again (libvlc cannot start): written here.
        lock.unlock();
        corvanite::PlacePicture(png, corvanite::WideToUtf8(path));
        return;
    }
    m_shots.push_back({std::move(png), corvanite::WideToUtf8(path)});
    m_changed.notify_all();
    // The tests' round trip: the file is in place when the call returns.
    if (m_limits.callWaitMs > 0)
        m_changed.wait_for(lock, std::chrono::milliseconds(m_limits.callWaitMs),
                           [this] { return m_shots.empty() && !m_placing; });
}

// On the supervisor: the snapshots waiting, written with the lock released
// (a slow disk holds no caller), oldest first.
void CMediaEngineImpl::PlaceShots(std::unique_lock<std::mutex>& lock)
{
    while (!m_shots.empty()) {
        const Shot shot = std::move(m_shots.front());
        m_shots.pop_front();
        m_placing = true;
        lock.unlock();
        corvanite::PlacePicture(shot.png, shot.target);
        lock.lock();
        m_placing = false;
        m_changed.notify_all();
    }
}
