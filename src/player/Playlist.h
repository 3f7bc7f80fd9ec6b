// The items of a playlist file (m3u, pls, xspf...), walked in order. libvlc's
// media player plays a list as a media that ends at once, having added what
// it names as the media's sub-items; the player then plays those, one after
// another, as VLC's own list player does. A listed item that is itself a
// list is walked in place, to a bounded depth. Worker thread only.
#pragma once

#include <string>
#include <vector>

struct libvlc_media_t;
struct libvlc_media_list_t;

namespace player {

class Playlist
{
public:
    Playlist() = default;
    ~Playlist();
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;

    // Forgets every list: a new open, a stop.
    void Clear();
    // media ended having listed items: they come next, before the rest of
    // the list it was in. Ignored past the depth bound.
    void Enter(libvlc_media_t* media);
    // The next item that may play (media_source.h's rule, with the list's
    // origin), retained for the caller; nullptr once every list is done.
    // Skipped at once: a local file that is not there (a long list of them
    // is walked in moments, never played one by one), and a list being
    // walked already (one that names itself, two that name each other).
    libvlc_media_t* Next(bool fromNetwork);
    // Whether a list is being walked: the end of an item is not the end.
    bool Walking() const { return !m_levels.empty(); }

private:
    bool Walks(const char* address) const;
    struct Level
    {
        libvlc_media_list_t* list;
        int next;
        std::string address; // of the list itself
    };
    std::vector<Level> m_levels;
};

} // namespace player
