// The playback engine: the window's only way to libvlc. libvlc runs in a
// process of its own (corvanite-play, src/player), which the engine starts,
// drives and, when a call into libvlc does not come back, ends and replaces.
// No libvlc type is visible here, nor anywhere outside src/player.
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

// Runs on the engine's reading thread (or, for an event the engine makes up
// when it replaces its player, on the caller's): copy what is needed and
// hand it on; never call the engine or block from inside it.
using EngineCallback = void (*)(const EngineEvent* event, void* userData);

class CMediaEngineImpl;

// How long the engine waits, in ms. One value for the process; only tests
// set others.
struct EngineLimits
{
    // A command or a reading may hold the caller this long when nothing else
    // is under way; one that takes longer goes on, and later calls queue
    // behind it without waiting.
    int callWaitMs = 80;
    // A call right after start-up waits this long for the player process to
    // be ready (40 ms from its start here), so that the window's first
    // reading is libvlc's; past it, readings give -1.
    int startWaitMs = 250;
    // A command the player has not answered this long while another waits
    // behind it means libvlc is stuck (a dead server): the player process is
    // ended and a fresh one takes the user's latest wishes.
    int answerMs = 400;
    // The same for a command with nothing behind it, and for a snapshot,
    // which waits for a picture.
    int answerAloneMs = 3000;
    // Media still opening this long after Play (a server that took the
    // connection and never answered) when another open comes: libvlc's stop
    // of it would hang, so the fresh player takes the new one at once.
    int openingMs = 1000;
    // A player process that is not ready this long after its start is ended.
    int startMs = 10000;
    // Closing lets the player release libvlc (its video output, its hold on
    // the screen saver) this long, then ends its process.
    int closeMs = 500;
};
class CMediaEngine
{
public:
    // Before an engine is made.
    static EngineLimits Limits();
    static void SetLimits(const EngineLimits& limits);
    // The player program: by default corvanite-play next to this program,
    // or in ../libexec/corvanite from it.
    static void SetPlayerProgram(const std::string& path);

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
    // Held to [0, length] when the length is known; with none known, a time
    // past a day is refused.
    void SetTime(MediaTime time);
    void SetMute(bool mute);
    bool GetMute();
    int GetVolume();
    void SetVolume(int volume); // held to [0, 100]
    // A path, or an address when the text starts with "scheme://". Does not
    // play. A local name that is not a plain file (a folder, a device, a
    // FIFO) opens nothing: Play then reports an error.
    void OpenMedia(const char16_t* path);
    // A 640 x 480 snapshot of video output 0, written by libvlc. The file at
    // path is replaced only by a whole picture; on any failure it stays as
    // it was and nothing else is left.
    void TakeSnapshot(std::u16string path);

private:
    std::unique_ptr<CMediaEngineImpl> m_impl;
};
