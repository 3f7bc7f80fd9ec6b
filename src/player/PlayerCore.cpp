// The player process's side of player_protocol.h: the media player, driven
// by the commands on one worker, and libvlc's events relayed.
#include "PlayerCore.h"

#include "CommandQueue.h"
#include "Outbox.h"
#include "PictureOut.h"
#include "Playlist.h"
#include "SoundOut.h"
#include "VlcSetup.h"
#include "engine_events.h"
#include "line_channel.h"
#include "media_source.h"
#include "picture_share.h"
#include "player_protocol.h"
#include "text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A watched seek (Player::WatchSeek) has taken once the time is this far
// past its target; one this close to the end is not watched (ms).
constexpr std::int64_t kSeekTookMs = 500;
constexpr std::int64_t kSeekEndMarginMs = 1500;

// One libvlc instance and media player, driven by the commands in order.
class Player
{
public:
    Player(player::Outbox& out, const player::Confinement& confined, const player::Shares& shares)
        : m_out(out)
    {
        m_instance = player::CreateInstance();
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
        if (shares.sound) {
            m_sound = std::make_unique<player::SoundOut>(shares.sound, shares.soundWake);
            m_sound->Attach(m_player);
        }
        if (shares.pictures) {
            m_pictures = std::make_unique<player::PictureOut>(
                shares.pictures, m_serial,
                [this](std::uint32_t serial) {
                    player::Reply shown{player::Kind::Picture};
                    shown.serial = serial;
                    m_out.Push(shown);
                },
                [this] { WatchShape(); },
                [this] {
                    if (m_commands)
                        m_commands->Post([this] { FitPicture(); }, 0);
                });
            m_pictures->Attach(m_player);
            libvlc_event_attach(events, libvlc_MediaPlayerVout, &Relay, this);
        }
        // Set up: what a decoder taken over by its media could still use
        // against the desktop is taken away before the first media.
        if (confined.narrowAfterSetup && !player::Narrow(!m_sound))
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
            const player::DrainHold hold(m_sound.get());
            libvlc_media_player_release(m_player);
        }
        m_playlist.Clear();
        SetCurrent(nullptr);
        SetRoot(nullptr);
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
    // On libvlc's threads (an event, the video output's start): the shape
    // is looked at now and at time events over the next seconds, since
    // libvlc learns a track's sample aspect and visible size from its first
    // decoded pictures (an MPEG-2 sequence header), after its output has
    // started, and tells the track's new format only at the stream's next
    // clock reference.
    void WatchShape()
    {
        if (!m_pictures || !m_commands)
            return;
        m_shapeWatchUntil = SteadyUs() + kShapeWatchUs;
        m_shapeLookedAt = 0;
        m_commands->Post([this] { LookAtVideo(); }, 0);
    }
    // On a time event: a look while the watch lasts, one in kShapeLookUs
    // at most (time events come in bursts).
    void MayLookAtShape()
    {
        const std::int64_t now = SteadyUs();
        if (!m_commands || now >= m_shapeWatchUntil || now - m_shapeLookedAt < kShapeLookUs)
            return;
        m_shapeLookedAt = now;
        m_commands->Post([this] { LookAtVideo(); }, 0);
    }
    static std::int64_t SteadyUs()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // On the worker: the media's shape as libvlc knows it now, the size its
    // video output shows (1080 lines of the 1088 coded) at the track's
    // sample aspect.
    void LookAtVideo()
    {
        if (!m_pictures || !m_media)
            return;
        unsigned visibleWidth = 0;
        unsigned visibleHeight = 0;
        if (libvlc_video_get_size(m_player, 0, &visibleWidth, &visibleHeight) != 0)
            visibleWidth = visibleHeight = 0;
        bool refitLater = false;
        libvlc_media_track_t** tracks = nullptr;
        const unsigned count = libvlc_media_tracks_get(m_media, &tracks);
        for (unsigned i = 0; i < count; ++i) {
            const libvlc_media_track_t* track = tracks[i];
            if (track->i_type != libvlc_track_video || !track->video)
                continue;
            const libvlc_video_track_t& video = *track->video;
            const bool visible = visibleWidth > 0 && visibleHeight > 0;
            std::uint64_t width = visible ? visibleWidth : video.i_width;
            std::uint64_t height = visible ? visibleHeight : video.i_height;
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
                refitLater = m_pictures->SetShape(static_cast<std::uint32_t>(width),
                                                  static_cast<std::uint32_t>(height));
            break;
        }
        if (count > 0)
            libvlc_media_tracks_release(tracks, count);
        // The window shows the new shape at once; libvlc's output starts again
        // at its size once a picture has gone out in it.
        if (refitLater && m_pictures->RepeatInShape())
            refitLater = false;
        if (!refitLater)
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
            // A list that ended or was stopped plays again from its start.
            if (m_root != m_media &&
                (state == libvlc_Ended || state == libvlc_Error || state == libvlc_Stopped))
                Restart();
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
            EndWalk();
            // Before: the stop's own events are of the stopped player.
            m_serial = command.serial;
            {
                // Silent at once: the end of a track that was playing out goes.
                const player::DrainHold hold(m_sound.get());
                libvlc_media_player_stop(m_player);
            }
            return;
        case Verb::Seek: {
            WatchSeek(command.number);
            libvlc_media_player_set_time(m_player, command.number);
            // libvlc reads the new time at once, but raises no time event
            // for a seek while paused: it is told here, as libvlc's would be.
            player::Reply time{player::Kind::Event};
            time.event = kEngineTimeChanged;
            time.value = libvlc_media_player_get_time(m_player);
            time.serial = m_serial;
            // Not where nothing plays (ended, failed, stopped): libvlc reads
            // the time asked for there, but plays nothing from it.
            const libvlc_state_t state = libvlc_media_player_get_state(m_player);
            const bool plays = state == libvlc_Playing || state == libvlc_Paused ||
                               state == libvlc_Buffering || state == libvlc_Opening;
            if (time.value >= 0 && plays)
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
        // A decoder started again on a stream libvlc has read to its end
        // has nothing left to decode: watched as a seek is.
        WatchSeek(std::max<libvlc_time_t>(at, 0));
        libvlc_video_set_track(m_player, -1);
        libvlc_video_set_track(m_player, track);
        if (at >= 0 && libvlc_media_player_is_seekable(m_player))
            libvlc_media_player_set_time(m_player, at);
    }

    void Open(const std::string& text, std::int64_t startMs)
    {
        // Before anything is decoded or played.
        player::QuietLibraries();
        m_pauseWhenPlaying = false;
        // An address given as a path would be taken for a file named "http:"
        // below the working directory; libvlc wants it as a location.
        // No text: nothing open (a name the engine refused to play).
        const bool address = corvanite::HasUrlScheme(std::u16string(text.begin(), text.end()));
        const bool network = address && corvanite::IsNetworkAddress(text);
        libvlc_media_t* media = text.empty() ? nullptr
                                : address    ? libvlc_media_new_location(m_instance, text.c_str())
                                             : libvlc_media_new_path(m_instance, text.c_str());
        // A fresh player taking over from one that was given up goes on
        // where that one was.
        StartAt(media, startMs);
        EndWalk();
        m_rootNetwork = network;
        SetRoot(media);
        Show(media, network);
        if (media)
            libvlc_media_release(media); // held as the root and the current media
    }

    static void StartAt(libvlc_media_t* media, std::int64_t startMs)
    {
        if (!media || startMs <= 0)
            return;
        const std::string option = ":start-time=" + std::to_string(startMs / 1000) + "." +
                                   std::to_string(startMs % 1000 / 100);
        libvlc_media_add_option(media, option.c_str());
    }

    // A seek on a network media can end it. libvlc reads a stream it cannot
    // pace as fast as it comes, and once its demuxer has read to the end (a
    // small file, a fast server), a seek empties the decoders and nothing
    // more comes; a server without byte ranges cannot go back at all. So a
    // seek there is watched until the time has moved past its target, and
    // an end meanwhile opens the media again at the target, read from the
    // start. Not near the end, where the end is the seek's own.
    void WatchSeek(std::int64_t targetMs)
    {
        const libvlc_time_t length = libvlc_media_player_get_length(m_player);
        const libvlc_state_t state = libvlc_media_player_get_state(m_player);
        const bool watched = m_currentNetwork && targetMs >= 0 &&
                             (length <= 0 || targetMs < length - kSeekEndMarginMs) &&
                             (state == libvlc_Playing || state == libvlc_Paused);
        m_seekPaused = state == libvlc_Paused;
        m_seekAt = std::chrono::steady_clock::now().time_since_epoch().count();
        m_seekTarget = watched ? targetMs : -1;
    }

    // Relay's: the watched seek has taken once playback has gone on past its
    // target at its pace (libvlc that lost its stream in the seek runs its
    // decoders dry in a moment, the time leaping to the end).
    void SeekMayHaveTaken(std::int64_t timeMs)
    {
        const std::int64_t target = m_seekTarget.load();
        if (target < 0 || timeMs < target + kSeekTookMs)
            return;
        const auto since = std::chrono::steady_clock::now().time_since_epoch() -
                           std::chrono::steady_clock::duration(m_seekAt.load());
        std::int64_t expected = target;
        if (since >= std::chrono::milliseconds(timeMs - target) / 2)
            m_seekTarget.compare_exchange_strong(expected, -1);
    }

    // Posted by Relay: the media ended before a watched seek took.
    void Reopen(std::int64_t targetMs, std::uint32_t walk)
    {
        if (walk != m_walk || !m_media)
            return;
        char* address = libvlc_media_get_mrl(m_media);
        libvlc_media_t* media = address ? libvlc_media_new_location(m_instance, address) : nullptr;
        libvlc_free(address);
        if (!media)
            return;
        StartAt(media, targetMs);
        Show(media, m_currentNetwork, /*sameShape=*/true);
        libvlc_media_release(media);
        m_pauseWhenPlaying = m_seekPaused;
        libvlc_media_player_play(m_player);
    }

    // The list is played again from its start: its items are read anew,
    // and the first is told as it plays.
    void Restart()
    {
        EndWalk();
        Show(m_root, m_rootNetwork);
    }

    // No item comes next from here: an open, a stop, a restart.
    void EndWalk()
    {
        m_walkTold = ++m_walk;
        m_playlist.Clear();
        m_walking = false;
        m_hideStopped = false;
        m_listed = false;
        m_seekTarget = -1;
    }

    // Posted by Relay at the end (or failure) of media that listed items or
    // was one: the next item plays, or, with none left, the end is told.
    void Advance(int ended, std::uint32_t walk)
    {
        if (walk != m_walk)
            return; // stopped, or another media opened, since
        if (m_listed.exchange(false))
            m_playlist.Enter(m_media);
        while (libvlc_media_t* item = m_playlist.Next(m_rootNetwork)) {
            char* address = libvlc_media_get_mrl(item);
            const std::string text = address ? address : "";
            libvlc_free(address);
            // An address too long for its line is not told, so not played.
            if (TellItem(text)) {
                m_walking = true;
                Show(item, m_rootNetwork || corvanite::IsNetworkAddress(text));
                libvlc_media_release(item);
                libvlc_media_player_play(m_player);
                return;
            }
            libvlc_media_release(item);
        }
        m_walking = false;
        // libvlc's Stopped after the end was held with it.
        for (const int type : {ended, int(libvlc_MediaPlayerStopped)}) {
            player::Reply reply{player::Kind::Event};
            reply.event = type;
            reply.serial = m_serial;
            m_out.Push(reply);
        }
    }

    bool TellItem(const std::string& address)
    {
        player::Reply item{player::Kind::Item};
        item.serial = m_serial;
        item.text = address;
        if (player::Encode(item).size() > corvanite::kMaxLineBytes + 1)
            return false;
        m_out.Push(item);
        return true;
    }

    // media becomes the player's. network: what it opens may be read from
    // the network only (a server's redirect to a local file is refused).
    // sameShape: the media is the one shown before, opened again: its
    // pictures are drawn to fit at once.
    void Show(libvlc_media_t* media, bool network, bool sameShape = false)
    {
        // Tightened before libvlc has the media; loosened only once
        // set_media has ended the previous media's input (it waits for it).
        if (network)
            player::SetNetworkOnly(true);
        // Without the window's memory there is no picture to draw into, and
        // libvlc's own output would reach for a display.
        if (media && !m_pictures)
            libvlc_media_add_option(media, ":no-video");
        if (m_pictures && !sameShape)
            m_pictures->SetShape(0, 0);
        m_currentNetwork = network;
        SetCurrent(media);
        {
            // The last media's end, if it was playing out, is not waited for.
            const player::DrainHold hold(m_sound.get());
            libvlc_media_player_set_media(m_player, media);
        }
        if (!network)
            player::SetNetworkOnly(false);
    }

    // The player keeps its own reference to the media it plays, and hears
    // whether it lists items (a playlist file does, as it is read).
    void SetCurrent(libvlc_media_t* media)
    {
        if (media) {
            libvlc_media_retain(media);
            libvlc_event_attach(libvlc_media_event_manager(media), libvlc_MediaSubItemAdded, &Relay,
                                this);
        }
        if (libvlc_media_t* previous = std::exchange(m_media, media)) {
            libvlc_event_detach(libvlc_media_event_manager(previous), libvlc_MediaSubItemAdded,
                                &Relay, this);
            libvlc_media_release(previous);
        }
        m_listed = false;
    }

    void SetRoot(libvlc_media_t* media)
    {
        if (media)
            libvlc_media_retain(media);
        if (libvlc_media_t* previous = std::exchange(m_root, media))
            libvlc_media_release(previous);
    }

    // libvlc's event thread: copy, queue, return. Never a libvlc call here.
    static void Relay(const libvlc_event_t* event, void* data)
    {
        auto* self = static_cast<Player*>(data);
        if (event->type == libvlc_MediaSubItemAdded) {
            self->m_listed = true;
            return;
        }
        if ((event->type == libvlc_MediaPlayerEndReached ||
             event->type == libvlc_MediaPlayerEncounteredError) &&
            self->m_seekTarget.load() >= 0 && self->m_commands) {
            const std::int64_t target = self->m_seekTarget.exchange(-1);
            if (target >= 0) {
                self->m_hideStopped = true;
                const std::uint32_t walk = self->m_walkTold;
                self->m_commands->Post([self, target, walk] { self->Reopen(target, walk); }, 0);
                return;
            }
        }
        // The end of a list, or of one of its items, is not the end while
        // an item may follow: held, with the Stopped after it, until the
        // worker knows.
        if ((event->type == libvlc_MediaPlayerEndReached ||
             event->type == libvlc_MediaPlayerEncounteredError) &&
            (self->m_listed || self->m_walking) && self->m_commands) {
            self->m_hideStopped = true;
            const int ended = event->type;
            const std::uint32_t walk = self->m_walkTold;
            self->m_commands->Post([self, ended, walk] { self->Advance(ended, walk); }, 0);
            return;
        }
        if (event->type == libvlc_MediaPlayerStopped && self->m_hideStopped.exchange(false))
            return;
        if (event->type == libvlc_MediaPlayerTimeChanged)
            self->SeekMayHaveTaken(event->u.media_player_time_changed.new_time);
        if (event->type == libvlc_MediaPlayerVout || event->type == libvlc_MediaPlayerPlaying)
            self->WatchShape();
        else if (event->type == libvlc_MediaPlayerTimeChanged && self->m_pictures)
            self->MayLookAtShape();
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

int RunPlayer(int inFd, int outFd, int releaseWaitMs, Confinement confined, Shares shares)
{
    auto out = std::make_shared<player::Outbox>(outFd);
    // Made on the worker, as every libvlc call of this player.
    auto commands = std::make_unique<CommandQueue>();
    auto made = std::make_shared<Player*>(nullptr);
    commands->Post(
        [out, made, queue = commands.get(), confined, shares] {
            *made = new Player(*out, confined, shares);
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
