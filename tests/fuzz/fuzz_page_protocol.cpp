// The page protocol: a message decoded from any line encodes to one line
// that decodes to the same; the limits decode only to positive numbers and
// round-trip; once the debugging switches are dropped, none is left.
#include "fuzz_check.h"
#include "page_protocol.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // A line as the framing hands it over: up to its '\n'.
    const std::string_view line = text.substr(0, text.find('\n'));
    const pagehelper::Message message = pagehelper::Decode(line);
    if (message.kind != pagehelper::Kind::Invalid) {
        const std::string encoded = pagehelper::Encode(message);
        FUZZ_CHECK(!encoded.empty() && encoded.find('\n') == encoded.size() - 1);
        const pagehelper::Message back = pagehelper::Decode(encoded);
        // A carriage return inside the text goes as a space: a line has none.
        std::string sent = message.text;
        for (char& c : sent)
            if (c == '\r')
                c = ' ';
        FUZZ_CHECK(back.kind == message.kind && back.text == sent && back.width == message.width &&
                   back.height == message.height);
    }

    pagehelper::PageLimits limits;
    if (pagehelper::DecodeLimits(text, limits)) {
        FUZZ_CHECK(limits.stallMs > 0 && limits.cpuWindowMs > 0 && limits.cpuBudgetMs > 0 &&
                   limits.memoryKiB > 0 && limits.sampleMs > 0);
        pagehelper::PageLimits back;
        FUZZ_CHECK(pagehelper::DecodeLimits(pagehelper::EncodeLimits(limits), back));
        FUZZ_CHECK(back == limits);
    }

    bool dropped = false;
    const std::string kept = pagehelper::DropDebuggingFlags(text, dropped);
    bool again = true;
    // What was kept holds nothing more to drop.
    FUZZ_CHECK(pagehelper::DropDebuggingFlags(kept, again) == kept && !again);
    // The helper's own switches come last, whatever the user's were: V8's
    // JIT stays off.
    const std::string switches = pagehelper::ChromiumSwitches(kept);
    FUZZ_CHECK(switches.size() >= 9 && switches.compare(switches.size() - 9, 9, "--jitless") == 0);
    FUZZ_CHECK(switches.find("--disable-dev-shm-usage") != std::string::npos);
    return 0;
}
