// The player's commands, on the commands' worker: the media player made and
// released, and each command of the engine carried out on it; a seek on a
// network media watched until it has taken.
#include "Player.h"

#include "VlcSetup.h"
#include "engine_events.h"
#include "media_source.h"
#include "text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace player {

namespace {

// A watched seek (Player::WatchSeek) has taken once the time is this far
// past its target; one this close to the end is not watched (ms).
constexpr std::int64_t kSeekTookMs = 500;
constexpr std::int64_t kSeekEndMarginMs = 1500;

} // namespace

Player::Player(player::Outbox& out, const player::Confinement& confined,
               const player::Shares& shares)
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
            [this] { WatchShape(); });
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

Player::~Player()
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

void Player::Run(const player::Command& command)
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

void Player::PauseIfPlaying()
{
    if (libvlc_media_player_get_state(m_player) == libvlc_Playing)
        libvlc_media_player_set_pause(m_player, 1);
}

void Player::Act(const player::Command& command)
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

void Player::Open(const std::string& text, std::int64_t startMs)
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

void Player::StartAt(libvlc_media_t* media, std::int64_t startMs)
{
    if (!media || startMs <= 0)
        return;
    const std::string option = ":start-time=" + std::to_string(startMs / 1000) + "." +
                               std::to_string(startMs % 1000 / 100);
    libvlc_media_add_option(media, option.c_str());
}

void Player::WatchSeek(std::int64_t targetMs)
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

void Player::SeekMayHaveTaken(std::int64_t timeMs)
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

void Player::Reopen(std::int64_t targetMs, std::uint32_t walk)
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

} // namespace player
