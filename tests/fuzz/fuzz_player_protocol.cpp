// The player protocol, both ways: whatever a line holds, a command or reply
// decoded from it encodes to a line that decodes to the same; what is
// decoded never holds a NUL; the bounds hold whatever the numbers.
#include "fuzz_check.h"
#include "player_protocol.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool SameCommand(const player::Command& a, const player::Command& b)
{
    return a.verb == b.verb && a.number == b.number && a.text == b.text && a.serial == b.serial;
}

bool SameReply(const player::Reply& a, const player::Reply& b)
{
    return a.kind == b.kind && a.version == b.version && a.landlock == b.landlock &&
           a.seccomp == b.seccomp && a.event == b.event && a.value == b.value &&
           a.serial == b.serial && a.read == b.read && a.time == b.time && a.length == b.length &&
           a.volume == b.volume && a.mute == b.mute && a.text == b.text;
}

std::string_view WithoutEnd(const std::string& line)
{
    FUZZ_CHECK(!line.empty() && line.back() == '\n');
    FUZZ_CHECK(line.find('\n') == line.size() - 1);
    return std::string_view(line).substr(0, line.size() - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    player::Command command;
    if (player::Decode(line, command)) {
        FUZZ_CHECK(command.text.find('\0') == std::string::npos);
        player::Command back;
        FUZZ_CHECK(player::Decode(WithoutEnd(player::Encode(command)), back));
        FUZZ_CHECK(SameCommand(command, back));
    }

    player::Reply reply;
    if (player::Decode(line, reply)) {
        FUZZ_CHECK(reply.text.find('\0') == std::string::npos);
        player::Reply back;
        FUZZ_CHECK(player::Decode(WithoutEnd(player::Encode(reply)), back));
        FUZZ_CHECK(SameReply(reply, back));
    }

    // The first 16 bytes as a seek target and a length; then a volume.
    if (size >= 20) {
        std::int64_t target = 0;
        std::int64_t length = 0;
        std::int32_t volume = 0;
        std::memcpy(&target, data, 8);
        std::memcpy(&length, data + 8, 8);
        std::memcpy(&volume, data + 16, 4);
        const std::int64_t bounded = player::BoundSeek(target, length);
        if (bounded != -1) {
            FUZZ_CHECK(bounded >= 0);
            if (length > 0)
                FUZZ_CHECK(bounded <= length);
            else
                FUZZ_CHECK(bounded <= player::kUnknownLengthSeekLimitMs);
        }
        const int percent = player::BoundVolume(volume);
        FUZZ_CHECK(percent >= 0 && percent <= 100);
    }
    return 0;
}
