#include "picture_share.h"
#include "shared_memory.h"

#include <algorithm>
#include <cstring>

namespace corvanite {

namespace {

std::uint8_t* SlotPixels(std::uint8_t* base, std::uint32_t slot)
{
    return base + kPictureControlBytes + std::size_t(slot) * kPictureSlotBytes;
}

} // namespace

bool IsSoundPicture(const PictureHeader& header)
{
    if (header.width == 0 || header.height == 0 || header.width > kMaxPictureWidth ||
        header.height > kMaxPictureHeight)
        return false;
    const std::uint64_t line = std::uint64_t(header.width) * 4;
    if (header.pitch < line || header.pitch % 4 != 0)
        return false;
    if (std::uint64_t(header.pitch) * (header.height - 1) + line > kPictureSlotBytes)
        return false;
    const std::uint64_t a = header.aspectWidth;
    const std::uint64_t b = header.aspectHeight;
    return a > 0 && b > 0 && a <= b * 64 && b <= a * 64;
}

PictureWriter::PictureWriter(void* memory)
    : m_base(static_cast<std::uint8_t*>(memory)), m_control(static_cast<PictureControl*>(memory))
{
    // A slot that is neither handed over nor held: with three, one is left
    // whatever the two words say.
    const std::uint32_t middle = m_control->middle.load(std::memory_order_acquire) & ~kFresh;
    const std::uint32_t front = m_control->front.load(std::memory_order_acquire);
    m_back = 0;
    while (m_back == middle || m_back == front)
        ++m_back;
}

std::uint8_t* PictureWriter::Pixels()
{
    return SlotPixels(m_base, m_back);
}

void PictureWriter::Repeat(const PictureHeader& header)
{
    if (m_last >= kPictureSlots || !IsSoundPicture(header))
        return;
    std::uint32_t word = m_control->middle.load(std::memory_order_acquire);
    if (word == (m_last | kFresh)) {
        // Not taken yet: taken back for its new header, then handed over again.
        if (m_control->middle.compare_exchange_strong(word, m_last, std::memory_order_acq_rel)) {
            m_control->headers[m_last] = header;
            m_control->middle.store(m_last | kFresh, std::memory_order_release);
            return;
        }
        // The reader took it meanwhile: the slot it gave back is free.
    }
    // The slot the reader gave back, which neither it nor libvlc (at
    // Pixels()) draws in, until it is handed over: the reader takes only a
    // slot marked fresh.
    const std::uint32_t spare = word & ~kFresh;
    if ((word & kFresh) || spare >= kPictureSlots || spare == m_back || spare == m_last)
        return;
    std::memcpy(SlotPixels(m_base, spare), SlotPixels(m_base, m_last),
                std::size_t(header.pitch) * (header.height - 1) + std::size_t(header.width) * 4);
    m_control->headers[spare] = header;
    std::uint32_t expected = spare;
    if (m_control->middle.compare_exchange_strong(expected, spare | kFresh,
                                                  std::memory_order_acq_rel))
        m_last = spare;
}

void PictureWriter::Publish(const PictureHeader& header)
{
    m_last = m_back;
    m_control->headers[m_back] = header;
    // Release: the reader that takes the slot sees its pixels and header.
    const std::uint32_t was =
        m_control->middle.exchange(m_back | kFresh, std::memory_order_acq_rel) & ~kFresh;
    // A slot number out of range (a reader's word gone wrong) is not drawn in.
    m_back = was < kPictureSlots ? was : (m_back + 1) % kPictureSlots;
}

PictureReader::PictureReader(void* memory)
    : m_base(static_cast<const std::uint8_t*>(memory)),
      m_control(static_cast<PictureControl*>(memory))
{
    // Three slots, three owners: held here, handed over, drawn in. Each
    // hand-over swaps two of them, so they stay apart, and a writer that
    // starts afresh takes the one the two words leave.
    m_front = kPictureSlots - 1;
    m_control->middle.store(0, std::memory_order_release);
    m_control->front.store(m_front, std::memory_order_release);
}

PictureTake PictureReader::Take(PictureView& view, Accept accept, const void* context)
{
    // A few rounds at most: a writer that hands over again while a refused
    // picture goes back is met with its newer one.
    for (int round = 0; round < 4; ++round) {
        if (!(m_control->middle.load(std::memory_order_acquire) & kFresh))
            return round == 0 ? PictureTake::Kept : PictureTake::Lost;
        const std::uint32_t held = m_front;
        const std::uint32_t slot =
            m_control->middle.exchange(held, std::memory_order_acq_rel) & ~kFresh;
        if (slot < kPictureSlots) {
            // One copy of the header, bounded before use: the writer may
            // change the memory at any moment.
            PictureHeader header;
            std::memcpy(&header, &m_control->headers[slot], sizeof header);
            if (IsSoundPicture(header) && (!accept || accept(header, context))) {
                m_front = slot;
                m_control->front.store(m_front, std::memory_order_release);
                view.header = header;
                view.pixels = SlotPixels(const_cast<std::uint8_t*>(m_base), slot);
                return PictureTake::Fresh;
            }
            // Refused: the writer gets that slot back in place of the held
            // one, unless it handed over again meanwhile.
            std::uint32_t expected = held;
            if (m_control->middle.compare_exchange_strong(expected, slot,
                                                          std::memory_order_acq_rel))
                return round == 0 ? PictureTake::Kept : PictureTake::Lost;
            // It did, and now draws in the held slot: the refused one is ours.
            m_front = slot;
            m_control->front.store(m_front, std::memory_order_release);
            continue;
        }
        // A word out of range (a hostile writer): the held slot is given.
        return PictureTake::Lost;
    }
    return PictureTake::Lost;
}

PictureSize FitPicture(std::uint32_t areaWidth, std::uint32_t areaHeight, std::uint32_t aspectWidth,
                       std::uint32_t aspectHeight)
{
    if (areaWidth == 0 || areaHeight == 0 || aspectWidth == 0 || aspectHeight == 0)
        return {};
    const std::uint64_t areaW = std::min(areaWidth, kMaxPictureWidth);
    const std::uint64_t areaH = std::min(areaHeight, kMaxPictureHeight);
    std::uint64_t w = areaW;
    std::uint64_t h = (areaW * aspectHeight + aspectWidth / 2) / aspectWidth;
    if (h > areaH) {
        h = areaH;
        w = (areaH * aspectWidth + aspectHeight / 2) / aspectHeight;
    }
    // Even sides: libvlc's 4:2:0 converters want them.
    w = std::max<std::uint64_t>(2, std::min(w, areaW) & ~std::uint64_t(1));
    h = std::max<std::uint64_t>(2, std::min(h, areaH) & ~std::uint64_t(1));
    return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

int MakePictureMemory()
{
    return MakeSealedMemory("corvanite-pictures", kPictureShareBytes);
}

void* MapPictureMemory(int fd)
{
    return MapSealedMemory(fd, kPictureShareBytes);
}

void UnmapPictureMemory(void* memory)
{
    UnmapSealedMemory(memory, kPictureShareBytes);
}

} // namespace corvanite
