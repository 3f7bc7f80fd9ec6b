// The only code that includes libvlc's header and calls libvlc.
#include "CMediaEngineImpl.h"

#include "text.h"

#include <cstdio>
#include <string_view>
#include <vlc/vlc.h>

namespace {

// Fixed start-up arguments. "-I dumy" names no interface that exists, which is
// harmless: libvlc_new starts no interface of its own.
const char* const kVlcArgs[] = {"-I", "dumy", "--ignore-config", "--plugin-path=./plugins"};

// Argument sets tried in turn when a libvlc refuses some: first all four, then
// without the plug-in path (gone from libvlc 3), then without the interface,
// then none.
struct ArgSet
{
    int first;
    int count;
};
constexpr ArgSet kArgSets[] = {{0, 4}, {0, 3}, {2, 1}, {0, 0}};

libvlc_instance_t* CreateInstance()
{
    for (const ArgSet& set : kArgSets) {
        if (libvlc_instance_t* instance = libvlc_new(set.count, kVlcArgs + set.first)) {
            if (set.count != 4)
                std::fprintf(stderr,
                             "corvanite: libvlc refused its start-up arguments; running with %d "
                             "of them\n",
                             set.count);
            return instance;
        }
    }
    std::fprintf(stderr, "corvanite: libvlc could not start; playback is unavailable\n");
    return nullptr;
}

} // namespace

CMediaEngineImpl::CMediaEngineImpl()
{
    m_instance = CreateInstance();
    if (m_instance)
        m_player = libvlc_media_player_new(m_instance);
    if (m_player) {
        m_eventManager = libvlc_media_player_event_manager(m_player);
        // Clicks and keys in the video area belong to our window, not libvlc.
        libvlc_video_set_mouse_input(m_player, 0);
        libvlc_video_set_key_input(m_player, 0);
    } else if (m_instance) {
        std::fprintf(stderr, "corvanite: libvlc gave no media player; playback is unavailable\n");
    }
}

CMediaEngineImpl::~CMediaEngineImpl()
{
    DetachEvent();
    if (m_player)
        libvlc_media_player_release(m_player);
    if (m_media)
        libvlc_media_release(m_media);
    if (m_instance)
        libvlc_release(m_instance);
}

void CMediaEngineImpl::SetHwnd(NativeWindowId window)
{
    if (!m_player)
        return;
#if defined(_WIN32)
    libvlc_media_player_set_hwnd(m_player, reinterpret_cast<void*>(window));
#elif defined(__APPLE__)
    libvlc_media_player_set_nsobject(m_player, reinterpret_cast<void*>(window));
#else
    libvlc_media_player_set_xwindow(m_player, static_cast<uint32_t>(window));
#endif
}

void CMediaEngineImpl::Relay(const libvlc_event_t* event, void* self)
{
    auto* impl = static_cast<CMediaEngineImpl*>(self);
    EngineEvent copy{event->type, 0};
    if (event->type == libvlc_MediaPlayerTimeChanged)
        copy.newTime = event->u.media_player_time_changed.new_time;
    if (impl->m_callback)
        impl->m_callback(&copy, impl->m_userData);
}

void CMediaEngineImpl::AttachEvent(EngineCallback callback, void* userData)
{
    DetachEvent();
    if (!m_eventManager || !callback)
        return;
    m_callback = callback;
    m_userData = userData;
    m_attached =
        libvlc_event_attach(m_eventManager, libvlc_MediaPlayerTimeChanged, &Relay, this) == 0;
}

void CMediaEngineImpl::DetachEvent()
{
    if (!m_attached)
        return;
    // libvlc removes the listener under the lock it holds while calling
    // listeners, so this returns only after a running Relay has returned.
    libvlc_event_detach(m_eventManager, libvlc_MediaPlayerTimeChanged, &Relay, this);
    m_attached = false;
    m_callback = nullptr;
    m_userData = nullptr;
}

void CMediaEngineImpl::Play()
{
    if (!m_player)
        return;
    // libvlc 3 ignores play() on media that has ended or failed; stopping
    // first rewinds it so that Play starts again from the beginning.
    const libvlc_state_t state = libvlc_media_player_get_state(m_player);
    if (state == libvlc_Ended || state == libvlc_Error)
        libvlc_media_player_stop(m_player);
    libvlc_media_player_play(m_player);
}

void CMediaEngineImpl::Pause()
{
    if (m_player)
        libvlc_media_player_pause(m_player);
}

void CMediaEngineImpl::Stop()
{
    if (m_player)
        libvlc_media_player_stop(m_player);
}

MediaTime CMediaEngineImpl::GetLength()
{
    return m_player ? libvlc_media_player_get_length(m_player) : -1;
}

MediaTime CMediaEngineImpl::GetTime()
{
    return m_player ? libvlc_media_player_get_time(m_player) : -1;
}

void CMediaEngineImpl::SetTime(MediaTime time)
{
    if (m_player)
        libvlc_media_player_set_time(m_player, time);
}

void CMediaEngineImpl::SetMute(bool mute)
{
    if (m_player)
        libvlc_audio_set_mute(m_player, mute ? 1 : 0);
}

bool CMediaEngineImpl::GetMute()
{
    // Without a player libvlc would answer -1 (undefined), which reads as true.
    return m_player ? libvlc_audio_get_mute(m_player) != 0 : true;
}

int CMediaEngineImpl::GetVolume()
{
    return m_player ? libvlc_audio_get_volume(m_player) : -1;
}

void CMediaEngineImpl::SetVolume(int volume)
{
    if (m_player)
        libvlc_audio_set_volume(m_player, volume);
}

void CMediaEngineImpl::OpenMedia(const char16_t* path)
{
    if (!m_instance || !m_player || !path)
        return;
    const std::u16string_view text(path);
    const std::string utf8 = corvanite::WideToUtf8(text);
    // An address given as a path would be taken for a file named "http:" below
    // the working directory; libvlc wants it as a location.
    libvlc_media_t* media = corvanite::HasUrlScheme(text)
                                ? libvlc_media_new_location(m_instance, utf8.c_str())
                                : libvlc_media_new_path(m_instance, utf8.c_str());
    libvlc_media_player_set_media(m_player, media);
    // The player keeps its own reference to the item it plays.
    if (m_media)
        libvlc_media_release(m_media);
    m_media = media;
}

void CMediaEngineImpl::TakeSnapshot(std::u16string path)
{
    if (!m_player)
        return;
    const std::string utf8 = corvanite::WideToUtf8(path);
    libvlc_video_take_snapshot(m_player, 0, utf8.c_str(), 640, 480);
}
