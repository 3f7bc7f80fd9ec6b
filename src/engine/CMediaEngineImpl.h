// The engine's side of the player process. Private to the engine: only
// CMediaEngine.cpp and CMediaEngineImpl.cpp include this.
//
// Threads: the public calls come from the UI thread. A supervisor thread
// starts the player, sends it one command at a time and ends it when a
// command is not answered in time; a reader thread per player reads its
// replies and hands libvlc's events to the callback. All state below is
// guarded by m_lock.
#pragma once

#include "CMediaEngine.h"
#include "PlayerLink.h"
#include "player_protocol.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class CMediaEngineImpl
{
public:
    CMediaEngineImpl(const EngineLimits& limits, std::string program);
    ~CMediaEngineImpl();
    CMediaEngineImpl(const CMediaEngineImpl&) = delete;
    CMediaEngineImpl& operator=(const CMediaEngineImpl&) = delete;

    void SetHwnd(NativeWindowId window);
    void AttachEvent(EngineCallback callback, void* userData);
    void DetachEvent();
    void Play();
    void Pause();
    void Stop();
    MediaTime GetLength();
    MediaTime GetTime();
    void SetTime(MediaTime time);
    void SetMute(bool mute);
    bool GetMute();
    int GetVolume();
    void SetVolume(int volume);
    void OpenMedia(const char16_t* path);
    void TakeSnapshot(std::u16string path);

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
        int volume = -1; // -1: never set
        std::optional<bool> mute;
        std::string media; // UTF-8 path or address; empty: none
        bool refused = false; // a local name that is not a plain file
        Want want = Want::Stopped;
        MediaTime resumeMs = -1;
    };

    void Command(player::Command command);
    void WaitForCallers(std::unique_lock<std::mutex>& lock, bool idleBefore);
    void Supervise();
    // Ends the player of the moment and sets a fresh one up from the intent.
    // died: it ended by itself (a crash), not by our hand.
    void Replace(std::unique_lock<std::mutex>& lock, bool died);
    void Start(std::unique_lock<std::mutex>& lock);
    void Read(PlayerLink link, unsigned generation);
    void OnReply(const player::Reply& reply, unsigned generation);
    void Deliver(const EngineEvent& event);
    bool Idle() const;
    void AwaitStart(std::unique_lock<std::mutex>& lock);
    void Refresh(std::unique_lock<std::mutex>& lock, int what);

    const EngineLimits m_limits;
    const std::string m_program;

    std::mutex m_lock;
    std::condition_variable m_changed; // any of the below changed
    Intent m_intent;
    std::deque<player::Command> m_pending;
    std::optional<player::Command> m_inFlight;
    Clock::time_point m_sentAt;
    PlayerLink m_link;
    std::thread m_reader;
    unsigned m_generation = 0; // of the player of the moment: replies of older ones are dropped
    Clock::time_point m_startedAt;
    bool m_ready = false;
    bool m_everReady = false; // a player of this engine has been ready
    bool m_ended = false; // the player's connection ended by itself
    bool m_unavailable = false; // no player can start, or libvlc failed in it
    bool m_closing = false;
    int m_lastState = 0;   // the last of Playing, Paused, Stopped, End, Error told
    // Since when the media has been asked to play without playing yet.
    std::optional<Clock::time_point> m_openingSince;
    // The time and length libvlc's events told since the last command that
    // moves them: a read needs no round trip to the player.
    bool m_timeTold = false;
    bool m_lengthTold = false;
    unsigned m_readings = 0; // readings received
    // The last values read or told, which stand in while the player is busy.
    MediaTime m_length = -1;
    MediaTime m_time = -1;
    int m_volume = -1;
    bool m_mute = true;

    // The callback, under a lock of its own: DetachEvent waits for a running one.
    std::mutex m_callbackLock;
    EngineCallback m_callback = nullptr;
    void* m_userData = nullptr;

    std::thread m_supervisor; // last: started once the rest is made
};
