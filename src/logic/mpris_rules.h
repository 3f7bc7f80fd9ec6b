// The arithmetic and choices behind the desktop's media controls (MPRIS):
// units, bounds and what Play, Pause and PlayPause mean in each state. Pure
// functions; the D-Bus layer calls them with what a client sent, unchecked.
#pragma once

#include "playback.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvanite::mpris {

// A client's volume (0.0 silent, 1.0 full) as libvlc's percent, 0 to 100:
// below 0 is 0, above 1 is 100, NaN is refused.
std::optional<int> VolumePercent(double volume);
double VolumeFraction(int percent);

// Where Seek(offset, microseconds) from the time now (ms) goes, in ms: never
// before 0, and never past a known length (lengthMs > 0); a stream of no
// known length is not bounded above.
std::int64_t SeekTargetMs(std::int64_t nowMs, std::int64_t offsetUs, std::int64_t lengthMs);

// SetPosition(microseconds) in ms, or nothing when the position is negative
// or past a known length: MPRIS says such a call is ignored.
std::optional<std::int64_t> SetPositionTargetMs(std::int64_t positionUs, std::int64_t lengthMs);

// What a transport request does in the state playback is in. The window's
// Pause toggles, so Pause is asked for only while playing.
enum class Transport
{
    None,
    Play,
    Pause
};
Transport ForPlay(PlaybackStatus status);
Transport ForPause(PlaybackStatus status);
Transport ForPlayPause(PlaybackStatus status);

// "Playing", "Paused" or "Stopped".
const char* StatusName(PlaybackStatus status);

// Whether OpenUri takes an address of this scheme (lower case, no "://").
bool SupportedScheme(std::string_view scheme);
// The schemes the engine hands to libvlc and that the libvlc the package
// depends on opens, each with its access module: filesystem, http(s), ftp,
// sftp, nfs, access_mms, rtp and udp. Not rtsp (its module, live555, is not
// in Debian's libvlc; realrtsp speaks only to RealNetworks servers) and not
// smb (no module).
inline constexpr const char* kUriSchemes[] = {"file", "http", "https", "ftp", "sftp",
                                              "nfs",  "mms",  "mmsh",  "rtp", "udp"};
// Containers whose demuxer that libvlc has, for SupportedMimeTypes: what a
// desktop shell may offer to the player.
inline constexpr const char* kMimeTypes[] = {
    "video/mp4",       "video/x-m4v",      "video/quicktime", "video/x-matroska",
    "video/webm",      "video/mpeg",       "video/mp2t",      "video/x-msvideo",
    "video/ogg",       "video/x-flv",      "video/3gpp",      "video/x-ms-asf",
    "video/x-ms-wmv",  "audio/mpeg",       "audio/mp4",       "audio/ogg",
    "audio/flac",      "audio/x-wav",      "audio/x-matroska", "audio/webm"};

} // namespace corvanite::mpris
