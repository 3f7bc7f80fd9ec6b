// The player's libvlc instance and what it hears in libvlc's log: its fixed
// start-up arguments, the log kept quiet (or shown, with CORVANITE_VLC_LOG),
// and the refusal of a local location while a network media plays.
#pragma once

struct libvlc_instance_t;

namespace player {

// A new instance with the log attached, or nullptr (said on stderr).
libvlc_instance_t* CreateInstance();

// While on, a location libvlc is about to open that is not a network address
// (a server's redirect to a file, a device, fd://0) is refused. Set on the
// commands' worker; read on libvlc's input threads.
void SetNetworkOnly(bool on);

// The libraries below libvlc that print on stderr by themselves (ALSA,
// FFmpeg) print through the log from here on. Once, before the first media.
void QuietLibraries();

} // namespace player
