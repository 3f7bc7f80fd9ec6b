// The pictures' hand-over as a hostile playback process drives it: the input
// is a script of steps, an honest writer's pictures (and repeats of them in
// a new shape) mixed with words and
// headers written straight into the memory, and the window's takes, some
// refusing what they are given. Whatever the memory holds, a taken picture
// lies inside its slot; and while no one but the writer moves the hand-over's
// words, it never draws in the slot of the picture the window holds.
#include "fuzz_check.h"
#include "picture_share.h"

#include <cstdint>
#include <cstring>

namespace {

// Zero pages until touched: the slots' pixels are never written here.
alignas(4096) std::uint8_t g_memory[corvanite::kPictureShareBytes];

struct Input
{
    const std::uint8_t* data;
    std::size_t size;
    bool Take(void* out, std::size_t bytes)
    {
        if (size < bytes)
            return false;
        std::memcpy(out, data, bytes);
        data += bytes;
        size -= bytes;
        return true;
    }
};

bool Odd(const corvanite::PictureHeader& header, const void*)
{
    return header.serial % 2 == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvanite;
    std::memset(g_memory, 0, kPictureControlBytes);
    auto* control = reinterpret_cast<PictureControl*>(g_memory);
    PictureReader reader(g_memory);
    PictureWriter writer(g_memory);
    const std::uint8_t* const slots = g_memory + kPictureControlBytes;
    Input in{data, size};
    PictureView view;
    bool holding = false; // view is a picture the reader still holds
    bool honest = true;   // no step yet wrote the memory behind the writer's back
    std::uint8_t step = 0;
    while (in.Take(&step, 1)) {
        switch (step % 6) {
        case 0: { // the honest writer hands over a picture
            PictureHeader header;
            if (!in.Take(&header, sizeof header))
                return 0;
            writer.Publish(header);
            break;
        }
        case 1: { // the hand-over's word, written as it likes
            std::uint32_t word = 0;
            if (!in.Take(&word, sizeof word))
                return 0;
            control->middle.store(word);
            honest = false;
            break;
        }
        case 2: { // a header, written as it likes, in any slot
            std::uint8_t slot = 0;
            PictureHeader header;
            if (!in.Take(&slot, 1) || !in.Take(&header, sizeof header))
                return 0;
            // Only the words make the writer dishonest: a header is bounded.
            control->headers[slot % kPictureSlots] = header;
            break;
        }
        case 5: { // the honest writer shows its last picture again in a new shape
            PictureHeader header;
            if (!in.Take(&header, sizeof header))
                return 0;
            writer.Repeat(header);
            break;
        }
        case 3:
        case 4: { // the window takes, wanting every picture or odd serials
            PictureView taken = view;
            const PictureTake result = reader.Take(taken, step % 6 == 3 ? nullptr : &Odd);
            if (result == PictureTake::Fresh) {
                FUZZ_CHECK(IsSoundPicture(taken.header));
                const std::size_t offset = std::size_t(taken.pixels - slots);
                FUZZ_CHECK(taken.pixels >= slots && offset % kPictureSlotBytes == 0 &&
                           offset / kPictureSlotBytes < kPictureSlots);
                FUZZ_CHECK(step % 6 == 3 || taken.header.serial % 2 == 1);
                view = taken;
                holding = true;
            } else {
                // What the window holds is not touched by a take that gave nothing.
                FUZZ_CHECK(taken.pixels == view.pixels);
                if (result == PictureTake::Lost) {
                    FUZZ_CHECK(!honest);
                    holding = false;
                }
            }
            break;
        }
        }
        if (!honest)
            holding = false; // no promise to a window whose writer is hostile
        if (holding)
            FUZZ_CHECK(writer.Pixels() != view.pixels);
    }
    return 0;
}
