// One libvlc instance and media player of the playback process, driven by
// the engine's commands in order on one worker (Player.cpp), its picture's
// shape followed (Player_video.cpp), its media and lists walked and
// libvlc's events relayed (Player_lists.cpp). Player process only.
#pragma once

#include "CommandQueue.h"
#include "Outbox.h"
#include "PictureOut.h"
#include "PlayerCore.h"
#include "Playlist.h"
#include "SoundOut.h"
#include "player_protocol.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vlc/vlc.h>

namespace player {

class Player
{
public:
    Player(player::Outbox& out, const player::Confinement& confined, const player::Shares& shares);

    ~Player();

    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // On the commands' worker.
    void Run(const player::Command& command);

    // On libvlc's threads (an event, the video output's start): the shape
    // is looked at now and at time events over the next seconds, since
    // libvlc learns a track's sample aspect and visible size from its first
    // decoded pictures (an MPEG-2 sequence header), after its output has
    // started, and tells the track's new format only at the stream's next
    // clock reference.
    void WatchShape();
    // On a time event: a look while the watch lasts, one in kShapeLookUs
    // at most (time events come in bursts).
    void MayLookAtShape();
    static std::int64_t SteadyUs();

    // On the worker: the media's shape as libvlc knows it now, the size its
    // video output shows (1080 lines of the 1088 coded) at the track's
    // sample aspect.
    void LookAtVideo();

    // Posted by Relay: a Pause that came while the media was opening.
    void PauseIfPlaying();

    void SetCommands(CommandQueue* commands) { m_commands = commands; }

private:
    void Act(const player::Command& command);

    // libvlc keeps a video output's picture size until the output starts
    // again: when the area or the media's shape wants another, the video
    // track is taken off and put back (tens of ms; the window scales the
    // last picture meanwhile). Its decoder then starts between two key
    // frames and would draw grey smears until the next: a seek to where it
    // stands has it start from the key frame before. Only while playing: a
    // paused player would draw nothing until played.
    void FitPicture();

    void Open(const std::string& text, std::int64_t startMs);

    static void StartAt(libvlc_media_t* media, std::int64_t startMs);

    // A seek on a network media can end it. libvlc reads a stream it cannot
    // pace as fast as it comes, and once its demuxer has read to the end (a
    // small file, a fast server), a seek empties the decoders and nothing
    // more comes; a server without byte ranges cannot go back at all. So a
    // seek there is watched until the time has moved past its target, and
    // an end meanwhile opens the media again at the target, read from the
    // start. Not near the end, where the end is the seek's own.
    void WatchSeek(std::int64_t targetMs);

    // Relay's: the watched seek has taken once playback has gone on past its
    // target at its pace (libvlc that lost its stream in the seek runs its
    // decoders dry in a moment, the time leaping to the end).
    void SeekMayHaveTaken(std::int64_t timeMs);

    // Posted by Relay: the media ended before a watched seek took.
    void Reopen(std::int64_t targetMs, std::uint32_t walk);

    // The list is played again from its start: its items are read anew,
    // and the first is told as it plays.
    void Restart();

    // No item comes next from here: an open, a stop, a restart.
    void EndWalk();

    // Posted by Relay at the end (or failure) of media that listed items or
    // was one: the next item plays, or, with none left, the end is told.
    void Advance(int ended, std::uint32_t walk);

    bool TellItem(const std::string& address);

    // media becomes the player's. network: what it opens may be read from
    // the network only (a server's redirect to a local file is refused).
    // sameShape: the media is the one shown before, opened again: its
    // pictures are drawn to fit at once.
    void Show(libvlc_media_t* media, bool network, bool sameShape = false);

    // The player keeps its own reference to the media it plays, and hears
    // whether it lists items (a playlist file does, as it is read).
    void SetCurrent(libvlc_media_t* media);

    void SetRoot(libvlc_media_t* media);

    // libvlc's event thread: copy, queue, return. Never a libvlc call here.
    static void Relay(const libvlc_event_t* event, void* data);

    player::Outbox& m_out;
    libvlc_instance_t* m_instance = nullptr;
    libvlc_media_player_t* m_player = nullptr;
    libvlc_media_t* m_media = nullptr; // what plays: what was opened, or one of its items
    libvlc_media_t* m_root = nullptr;  // what was opened
    bool m_rootNetwork = false;
    player::Playlist m_playlist;
    CommandQueue* m_commands = nullptr;
    // Which walk of the lists is on: bumped on the worker by every open,
    // stop and restart, so that an end told before one moves nothing after.
    std::uint32_t m_walk = 0;
    std::atomic<std::uint32_t> m_walkTold{0}; // m_walk, for Relay
    // Set by Relay, cleared on the worker.
    std::atomic<bool> m_listed{false};      // the media playing has listed items
    std::atomic<bool> m_walking{false};     // it is an item of a list
    std::atomic<bool> m_hideStopped{false}; // the Stopped that follows a held end
    bool m_currentNetwork = false;          // what plays is read from the network
    // A seek's target (ms) until the time has moved past it, or -1 (WatchSeek).
    std::atomic<std::int64_t> m_seekTarget{-1};
    std::atomic<std::int64_t> m_seekAt{0}; // when, in steady_clock's ticks
    bool m_seekPaused = false;             // the watched seek was made while paused
    // Set and cleared by commands on the worker, taken by Relay.
    std::atomic<bool> m_pauseWhenPlaying{false};
    // The serial of the media opened last, set on the worker, read by Relay.
    std::atomic<std::uint32_t> m_serial{0};
    std::unique_ptr<player::PictureOut> m_pictures; // none: no video
    // Until when time events look at the shape again (WatchShape), and when
    // they last did; steady clock, µs.
    static constexpr std::int64_t kShapeWatchUs = 3000000;
    static constexpr std::int64_t kShapeLookUs = 20000;
    std::atomic<std::int64_t> m_shapeWatchUntil{0};
    std::atomic<std::int64_t> m_shapeLookedAt{0};
    std::unique_ptr<player::SoundOut> m_sound; // none: libvlc's own output
};

} // namespace player
