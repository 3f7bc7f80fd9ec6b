// The only code that includes libvlc's header and calls libvlc.
#include "CMediaEngineImpl.h"

#include "log_lines.h"
#include "snapshot_file.h"
#include "text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#if defined(__linux__)
#include <dlfcn.h>
#endif
#include <string_view>
#include <utility>
#include <vlc/vlc.h>

namespace {

// Fixed start-up arguments. "-I dumy" names no interface that exists, which is
// harmless: libvlc_new starts no interface of its own.
const char* const kVlcArgs[] = {"-I", "dumy", "--ignore-config", "--plugin-path=./plugins"};

// Argument sets tried in turn when a libvlc refuses some: first all four, then
// without the plug-in path, then without the interface, then none. libvlc 3
// takes all four, and prints "Warning: option --plugin-path no longer exists."
// for the plug-in path, which it ignores (its plug-ins come from its own
// folder); the arguments are the program's fixed ones all the same.
struct ArgSet
{
    int first;
    int count;
};
constexpr ArgSet kArgSets[] = {{0, 4}, {0, 3}, {2, 1}, {0, 0}};

// libvlc's own log. It says the same thing hundreds of times a second in
// ordinary use (with no sound device, each audio block retries the output),
// and a user's session log is no place for it: quiet unless
// CORVANITE_VLC_LOG is set (and not "0"), then each distinct line once and
// its repeats as counts. One for the process: libvlc calls it from any of
// its threads, and instances set aside or left to the process's end call it
// to the last.
class VlcLog
{
public:
    static VlcLog& Instance()
    {
        static VlcLog* log = new VlcLog; // never destroyed: see _Exit at close
        return *log;
    }

    static void Write(void* data, int level, const libvlc_log_t* context, const char* format,
                      va_list args)
    {
        auto* self = static_cast<VlcLog*>(data);
        if (!self->m_on)
            return;
        const char* module = nullptr;
        const char* file = nullptr;
        unsigned line = 0;
        libvlc_log_get_context(context, &module, &file, &line);
        static const char* const kLevels[] = {"debug", "", "notice", "warning", "error"};
        const char* levelName = level >= 0 && level <= 4 ? kLevels[level] : "";
        self->Print(std::string(module ? module : "") + " " + levelName, format, args);
    }

#if defined(__linux__)
    // Two libraries below libvlc print on stderr by themselves: ALSA (14
    // lines each time libvlc's ALSA output fails to open, for every audio
    // block with no sound device) and FFmpeg's libavutil (a decoder's errors
    // as playback stops). Their printers are set to ours, loaded as libvlc's
    // modules would load them; a library that cannot be loaded prints
    // nothing to quiet.
    void QuietLibraries()
    {
        using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL))
            if (auto set = reinterpret_cast<int (*)(AlsaHandler)>(
                    dlsym(alsa, "snd_lib_error_set_handler")))
                set(&AlsaError);
        using AvHandler = void (*)(void*, int, const char*, va_list);
        if (void* avutil = dlopen("libavutil.so.57", RTLD_NOW | RTLD_LOCAL))
            if (auto set =
                    reinterpret_cast<void (*)(AvHandler)>(dlsym(avutil, "av_log_set_callback")))
                set(&AvError);
    }
#endif

private:
    VlcLog()
    {
        const char* setting = std::getenv("CORVANITE_VLC_LOG");
        m_on = setting && *setting && std::string_view(setting) != "0";
    }

#if defined(__linux__)
    static void AlsaError(const char* file, int line, const char* function, int, const char* format,
                          ...)
    {
        VlcLog& self = Instance();
        if (!self.m_on)
            return;
        va_list args;
        va_start(args, format);
        self.Print(std::string("alsa ") + (function ? function : "") + " (" + (file ? file : "") +
                       ":" + std::to_string(line) + ")",
                   format, args);
        va_end(args);
    }

    // libavutil's levels: up to 16 (AV_LOG_ERROR) are errors, up to 24
    // warnings; the rest (info, debug) is not printed even when asked for.
    static void AvError(void*, int level, const char* format, va_list args)
    {
        VlcLog& self = Instance();
        if (self.m_on && level <= 24)
            self.Print(level <= 16 ? "avcodec error" : "avcodec warning", format, args);
    }
#endif

    void Print(const std::string& source, const char* format, va_list args)
    {
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        // One line an entry: some messages carry their detail on a second.
        std::string entry = "corvanite: libvlc " + source + ": " + text;
        std::replace(entry.begin(), entry.end(), '\n', ' ');
        std::lock_guard<std::mutex> guard(m_lock);
        const std::string shown = m_lines.Take(entry);
        if (!shown.empty())
            std::fprintf(stderr, "%s\n", shown.c_str());
    }

    bool m_on = false;
    std::mutex m_lock;
    corvanite::RepeatedLines m_lines;
};

libvlc_instance_t* CreateInstance()
{
    for (const ArgSet& set : kArgSets) {
        if (libvlc_instance_t* instance = libvlc_new(set.count, kVlcArgs + set.first)) {
            libvlc_log_set(instance, &VlcLog::Write, &VlcLog::Instance());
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

// How long a command may keep the caller (the UI thread) before it goes on
// without it, and how long closing waits for what is still queued (ms). The
// tests against the libvlc double build the engine with a long call wait, so
// that every command acts as a call there even on a slow (sanitized) run.
#if !defined(CORVANITE_ENGINE_CALL_WAIT_MS)
#define CORVANITE_ENGINE_CALL_WAIT_MS 80
#endif
constexpr int kCallWaitMs = CORVANITE_ENGINE_CALL_WAIT_MS;
// Closing waits for the release longer once the media has played: stopping
// then ends a video output drawing into the window (and releases the screen
// saver), which takes libvlc 0.3 s on an idle machine and 2 s or more on a
// busy one. The window is hidden by then; only the process waits. Media
// that never played is held by its source, and is waited for briefly.
constexpr int kShutdownWaitMs = 500;
constexpr int kShutdownAfterPlayWaitMs = 5000;
// A command still running this long when the next one comes is taken for
// stuck (a dead sftp or smb server, a snapshot written into a pipe): libvlc
// may not return from it for minutes, and the user's next commands go to a
// fresh media player rather than wait behind it (ms).
#if !defined(CORVANITE_ENGINE_SET_ASIDE_MS)
#define CORVANITE_ENGINE_SET_ASIDE_MS 400
#endif
constexpr long long kSetAsideMs = CORVANITE_ENGINE_SET_ASIDE_MS;

// libvlc draws into window, the platform's native window of the video area.
void BindWindow(libvlc_media_player_t* player, NativeWindowId window)
{
#if defined(_WIN32)
    libvlc_media_player_set_hwnd(player, reinterpret_cast<void*>(window));
#elif defined(__APPLE__)
    libvlc_media_player_set_nsobject(player, reinterpret_cast<void*>(window));
#else
    libvlc_media_player_set_xwindow(player, static_cast<uint32_t>(window));
#endif
}

} // namespace

// Our copies of the event numbers must be libvlc's.
static_assert(kEnginePlaying == libvlc_MediaPlayerPlaying);
static_assert(kEnginePaused == libvlc_MediaPlayerPaused);
static_assert(kEngineStopped == libvlc_MediaPlayerStopped);
static_assert(kEngineEndReached == libvlc_MediaPlayerEndReached);
static_assert(kEngineError == libvlc_MediaPlayerEncounteredError);
static_assert(kEngineTimeChanged == libvlc_MediaPlayerTimeChanged);
static_assert(kEngineSeekableChanged == libvlc_MediaPlayerSeekableChanged);
static_assert(kEnginePausableChanged == libvlc_MediaPlayerPausableChanged);
static_assert(kEngineLengthChanged == libvlc_MediaPlayerLengthChanged);

CMediaEngineImpl::CMediaEngineImpl()
{
    m_instance = CreateInstance();
    if (m_instance)
        m_player = NewPlayer();
    if (m_player) {
        m_eventManager = libvlc_media_player_event_manager(m_player);
        m_shared->player = m_player;
    } else if (m_instance) {
        std::fprintf(stderr, "corvanite: libvlc gave no media player; playback is unavailable\n");
    }
}

libvlc_media_player_t* CMediaEngineImpl::NewPlayer()
{
    libvlc_media_player_t* player = libvlc_media_player_new(m_instance);
    if (player) {
        // Clicks and keys in the video area belong to our window, not libvlc.
        libvlc_video_set_mouse_input(player, 0);
        libvlc_video_set_key_input(player, 0);
    }
    return player;
}

CMediaEngineImpl::~CMediaEngineImpl()
{
    DetachEvent();
    // Released on the worker after whatever is still queued. A command stuck
    // on a dead server is not waited for beyond the bound: the process is
    // ending, and the handles are left to it.
    m_commands->Shutdown(
        [player = m_player, media = m_media, instance = m_instance] {
            if (player)
                libvlc_media_player_release(player);
            if (media)
                libvlc_media_release(media);
            if (instance)
                libvlc_release(instance);
        },
        m_shared->played ? kShutdownAfterPlayWaitMs : kShutdownWaitMs);
}

void CMediaEngineImpl::Command(std::function<void(libvlc_media_player_t*, Shared&)> command)
{
    if (!m_player)
        return;
    if (m_commands->RunningForMs() >= kSetAsideMs)
        SetAside();
    // The player is read as the command starts: a set-aside one is never
    // given a command queued after it was set aside.
    m_commands->Post(
        [shared = m_shared, command = std::move(command)] { command(shared->player, *shared); },
        kCallWaitMs);
}

void CMediaEngineImpl::SetAside()
{
    libvlc_media_player_t* fresh = NewPlayer();
    if (!fresh)
        return; // the commands wait behind the stuck one, as before
    libvlc_media_player_t* stuck = m_player;
    // The stuck player's late events (its stop, its end) are not ours any more.
    const bool attached = m_callback != nullptr;
    if (attached)
        DetachFrom(m_eventManager);
    m_eventManager = libvlc_media_player_event_manager(fresh);
    // What the user set up goes along: the video window, the media, the sound.
    if (m_window != 0)
        BindWindow(fresh, m_window);
    if (m_media)
        libvlc_media_player_set_media(fresh, m_media);
    if (m_volume >= 0)
        libvlc_audio_set_volume(fresh, m_volume);
    if (m_muteSet)
        libvlc_audio_set_mute(fresh, m_mute ? 1 : 0);
    // What waited behind the stuck command runs on the fresh player, first.
    std::deque<std::function<void()>> waiting = m_commands->TakePending();
    m_shared->player = fresh;
    m_shared->played = false;
    // The stuck player is released on its own worker when libvlc returns,
    // or left to the process's end; nobody waits for it.
    m_commands->Shutdown([stuck] { libvlc_media_player_release(stuck); }, 0);
    m_commands = std::make_unique<CommandQueue>();
    m_player = fresh;
    if (attached)
        AttachTo(m_eventManager);
    for (std::function<void()>& command : waiting)
        m_commands->Post(std::move(command), 0);
}

void CMediaEngineImpl::SetHwnd(NativeWindowId window)
{
    m_window = window;
    Command([window](libvlc_media_player_t* player, Shared&) { BindWindow(player, window); });
}

void CMediaEngineImpl::Relay(const libvlc_event_t* event, void* self)
{
    auto* impl = static_cast<CMediaEngineImpl*>(self);
    EngineEvent copy{event->type, 0, 0, false};
    if (event->type == libvlc_MediaPlayerTimeChanged)
        copy.newTime = event->u.media_player_time_changed.new_time;
    else if (event->type == libvlc_MediaPlayerLengthChanged)
        copy.newLength = event->u.media_player_length_changed.new_length;
    else if (event->type == libvlc_MediaPlayerSeekableChanged)
        copy.newFlag = event->u.media_player_seekable_changed.new_seekable != 0;
    else if (event->type == libvlc_MediaPlayerPausableChanged)
        copy.newFlag = event->u.media_player_pausable_changed.new_pausable != 0;
    if (event->type == libvlc_MediaPlayerPlaying)
        impl->m_shared->played = true;
    // A Pause the media was too young for: queued now that it plays (a post,
    // not a libvlc call: nothing here waits on libvlc).
    if (event->type == libvlc_MediaPlayerPlaying &&
        impl->m_shared->pauseWhenPlaying.exchange(false))
        impl->m_commands->Post(
            [shared = impl->m_shared] {
                if (libvlc_media_player_get_state(shared->player) == libvlc_Playing)
                    libvlc_media_player_pause(shared->player);
            },
            0);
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
    AttachTo(m_eventManager);
}

void CMediaEngineImpl::AttachTo(libvlc_event_manager_t* manager)
{
    for (std::size_t i = 0; i < std::size(kEngineEvents); ++i)
        m_attached[i] = libvlc_event_attach(manager, kEngineEvents[i], &Relay, this) == 0;
}

void CMediaEngineImpl::DetachFrom(libvlc_event_manager_t* manager)
{
    // libvlc removes the listener under the lock it holds while calling
    // listeners, so this returns only after a running Relay has returned.
    for (std::size_t i = 0; i < std::size(kEngineEvents); ++i)
        if (std::exchange(m_attached[i], false))
            libvlc_event_detach(manager, kEngineEvents[i], &Relay, this);
}

void CMediaEngineImpl::DetachEvent()
{
    if (m_eventManager)
        DetachFrom(m_eventManager);
    m_callback = nullptr;
    m_userData = nullptr;
}

void CMediaEngineImpl::Play()
{
    Command([](libvlc_media_player_t* player, Shared& shared) {
        shared.pauseWhenPlaying = false;
        // libvlc 3 ignores play() on media that has ended or failed;
        // stopping first rewinds it so that Play starts from the beginning.
        const libvlc_state_t state = libvlc_media_player_get_state(player);
        if (state == libvlc_Ended || state == libvlc_Error)
            libvlc_media_player_stop(player);
        libvlc_media_player_play(player);
    });
}

void CMediaEngineImpl::Pause()
{
    Command([](libvlc_media_player_t* player, Shared& shared) {
        // Until the media plays (just after play(), while it opens) libvlc has
        // nothing to pause and drops the request: it is kept for when the
        // media plays (a second Pause takes it back, as the button toggles).
        const libvlc_state_t state = libvlc_media_player_get_state(player);
        if (state != libvlc_Playing && state != libvlc_Buffering && state != libvlc_Paused) {
            shared.pauseWhenPlaying = !shared.pauseWhenPlaying;
            return;
        }
        libvlc_media_player_pause(player);
    });
}

void CMediaEngineImpl::Stop()
{
    Command([](libvlc_media_player_t* player, Shared& shared) {
        shared.pauseWhenPlaying = false;
        libvlc_media_player_stop(player);
    });
}

// Read now when no command runs or waits; while one does (a stop joining a
// stuck input, say), libvlc would make the caller wait on it: the last value
// read stands in.
template <typename T, typename Read> T CMediaEngineImpl::Query(T& cache, Read read)
{
    m_commands->RunIfIdle([&] { cache = read(); });
    return cache;
}

MediaTime CMediaEngineImpl::GetLength()
{
    if (!m_player)
        return -1;
    return Query(m_length, [this] { return libvlc_media_player_get_length(m_player); });
}

MediaTime CMediaEngineImpl::GetTime()
{
    if (!m_player)
        return -1;
    return Query(m_time, [this] { return libvlc_media_player_get_time(m_player); });
}

void CMediaEngineImpl::SetTime(MediaTime time)
{
    Command([time](libvlc_media_player_t* player, Shared&) {
        libvlc_media_player_set_time(player, time);
    });
}

void CMediaEngineImpl::SetMute(bool mute)
{
    if (!m_player)
        return;
    m_mute = mute;
    m_muteSet = true;
    Command([mute](libvlc_media_player_t* player, Shared&) {
        libvlc_audio_set_mute(player, mute ? 1 : 0);
    });
}

bool CMediaEngineImpl::GetMute()
{
    // Without a player libvlc would answer -1 (undefined), which reads as true.
    if (!m_player)
        return true;
    return Query(m_mute, [this] { return libvlc_audio_get_mute(m_player) != 0; });
}

int CMediaEngineImpl::GetVolume()
{
    if (!m_player)
        return -1;
    return Query(m_volume, [this] { return libvlc_audio_get_volume(m_player); });
}

void CMediaEngineImpl::SetVolume(int volume)
{
    if (!m_player)
        return;
    m_volume = volume;
    Command([volume](libvlc_media_player_t* player, Shared&) {
        libvlc_audio_set_volume(player, volume);
    });
}

void CMediaEngineImpl::OpenMedia(const char16_t* path)
{
    if (!m_instance || !m_player || !path)
        return;
    const std::u16string_view text(path);
    const std::string utf8 = corvanite::WideToUtf8(text);
    // An address given as a path would be taken for a file named "http:" below
    // the working directory; libvlc wants it as a location. Making the item
    // only records the address; opening it is the player's job, on the worker.
    libvlc_media_t* media = corvanite::HasUrlScheme(text)
                                ? libvlc_media_new_location(m_instance, utf8.c_str())
                                : libvlc_media_new_path(m_instance, utf8.c_str());
    libvlc_media_t* previous = std::exchange(m_media, media);
    // What was last read belongs to the previous media: while a command keeps
    // libvlc busy, a seek must not use the old clip's length.
    m_length = -1;
    m_time = -1;
    Command([media, previous](libvlc_media_player_t* player, Shared& shared) {
#if defined(__linux__)
        // Before anything is decoded or played, and off the UI thread (two
        // library loads).
        static std::once_flag quiet;
        std::call_once(quiet, [] { VlcLog::Instance().QuietLibraries(); });
#endif
        shared.pauseWhenPlaying = false;
        libvlc_media_player_set_media(player, media);
        shared.played = false;
        // The player keeps its own reference to the item it plays.
        if (previous)
            libvlc_media_release(previous);
    });
}

void CMediaEngineImpl::TakeSnapshot(std::u16string path)
{
    Command([target = corvanite::WideToUtf8(path)](libvlc_media_player_t* player, Shared&) {
        // libvlc writes in place and leaves what it could not finish (a full
        // disk leaves a cut PNG over the old picture): it writes beside the
        // target, and the target is replaced only by a whole picture.
        const std::string temp = corvanite::MakeSnapshotTemp(target);
        if (temp.empty())
            return;
        libvlc_video_take_snapshot(player, 0, temp.c_str(), 640, 480);
        corvanite::CommitSnapshot(temp, target);
    });
}
