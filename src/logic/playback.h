// Where playback stands: the one record of it, fed by what libvlc reports and
// by what the user set (volume, mute, full screen). The desktop's media
// controls and accessibility read it and keep no copies. Two others hold
// values of their own, for their own jobs: the window's m_length and m_bMuted
// are the handlers' described state (the seek arithmetic's length, Mute's
// toggle), and the engine keeps the last values its player told (time,
// length, volume, mute) to answer reads without asking the player, and the
// user's last wishes to set up a fresh player.
// Pure logic, UI thread; times are milliseconds of a monotonic clock the
// caller passes in.
#pragma once

#include <cstdint>
#include <string>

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

// What a call changed, as bits; 0 when nothing did.
using Changes = unsigned;
inline constexpr Changes kStatusChanged = 1u << 0;
inline constexpr Changes kTrackChanged = 1u << 1; // another item: its address, a new track
inline constexpr Changes kLengthChanged = 1u << 2;
inline constexpr Changes kTimeChanged = 1u << 3;
inline constexpr Changes kVolumeChanged = 1u << 4;
inline constexpr Changes kSeekableChanged = 1u << 6;
inline constexpr Changes kPausableChanged = 1u << 7;
inline constexpr Changes kFullScreenChanged = 1u << 8;
// The time went where a seek sent it, away from where playing would have
// taken it: a jump a client cannot foresee.
inline constexpr Changes kJumped = 1u << 9;
inline constexpr Changes kVideoChanged = 1u << 10;

class PlaybackModel
{
public:
    // A confirmed Playing: libvlc said so and the time has moved since the
    // item opened or last stopped. Broken media says Playing and ends within
    // milliseconds, with no time at all: it is never reported as playing.
    PlaybackStatus Status() const { return m_status; }
    // Counts the items opened; 0 while none has been.
    int Track() const { return m_track; }
    // The item's path or address, exactly as it was handed to libvlc.
    const std::u16string& Address() const { return m_address; }
    // Milliseconds; -1 while libvlc has not told it for the current item.
    std::int64_t Length() const { return m_length; }
    // Milliseconds; -1 while stopped.
    std::int64_t Time() const { return m_time; }
    int Volume() const { return m_volume; } // percent, 0 to 100
    bool FullScreen() const { return m_fullScreen; }
    // What the current item allows, as libvlc last said; false while stopped,
    // since then there is nothing to seek or pause.
    bool Seekable() const { return m_seekable && m_status != PlaybackStatus::Stopped; }
    bool Pausable() const { return m_pausable && m_status != PlaybackStatus::Stopped; }
    // The item has shown a picture: it is video, not sound alone.
    bool Video() const { return m_video; }
    // Whether libvlc said Playing and the time has not yet confirmed it.
    bool PlayingUnconfirmed() const { return m_unconfirmed; }

    Changes Report(PlayerReport report, std::int64_t nowMs);
    Changes ReportLength(std::int64_t lengthMs);
    // The time libvlc reports, read after one of its time events or a seek.
    Changes ReportTime(std::int64_t timeMs, std::int64_t nowMs);
    Changes ReportSeekable(bool seekable);
    Changes ReportPausable(bool pausable);
    // A picture of the current item reached the window.
    Changes ReportPicture();
    // libvlc said Playing a while ago and nothing ended it since: it plays,
    // though its time has not moved (a stream still filling its buffer).
    Changes ConfirmPlaying(std::int64_t nowMs);
    // A seek was asked of libvlc: the next time it reports away from where
    // playing would be is a jump.
    void SeekRequested(std::int64_t nowMs);
    // New media was handed to libvlc: a new track, stopped until libvlc says
    // it plays (handing it over ends the old one without a stop event); what
    // was known of the old one is gone.
    Changes Opened(const std::u16string& address, std::int64_t nowMs);
    // The user stopped: an item that stands at its end (libvlc says nothing
    // more) stands nowhere again; one still playing ends with libvlc's Stopped.
    Changes StopRequested();
    Changes SetVolume(int percent);
    Changes SetFullScreen(bool on);

private:
    Changes SetStatus(PlaybackStatus status, std::int64_t nowMs);
    // What belongs to one run of the item, reset whenever it stops.
    Changes ResetRun();

    PlaybackStatus m_status = PlaybackStatus::Stopped;
    int m_track = 0;
    std::u16string m_address;
    std::int64_t m_length = -1;
    std::int64_t m_time = -1;
    std::int64_t m_timeAt = 0;  // when m_time was reported, or the status changed
    std::int64_t m_seekAt = -1; // when a seek was last asked for; -1: none pending
    int m_volume = 0;
    bool m_fullScreen = false;
    bool m_seekable = false;
    bool m_pausable = false;
    bool m_unconfirmed = false;
    bool m_timeSeen = false; // the time has moved in this run
    bool m_atEnd = false;    // the run played to its end: the time stands there
    bool m_video = false;    // of the item, until another opens
};

} // namespace corvanite
