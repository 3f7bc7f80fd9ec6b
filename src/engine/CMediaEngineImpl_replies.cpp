// What a player says, as the engine takes it (on the reader's thread): its
// readiness, its readings, libvlc's events of the media opened last, and
// how they reach the window.
#include "CMediaEngineImpl.h"

#include "Speakers.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

namespace {

bool IsState(int type)
{
    return type == kEnginePlaying || type == kEnginePaused || type == kEngineStopped ||
           type == kEngineEndReached || type == kEngineError;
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

} // namespace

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
