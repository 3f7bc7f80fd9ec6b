// The engine's side of the player process. Private to the engine: only
// CMediaEngine.cpp and CMediaEngineImpl.cpp include this.
//
// Threads: the public calls come from the UI thread; they change the user's
// intent and the commands waiting, under m_lock, and return: nothing they do
// waits on the player (but for tests' EngineLimits::callWaitMs). The
// supervisor thread owns every player from its start to its end: it starts
// one, writes it one command at a time, and ends it when it does not answer,
// dies or says what it should not. A reader thread per player reads its
// replies and hands libvlc's events to the callback. All state below but the
// callback's is guarded by m_lock, which no one holds while writing to the
// player, reading from it, or starting or ending it.
#pragma once

#include "CMediaEngine.h"
#include "PlayerLink.h"
#include "burn_watch.h"
#include "player_protocol.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class Speakers;

class CMediaEngineImpl
{
public:
    CMediaEngineImpl(const EngineLimits& limits, std::string program, EngineLog log);
    ~CMediaEngineImpl();
    CMediaEngineImpl(const CMediaEngineImpl&) = delete;
    CMediaEngineImpl& operator=(const CMediaEngineImpl&) = delete;

    void SetHwnd(NativeWindowId window);
    void SetVideoSize(int width, int height);
    corvanite::PictureTake TakePicture(corvanite::PictureView& picture);
    void AttachEvent(EngineCallback callback, void* userData);
    void DetachEvent();
    void Play();
    void Pause();
    void Stop();
    MediaTime GetLength();
    MediaTime GetTime();
    std::string GetItem();
    void SetTime(MediaTime time);
    void SetMute(bool mute);
    bool GetMute();
    int GetVolume();
    void SetVolume(int volume);
    void OpenMedia(const char16_t* path);
    void TakeSnapshot(std::u16string path, std::string png);

private:
    using Clock = std::chrono::steady_clock;
    enum class Want
    {
        Stopped,
        Playing,
        Paused
    };
    // What the user last asked for: a fresh player is set up from it.
    struct Intent
    {
        NativeWindowId window = 0;
        std::int64_t videoSize = -1; // player::PackSize; -1: never told
        int volume = -1;             // -1: never set
        std::optional<bool> mute;
        std::string media;    // UTF-8 path or address; empty: none
        bool refused = false; // a name that opens nothing
        Want want = Want::Stopped;
        MediaTime resumeMs = -1;
    };
    // Why the supervisor gives a player up.
    enum class Fault
    {
        None,
        Ended,   // its connection ended by itself (a crash, an exit)
        Garbled, // it sent a line that does not parse, or one past the bound
        Failed   // it has no libvlc
    };

    // A snapshot the window encoded, and the file the user chose (bytes).
    struct Shot
    {
        std::string png;
        std::string target;
    };

    // Queues command, under the lock the caller holds.
    void Queue(std::unique_lock<std::mutex>& lock, player::Command command);
    void Supervise();
    // Ends the player of the moment and, for a stuck or crashed one, sets a
    // fresh one up from the intent. died: it ended by itself, not by our hand.
    void Replace(std::unique_lock<std::mutex>& lock, bool died, const char* why);
    // Ends the player of the moment, the lock released meanwhile.
    void End(std::unique_lock<std::mutex>& lock, int graceMs, const char* why);
    void Start(std::unique_lock<std::mutex>& lock);
    bool MayStart(Clock::time_point now, std::optional<Clock::time_point>& retryAt) const;
    void Send(std::unique_lock<std::mutex>& lock);
    void PlaceShots(std::unique_lock<std::mutex>& lock);
    // Looks at the player's processor time; true when it burns it for nothing.
    bool Burning(std::unique_lock<std::mutex>& lock, Clock::time_point now);
    void Read(PlayerLink link, unsigned generation);
    void OnReply(const player::Reply& reply, unsigned generation);
    void Deliver(const EngineEvent& event);
    bool Waiting(player::Verb verb) const;
    void Log(const std::string& line) const;
    // Tests' round trips (EngineLimits::callWaitMs).
    void AwaitStart(std::unique_lock<std::mutex>& lock);
    void AwaitIdle(std::unique_lock<std::mutex>& lock, bool idleBefore);
    void Refresh(std::unique_lock<std::mutex>& lock, int what);
    bool Idle() const;

    const EngineLimits m_limits;
    const std::string m_program;
    const EngineLog m_log;

    std::mutex m_lock;
    std::condition_variable m_changed; // any of the below changed
    Intent m_intent;
    std::uint32_t m_serial = 0; // of the last open: events of earlier media are dropped
    // Pictures are of the media opened last, from its open or a play until
    // it is stopped.
    bool m_showing = false;
    // The memory every player draws into, the engine's for its whole life;
    // the reader is the UI thread's (TakePicture), under m_lock.
    int m_picturesFd = -1;
    void* m_pictureMemory = nullptr;
    std::unique_ptr<corvanite::PictureReader> m_pictureReader;
    // The sound's output, the engine's for its whole life, or none (libvlc
    // plays the sound in the player): while there is one, volume and mute
    // are its own, set at once, never a player's round trip.
    std::unique_ptr<Speakers> m_speakers;
    std::deque<player::Command> m_pending;
    std::optional<player::Command> m_inFlight;
    Clock::time_point m_sentAt;
    PlayerLink m_link;
    std::thread m_reader;
    unsigned m_generation = 0; // of the player of the moment: replies of older ones are dropped
    Clock::time_point m_startedAt;
    bool m_ready = false;
    bool m_everReady = false; // a player of this engine has been ready
    Fault m_fault = Fault::None;
    std::deque<Clock::time_point> m_failedStarts; // players that failed, newest last
    // No player will serve: libvlc cannot start, or the program speaks
    // another protocol. Calls do nothing from then on.
    bool m_unavailable = false;
    bool m_closing = false;
    int m_lastState = 0; // the last of Playing, Paused, Stopped, End, Error told
    // Since when the media has been asked to play without playing yet.
    std::optional<Clock::time_point> m_openingSince;
    // The last values told: libvlc's events and readings, or the user's wish.
    MediaTime m_length = -1;
    std::string m_item; // the playlist's item told last, for the media opened last
    MediaTime m_time = -1;
    int m_volume = -1;
    bool m_mute = true;
    unsigned m_readings = 0; // readings received, for the tests' round trips
    // Snapshots to put in place, oldest first, by the supervisor; one is
    // being written while m_placing.
    std::deque<Shot> m_shots;
    bool m_placing = false;
    bool m_supervisorDone = false; // it has returned: snapshots are written by the caller
    // Media wanted playing that makes no progress while the player keeps a
    // core busy (EngineLimits::burnSpanMs).
    corvanite::BurnWatch m_burn;
    Clock::time_point m_nextLook;
    MediaTime m_lookedTime = -1;

    // The callback, under a lock of its own: DetachEvent waits for a running one.
    std::mutex m_callbackLock;
    EngineCallback m_callback = nullptr;
    void* m_userData = nullptr;

    std::thread m_supervisor; // last: started once the rest is made
};
