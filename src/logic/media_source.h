// What a name given to the player opens as a file, and whether that file is
// one playback can read to an end. libvlc takes a folder for a playlist of
// what is inside, and reads /dev/zero, a FIFO or a terminal for ever at full
// speed, reporting Playing at 0 s: such names play nothing.
#pragma once

#include <string>
#include <string_view>

namespace corvanite {

// The local file a path or a file:// address names (its escapes read as
// bytes; a query or fragment left out, as libvlc opens it), or "" for any
// other address.
std::string LocalFileOf(std::string_view utf8);

// False for a name that exists and is not a plain file (a folder, a device,
// a FIFO, a socket, a file of /proc or /sys), through links, and for a name
// holding a NUL; a missing file is left to libvlc, which fails it at once.
bool PlaysAsFile(const std::string& localFile);

// Whether a file:// address (or a path) names a local file that is not
// there: a playlist's item that would fail at once.
bool MissingLocalFile(std::string_view address);

// Whether an address is read from the network (http, https, ftp, sftp,
// rtsp, mms, udp and the like), by its scheme. False for a file, a device,
// a descriptor (fd://) or a disc, and for a name with no scheme.
bool IsNetworkAddress(std::string_view address);

// Whether an item a playlist names may play. A list read from the network
// names only network items: a local file from it is refused, as a server's
// redirect to one is. A local list may name network items and plain local
// files; any other scheme (fd://, a device, a capture) is refused, since a
// list is content, not the user's choice.
bool ListedItemPlays(std::string_view itemAddress, bool listFromNetwork);

} // namespace corvanite
