// The player's media and lists: what plays, a playlist's items walked in
// order, and libvlc's events relayed (Relay, on libvlc's event thread).
#include "Player.h"

#include "VlcSetup.h"
#include "line_channel.h"
#include "media_source.h"

#include <string>
#include <utility>

namespace player {

void Player::Restart()
{
    EndWalk();
    Show(m_root, m_rootNetwork);
}

void Player::EndWalk()
{
    m_walkTold = ++m_walk;
    m_playlist.Clear();
    m_walking = false;
    m_hideStopped = false;
    m_listed = false;
    m_seekTarget = -1;
}

void Player::Advance(int ended, std::uint32_t walk)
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

bool Player::TellItem(const std::string& address)
{
    player::Reply item{player::Kind::Item};
    item.serial = m_serial;
    item.text = address;
    if (player::Encode(item).size() > corvanite::kMaxLineBytes + 1)
        return false;
    m_out.Push(item);
    return true;
}

void Player::Show(libvlc_media_t* media, bool network, bool sameShape)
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

void Player::SetCurrent(libvlc_media_t* media)
{
    if (media) {
        libvlc_media_retain(media);
        libvlc_event_attach(libvlc_media_event_manager(media), libvlc_MediaSubItemAdded, &Relay,
                            this);
    }
    if (libvlc_media_t* previous = std::exchange(m_media, media)) {
        libvlc_event_detach(libvlc_media_event_manager(previous), libvlc_MediaSubItemAdded, &Relay,
                            this);
        libvlc_media_release(previous);
    }
    m_listed = false;
}

void Player::SetRoot(libvlc_media_t* media)
{
    if (media)
        libvlc_media_retain(media);
    if (libvlc_media_t* previous = std::exchange(m_root, media))
        libvlc_media_release(previous);
}

void Player::Relay(const libvlc_event_t* event, void* data)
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

} // namespace player
