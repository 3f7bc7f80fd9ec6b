/*
 * Walks nested playlists depth first on a stack of levels, each owning a reference to its libvlc
 * list. Enter pushes a list; Next takes items from the top level and pops it once it runs out, so
 * the outer list goes on where it stopped.
 */
#include "Playlist.h"

#include "media_source.h"

#include <vlc/vlc.h>

namespace player {
namespace {
// Lists within lists; past this a list naming itself ends.
constexpr std::size_t kMaxDepth = 8;
} // namespace

Playlist::~Playlist()
{
    Clear();
}

void Playlist::Clear()
{
    for (const Level& level : m_levels)
        libvlc_media_list_release(level.list);
    m_levels.clear();
}

void Playlist::Enter(libvlc_media_t* media)
{
    if (!media || m_levels.size() >= kMaxDepth)
        return;
    libvlc_media_list_t* list = libvlc_media_subitems(media);
    if (!list)
        return;
    char* address = libvlc_media_get_mrl(media);
    // The level takes over the reference libvlc_media_subitems returned; Next or Clear releases
    // it.
    m_levels.push_back({list, 0, address ? address : ""});
    libvlc_free(address);
}

libvlc_media_t* Playlist::Next(bool fromNetwork)
{
    while (!m_levels.empty()) {
        Level& level = m_levels.back();
        // libvlc wants the list locked for both the count and the item lookup.
        libvlc_media_list_lock(level.list);
        const int count = libvlc_media_list_count(level.list);
        libvlc_media_t* item = level.next < count
                                   ? libvlc_media_list_item_at_index(level.list, level.next++)
                                   : nullptr;
        libvlc_media_list_unlock(level.list);
        if (!item) {
            libvlc_media_list_release(level.list);
            // This leaves level dangling, so the loop fetches the top again.
            m_levels.pop_back();
            continue;
        }
        char* address = libvlc_media_get_mrl(item);
        const bool plays = address && corvanite::ListedItemPlays(address, fromNetwork) &&
                           !corvanite::MissingLocalFile(address) && !Walks(address);
        libvlc_free(address);
        if (plays)
            return item;
        libvlc_media_release(item);
    }
    return nullptr;
}

bool Playlist::Walks(const char* address) const
{
    // Only lists still on the stack match: one already finished may be walked again.
    for (const Level& level : m_levels)
        if (!level.address.empty() && level.address == address)
            return true;
    return false;
}

} // namespace player
