// The window's calls (UI thread, and the position refresh's getters): each
// queued for the player, collapsed behind a slow one, and never waiting for
// it; the readings are what the player last told.
#include "CMediaEngineImpl.h"

#include "Speakers.h"
#include "engine_commands.h"
#include "media_source.h"
#include "snapshot_file.h"
#include "text.h"

#include <algorithm>
#include <chrono>
#include <utility>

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
    // stop was made, goes back to the player unseen. (Under m_lock.)
    return m_pictureReader->Take(
        picture,
        [](const corvanite::PictureHeader& header, const void* engine) {
            const auto* self = static_cast<const CMediaEngineImpl*>(engine);
            return self->m_showing && header.serial == self->m_serial;
        },
        this);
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
