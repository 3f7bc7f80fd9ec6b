/*
 * Turns commands and replies into single lines of text and back, and thins out a queue of pending
 * commands. A line is a name followed by space-separated words; Escape keeps free text to one
 * word, so NextWord can split without quoting. Encode ends the line with a newline, while Decode
 * wants it already removed. Both Decode functions fill a local object and assign the caller's only
 * once the whole line has been accepted, so a refused line leaves it untouched.
 */
#include "player_protocol.h"

#include "text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace player {
namespace {

// Both Encode and Decode for commands follow this table, which keeps the two in step. The words go
// in the order number, serial, text, as in "open 0 7 /a%20b". The serial has no flag here: both
// functions test for Open and Stop themselves, so a new verb with a serial needs a change in each.
struct VerbName
{
    Verb verb;
    std::string_view name;
    bool number;
    bool text;
};
constexpr VerbName kVerbs[] = {
    {Verb::Size, "size", true, false},         {Verb::Open, "open", true, true},
    {Verb::Play, "play", false, false},        {Verb::Pause, "pause", true, false},
    {Verb::Stop, "stop", false, false},        {Verb::Seek, "seek", true, false},
    {Verb::Volume, "volume", true, false},     {Verb::Mute, "mute", true, false},
    {Verb::Read, "read", true, false},
};

// Bytes that would end the line or split it into words, and the escape
// itself, as %XX; everything else as it is.
std::string Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not compare as negative and get
    // escaped.
    for (const unsigned char c : text) {
        if (c <= 0x20 || c == '%' || c == 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Stricter than a plain reversal: a raw byte that Escape would have encoded is refused. On failure
// out holds whatever was read so far, so callers pass a field of a local object.
bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7f)
            return false;
        if (c != '%') {
            out += static_cast<char>(c);
            continue;
        }
        // Two digits must follow the sign. For "%4" the size is 2 and i + 2 is 2, so it is refused
        // before reading past the end.
        if (i + 2 >= text.size())
            return false;
        const int high = corvanite::HexDigitValue(text[i + 1]);
        const int low = corvanite::HexDigitValue(text[i + 2]);
        // A NUL would cut the name short where libvlc reads it: another file.
        if (high < 0 || low < 0 || high + low == 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Splits off the first space-separated word.
std::string_view NextWord(std::string_view& line)
{
    // Without a space the whole rest is the word and line becomes empty. Two spaces in a row give
    // an empty word, which ToNumber refuses.
    const std::size_t space = line.find(' ');
    std::string_view word = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return word;
}

bool ToNumber(std::string_view word, std::int64_t& value)
{
    if (word.empty())
        return false;
    const char* end = word.data() + word.size();
    const auto [ptr, error] = std::from_chars(word.data(), end, value);
    // The whole word must be the number: "12x" stops early and fails, and a value too large for 64
    // bits comes back as an error.
    return error == std::errc() && ptr == end;
}

} // namespace

std::string Encode(const Command& command)
{
    for (const VerbName& v : kVerbs) {
        if (v.verb != command.verb)
            continue;
        std::string line(v.name);
        if (v.number)
            line += ' ' + std::to_string(command.number);
        if (command.verb == Verb::Open || command.verb == Verb::Stop)
            line += ' ' + std::to_string(command.serial);
        if (v.text)
            line += ' ' + Escape(command.text);
        return line + '\n';
    }
    return "\n";
}

bool Decode(std::string_view line, Command& command)
{
    const std::string_view name = NextWord(line);
    const auto v = std::find_if(std::begin(kVerbs), std::end(kVerbs),
                                [name](const VerbName& each) { return each.name == name; });
    if (v == std::end(kVerbs))
        return false;
    Command read;
    read.verb = v->verb;
    if (v->number && !ToNumber(NextWord(line), read.number))
        return false;
    if (read.verb == Verb::Open || read.verb == Verb::Stop) {
        // Read as 64 bits so that a serial out of range is seen and refused; 4294967296 cut to 32
        // bits would pass as 0.
        std::int64_t serial = 0;
        if (!ToNumber(NextWord(line), serial) || serial < 0 || serial > UINT32_MAX)
            return false;
        read.serial = static_cast<std::uint32_t>(serial);
    }
    if (v->text) {
        // An empty text is an empty word: the line ends in its space.
        const std::string_view word = NextWord(line);
        if (!Unescape(word, read.text))
            return false;
    }
    // Leftover words spoil the line, so "play 1" is refused.
    if (!line.empty())
        return false;
    command = std::move(read);
    return true;
}

// Decode picks the numbers up by position, so the order here and the indexes there must change
// together. The serial comes first except in an event, where it is last.
std::string Encode(const Reply& reply)
{
    switch (reply.kind) {
    case Kind::Ready:
        return "ready " + std::to_string(reply.version) + ' ' + std::to_string(reply.landlock) +
               ' ' + (reply.seccomp ? "1" : "0") + '\n';
    case Kind::Failed:
        return "failed\n";
    case Kind::Done:
        return "done\n";
    case Kind::Reading:
        return "reading " + std::to_string(reply.serial) + ' ' + std::to_string(reply.read) + ' ' +
               std::to_string(reply.time) + ' ' + std::to_string(reply.length) + ' ' +
               std::to_string(reply.volume) + ' ' + (reply.mute ? "1" : "0") + '\n';
    case Kind::Event:
        return "event " + std::to_string(reply.event) + ' ' + std::to_string(reply.value) + ' ' +
               std::to_string(reply.serial) + '\n';
    case Kind::Picture:
        return "picture " + std::to_string(reply.serial) + '\n';
    case Kind::Item:
        return "item " + std::to_string(reply.serial) + ' ' + Escape(reply.text) + '\n';
    }
    return "\n";
}

bool Decode(std::string_view line, Reply& reply)
{
    const std::string_view name = NextWord(line);
    Reply read;
    // Six is what a reading carries, the largest count. The zeros also serve a ready line with the
    // version alone: landlock stays 0 and seccomp false.
    std::int64_t numbers[6] = {};
    std::size_t count = 0;
    if (name == "ready")
        read.kind = Kind::Ready, count = 1;
    else if (name == "failed")
        read.kind = Kind::Failed;
    else if (name == "done")
        read.kind = Kind::Done;
    else if (name == "reading")
        read.kind = Kind::Reading, count = 6;
    else if (name == "event")
        read.kind = Kind::Event, count = 3;
    else if (name == "picture")
        read.kind = Kind::Picture, count = 1;
    else if (name == "item")
        read.kind = Kind::Item, count = 1;
    else
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!ToNumber(NextWord(line), numbers[i]))
            return false;
    if (read.kind == Kind::Item && !Unescape(NextWord(line), read.text))
        return false;
    // A player of an older protocol says its version alone: read, so that
    // the engine can refuse it by that.
    if (read.kind == Kind::Ready && !line.empty())
        for (std::size_t i = 1; i < 3; ++i)
            if (!ToNumber(NextWord(line), numbers[i]))
                return false;
    if (!line.empty())
        return false;
    // Numbers in a reply are pulled into range, where a command's serial is refused: -5 becomes 0
    // here.
    const auto serial = [](std::int64_t n) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 0, UINT32_MAX));
    };
    if (read.kind == Kind::Ready) {
        // Clamped before the cast, so a huge value ends at the limit and does not wrap: 70000
        // becomes 65535.
        read.version = static_cast<int>(std::clamp<std::int64_t>(numbers[0], 0, 0xffff));
        read.landlock = static_cast<int>(std::clamp<std::int64_t>(numbers[1], 0, 0xffff));
        read.seccomp = numbers[2] != 0;
    } else if (read.kind == Kind::Reading) {
        read.serial = serial(numbers[0]);
        // Keeps the low four bits, so the result is 0 to 15 whatever came in; 19 gives 3.
        read.read = static_cast<int>(numbers[1] & 15);
        read.time = numbers[2];
        read.length = numbers[3];
        read.volume = static_cast<int>(std::clamp<std::int64_t>(numbers[4], -1, 1000));
        read.mute = numbers[5] != 0;
    } else if (read.kind == Kind::Event) {
        read.event = static_cast<int>(std::clamp<std::int64_t>(numbers[0], 0, 0xffff));
        read.value = numbers[1];
        read.serial = serial(numbers[2]);
    } else if (read.kind == Kind::Picture || read.kind == Kind::Item) {
        read.serial = serial(numbers[0]);
    }
    reply = read;
    return true;
}

// Drops the pending commands that next makes pointless, then appends it. What remains keeps its
// order.
void Enqueue(std::deque<Command>& pending, Command next)
{
    const auto drop = [&pending](std::initializer_list<Verb> verbs) {
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [verbs](const Command& c) {
                                         return std::find(verbs.begin(), verbs.end(), c.verb) !=
                                                verbs.end();
                                     }),
                      pending.end());
    };
    switch (next.verb) {
    case Verb::Open:
        // Volume, Mute, Size and Read stay queued, as they are not dropped with the old item's
        // commands.
        drop({Verb::Open, Verb::Play, Verb::Pause, Verb::Stop, Verb::Seek});
        break;
    case Verb::Stop:
        // A pending Open survives: Open, Play, Stop becomes Open, Stop.
        drop({Verb::Play, Verb::Pause, Verb::Seek, Verb::Stop});
        break;
    case Verb::Seek:
        // Only a seek at the very back is replaced. In Seek, Play, Seek both seeks stay, since a
        // command stands between them.
        if (!pending.empty() && pending.back().verb == Verb::Seek)
            pending.pop_back();
        break;
    case Verb::Volume:
    case Verb::Mute:
    case Verb::Size:
        // The older value goes wherever it stands: Volume 30, Play, Volume 50 becomes Play, Volume
        // 50.
        drop({next.verb});
        break;
    case Verb::Pause:
        // A state: the last one asked for is the one that holds.
        if (!pending.empty() && pending.back().verb == Verb::Pause)
            pending.pop_back();
        break;
    default:
        break;
    }
    pending.push_back(std::move(next));
}

std::int64_t BoundSeek(std::int64_t targetMs, std::int64_t lengthMs)
{
    // With a length of 60000, a target of 75000 gives 60000 and one of -10 gives 0.
    const std::int64_t target = std::max<std::int64_t>(targetMs, 0);
    if (lengthMs > 0)
        return std::min(target, lengthMs);
    // With no known end to clamp to, a target past the limit is refused. The -1 cannot be mistaken
    // for a position, since target is at least 0 here.
    return target <= kUnknownLengthSeekLimitMs ? target : -1;
}

int BoundVolume(int percent)
{
    return std::clamp(percent, 0, 100);
}

} // namespace player
