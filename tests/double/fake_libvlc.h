// A test double of libvlc: records exactly what the engine hands to libvlc.
// Link it instead of libvlc; it implements the calls the engine makes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fakevlc {

// A whole PNG of one pixel: signature, IHDR, IDAT, IEND.
std::string WholePng();

struct State
{
    std::vector<std::string> calls;                // function names, in call order
    std::vector<std::vector<std::string>> newArgs; // arguments of each libvlc_new
    std::function<bool(const std::vector<std::string>&)> refuseArgs; // true: libvlc_new fails
    bool refusePlayer = false;

    int mute = 0;   // what libvlc_audio_get_mute answers
    int volume = 0; // what libvlc_audio_get_volume answers
    std::vector<int> setMute;
    std::vector<int> setVolume;
    std::vector<std::int64_t> setTime;
    std::int64_t length = -1;
    std::int64_t time = -1;
    int playerState = 0; // libvlc_state_t; play, pause and stop move it as libvlc would

    std::vector<std::string> mediaPaths;     // bytes given to libvlc_media_new_path
    std::vector<std::string> mediaLocations; // bytes given to libvlc_media_new_location
    std::vector<std::string> mediaOptions;   // given to libvlc_media_add_option
    int liveMedia = 0;                       // created minus released
    const void* playerMedia = nullptr;       // what set_media gave the player last

    struct Snapshot
    {
        unsigned output;
        std::string path;
        unsigned width;
        unsigned height;
    };
    std::vector<Snapshot> snapshots;
    // What a snapshot writes to its path: a whole (1 x 1) PNG unless a test
    // sets a cut one, as a full disk leaves.
    std::string snapshotBytes = WholePng();
    std::uint32_t xwindow = 0;
    int videoCallbacks = 0; // set_callbacks with lock and display, and set_format_callbacks
    int audioCallbacks = 0; // set_callbacks with play, and set_format_callbacks
    int videoTrack = 1;     // what libvlc_video_get_track answers
    int players = 0;        // media players made minus released; read with players()
    int mouseInput = -1;
    int keyInput = -1;
};

State& state();
void reset();
// Calls the attached time-changed listeners, as libvlc's event thread would,
// holding the listener lock while they run. Safe from any thread.
void fireTimeChanged(std::int64_t newTime);
// The same for any media player event; value is the new length for
// libvlc_MediaPlayerLengthChanged, the new time for time-changed.
void fire(int type, std::int64_t value = 0);
std::size_t listenerCount();
// Writes text to the log callback the engine set, as libvlc logs at level
// (libvlc_log_level); false when none is set.
bool log(int level, const char* text);
// Runs inside libvlc_media_player_stop, on the caller's thread, before it
// returns: a stop that hangs on a dead server, say. Safe from any thread.
void setOnStop(std::function<void()> hook);
// How many threads are inside a test's hook now: a call that a kill of the
// player's process would cut short.
int heldInHook();
int players();
// How often a libvlc function was called, and the index of its first call
// (or the number of calls when it was never called).
int callCount(const char* name);
// The path given to libvlc_media_new_path last, or "" (under the lock).
std::string lastMediaPath();
// Forgets the calls so far, under the double's lock: for a test whose player
// may still be calling (a size the window sends after its picture).
void clearCalls();
int callIndex(const char* name);
// Draws one picture through the video callbacks the player set, as libvlc's
// output would (its format once per size, then lock, and display): decoded
// at width x height, every pixel colour (0xRRGGBB). The size the player
// asked for is returned, {0, 0} when it set no callbacks or refused.
struct Drawn
{
    unsigned width = 0;
    unsigned height = 0;
};
// whole: every pixel drawn; else only the first (a flood of pictures,
// cheap enough to outrun the screen even in a sanitizer's build).
Drawn drawPicture(unsigned width, unsigned height, std::uint32_t colour, bool whole = true);
// Hands sound to the audio callbacks the player set, as libvlc's output
// would: its setup with the media's rate and channels, then one block of
// frames, every sample value, due at pts (libvlc's clock, µs). The format
// the player chose is returned, {0, 0} when it set no callbacks or refused.
struct Sounded
{
    unsigned rate = 0;
    unsigned channels = 0;
};
Sounded playSound(unsigned rate, unsigned channels, unsigned frames, std::int16_t value,
                  std::int64_t pts);

} // namespace fakevlc
