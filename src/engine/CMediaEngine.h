// The playback engine: the window's only way to libvlc. No libvlc type is
// visible here; CMediaEngineImpl (one .cpp file) holds and calls libvlc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
// libvlc's numbers for the events the engine attaches (checked against
// libvlc's header where the engine is built).
inline constexpr int kEnginePlaying = 0x104;       // libvlc_MediaPlayerPlaying
inline constexpr int kEnginePaused = 0x105;        // libvlc_MediaPlayerPaused
inline constexpr int kEngineStopped = 0x106;       // libvlc_MediaPlayerStopped
inline constexpr int kEngineEndReached = 0x109;    // libvlc_MediaPlayerEndReached
inline constexpr int kEngineError = 0x10a;         // libvlc_MediaPlayerEncounteredError
inline constexpr int kEngineTimeChanged = 0x10b;   // libvlc_MediaPlayerTimeChanged
inline constexpr int kEngineSeekableChanged = 0x10d; // libvlc_MediaPlayerSeekableChanged
inline constexpr int kEnginePausableChanged = 0x10e; // libvlc_MediaPlayerPausableChanged
inline constexpr int kEngineLengthChanged = 0x111;   // libvlc_MediaPlayerLengthChanged
inline constexpr int kEngineEvents[] = {
    kEnginePlaying,     kEnginePaused,          kEngineStopped,         kEngineEndReached,
    kEngineError,       kEngineTimeChanged,     kEngineSeekableChanged, kEnginePausableChanged,
    kEngineLengthChanged};

// Runs on a libvlc thread: copy what is needed and hand it on; never call the
// engine or block from inside it.
using EngineCallback = void (*)(const EngineEvent* event, void* userData);

class CMediaEngineImpl;

class CMediaEngine
{
public:
    // Once, before any thread starts: sets the process up for libvlc's way of
    // using memory (see CMediaEngine.cpp).
    static void PrepareProcess();
    // Whether a libvlc call of any engine, now destroyed or not, still runs
    // on its own thread: one a dead server keeps past the engine's end.
    static bool CallsStillRunning();

    CMediaEngine();
    ~CMediaEngine();
    CMediaEngine(const CMediaEngine&) = delete;
    CMediaEngine& operator=(const CMediaEngine&) = delete;

    void SetHwnd(NativeWindowId window);
    // Attaches the events above to one callback; a second call replaces the first.
    void AttachEvent(EngineCallback callback, void* userData);
    // Detaches them. Returns only once no callback is running, so whatever the
    // user data points to may die right after.
    void DetachEvent();
    // On ended or failed media, starts again from the beginning.
    void Play();
    void Pause(); // toggles
    void Stop();
    MediaTime GetLength();
    MediaTime GetTime();
    void SetTime(MediaTime time);
    void SetMute(bool mute);
    bool GetMute();
    int GetVolume();
    void SetVolume(int volume);
    // A path, or an address when the text starts with "scheme://". Does not play.
    void OpenMedia(const char16_t* path);
    // A 640 x 480 snapshot of video output 0, written by libvlc. The file at
    // path is replaced only by a whole picture; on any failure it stays as
    // it was and nothing else is left.
    void TakeSnapshot(std::u16string path);

private:
    std::unique_ptr<CMediaEngineImpl> m_impl;
};
