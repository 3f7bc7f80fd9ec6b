// Pictures from the playback process to the window, through memory both map:
// libvlc decodes into it in the playback process, and the window paints from
// it. Three slots, handed over as a triple buffer: the writer always has a
// slot of its own to draw in, the reader always holds the newest whole
// picture, and neither waits for the other. The writer is not trusted: the
// reader takes nothing from the memory it has not bounded. No Qt, no libvlc:
// both ends link it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace corvanite {

inline constexpr int kPictureSlots = 3;
// The largest picture asked of libvlc (a 4K screen); a larger area is given
// a picture of this size, scaled up by the window.
inline constexpr std::uint32_t kMaxPictureWidth = 3840;
inline constexpr std::uint32_t kMaxPictureHeight = 2160;
inline constexpr std::size_t kPictureSlotBytes =
    std::size_t(kMaxPictureWidth) * kMaxPictureHeight * 4;

// What the writer says of the picture in a slot. Pixels are 32-bit, B G R X
// in memory (libvlc's "RV32", Qt's RGB32 on a little-endian machine).
struct PictureHeader
{
    std::uint32_t serial = 0; // of the open whose media it shows
    std::uint32_t width = 0;  // pixels
    std::uint32_t height = 0; // pixels
    std::uint32_t pitch = 0;  // bytes from one line to the next
    // The shape to show it in (the media's own, with its sample aspect and
    // rotation), which may differ a little from width:height until libvlc
    // gives a picture of that shape.
    std::uint32_t aspectWidth = 0;
    std::uint32_t aspectHeight = 0;
};

// The first page of the memory: the hand-over and the slots' headers.
struct PictureControl
{
    // The slot handed over last, with kFresh while the reader has not taken it.
    std::atomic<std::uint32_t> middle;
    // The slot the reader holds, so that a writer that starts afresh (a
    // player that replaced one) knows which slot not to draw in.
    std::atomic<std::uint32_t> front;
    PictureHeader headers[kPictureSlots];
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free,
              "the hand-over is shared between processes");

inline constexpr std::uint32_t kFresh = 4;
inline constexpr std::size_t kPictureControlBytes = 4096;
inline constexpr std::size_t kPictureShareBytes =
    kPictureControlBytes + kPictureSlots * kPictureSlotBytes;

// A picture the reader holds: its pixels stay as they are until its next Take.
struct PictureView
{
    const std::uint8_t* pixels = nullptr;
    PictureHeader header;
};

// Whether a header describes a picture that lies inside its slot, with a
// shape that can be drawn (each side of the aspect within 1:64 of the other).
bool IsSoundPicture(const PictureHeader& header);

// The playback process's end: libvlc's video threads call it, one picture
// at a time.
class PictureWriter
{
public:
    // memory: kPictureShareBytes, mapped shared.
    explicit PictureWriter(void* memory);
    // Where the next picture is drawn: a slot neither handed over nor held.
    std::uint8_t* Pixels();
    // Hands the picture drawn at Pixels() over to the reader.
    void Publish(const PictureHeader& header);
    // Hands the picture handed over last over again with header (of its
    // size), without touching the slot at Pixels(), which libvlc may be
    // drawing in: a new header where it has not been taken yet, else a copy
    // in the slot the reader gave back. Calls are serialised with Publish.
    void Repeat(const PictureHeader& header);

private:
    std::uint8_t* m_base;
    PictureControl* m_control;
    std::uint32_t m_back;
    std::uint32_t m_last = kPictureSlots; // the slot handed over last; none yet
};

// What a Take did to the picture the reader holds.
enum class PictureTake
{
    Kept,  // nothing new, or the new one refused: the held picture stays as it was
    Fresh, // the view is the newest picture, now held
    Lost,  // the writer is drawing in the slot of the view the caller has: drop it
};

// The window's end, on its UI thread.
class PictureReader
{
public:
    // memory: kPictureShareBytes, mapped shared; the reader writes only
    // the hand-over's words. Made before any writer.
    explicit PictureReader(void* memory);
    // Whether a sound picture is wanted (the media it shows is the one that
    // plays); null wants every one.
    using Accept = bool (*)(const PictureHeader& header, const void* context);
    // The newest picture, if one came since the last Take, it is sound and
    // it is accepted. A refused one goes back to the writer, and the held
    // one stays held.
    PictureTake Take(PictureView& view, Accept accept = nullptr, const void* context = nullptr);

private:
    const std::uint8_t* m_base;
    PictureControl* m_control;
    std::uint32_t m_front;
};

// The picture's size to ask of libvlc: the largest of the shape
// aspectWidth:aspectHeight inside the area (pixels), whole pixels, even
// sides, within kMaxPicture*; {0, 0} for an empty area or shape.
struct PictureSize
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
PictureSize FitPicture(std::uint32_t areaWidth, std::uint32_t areaHeight, std::uint32_t aspectWidth,
                       std::uint32_t aspectHeight);

// Memory for pictures, shared with a player: made and sealed so that its
// size can never change (a writer that shrank it would fault the reader).
// -1 where the platform has none.
int MakePictureMemory();
// Maps it, read and write, shared; nullptr on failure or a wrong size.
void* MapPictureMemory(int fd);
void UnmapPictureMemory(void* memory);

} // namespace corvanite
