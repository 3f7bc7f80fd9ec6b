// The line protocol between the player and its page helper (the separate
// program that runs Qt WebEngine). One message per line, UTF-8, '\n' ended,
// from the player on the helper's stdin: navigate, resize. The helper sends
// nothing back. Closing the helper's stdin asks it to end.
#pragma once

#include <string>
#include <string_view>

namespace pagehelper {

enum class Kind
{
    Invalid,
    Navigate, // text: the address to load
    Resize,   // width, height: the view's size in device-independent pixels
};

struct Message
{
    Kind kind = Kind::Invalid;
    std::string text;
    int width = 0;
    int height = 0;
};

// One line, with its '\n'. Line breaks inside text become spaces.
std::string Encode(const Message& message);
// One line, with or without its '\n' (and '\r'). Anything malformed is Invalid.
Message Decode(std::string_view line);

// What the player passes on the helper's command line.
inline constexpr char kParentOption[] = "--parent-window";
inline constexpr char kSizeOption[] = "--size";
inline constexpr char kLimitsOption[] = "--limits";

// What the page may do before the helper's own page replaces it for good. The
// player passes them to the helper; only tests change them.
//
// The rule is the harm a user would notice, not what drawing an ad costs:
// without a GPU, Chromium draws an animated ad in the page's own processes
// at about a third of a core, and those processes run at a lower priority
// than the player, so the video comes first whatever the page does. What a
// user calls runaway is replaced: more than half a core over any 30 s (as
// browsers unload an egregious ad), or more private memory than the bound.
struct PageLimits
{
    // A load that makes no progress for this long (nothing arrives, nothing
    // is drawn) gives way; one still arriving does not.
    int stallMs = 8000;
    // Once the page has loaded, its processes together may use cpuBudgetMs of
    // CPU within any cpuWindowMs.
    int cpuWindowMs = 30000;
    int cpuBudgetMs = 15000;
    // Private memory (KiB) of the page's processes together, from the first
    // navigation on. Chromium's processes and the helper hold 60 to 80 MiB
    // with an ordinary ad loaded, and a heavy one needs tens of MiB more.
    int memoryKiB = 256 * 1024;
    // How often the page's processes are sampled (ms).
    int sampleMs = 200;

    bool operator==(const PageLimits& other) const;
};

// "stall,window,budget,memory,sample": the value of kLimitsOption.
std::string EncodeLimits(const PageLimits& limits);
// False, and limits unchanged, for anything but five positive integers.
bool DecodeLimits(std::string_view text, PageLimits& limits);

// The helper's private folder in the temporary folder: this, its pid, '-'
// and a random part. The helper removes it as it ends; the player, once the
// helper has ended, should it have been killed first.
inline constexpr char kStoragePrefix[] = "corvanite-page-";

// The program's file name, next to the player or in the install's libexec.
#if defined(_WIN32)
inline constexpr char kHelperFile[] = "corvanite-page.exe";
#else
inline constexpr char kHelperFile[] = "corvanite-page";
#endif

// Chromium's switches, as the user's QTWEBENGINE_CHROMIUM_FLAGS gives them,
// less those that open the page to another program (a DevTools port or
// pipe, DevTools opened with it): what is left, and whether any was dropped.
std::string DropDebuggingFlags(std::string_view flags, bool& dropped);

// Chromium's switches for the page: the user's (flags, as
// QTWEBENGINE_CHROMIUM_FLAGS gives them) and the helper's own, the least a
// page needs: V8 without its JIT compiler (where most engine exploits land;
// WebAssembly goes with it), as browsers' hardened modes run it; and no
// zygote for unsandboxed processes, which the page never has (Qt WebEngine
// runs Chromium's GPU, network and audio services in the helper itself):
// about 9 MiB of the page's weight. The renderers keep their zygote and
// their sandbox. Chromium's anonymous shared-memory files go to the
// temporary folder rather than /dev/shm (the helper points it at its private
// folder): one that a killed process leaves goes with that folder. V8's flags are one switch, which Chromium takes once: the
// user's V8 flags and ours are joined in it, by a tab (Qt WebEngine splits
// the variable at spaces, V8 its flags at any blank).
std::string ChromiumSwitches(std::string_view flags);

} // namespace pagehelper
