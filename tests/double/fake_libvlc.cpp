/*
 * Stands in for libvlc at link time, with no decoding, output or threads of its own. The extern
 * "C" functions note their names and arguments in g_state, answer from values a test put there,
 * and keep the callbacks and listeners they are given. The fakevlc functions are the test's side:
 * they drive those callbacks as libvlc would and read back what was recorded. Instance, player and
 * event manager are single static objects, so all players share one set of callbacks and one
 * state. A test calls reset() to start from a clean record.
 */
#include "fake_libvlc.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vlc/vlc.h>

// The public libvlc headers only declare these handle types. Defining them here lets the double
// own real objects whose addresses serve as non-null handles.
struct libvlc_instance_t
{
    int unused;
};
struct libvlc_media_player_t
{
    int unused;
};
// The one handle made on the heap. It starts with one reference, which belongs to the caller of
// the function that made it, and is deleted when refs falls to 0.
struct libvlc_media_t
{
    int refs = 1;
    std::string mrl;
};
struct libvlc_event_manager_t
{
    int unused;
};

namespace fakevlc {

namespace {
// Type, callback and data together identify a listener: detach removes only entries where all
// three match.
struct Listener
{
    libvlc_event_type_t type;
    libvlc_callback_t callback;
    void* data;
};
// Recursive because a callback run under the lock may call libvlc functions again on the same
// thread, and because Log takes it too. With a plain mutex either would deadlock.
std::recursive_mutex g_lock; // held while listeners run, as libvlc does
std::vector<Listener> g_listeners;
std::function<void()> g_onStop;
// Atomic rather than guarded by g_lock, since the stop hook runs with that lock free and another
// thread may ask for the count meanwhile.
std::atomic<int> g_heldInHook{0};
libvlc_video_lock_cb g_lockPicture = nullptr;
libvlc_video_display_cb g_displayPicture = nullptr;
libvlc_video_format_cb g_formatPicture = nullptr;
libvlc_audio_play_cb g_playSound = nullptr;
libvlc_audio_setup_cb g_setupSound = nullptr;
void* g_soundData = nullptr;
void* g_pictureData = nullptr;
libvlc_log_cb g_logCallback = nullptr;
void* g_logData = nullptr;

// The libvlc log callback takes a va_list, which only a variadic function can build, hence this
// step between log() and the callback. The context is passed as null; libvlc_log_get_context below
// answers without reading it. g_logCallback must be set.
void CallLog(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_logCallback(g_logData, level, nullptr, format, args);
    va_end(args);
}
State g_state;
libvlc_instance_t g_instance;
libvlc_media_player_t g_player;
libvlc_event_manager_t g_manager;

// Appends to the call record. It waits for the lock, so a libvlc call that logs itself from
// another thread blocks while fire, drawPicture or playSound is running callbacks.
void Log(const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_state.calls.emplace_back(name);
}
} // namespace

std::string WholePng()
{
    static const char kPng[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
        "\x00\x01\x08\x00\x00\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63"
        "\x68\x00\x00\x00\x82\x00\x81\x77\xcd\x72\xb6\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
        "\x82";
    // The length is given explicitly because the bytes contain zeros, at which a C string would
    // end; the - 1 leaves out the literal's terminating zero.
    return std::string(kPng, sizeof kPng - 1);
}

// Hands out the live record without taking the lock. Where a player's thread may still be calling,
// the locked readers such as callCount and lastMediaPath are there for that.
State& state()
{
    return g_state;
}

// Clears the record, the listeners, the stop hook and all callbacks under one lock, so no callback
// run sees them half cleared. The counts restart at 0 too: a player or media still alive across a
// reset takes its count to -1 when it is released.
void reset()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_state = State{};
    g_listeners.clear();
    g_onStop = nullptr;
    g_logCallback = nullptr;
    g_logData = nullptr;
    g_lockPicture = nullptr;
    g_displayPicture = nullptr;
    g_formatPicture = nullptr;
    g_pictureData = nullptr;
    g_playSound = nullptr;
    g_setupSound = nullptr;
    g_soundData = nullptr;
}

// Needs both the play and the setup callback. Setup gets rate and channels by address and may
// change them; the changed values size the block and are returned.
Sounded playSound(unsigned rate, unsigned channels, unsigned frames, std::int16_t value,
                  std::int64_t pts)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g_playSound || !g_setupSound)
        return {};
    // Four characters and a terminator; the setup callback overwrites the four. It is offered a
    // float format and has to choose S16N, as the samples below are 16-bit integers.
    char format[5] = "FL32";
    void* opaque = g_soundData;
    // Here 0 means accepted, the opposite of the video format callback in drawPicture, where 0
    // means refused.
    if (g_setupSound(&opaque, format, &rate, &channels) != 0 || std::string(format, 4) != "S16N")
        return {};
    // One value per channel in each frame: 480 frames in 2 channels make 960 samples. The count
    // passed on stays in frames, and is not rescaled when setup changes the rate.
    const std::vector<std::int16_t> samples(std::size_t(frames) * channels, value);
    g_playSound(opaque, samples.data(), frames, pts);
    return {rate, channels};
}

// Runs format, lock and then display on the caller's thread. The unlock and cleanup callbacks are
// not kept by the setters, so they are not called.
Drawn drawPicture(unsigned width, unsigned height, std::uint32_t colour, bool whole)
{
    // Held while the callbacks run, as libvlc's release waits for its video
    // output's thread.
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    const libvlc_video_format_cb format = g_formatPicture;
    const libvlc_video_lock_cb lock = g_lockPicture;
    const libvlc_video_display_cb display = g_displayPicture;
    void* const data = g_pictureData;
    if (!format || !lock)
        return {};
    // The format callback has to replace this with RV32, because the loop below writes 4 bytes per
    // pixel into a single plane.
    char chroma[5] = "I420";
    unsigned pitches[3] = {};
    unsigned lines[3] = {};
    unsigned w = width;
    unsigned h = height;
    // A copy, since the format callback may put another pointer in its place; lock and display
    // then get the new one, while g_pictureData stays as set.
    void* opaque = data;
    if (format(&opaque, chroma, &w, &h, pitches, lines) == 0 || std::string(chroma, 4) != "RV32")
        return {};
    void* planes[3] = {};
    void* picture = lock(opaque, planes);
    auto* pixels = static_cast<std::uint8_t*>(planes[0]);
    // Rows are pitches[0] bytes apart, which may be more than w * 4. With a pitch of 1280, the
    // pixel at x = 2, y = 1 starts at byte 1280 + 8 = 1288. w and h are the sizes the format
    // callback left, so the plane from lock must hold pitches[0] * h bytes.
    for (unsigned y = 0; y < (whole ? h : 1); ++y)
        for (unsigned x = 0; x < (whole ? w : 1); ++x)
            std::memcpy(pixels + std::size_t(y) * pitches[0] + x * 4, &colour, 4);
    if (display)
        display(opaque, picture);
    return {w, h};
}

// The text goes through "%s" so that a percent sign in it is not taken as a format directive.
bool log(int level, const char* text)
{
    if (!g_logCallback)
        return false;
    CallLog(level, "%s", text);
    return true;
}

// Only the four types tested below carry value; for others it is ignored. The listeners run on the
// calling thread before this returns, and matching is by type alone, in the order they were
// attached.
void fire(int type, std::int64_t value)
{
    libvlc_event_t event{};
    event.type = type;
    event.p_obj = &g_player;
    if (type == libvlc_MediaPlayerTimeChanged)
        event.u.media_player_time_changed.new_time = value;
    else if (type == libvlc_MediaPlayerLengthChanged)
        event.u.media_player_length_changed.new_length = value;
    else if (type == libvlc_MediaPlayerSeekableChanged)
        event.u.media_player_seekable_changed.new_seekable = static_cast<int>(value);
    else if (type == libvlc_MediaPlayerPausableChanged)
        event.u.media_player_pausable_changed.new_pausable = static_cast<int>(value);
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    for (const Listener& l : g_listeners)
        if (l.type == type)
            l.callback(&event, l.data);
}

void fireTimeChanged(std::int64_t newTime)
{
    fire(libvlc_MediaPlayerTimeChanged, newTime);
}

void setOnStop(std::function<void()> hook)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_onStop = std::move(hook);
}

int heldInHook()
{
    return g_heldInHook.load();
}

int players()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g_state.players;
}

std::size_t listenerCount()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g_listeners.size();
}

void clearCalls()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_state.calls.clear();
}

// Counts exact matches of the name since the last reset or clearCalls.
int callCount(const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return static_cast<int>(std::count(g_state.calls.begin(), g_state.calls.end(), name));
}

std::string lastMediaPath()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g_state.mediaPaths.empty() ? std::string() : g_state.mediaPaths.back();
}

// With calls {"a", "b", "a"}, "a" gives 0, "b" gives 1 and an absent name gives 3. An absent name
// thus sorts after all the recorded ones, so a test of order should also check that both calls
// were made.
int callIndex(const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    const auto& c = g_state.calls;
    return static_cast<int>(std::find(c.begin(), c.end(), name) - c.begin());
}

} // namespace fakevlc

using fakevlc::g_state;
using fakevlc::Log;

extern "C" {

// The arguments are recorded before refuseArgs is asked, so a refused attempt can be read in
// newArgs as well. With no refuseArgs set, creation succeeds.
libvlc_instance_t* libvlc_new(int argc, const char* const* argv)
{
    Log("libvlc_new");
    std::vector<std::string> args(argv, argv + argc);
    g_state.newArgs.push_back(args);
    if (g_state.refuseArgs && g_state.refuseArgs(args))
        return nullptr;
    return &fakevlc::g_instance;
}
void libvlc_release(libvlc_instance_t*)
{
    Log("libvlc_release");
}
libvlc_media_player_t* libvlc_media_player_new(libvlc_instance_t*)
{
    Log("libvlc_media_player_new");
    // A refused player is logged but not counted, so players() still balances against the
    // releases.
    if (g_state.refusePlayer)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
    ++g_state.players;
    return &fakevlc::g_player;
}
// Taking the lock waits out a picture, sound or event being delivered on another thread before the
// callbacks go. Listeners are not dropped here; they leave through detach or reset.
void libvlc_media_player_release(libvlc_media_player_t*)
{
    Log("libvlc_media_player_release");
    std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
    --g_state.players;
    // As libvlc's release ends its video output: no picture is drawn
    // through this player's callbacks after it returns.
    fakevlc::g_lockPicture = nullptr;
    fakevlc::g_displayPicture = nullptr;
    fakevlc::g_formatPicture = nullptr;
    fakevlc::g_pictureData = nullptr;
    fakevlc::g_playSound = nullptr;
    fakevlc::g_setupSound = nullptr;
    fakevlc::g_soundData = nullptr;
}
libvlc_event_manager_t* libvlc_media_player_event_manager(libvlc_media_player_t*)
{
    Log("libvlc_media_player_event_manager");
    return &fakevlc::g_manager;
}
// The same listener attached twice is called twice for each event, and one detach removes both
// entries.
int libvlc_event_attach(libvlc_event_manager_t*, libvlc_event_type_t type, libvlc_callback_t cb,
                        void* data)
{
    Log("libvlc_event_attach");
    std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
    fakevlc::g_listeners.push_back({type, cb, data});
    return 0;
}
void libvlc_event_detach(libvlc_event_manager_t*, libvlc_event_type_t type, libvlc_callback_t cb,
                         void* data)
{
    Log("libvlc_event_detach");
    std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
    auto& ls = fakevlc::g_listeners;
    ls.erase(std::remove_if(ls.begin(), ls.end(),
                            [&](const fakevlc::Listener& l) {
                                return l.type == type && l.callback == cb && l.data == data;
                            }),
             ls.end());
}
void libvlc_media_player_set_xwindow(libvlc_media_player_t*, uint32_t drawable)
{
    Log("libvlc_media_player_set_xwindow");
    g_state.xwindow = drawable;
}
void libvlc_video_set_callbacks(libvlc_media_player_t*, libvlc_video_lock_cb lock,
                                libvlc_video_unlock_cb, libvlc_video_display_cb display,
                                void* opaque)
{
    Log("libvlc_video_set_callbacks");
    std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
    fakevlc::g_lockPicture = lock;
    fakevlc::g_displayPicture = display;
    fakevlc::g_pictureData = opaque;
    // Counts settings, not what is set now: passing null later does not lower it. A player that
    // sets these and a format callback once each brings videoCallbacks to 2.
    if (lock && display)
        ++g_state.videoCallbacks;
}
void libvlc_video_set_format_callbacks(libvlc_media_player_t*, libvlc_video_format_cb setup,
                                       libvlc_video_cleanup_cb)
{
    Log("libvlc_video_set_format_callbacks");
    std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
    fakevlc::g_formatPicture = setup;
    if (setup)
        ++g_state.videoCallbacks;
}
void libvlc_audio_set_callbacks(libvlc_media_player_t*, libvlc_audio_play_cb play,
                                libvlc_audio_pause_cb, libvlc_audio_resume_cb,
                                libvlc_audio_flush_cb, libvlc_audio_drain_cb, void* opaque)
{
    Log("libvlc_audio_set_callbacks");
    std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
    fakevlc::g_playSound = play;
    fakevlc::g_soundData = opaque;
    if (play)
        ++g_state.audioCallbacks;
}
void libvlc_audio_set_format_callbacks(libvlc_media_player_t*, libvlc_audio_setup_cb setup,
                                       libvlc_audio_cleanup_cb)
{
    Log("libvlc_audio_set_format_callbacks");
    std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
    fakevlc::g_setupSound = setup;
    if (setup)
        ++g_state.audioCallbacks;
}
int libvlc_media_player_is_seekable(libvlc_media_player_t*)
{
    Log("libvlc_media_player_is_seekable");
    return 1;
}
// Answers the value the test chose; libvlc_video_set_track is only logged and does not change it.
int libvlc_video_get_track(libvlc_media_player_t*)
{
    Log("libvlc_video_get_track");
    return g_state.videoTrack;
}
int libvlc_video_set_track(libvlc_media_player_t*, int)
{
    Log("libvlc_video_set_track");
    return 0;
}
int libvlc_video_get_size(libvlc_media_player_t*, unsigned, unsigned*, unsigned*)
{
    Log("libvlc_video_get_size");
    return -1; // no video output: the track's size serves
}
unsigned libvlc_media_tracks_get(libvlc_media_t*, libvlc_media_track_t*** tracks)
{
    Log("libvlc_media_tracks_get");
    *tracks = nullptr;
    return 0;
}
void libvlc_media_tracks_release(libvlc_media_track_t**, unsigned)
{
    Log("libvlc_media_tracks_release");
}
void libvlc_video_set_mouse_input(libvlc_media_player_t*, unsigned on)
{
    Log("libvlc_video_set_mouse_input");
    g_state.mouseInput = static_cast<int>(on);
}
void libvlc_video_set_key_input(libvlc_media_player_t*, unsigned on)
{
    Log("libvlc_video_set_key_input");
    g_state.keyInput = static_cast<int>(on);
}
libvlc_state_t libvlc_media_player_get_state(libvlc_media_player_t*)
{
    Log("libvlc_media_player_get_state");
    return static_cast<libvlc_state_t>(g_state.playerState);
}
// The state changes at once and no event is sent. A test that wants the player to hear of it calls
// fire itself.
int libvlc_media_player_play(libvlc_media_player_t*)
{
    Log("libvlc_media_player_play");
    // As libvlc reports it once the media has opened.
    g_state.playerState = libvlc_Playing;
    return 0;
}
// Toggles between playing and paused; in other states, such as stopped, it is logged and changes
// nothing.
void libvlc_media_player_pause(libvlc_media_player_t*)
{
    Log("libvlc_media_player_pause");
    if (g_state.playerState == libvlc_Playing || g_state.playerState == libvlc_Paused)
        g_state.playerState =
            g_state.playerState == libvlc_Playing ? libvlc_Paused : libvlc_Playing;
}
void libvlc_media_player_set_pause(libvlc_media_player_t*, int pause)
{
    Log("libvlc_media_player_set_pause");
    if (g_state.playerState == libvlc_Playing || g_state.playerState == libvlc_Paused)
        g_state.playerState = pause ? libvlc_Paused : libvlc_Playing;
}
// The state reads stopped before the hook runs, so it already shows while a test holds the stop.
void libvlc_media_player_stop(libvlc_media_player_t*)
{
    Log("libvlc_media_player_stop");
    g_state.playerState = libvlc_Stopped;
    std::function<void()> hook;
    {
        // The hook is copied under the lock and run after it is let go. A hook that blocks then
        // does not hold up other threads' calls, and setOnStop may replace g_onStop while the copy
        // runs.
        std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
        hook = fakevlc::g_onStop;
    }
    if (hook) {
        ++fakevlc::g_heldInHook;
        hook();
        --fakevlc::g_heldInHook;
    }
}
libvlc_time_t libvlc_media_player_get_length(libvlc_media_player_t*)
{
    Log("libvlc_media_player_get_length");
    return g_state.length;
}
libvlc_time_t libvlc_media_player_get_time(libvlc_media_player_t*)
{
    Log("libvlc_media_player_get_time");
    return g_state.time;
}
void libvlc_media_player_set_time(libvlc_media_player_t*, libvlc_time_t time)
{
    Log("libvlc_media_player_set_time");
    g_state.setTime.push_back(time);
    // As libvlc: the time reads the target at once.
    g_state.time = time;
}
int libvlc_audio_get_mute(libvlc_media_player_t*)
{
    Log("libvlc_audio_get_mute");
    return g_state.mute;
}
// Recorded only: libvlc_audio_get_mute goes on answering the value the test set. Volume works the
// same way.
void libvlc_audio_set_mute(libvlc_media_player_t*, int status)
{
    Log("libvlc_audio_set_mute");
    g_state.setMute.push_back(status);
}
int libvlc_audio_get_volume(libvlc_media_player_t*)
{
    Log("libvlc_audio_get_volume");
    return g_state.volume;
}
int libvlc_audio_set_volume(libvlc_media_player_t*, int volume)
{
    Log("libvlc_audio_set_volume");
    g_state.setVolume.push_back(volume);
    return 0;
}
libvlc_media_t* libvlc_media_new_path(libvlc_instance_t*, const char* path)
{
    Log("libvlc_media_new_path");
    std::lock_guard<std::recursive_mutex> guard(fakevlc::g_lock);
    g_state.mediaPaths.emplace_back(path);
    ++g_state.liveMedia;
    return new libvlc_media_t{1, std::string("file://") + path};
}
libvlc_media_t* libvlc_media_new_location(libvlc_instance_t*, const char* mrl)
{
    Log("libvlc_media_new_location");
    g_state.mediaLocations.emplace_back(mrl);
    ++g_state.liveMedia;
    return new libvlc_media_t{1, mrl};
}
void libvlc_media_retain(libvlc_media_t* media)
{
    Log("libvlc_media_retain");
    ++media->refs;
}
// One manager stands for every object's: a listener hears its type from any.
libvlc_event_manager_t* libvlc_media_event_manager(libvlc_media_t*)
{
    Log("libvlc_media_event_manager");
    return &fakevlc::g_manager;
}
// Returns a copy from strdup that the caller owns and gives back through libvlc_free, whose free()
// matches it.
char* libvlc_media_get_mrl(libvlc_media_t* media)
{
    Log("libvlc_media_get_mrl");
    return strdup(media->mrl.c_str());
}
void libvlc_free(void* memory)
{
    std::free(memory);
}
// The double's media list nothing: there is no list to read.
libvlc_media_list_t* libvlc_media_subitems(libvlc_media_t*)
{
    Log("libvlc_media_subitems");
    return nullptr;
}
void libvlc_media_list_release(libvlc_media_list_t*)
{
    Log("libvlc_media_list_release");
}
void libvlc_media_list_lock(libvlc_media_list_t*) {}
void libvlc_media_list_unlock(libvlc_media_list_t*) {}
int libvlc_media_list_count(libvlc_media_list_t*)
{
    return 0;
}
libvlc_media_t* libvlc_media_list_item_at_index(libvlc_media_list_t*, int)
{
    return nullptr;
}
void libvlc_media_add_option(libvlc_media_t*, const char* option)
{
    Log("libvlc_media_add_option");
    g_state.mediaOptions.emplace_back(option);
}
// Each retain needs a release of its own. After new and one retain refs is 2: the first release
// leaves 1 and returns, the second deletes the object and lowers liveMedia.
void libvlc_media_release(libvlc_media_t* media)
{
    Log("libvlc_media_release");
    if (--media->refs > 0)
        return;
    --g_state.liveMedia;
    delete media;
}
void libvlc_media_player_set_media(libvlc_media_player_t*, libvlc_media_t* media)
{
    Log("libvlc_media_player_set_media");
    // Kept as a bare pointer without a reference, for comparing only: the media may be deleted
    // while it still stands here.
    g_state.playerMedia = media;
}
// A null callback turns logging off, after which log() returns false.
void libvlc_log_set(libvlc_instance_t*, libvlc_log_cb callback, void* data)
{
    Log("libvlc_log_set");
    fakevlc::g_logCallback = callback;
    fakevlc::g_logData = data;
}
void libvlc_log_get_context(const libvlc_log_t*, const char** module, const char** file,
                            unsigned* line)
{
    *module = "fake";
    *file = nullptr;
    *line = 0;
}
int libvlc_video_take_snapshot(libvlc_media_player_t*, unsigned num, const char* path,
                               unsigned width, unsigned height)
{
    Log("libvlc_video_take_snapshot");
    // The request is recorded before the file is tried, and the answer is 0 whether or not the
    // path could be opened.
    g_state.snapshots.push_back({num, path, width, height});
    // As libvlc: the bytes written in place, whatever was there.
    if (FILE* out = std::fopen(path, "wb")) {
        std::fwrite(g_state.snapshotBytes.data(), 1, g_state.snapshotBytes.size(), out);
        std::fclose(out);
    }
    return 0;
}

} // extern "C"
