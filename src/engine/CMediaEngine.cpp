#include "CMediaEngine.h"

#include "CMediaEngineImpl.h"
#include "CommandQueue.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void CMediaEngine::PrepareProcess()
{
#if defined(__GLIBC__)
    // libvlc starts short-lived threads for every media it opens (input,
    // demux, decoders, outputs). glibc gives contending threads arenas of
    // their own, up to 8 per core, and keeps what they held after they end:
    // resident memory then climbs with each open. Two arenas serve a player.
    mallopt(M_ARENA_MAX, 2);
#endif
}

bool CMediaEngine::CallsStillRunning()
{
    return CommandQueue::WorkersRunning() > 0;
}

CMediaEngine::CMediaEngine() : m_impl(std::make_unique<CMediaEngineImpl>()) {}
CMediaEngine::~CMediaEngine() = default;

void CMediaEngine::SetHwnd(NativeWindowId window)
{
    m_impl->SetHwnd(window);
}
void CMediaEngine::AttachEvent(EngineCallback callback, void* userData)
{
    m_impl->AttachEvent(callback, userData);
}
void CMediaEngine::DetachEvent()
{
    m_impl->DetachEvent();
}
void CMediaEngine::Play()
{
    m_impl->Play();
}
void CMediaEngine::Pause()
{
    m_impl->Pause();
}
void CMediaEngine::Stop()
{
    m_impl->Stop();
}
MediaTime CMediaEngine::GetLength()
{
    return m_impl->GetLength();
}
MediaTime CMediaEngine::GetTime()
{
    return m_impl->GetTime();
}
void CMediaEngine::SetTime(MediaTime time)
{
    m_impl->SetTime(time);
}
void CMediaEngine::SetMute(bool mute)
{
    m_impl->SetMute(mute);
}
bool CMediaEngine::GetMute()
{
    return m_impl->GetMute();
}
int CMediaEngine::GetVolume()
{
    return m_impl->GetVolume();
}
void CMediaEngine::SetVolume(int volume)
{
    m_impl->SetVolume(volume);
}
void CMediaEngine::OpenMedia(const char16_t* path)
{
    m_impl->OpenMedia(path);
}
void CMediaEngine::TakeSnapshot(std::u16string path)
{
    m_impl->TakeSnapshot(std::move(path));
}
