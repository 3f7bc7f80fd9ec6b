#include "VlcSetup.h"

#include "log_lines.h"
#include "media_source.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vlc/vlc.h>
#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace player {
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

} // namespace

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

void SetNetworkOnly(bool on)
{
    g_networkOnly = on;
}

void QuietLibraries()
{
#if defined(__linux__)
    static std::once_flag quiet;
    std::call_once(quiet, [] { VlcLog::Instance().QuietLibraries(); });
#endif
}

} // namespace player
