/*
 * Forwards each call on a media engine to its CMediaEngineImpl, and keeps the process-wide
 * settings that engines are built from. The static setters only store values under a lock and call
 * into no engine; the constructor reads them, so they belong before the engine is created.
 */
#include "CMediaEngine.h"

#include "CMediaEngineImpl.h"

#include <mutex>

namespace {

// lock guards the other three members; every function here that reads or writes them holds it.
struct Settings
{
    std::mutex lock;
    EngineLimits limits;
    std::string program;
    EngineLog log = nullptr;
};

Settings& TheSettings()
{
    // Built on first use, which C++ makes thread-safe, so a setter may run before any engine
    // exists.
    static Settings settings;
    return settings;
}

} // namespace

EngineLimits CMediaEngine::Limits()
{
    std::lock_guard<std::mutex> lock(TheSettings().lock);
    // The returned copy is made before the guard releases the lock, so it never mixes two
    // settings.
    return TheSettings().limits;
}

void CMediaEngine::SetLimits(const EngineLimits& limits)
{
    std::lock_guard<std::mutex> lock(TheSettings().lock);
    TheSettings().limits = limits;
}

void CMediaEngine::SetPlayerProgram(const std::string& path)
{
    std::lock_guard<std::mutex> lock(TheSettings().lock);
    TheSettings().program = path;
}

void CMediaEngine::SetLog(EngineLog log)
{
    std::lock_guard<std::mutex> lock(TheSettings().lock);
    TheSettings().log = log;
}

CMediaEngine::CMediaEngine()
{
    Settings& settings = TheSettings();
    // Held while the implementation is constructed, so the three values belong together. The mutex
    // is not recursive: calling Limits() or a setter from that constructor on this thread would
    // deadlock.
    std::lock_guard<std::mutex> lock(settings.lock);
    m_impl = std::make_unique<CMediaEngineImpl>(settings.limits, settings.program, settings.log);
}
// Defaulted here, where CMediaEngineImpl is a complete type, as destroying it through m_impl
// requires.
CMediaEngine::~CMediaEngine() = default;

void CMediaEngine::SetHwnd(NativeWindowId window)
{
    m_impl->SetHwnd(window);
}

void CMediaEngine::SetVideoSize(int width, int height)
{
    m_impl->SetVideoSize(width, height);
}

corvanite::PictureTake CMediaEngine::TakePicture(corvanite::PictureView& picture)
{
    return m_impl->TakePicture(picture);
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
std::string CMediaEngine::GetItem()
{
    return m_impl->GetItem();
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
void CMediaEngine::TakeSnapshot(std::u16string path, std::string png)
{
    // Both strings are this call's own, so they are moved on; the PNG data can be large.
    m_impl->TakeSnapshot(std::move(path), std::move(png));
}
