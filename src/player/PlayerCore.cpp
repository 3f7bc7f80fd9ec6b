// The only code that includes libvlc's header and calls libvlc: the player
// process's side of player_protocol.h.
#include "PlayerCore.h"

#include "CommandQueue.h"
#include "PictureOut.h"
#include "engine_events.h"
#include "line_channel.h"
#include "log_lines.h"
#include "media_source.h"
#include "picture_share.h"
#include "player_protocol.h"
#include "text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vlc/vlc.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__)
#include <dlfcn.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// Set while the media open is a network address, on the commands' worker;
// read on libvlc's input threads. A server's redirect must not make libvlc
// open a local file, a device or the player's own connection (fd://0).
std::atomic<bool> g_networkOnly{false};

// libvlc 3 has no hook for what an access opens after a redirect. Its core
// says each location it is about to open in a debug line, on the opening
// thread, before it opens it, with the location's own buffer as the
// argument: while the media is a network address, a location of any other
// scheme is emptied there, and libvlc fails it as a broken address. The
// line's text is matched whole, so a libvlc that words it otherwise leaves
// the location alone (and the engine's watch on a player burning time
// bounds what follows).
void RefuseLocalAccess(const char* format, va_list args)
{
    if (!g_networkOnly.load(std::memory_order_relaxed) || !format ||
        std::strcmp(format, "creating access: %s") != 0)
        return;
    va_list copy;
    va_copy(copy, args);
    char* location = va_arg(copy, char*);
    va_end(copy);
    if (location && !corvanite::IsNetworkAddress(location))
        location[0] = '\0';
}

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
        RefuseLocalAccess(format, args);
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

// The replies, written by a thread of their own: libvlc's event threads
// only queue theirs, never wait on the connection. A time change still
// queued is replaced by the next one, so a slow reader gets the latest time
// rather than a backlog.
class Outbox
{
public:
    explicit Outbox(int fd) : m_fd(fd), m_writer([this] { Write(); }) {}
    ~Outbox()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_closing = true;
        }
        m_wake.notify_all();
        m_writer.join();
        // Ours from here: a worker left stuck by a test build must not write
        // into a number the process has since given to another file.
#if defined(_WIN32)
        _close(m_fd);
#else
        close(m_fd);
#endif
    }

    void Push(const player::Reply& reply)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_lines.empty() && SupersededBy(m_lines.back(), reply))
                m_lines.back() = reply;
            else
                m_lines.push_back(reply);
        }
        m_wake.notify_one();
    }

private:
    // A time change or a picture still queued says nothing once the next of
    // its kind is there.
    static bool SupersededBy(const player::Reply& queued, const player::Reply& next)
    {
        if (queued.kind != next.kind)
            return false;
        if (next.kind == player::Kind::Picture)
            return true;
        return next.kind == player::Kind::Event && next.event == kEngineTimeChanged &&
               queued.event == kEngineTimeChanged;
    }

    void Write()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_closing || !m_lines.empty(); });
            if (m_lines.empty())
                return;
            std::string text;
            for (const player::Reply& reply : m_lines)
                text += player::Encode(reply);
            m_lines.clear();
            lock.unlock();
            corvanite::WriteAll(m_fd, text);
            lock.lock();
        }
    }

    const int m_fd;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<player::Reply> m_lines;
    bool m_closing = false;
    std::thread m_writer; // last: starts once the rest is made
};

// One libvlc instance and media player, driven by the commands in order.
class Player
{
public:
    Player(Outbox& out, const player::Confinement& confined, void* pictures) : m_out(out)
    {
        m_instance = CreateInstance();
        if (m_instance)
            m_player = libvlc_media_player_new(m_instance);
        if (!m_player) {
            if (m_instance)
                std::fprintf(stderr,
                             "corvanite: libvlc gave no media player; playback is unavailable\n");
            m_out.Push({player::Kind::Failed});
            return;
        }
        // Clicks and keys in the video area belong to the window, not libvlc.
        libvlc_video_set_mouse_input(m_player, 0);
        libvlc_video_set_key_input(m_player, 0);
        libvlc_event_manager_t* events = libvlc_media_player_event_manager(m_player);
        for (const int type : kEngineEvents)
            libvlc_event_attach(events, type, &Relay, this);
        if (pictures) {
            m_pictures = std::make_unique<player::PictureOut>(
                pictures, m_serial, [this](std::uint32_t serial) {
                    player::Reply shown{player::Kind::Picture};
                    shown.serial = serial;
                    m_out.Push(shown);
                });
            m_pictures->Attach(m_player);
            libvlc_event_attach(events, libvlc_MediaPlayerVout, &Relay, this);
        }
        // Set up: what a decoder taken over by its media could still use
        // against the desktop is taken away before the first media.
        if (confined.narrowAfterSetup && !player::Narrow())
            std::fprintf(stderr, "corvanite: the player could not narrow its system calls\n");
        player::Reply ready{player::Kind::Ready};
        ready.version = player::kProtocolVersion;
        ready.landlock = confined.landlockAbi;
        ready.seccomp = confined.seccomp;
        m_out.Push(ready);
    }

    ~Player()
    {
        if (m_player) {
            libvlc_event_manager_t* events = libvlc_media_player_event_manager(m_player);
            // libvlc removes a listener under the lock it calls listeners
            // with: no Relay runs after this.
            for (const int type : kEngineEvents)
                libvlc_event_detach(events, type, &Relay, this);
            if (m_pictures)
                libvlc_event_detach(events, libvlc_MediaPlayerVout, &Relay, this);
            libvlc_media_player_release(m_player);
        }
        if (m_media)
            libvlc_media_release(m_media);
        if (m_instance)
            libvlc_release(m_instance);
    }

    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // On the commands' worker.
    void Run(const player::Command& command)
    {
        if (m_player) {
            Act(command);
            // The sound as it now stands, as libvlc's getters read it: the
            // engine's readings are what was told, never asked for. (Not
            // libvlc's volume events: with no audio output they say 100
            // while the getter says -1, and which came first would decide
            // what the window shows.)
            player::Reply sound{player::Kind::Reading};
            sound.serial = m_serial;
            sound.read = player::kReadVolume | player::kReadMute;
            sound.volume = libvlc_audio_get_volume(m_player);
            // Without an audio output libvlc answers -1 (undefined), read as muted.
            sound.mute = libvlc_audio_get_mute(m_player) != 0;
            m_out.Push(sound);
        }
        m_out.Push({player::Kind::Done});
    }

    // Posted by Relay once the media plays or its video output starts: the
    // media's shape, as libvlc now knows it (its sample aspect and
    // rotation), for the picture's size.
    void LookAtVideo()
    {
        if (!m_pictures || !m_media)
            return;
        libvlc_media_track_t** tracks = nullptr;
        const unsigned count = libvlc_media_tracks_get(m_media, &tracks);
        for (unsigned i = 0; i < count; ++i) {
            const libvlc_media_track_t* track = tracks[i];
            if (track->i_type != libvlc_track_video || !track->video)
                continue;
            const libvlc_video_track_t& video = *track->video;
            std::uint64_t width = video.i_width;
            std::uint64_t height = video.i_height;
            if (video.i_sar_num > 0 && video.i_sar_den > 0) {
                width *= video.i_sar_num;
                height *= video.i_sar_den;
            }
            // Turned a quarter: libvlc draws it so.
            if (video.i_orientation >= libvlc_video_orient_left_top)
                std::swap(width, height);
            while (width > 0xffffffffu || height > 0xffffffffu) {
                width /= 2;
                height /= 2;
            }
            if (width > 0 && height > 0)
                m_pictures->SetShape(static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height));
            break;
        }
        if (count > 0)
            libvlc_media_tracks_release(tracks, count);
        FitPicture();
    }

    // Posted by Relay: a Pause that came while the media was opening.
    void PauseIfPlaying()
    {
        if (libvlc_media_player_get_state(m_player) == libvlc_Playing)
            libvlc_media_player_set_pause(m_player, 1);
    }

    void SetCommands(CommandQueue* commands) { m_commands = commands; }

private:
    void Act(const player::Command& command)
    {
        using player::Verb;
        switch (command.verb) {
        case Verb::Size:
            if (m_pictures) {
                m_pictures->SetArea(player::SizeWidth(command.number),
                                    player::SizeHeight(command.number));
                FitPicture();
            }
            return;
        case Verb::Open:
            Open(command.text, command.number);
            // What libvlc tells from here is of this media (set_media has
            // ended the last one's input, and with it its events).
            m_serial = command.serial;
            return;
        case Verb::Play: {
            m_pauseWhenPlaying = false;
            // libvlc 3 ignores play() on media that has ended or failed;
            // stopping first rewinds it so that Play starts from the beginning.
            const libvlc_state_t state = libvlc_media_player_get_state(m_player);
            if (state == libvlc_Ended || state == libvlc_Error)
                libvlc_media_player_stop(m_player);
            libvlc_media_player_play(m_player);
            return;
        }
        case Verb::Pause: {
            // Until the media plays (just after play(), while it opens) libvlc
            // has nothing to pause and drops the request: it is kept for when
            // the media plays (a pause off takes it back).
            const bool pause = command.number != 0;
            const libvlc_state_t state = libvlc_media_player_get_state(m_player);
            if (state != libvlc_Playing && state != libvlc_Buffering && state != libvlc_Paused) {
                m_pauseWhenPlaying = pause;
                return;
            }
            libvlc_media_player_set_pause(m_player, pause ? 1 : 0);
            return;
        }
        case Verb::Stop:
            m_pauseWhenPlaying = false;
            // Before: the stop's own events are of the stopped player.
            m_serial = command.serial;
            libvlc_media_player_stop(m_player);
            return;
        case Verb::Seek: {
            libvlc_media_player_set_time(m_player, command.number);
            // libvlc reads the new time at once, but raises no time event
            // for a seek while paused: it is told here, as libvlc's would be.
            player::Reply time{player::Kind::Event};
            time.event = kEngineTimeChanged;
            time.value = libvlc_media_player_get_time(m_player);
            time.serial = m_serial;
            if (time.value >= 0)
                m_out.Push(time);
            return;
        }
        case Verb::Volume:
            libvlc_audio_set_volume(m_player, static_cast<int>(command.number));
            return;
        case Verb::Mute:
            libvlc_audio_set_mute(m_player, command.number != 0 ? 1 : 0);
            return;
        case Verb::Read: {
            player::Reply reading{player::Kind::Reading};
            reading.serial = m_serial;
            reading.read = static_cast<int>(command.number);
            if (reading.read & player::kReadTime)
                reading.time = libvlc_media_player_get_time(m_player);
            if (reading.read & player::kReadLength)
                reading.length = libvlc_media_player_get_length(m_player);
            if (reading.read & player::kReadVolume)
                reading.volume = libvlc_audio_get_volume(m_player);
            // Without an audio output libvlc answers -1 (undefined), read as muted.
            if (reading.read & player::kReadMute)
                reading.mute = libvlc_audio_get_mute(m_player) != 0;
            m_out.Push(reading);
            return;
        }
        }
    }

    // libvlc keeps a video output's picture size until the output starts
    // again: when the area or the media's shape wants another, the video
    // track is taken off and put back (tens of ms; the window scales the
    // last picture meanwhile). Its decoder then starts between two key
    // frames and would draw grey smears until the next: a seek to where it
    // stands has it start from the key frame before. Only while playing: a
    // paused player would draw nothing until played.
    void FitPicture()
    {
        if (!m_pictures->WantsNewSize() ||
            libvlc_media_player_get_state(m_player) != libvlc_Playing)
            return;
        const int track = libvlc_video_get_track(m_player);
        if (track < 0)
            return;
        const libvlc_time_t at = libvlc_media_player_get_time(m_player);
        libvlc_video_set_track(m_player, -1);
        libvlc_video_set_track(m_player, track);
        if (at >= 0 && libvlc_media_player_is_seekable(m_player))
            libvlc_media_player_set_time(m_player, at);
    }

    void Open(const std::string& text, std::int64_t startMs)
    {
#if defined(__linux__)
        // Before anything is decoded or played.
        static std::once_flag quiet;
        std::call_once(quiet, [] { VlcLog::Instance().QuietLibraries(); });
#endif
        m_pauseWhenPlaying = false;
        // An address given as a path would be taken for a file named "http:"
        // below the working directory; libvlc wants it as a location.
        // No text: nothing open (a name the engine refused to play).
        const bool address = corvanite::HasUrlScheme(std::u16string(text.begin(), text.end()));
        // Tightened before libvlc has the media; loosened only once
        // set_media has ended the previous media's input (it waits for it).
        const bool network = address && corvanite::IsNetworkAddress(text);
        if (network)
            g_networkOnly = true;
        libvlc_media_t* media = text.empty() ? nullptr
                                : address    ? libvlc_media_new_location(m_instance, text.c_str())
                                             : libvlc_media_new_path(m_instance, text.c_str());
        // Without the window's memory there is no picture to draw into, and
        // libvlc's own output would reach for a display.
        if (media && !m_pictures)
            libvlc_media_add_option(media, ":no-video");
        if (m_pictures)
            m_pictures->SetShape(0, 0);
        if (media && startMs > 0) {
            // A fresh player taking over from one that was given up goes on
            // where that one was.
            const std::string option = ":start-time=" + std::to_string(startMs / 1000) + "." +
                                       std::to_string(startMs % 1000 / 100);
            libvlc_media_add_option(media, option.c_str());
        }
        libvlc_media_player_set_media(m_player, media);
        if (!network)
            g_networkOnly = false;
        // The player keeps its own reference to the item it plays.
        if (libvlc_media_t* previous = std::exchange(m_media, media))
            libvlc_media_release(previous);
    }

    // libvlc's event thread: copy, queue, return. Never a libvlc call here.
    static void Relay(const libvlc_event_t* event, void* data)
    {
        auto* self = static_cast<Player*>(data);
        if ((event->type == libvlc_MediaPlayerVout || event->type == libvlc_MediaPlayerPlaying) &&
            self->m_pictures && self->m_commands)
            self->m_commands->Post([self] { self->LookAtVideo(); }, 0);
        if (event->type == libvlc_MediaPlayerVout)
            return;
        player::Reply reply{player::Kind::Event};
        reply.event = event->type;
        reply.serial = self->m_serial;
        if (event->type == libvlc_MediaPlayerTimeChanged)
            reply.value = event->u.media_player_time_changed.new_time;
        else if (event->type == libvlc_MediaPlayerLengthChanged)
            reply.value = event->u.media_player_length_changed.new_length;
        else if (event->type == libvlc_MediaPlayerSeekableChanged)
            reply.value = event->u.media_player_seekable_changed.new_seekable != 0;
        else if (event->type == libvlc_MediaPlayerPausableChanged)
            reply.value = event->u.media_player_pausable_changed.new_pausable != 0;
        if (event->type == libvlc_MediaPlayerPlaying && self->m_pauseWhenPlaying.exchange(false) &&
            self->m_commands)
            self->m_commands->Post([self] { self->PauseIfPlaying(); }, 0);
        self->m_out.Push(reply);
    }

    Outbox& m_out;
    libvlc_instance_t* m_instance = nullptr;
    libvlc_media_player_t* m_player = nullptr;
    libvlc_media_t* m_media = nullptr;
    CommandQueue* m_commands = nullptr;
    // Set and cleared by commands on the worker, taken by Relay.
    std::atomic<bool> m_pauseWhenPlaying{false};
    // The serial of the media opened last, set on the worker, read by Relay.
    std::atomic<std::uint32_t> m_serial{0};
    std::unique_ptr<player::PictureOut> m_pictures; // none: no video
};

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

namespace player {

void PrepareProcess()
{
#if defined(__GLIBC__)
    // libvlc starts short-lived threads for every media it opens (input,
    // demux, decoders, outputs). glibc gives contending threads arenas of
    // their own, up to 8 per core, and keeps what they held after they end:
    // resident memory then climbs with each open. Two arenas serve a player.
    mallopt(M_ARENA_MAX, 2);
#endif
}

int RunPlayer(int inFd, int outFd, int releaseWaitMs, Confinement confined, void* pictures)
{
    auto out = std::make_shared<Outbox>(outFd);
    // Made on the worker, as every libvlc call of this player.
    auto commands = std::make_unique<CommandQueue>();
    auto made = std::make_shared<Player*>(nullptr);
    commands->Post(
        [out, made, queue = commands.get(), confined, pictures] {
            *made = new Player(*out, confined, pictures);
            (*made)->SetCommands(queue);
        },
        0);
    corvanite::LineReader in;
    std::string line;
    for (;;) {
        const corvanite::LineReader::Result got = in.Next(line);
        if (got == corvanite::LineReader::Result::More) {
            if (!corvanite::ReadInto(inFd, in))
                break;
            continue;
        }
        player::Command command;
        if (got != corvanite::LineReader::Result::Line || !player::Decode(line, command))
            continue; // not ours: nothing to do
        commands->Post([made, command] { (*made)->Run(command); }, 0);
    }
    // The engine has gone or given this player up: release it, then end. The
    // outbox and the player go last, on the worker, should it be stuck.
    commands->Shutdown(
        [out, made] {
            (*made)->SetCommands(nullptr);
            delete *made;
        },
        releaseWaitMs);
    return 0;
}

} // namespace player
