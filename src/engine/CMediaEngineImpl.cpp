// The engine's side of the player process's life: made and ended with the
// engine, started, supervised, and killed and replaced when it is stuck,
// dead or burning (the supervisor thread); the lines it says, read on a
// thread of their own.
#include "CMediaEngineImpl.h"

#include "Speakers.h"
#include "engine_commands.h"
#include "line_channel.h"
#include "private_folder.h"
#include "snapshot_file.h"

#include <algorithm>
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
