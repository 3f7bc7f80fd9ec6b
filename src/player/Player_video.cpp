// The player's picture: the media's shape as libvlc learns it, and the
// video output started again at the size the area and the shape want.
#include "Player.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace player {

void Player::WatchShape()
{
    if (!m_pictures || !m_commands)
        return;
    m_shapeWatchUntil = SteadyUs() + kShapeWatchUs;
    m_shapeLookedAt = 0;
    m_commands->Post([this] { LookAtVideo(); }, 0);
}

void Player::MayLookAtShape()
{
    const std::int64_t now = SteadyUs();
    if (!m_commands || now >= m_shapeWatchUntil || now - m_shapeLookedAt < kShapeLookUs)
        return;
    m_shapeLookedAt = now;
    m_commands->Post([this] { LookAtVideo(); }, 0);
}

std::int64_t Player::SteadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Player::LookAtVideo()
{
    if (!m_pictures || !m_media)
        return;
    unsigned visibleWidth = 0;
    unsigned visibleHeight = 0;
    if (libvlc_video_get_size(m_player, 0, &visibleWidth, &visibleHeight) != 0)
        visibleWidth = visibleHeight = 0;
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
        // Learnt while a picture of this output is on screen: it goes out
        // again in the shape at once, before the output starts again at the
        // shape's size (which shows nothing until the decoder's next key
        // frame).
        if (width > 0 && height > 0 &&
            m_pictures->SetShape(static_cast<std::uint32_t>(width),
                                 static_cast<std::uint32_t>(height)))
            m_pictures->RepeatInShape();
        break;
    }
    if (count > 0)
        libvlc_media_tracks_release(tracks, count);
    FitPicture();
}

void Player::FitPicture()
{
    if (!m_pictures->WantsNewSize() || libvlc_media_player_get_state(m_player) != libvlc_Playing)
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

} // namespace player
