// The line framing: bytes handed over in any pieces come back as the same
// lines, none longer than the bound, each oversized one told once, and
// nothing is lost or made up.
#include "fuzz_check.h"
#include "line_channel.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte chooses the pieces' size; a long run of one byte past
    // the bound is added when the second asks, so that oversized lines come.
    if (size < 2)
        return 0;
    const std::size_t piece = data[0] % 64 + 1;
    std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[1] & 1)
        input.insert(input.size() / 2, corvanite::kMaxLineBytes + (data[1] >> 1), 'x');

    // What the lines must be, cut by hand.
    std::vector<std::string> expected;
    std::size_t oversized = 0;
    std::size_t start = 0;
    for (std::size_t newline; (newline = input.find('\n', start)) != std::string::npos;
         start = newline + 1) {
        if (newline - start > corvanite::kMaxLineBytes)
            ++oversized;
        else
            expected.push_back(input.substr(start, newline - start));
    }

    corvanite::LineReader reader;
    std::vector<std::string> lines;
    std::size_t told = 0;
    std::string line;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        reader.Append(input.data() + at, std::min(piece, input.size() - at));
        for (;;) {
            const corvanite::LineReader::Result got = reader.Next(line);
            if (got == corvanite::LineReader::Result::More)
                break;
            if (got == corvanite::LineReader::Result::Oversized) {
                ++told;
                continue;
            }
            FUZZ_CHECK(line.size() <= corvanite::kMaxLineBytes);
            FUZZ_CHECK(line.find('\n') == std::string::npos);
            lines.push_back(line);
        }
    }
    FUZZ_CHECK(lines == expected);
    // An oversized line is told by the time its end comes (or, unended, at
    // once): never twice.
    FUZZ_CHECK(told >= oversized && told <= oversized + 1);
    return 0;
}
