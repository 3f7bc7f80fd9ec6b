#include "page_protocol.h"

#include <algorithm>

#include <charconv>
#include <iterator>

namespace pagehelper {

namespace {

constexpr std::string_view kNavigate = "navigate";
constexpr std::string_view kResize = "resize";

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Splits off the first word; rest is what follows the single space after it.
std::string_view Word(std::string_view& rest)
{
    // With no space left, npos makes the word all of rest, and rest becomes empty. Two spaces in a
    // row give an empty word, which ToInt refuses.
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return word;
}

bool ToInt(std::string_view text, int& value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string Encode(const Message& message)
{
    switch (message.kind) {
    case Kind::Navigate:
        return std::string(kNavigate) + ' ' + OneLine(message.text) + '\n';
    case Kind::Resize:
        return std::string(kResize) + ' ' + std::to_string(message.width) + ' ' +
               std::to_string(message.height) + '\n';
    case Kind::Invalid:
        break;
    }
    return std::string();
}

Message Decode(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    Message m;
    std::string_view rest = line;
    const std::string_view word = Word(rest);
    // The address is everything after the first space, further spaces included; without one the
    // message stays Invalid.
    if (word == kNavigate && !rest.empty()) {
        m.kind = Kind::Navigate;
        m.text = std::string(rest);
    } else if (word == kResize) {
        const std::string_view w = Word(rest);
        const std::string_view h = Word(rest);
        // "resize 640 480" uses up the line; in "resize 640 480 1" the third number is left in
        // rest and the message is refused.
        if (ToInt(w, m.width) && ToInt(h, m.height) && rest.empty() && m.width >= 0 &&
            m.height >= 0)
            m.kind = Kind::Resize;
    }
    // A width may already be stored when the height turns out bad, so a fresh Message is returned
    // instead of m.
    if (m.kind == Kind::Invalid)
        return Message();
    return m;
}

bool PageLimits::operator==(const PageLimits& other) const
{
    return stallMs == other.stallMs && cpuWindowMs == other.cpuWindowMs &&
           cpuBudgetMs == other.cpuBudgetMs && memoryKiB == other.memoryKiB &&
           sampleMs == other.sampleMs;
}

std::string EncodeLimits(const PageLimits& limits)
{
    std::string text;
    // The values carry no names: this order must match that of fields in DecodeLimits.
    for (int value : {limits.stallMs, limits.cpuWindowMs, limits.cpuBudgetMs, limits.memoryKiB,
                      limits.sampleMs})
        text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

bool DecodeLimits(std::string_view text, PageLimits& limits)
{
    PageLimits read;
    int* const fields[] = {&read.stallMs, &read.cpuWindowMs, &read.cpuBudgetMs, &read.memoryKiB,
                           &read.sampleMs};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const std::size_t comma = text.find(',');
        const bool last = i + 1 == std::size(fields);
        // Each value but the last needs a comma after it. With four values the fourth lacks one,
        // with six the fifth still has one, and both texts are refused.
        if ((comma == std::string_view::npos) != last)
            return false;
        if (!ToInt(text.substr(0, comma), *fields[i]) || *fields[i] <= 0)
            return false;
        text = last ? std::string_view() : text.substr(comma + 1);
    }
    limits = read;
    return true;
}

namespace {

// Calls take(word) for each word of text, in order; words are separated by
// runs of the characters in blanks.
template <typename Take>
void ForEachWord(std::string_view text, std::string_view blanks, Take&& take)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = text.find_first_not_of(blanks, at);
        if (start == std::string_view::npos)
            break;
        at = std::min(text.find_first_of(blanks, start), text.size());
        take(text.substr(start, at - start));
    }
}

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// A switch's name and value without its prefix, or "" for a word that is no
// switch. Chromium takes "--name" and "-name" alike (and "/name" on Windows,
// where names are also read without case, which callers compare in lower
// case): a debugger's switch must not get through by its spelling.
std::string SwitchOf(std::string_view word)
{
    std::size_t prefix = 0;
    if (StartsWith(word, "--"))
        prefix = 2;
    else if (StartsWith(word, "-"))
        prefix = 1;
#if defined(_WIN32)
    else if (StartsWith(word, "/"))
        prefix = 1;
#endif
    if (prefix == 0)
        return {};
    std::string name(word.substr(prefix));
#if defined(_WIN32)
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
#endif
    return name;
}

} // namespace

std::string DropDebuggingFlags(std::string_view flags, bool& dropped)
{
    static constexpr std::string_view kOpeners[] = {"remote-debugging",
                                                    "auto-open-devtools-for-tabs"};
    dropped = false;
    std::string kept;
    ForEachWord(flags, " \t", [&](std::string_view word) {
        // Qt WebEngine drops every '"' of the variable before Chromium reads
        // it: a quote anywhere in a switch's name must not hide it.
        std::string unquoted(word);
        unquoted.erase(std::remove(unquoted.begin(), unquoted.end(), '"'), unquoted.end());
        const std::string name = SwitchOf(unquoted);
        if (std::any_of(std::begin(kOpeners), std::end(kOpeners),
                        [&](std::string_view opener) { return StartsWith(name, opener); })) {
            dropped = true;
            return;
        }
        if (!kept.empty())
            kept += ' ';
        kept += word;
    });
    return kept;
}

std::string ChromiumSwitches(std::string_view flags)
{
    static constexpr std::string_view kV8 = "--js-flags=";
    std::string kept;
    std::string v8;
    // At spaces only, as Qt WebEngine splits the variable: a tab stays in its word.
    ForEachWord(flags, " ", [&](std::string_view word) {
        if (!StartsWith(word, kV8))
            kept.append(word).append(1, ' ');
        else if (word.size() > kV8.size())
            v8.append(word.substr(kV8.size())).append(1, '\t');
    });
    // Ours last: of a flag given twice, V8 takes the last.
    return kept.append("--no-unsandboxed-zygote --disable-dev-shm-usage ")
        .append(kV8)
        .append(v8)
        .append("--jitless");
}

} // namespace pagehelper
