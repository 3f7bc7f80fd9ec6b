// The line protocol between the player and its page helper (the separate
// program that runs Qt WebEngine). One message per line, UTF-8, '\n' ended.
// Player to helper, on the helper's stdin: navigate, resize. Helper to
// player, on its stdout: settled. Closing the helper's stdin asks it to end.
#pragma once

#include <string>
#include <string_view>

namespace pagehelper {

enum class Kind
{
    Invalid,
    Navigate, // text: the address to load
    Resize,   // width, height: the view's size in device-independent pixels
    Settled,  // fallback, text: the page (or our fallback) has finished loading; its title
};

struct Message
{
    Kind kind = Kind::Invalid;
    std::string text;
    int width = 0;
    int height = 0;
    bool fallback = false;
};

// One line, with its '\n'. Line breaks inside text become spaces.
std::string Encode(const Message& message);
// One line, with or without its '\n' (and '\r'). Anything malformed is Invalid.
Message Decode(std::string_view line);

// No message is longer (bytes, with its '\n'): the reader drops a longer line
// rather than keep it, so that a helper that never ends a line cannot take
// the reader's memory.
inline constexpr int kMaxLineBytes = 4096;

// What the player passes on the helper's command line.
inline constexpr char kParentOption[] = "--parent-window";
inline constexpr char kSizeOption[] = "--size";
// How long a page may take before the helper's own page replaces it.
inline constexpr int kLoadTimeoutMs = 8000;
// Once the page has loaded, its processes together may use this much CPU
// within any window of time: a quarter of one core. An ad at rest uses next
// to nothing; past the budget the page is replaced by the fallback.
inline constexpr int kCpuWindowMs = 10000;
inline constexpr int kCpuBudgetMs = 2500;
// The page's processes together may hold this much private memory (KiB),
// from the first navigation on. Chromium's processes and the helper hold about
// 90 MiB with an ad of ours loaded, and an ad needs tens of MiB more; past the
// bound the page is replaced at once.
inline constexpr int kMemoryLimitKiB = 256 * 1024;
// How often the page's processes are sampled (ms).
inline constexpr int kSampleMs = 200;
// The program's file name, next to the player or in the install's libexec.
#if defined(_WIN32)
inline constexpr char kHelperFile[] = "corvanite-page.exe";
#else
inline constexpr char kHelperFile[] = "corvanite-page";
#endif

} // namespace pagehelper
