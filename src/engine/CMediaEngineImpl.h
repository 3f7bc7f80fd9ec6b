// Engine state. Private to the engine: only CMediaEngine.cpp and
// CMediaEngineImpl.cpp include this; the libvlc types stay opaque here.
#pragma once

#include "CMediaEngine.h"
#include "CommandQueue.h"

#include <iterator>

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

private:
    static void Relay(const libvlc_event_t* event, void* self);
    template <typename T, typename Read> T Query(T& cache, Read read);

    libvlc_instance_t* m_instance = nullptr;
    libvlc_media_player_t* m_player = nullptr;
    libvlc_media_t* m_media = nullptr;
    libvlc_event_manager_t* m_eventManager = nullptr;
    // Written on the UI thread only while detached; read by Relay on libvlc's
    // event thread, which libvlc's event-manager lock orders after the write.
    EngineCallback m_callback = nullptr;
    void* m_userData = nullptr;
    bool m_attached[std::size(kEngineEvents)] = {}; // by index in kEngineEvents
    // libvlc's commands run here, in order; the values last read stand in
    // while one of them keeps libvlc busy. UI thread only.
    CommandQueue m_commands;
    MediaTime m_length = -1;
    MediaTime m_time = -1;
    int m_volume = -1;
    bool m_mute = true;
};
