// What the playback process tells of libvlc, as the engine hands it to the
// window: libvlc's event numbers and the record an event is copied into.
// Shared by the engine and the player process, neither of which includes the
// other; the player checks the numbers against libvlc's header.
#pragma once

#include <cstdint>

using MediaTime = std::int64_t; // milliseconds, as libvlc_time_t

// The video area's native window: an X11 window id, or an HWND on Windows.
using NativeWindowId = std::uintptr_t;

// What a libvlc event carries that the window reads, copied out of libvlc's
// record before the callback sees it.
struct EngineEvent
{
    int type;            // libvlc's event type, one of kEngine* below
    MediaTime newTime;   // for the time-changed event, milliseconds
    MediaTime newLength; // for the length-changed event, milliseconds
    bool newFlag;        // for the seekable- and pausable-changed events
};

// libvlc's numbers for the events the window hears.
inline constexpr int kEnginePlaying = 0x104;         // libvlc_MediaPlayerPlaying
inline constexpr int kEnginePaused = 0x105;          // libvlc_MediaPlayerPaused
inline constexpr int kEngineStopped = 0x106;         // libvlc_MediaPlayerStopped
inline constexpr int kEngineEndReached = 0x109;      // libvlc_MediaPlayerEndReached
inline constexpr int kEngineError = 0x10a;           // libvlc_MediaPlayerEncounteredError
inline constexpr int kEngineTimeChanged = 0x10b;     // libvlc_MediaPlayerTimeChanged
inline constexpr int kEngineSeekableChanged = 0x10d; // libvlc_MediaPlayerSeekableChanged
inline constexpr int kEnginePausableChanged = 0x10e; // libvlc_MediaPlayerPausableChanged
inline constexpr int kEngineLengthChanged = 0x111;   // libvlc_MediaPlayerLengthChanged
// Not libvlc's: a new picture is there to take (CMediaEngine::TakePicture).
inline constexpr int kEnginePicture = 0x10000;
// Not libvlc's: another item of a playlist plays (CMediaEngine::GetItem);
// what is told after it is of that item.
inline constexpr int kEngineItem = 0x10001;
// The events the player listens for.
inline constexpr int kEngineEvents[] = {
    kEnginePlaying,         kEnginePaused,          kEngineStopped,
    kEngineEndReached,      kEngineError,           kEngineTimeChanged,
    kEngineSeekableChanged, kEnginePausableChanged, kEngineLengthChanged};
