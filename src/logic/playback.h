// Where playback stands, from what libvlc reports: the one model that the
// window and the desktop's media controls observe. Pure logic, UI thread.
#pragma once

#include <cstdint>

namespace corvanite {

// As the desktop names it: after the end of the media, or a failure, playback
// is stopped.
enum class PlaybackStatus
{
    Stopped,
    Playing,
    Paused
};

// What libvlc reported.
enum class PlayerReport
{
    Playing,
    Paused,
    Stopped,
    EndReached,
    Error
};

class PlaybackModel
{
public:
    PlaybackStatus Status() const { return m_status; }
    // Milliseconds; -1 while libvlc has not told it for the current media.
    std::int64_t Length() const { return m_length; }
    // Each returns whether what it changes changed.
    bool Report(PlayerReport report);
    bool ReportLength(std::int64_t lengthMs);
    // New media was handed to libvlc: its length is not known yet. The
    // status stays what libvlc last said until it says otherwise.
    bool Opened();

private:
    PlaybackStatus m_status = PlaybackStatus::Stopped;
    std::int64_t m_length = -1;
};

} // namespace corvanite
