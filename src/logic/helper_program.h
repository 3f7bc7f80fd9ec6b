// Where the player's helper programs are (its playback process, its page
// helper): next to the player's own program (the build tree), or in the
// install's libexec folder relative to it. Never a path fixed at build time,
// so that an unpacked or relocated install finds its own.
#pragma once

#include <string>
#include <string_view>

namespace corvanite {

// The helper fileName (with ".exe" on Windows), found by that rule; "" when
// neither place has an executable of that name.
std::string FindHelperProgram(std::string_view fileName);

} // namespace corvanite
