#include "playback.h"

#include <utility>

#include <cstdlib>

namespace corvanite {

namespace {
// A seek's answer counts this long after the request (ms): libvlc answers
// within a frame or two, or not at all (a stream that cannot seek).
constexpr std::int64_t kSeekAnswerMs = 2000;
// Closer than this to where playing would be (ms) is no jump: libvlc's time
// events come every 250 ms or so, and a seek to the time now moves nothing.
constexpr std::int64_t kJumpMs = 250;
} // namespace

// The capabilities as seen from outside, which the status gates: a change of
// either, however it came, is one change bit.
struct CapabilityWatch
{
    const PlaybackModel& model;
    bool seekable = model.Seekable();
    bool pausable = model.Pausable();
    Changes Done() const
    {
        return (model.Seekable() != seekable ? kSeekableChanged : 0) |
               (model.Pausable() != pausable ? kPausableChanged : 0);
    }
};

Changes PlaybackModel::SetStatus(PlaybackStatus status, std::int64_t nowMs)
{
    if (status == m_status)
        return 0;
    m_status = status;
    // Where playing would take the time is counted from here.
    m_timeAt = nowMs;
    return kStatusChanged;
}

Changes PlaybackModel::ResetRun()
{
    Changes changes = m_time != -1 ? kTimeChanged : 0;
    m_time = -1;
    m_seekAt = -1;
    m_seekable = false;
    m_pausable = false;
    m_unconfirmed = false;
    m_timeSeen = false;
    m_atEnd = false;
    return changes;
}

Changes PlaybackModel::Report(PlayerReport report, std::int64_t nowMs)
{
    const CapabilityWatch watch{*this};
    Changes changes = 0;
    switch (report) {
    case PlayerReport::Playing:
        m_atEnd = false;
        if (m_timeSeen)
            changes = SetStatus(PlaybackStatus::Playing, nowMs);
        else
            m_unconfirmed = true;
        break;
    case PlayerReport::Paused:
        m_unconfirmed = false;
        changes = SetStatus(PlaybackStatus::Paused, nowMs);
        break;
    case PlayerReport::EndReached: {
        // Media that played ends at its end, where the time now stands until
        // it plays again or another opens (libvlc's Stopped follows); broken
        // media that never played stands nowhere.
        const bool played = m_timeSeen;
        const std::int64_t before = m_time;
        changes = SetStatus(PlaybackStatus::Stopped, nowMs) | ResetRun();
        if (played && m_length > 0) {
            m_time = m_length;
            m_atEnd = true;
            changes = (changes & ~kTimeChanged) | (m_time != before ? kTimeChanged : 0);
        }
        break;
    }
    case PlayerReport::Stopped:
        if (m_atEnd) {
            changes = SetStatus(PlaybackStatus::Stopped, nowMs);
            break;
        }
        changes = SetStatus(PlaybackStatus::Stopped, nowMs) | ResetRun();
        break;
    case PlayerReport::Error:
        changes = SetStatus(PlaybackStatus::Stopped, nowMs) | ResetRun();
        break;
    }
    return changes | watch.Done();
}

Changes PlaybackModel::ConfirmPlaying(std::int64_t nowMs)
{
    if (!m_unconfirmed)
        return 0;
    const CapabilityWatch watch{*this};
    m_unconfirmed = false;
    m_timeSeen = true;
    return SetStatus(PlaybackStatus::Playing, nowMs) | watch.Done();
}

Changes PlaybackModel::ReportLength(std::int64_t lengthMs)
{
    const std::int64_t known = lengthMs > 0 ? lengthMs : -1;
    const Changes changes = known != m_length ? kLengthChanged : 0;
    m_length = known;
    return changes;
}

Changes PlaybackModel::ReportTime(std::int64_t timeMs, std::int64_t nowMs)
{
    // A refresh that was already queued when playback stopped.
    if (m_status == PlaybackStatus::Stopped && !m_unconfirmed)
        return 0;
    if (timeMs < 0)
        return 0;
    const CapabilityWatch watch{*this};
    Changes changes = 0;
    if (m_seekAt >= 0 && nowMs - m_seekAt > kSeekAnswerMs)
        m_seekAt = -1;
    if (m_seekAt >= 0 && m_time >= 0) {
        const std::int64_t projected =
            m_time + (m_status == PlaybackStatus::Playing ? nowMs - m_timeAt : 0);
        if (std::llabs(timeMs - projected) >= kJumpMs) {
            changes |= kJumped;
            m_seekAt = -1;
        }
    }
    if (timeMs != m_time)
        changes |= kTimeChanged;
    m_time = timeMs;
    m_timeAt = nowMs;
    m_timeSeen = true;
    if (m_unconfirmed) {
        m_unconfirmed = false;
        changes |= SetStatus(PlaybackStatus::Playing, nowMs);
        m_timeAt = nowMs;
    }
    return changes | watch.Done();
}

void PlaybackModel::SeekRequested(std::int64_t nowMs)
{
    if (m_status != PlaybackStatus::Stopped && m_seekable)
        m_seekAt = nowMs;
}

Changes PlaybackModel::ReportSeekable(bool seekable)
{
    const CapabilityWatch watch{*this};
    m_seekable = seekable;
    return watch.Done();
}

Changes PlaybackModel::ReportPausable(bool pausable)
{
    const CapabilityWatch watch{*this};
    m_pausable = pausable;
    return watch.Done();
}

Changes PlaybackModel::StopRequested()
{
    if (!m_atEnd)
        return 0;
    const CapabilityWatch watch{*this};
    return ResetRun() | watch.Done();
}

Changes PlaybackModel::Opened(const std::u16string& address, std::int64_t nowMs)
{
    const CapabilityWatch watch{*this};
    ++m_track;
    m_address = address;
    Changes changes = std::exchange(m_video, false) ? kVideoChanged : 0;
    changes |=
        kTrackChanged | ReportLength(-1) | ResetRun() | SetStatus(PlaybackStatus::Stopped, nowMs);
    return changes | watch.Done();
}

Changes PlaybackModel::ReportPicture()
{
    return std::exchange(m_video, true) ? 0 : kVideoChanged;
}

Changes PlaybackModel::SetVolume(int percent)
{
    const Changes changes = percent != m_volume ? kVolumeChanged : 0;
    m_volume = percent;
    return changes;
}

Changes PlaybackModel::SetFullScreen(bool on)
{
    const Changes changes = on != m_fullScreen ? kFullScreenChanged : 0;
    m_fullScreen = on;
    return changes;
}

} // namespace corvanite
