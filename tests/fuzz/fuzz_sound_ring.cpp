// The sound's ring as a hostile playback process leaves it: the input is the
// control words, then what lies in the ring where the reader is. Whatever it
// holds, the reader takes only whole records it has bounded, moves on each
// time, and plans no write past the server's room or the record's frames.
#include "fuzz_check.h"
#include "sound_share.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

alignas(64) std::uint8_t g_memory[corvanite::kSoundShareBytes];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvanite;
    std::memset(g_memory, 0, kSoundControlBytes);
    SoundReader reader(g_memory);
    auto* control = reinterpret_cast<SoundControl*>(g_memory);
    struct Words
    {
        std::uint64_t written, read, flushedTo;
        std::uint32_t flushes, pad;
        std::int64_t pausedSince, pausedFor;
    } words{};
    const std::size_t taken = std::min(size, sizeof words);
    std::memcpy(&words, data, taken);
    control->written = words.written;
    control->read = words.read;
    control->flushedTo = words.flushedTo;
    control->flushes = words.flushes;
    control->pausedSince = words.pausedSince;
    control->pausedFor = words.pausedFor;
    // The rest where the reader will look, round the ring's end if need be.
    std::uint8_t* ring = g_memory + kSoundControlBytes;
    const std::size_t rest = std::min(size - taken, kSoundRingBytes);
    const std::size_t at = static_cast<std::size_t>(words.read % kSoundRingBytes);
    for (std::size_t i = 0; i < rest; ++i)
        ring[(at + i) % kSoundRingBytes] = data[taken + i];

    const SoundReader::Controls controls = reader.Look();
    (void)controls;
    SoundRecordHeader header;
    std::vector<std::uint8_t> payload;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t before = control->read;
        if (!reader.Next(header, payload))
            break;
        FUZZ_CHECK(payload.size() == header.bytes && header.bytes <= kMaxSoundRecordBytes);
        FUZZ_CHECK(control->read == before + sizeof header + header.bytes);
        FUZZ_CHECK(header.kind == std::uint32_t(SoundKind::Format) ||
                   header.kind == std::uint32_t(SoundKind::Samples) ||
                   header.kind == std::uint32_t(SoundKind::Drain));
        // What the output would do with it, against a clock of the input's.
        const std::uint64_t left = header.bytes / 4;
        const std::uint64_t room = (words.pad & 0xffff) + 1;
        const SoundStep step =
            PlanSound(header.due, words.pausedSince, left, room, 8000 + (words.flushes % 184001));
        FUZZ_CHECK(step.silence + step.play <= room);
        FUZZ_CHECK(step.skip + step.play <= left);
        FUZZ_CHECK(step.silence == 0 || step.skip == 0);
    }
    // The input's bytes go, for the next input.
    for (std::size_t i = 0; i < rest; ++i)
        ring[(at + i) % kSoundRingBytes] = 0;
    return 0;
}
