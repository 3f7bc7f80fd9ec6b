// The playback engine: the window's only way to libvlc. libvlc runs in a
// process of its own (corvanite-play, src/player), which the engine starts,
// drives and, when a call into libvlc does not come back, ends and replaces.
// No libvlc type is visible here, nor anywhere outside src/player.
#pragma once

#include "engine_events.h"
#include "picture_share.h"

#include <memory>
#include <string>

// Runs on the engine's reading thread (or, for an event the engine makes up,
// on its supervisor's or the caller's): copy what is needed and hand it on;
// never call the engine or block from inside it.
using EngineCallback = void (*)(const EngineEvent* event, void* userData);

class CMediaEngineImpl;

// How long the engine waits, in ms. One value for the process; only tests
// set others.
struct EngineLimits
{
    // How long a call may wait for the player's answer: 0, never. Its
    // commands are queued and its readings are what the player last told.
    // Tests of what reaches libvlc set more, so that each call is a round
    // trip whose effect they can read at once.
    int callWaitMs = 0;
    // The same for the first player's start: 0, calls queue behind it.
    int startWaitMs = 0;
    // A command the player has not answered this long while another waits
    // behind it means libvlc is stuck (a dead server): the player process is
    // ended and a fresh one takes the user's latest wishes.
    int answerMs = 400;
    // The same for a command with nothing behind it.
    int answerAloneMs = 3000;
    // Media still opening this long after Play (a server that took the
    // connection and never answered) when another open comes: libvlc's stop
    // of it would hang, so the fresh player takes the new one at once.
    int openingMs = 1000;
    // A player process that is not ready this long after its start is ended.
    int startMs = 10000;
    // A player that ends before it is ready is started again at the next
    // command, at most startTries times in startTriesMs.
    int startTries = 3;
    int startTriesMs = 10000;
    // Media the user wants playing that does not play, or plays with its
    // time standing still, for burnSpanMs while the player uses processor
    // time steadily at burnMs in burnSpanMs or more (a file that runs on as
    // zeros, a device, even slowed down): the player is ended and replaced,
    // and the media fails. An eighth of a core: a stream waiting on its
    // server uses a few hundredths.
    int burnSpanMs = 3000;
    int burnMs = 375;
    // Closing lets the player release libvlc (its video output, its hold on
    // the screen saver) this long, then ends its process.
    int closeMs = 500;
    // libvlc plays the sound itself, from the player process, with its own
    // volume: the reference the tests and the benchmark weigh the engine's
    // own output against. That player keeps its way to the sound server.
    bool libvlcSound = false;
};

// Where the engine says how its players start and end (a start, an end with
// its exit status or signal, a kill for not answering): one line each, on
// the supervisor's thread. None by default.
using EngineLog = void (*)(const char* line);

class CMediaEngine
{
public:
    // Before an engine is made.
    static EngineLimits Limits();
    static void SetLimits(const EngineLimits& limits);
    // The player program: by default corvanite-play next to this program,
    // or in the install's libexec folder from it (helper_program.h).
    static void SetPlayerProgram(const std::string& path);
    static void SetLog(EngineLog log);

    CMediaEngine();
    ~CMediaEngine();
    CMediaEngine(const CMediaEngine&) = delete;
    CMediaEngine& operator=(const CMediaEngine&) = delete;

    // The video area's window. The engine keeps it, but hands it to no one:
    // the picture reaches the window through memory (TakePicture).
    void SetHwnd(NativeWindowId window);
    // The video area's size in pixels: libvlc is asked for pictures of it.
    void SetVideoSize(int width, int height);
    // On the UI thread, after kEnginePicture: the newest picture of the
    // media opened last, while it is not stopped. Its pixels stay as they are
    // until the next call, and in memory until the engine ends. Kept when
    // there is none newer (or it is of other media), leaving the last one as
    // it was; Lost when the last one may be drawn over and must not be shown.
    corvanite::PictureTake TakePicture(corvanite::PictureView& picture);
    // Attaches the events above to one callback; a second call replaces the first.
    void AttachEvent(EngineCallback callback, void* userData);
    // Detaches them. Returns only once no callback is running, so whatever the
    // user data points to may die right after.
    void DetachEvent();
    // On ended or failed media, starts again from the beginning.
    void Play();
    void Pause(); // toggles between the user's playing and paused
    void Stop();
    // The readings are what the player last told (libvlc's events, its
    // answer to the last command) for the media opened last; before it has
    // told one, the user's latest wish (volume, mute) or -1 (unknown; mute
    // reads true, as libvlc's undefined mute does).
    MediaTime GetLength();
    MediaTime GetTime();
    // After kEngineItem: the address of the playlist's item that plays now,
    // as libvlc names it (a local file as a file:// address); bytes.
    std::string GetItem();
    // Held to [0, length] when the length is known; with none known, a time
    // past a day is refused.
    void SetTime(MediaTime time);
    void SetMute(bool mute);
    bool GetMute();
    int GetVolume();
    void SetVolume(int volume); // held to [0, 100]
    // A path, or an address when the text starts with "scheme://". Does not
    // play. A local name that is not a plain file (a folder, a device, a
    // FIFO, a name holding a NUL), or a name too long for the player's line,
    // opens nothing: Play then reports an error.
    void OpenMedia(const char16_t* path);
    // Writes png, the window's encoded picture, at path, off the caller's
    // thread (and still, when the engine ends right after). The file at path
    // is replaced only by a whole picture; on any failure it stays as it was
    // and nothing else is left.
    void TakeSnapshot(std::u16string path, std::string png);

private:
    std::unique_ptr<CMediaEngineImpl> m_impl;
};
