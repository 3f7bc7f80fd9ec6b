// Engine state. Private to the engine: only CMediaEngine.cpp and
// CMediaEngineImpl.cpp include this; the libvlc types stay opaque here.
#pragma once

#include "CMediaEngine.h"
#include "CommandQueue.h"

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_manager_t;
struct libvlc_event_t;

class CMediaEngineImpl
{
public:
    CMediaEngineImpl();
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

    // What the commands share with the worker that runs them, which may
    // outlive the engine: the player they act on, read when each starts.
    struct Shared
    {
        std::atomic<libvlc_media_player_t*> player{nullptr};
        // A Pause that came while the media was still opening, when libvlc
        // would drop it: applied once the media plays. Play, Stop and Open
        // clear it (the user's later wish wins).
        std::atomic<bool> pauseWhenPlaying{false};
        // The media set on the player has played: libvlc may have a video
        // output in our window, which only the player's stop ends.
        std::atomic<bool> played{false};
    };

private:
    static void Relay(const libvlc_event_t* event, void* self);
    template <typename T, typename Read> T Query(T& cache, Read read);
    // Runs command on the worker with the player of the moment.
    void Command(std::function<void(libvlc_media_player_t*, Shared&)> command);
    // A command has kept the worker longer than any should: its player is
    // left to it, and the commands go to a fresh one from now on.
    void SetAside();
    void AttachTo(libvlc_event_manager_t* manager);
    void DetachFrom(libvlc_event_manager_t* manager);
    libvlc_media_player_t* NewPlayer();

    libvlc_instance_t* m_instance = nullptr;
    libvlc_media_player_t* m_player = nullptr;
    libvlc_media_t* m_media = nullptr;
    libvlc_event_manager_t* m_eventManager = nullptr;
    NativeWindowId m_window = 0;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    // Written on the UI thread only while detached; read by Relay on libvlc's
    // event thread, which libvlc's event-manager lock orders after the write.
    EngineCallback m_callback = nullptr;
    void* m_userData = nullptr;
    bool m_attached[std::size(kEngineEvents)] = {}; // by index in kEngineEvents
    // libvlc's commands run here, in order; the values last read stand in
    // while one of them keeps libvlc busy. Replaced (on the UI thread, while
    // no event is attached) when a command is set aside.
    std::unique_ptr<CommandQueue> m_commands = std::make_unique<CommandQueue>();
    MediaTime m_length = -1;
    MediaTime m_time = -1;
    int m_volume = -1;
    bool m_mute = true;
    bool m_muteSet = false; // the user chose the mute state
};
