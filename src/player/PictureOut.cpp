#include "PictureOut.h"

#include <cstring>
#include <utility>
#include <vlc/vlc.h>

namespace player {

namespace {

std::uint64_t Pack(std::uint32_t width, std::uint32_t height)
{
    return (std::uint64_t(width) << 32) | height;
}

std::uint32_t Width(std::uint64_t packed)
{
    return static_cast<std::uint32_t>(packed >> 32);
}

std::uint32_t Height(std::uint64_t packed)
{
    return static_cast<std::uint32_t>(packed);
}

} // namespace

PictureOut::PictureOut(void* memory, const std::atomic<std::uint32_t>& serial,
                       std::function<void(std::uint32_t)> shown, std::function<void()> started)
    : m_serial(serial), m_shown(std::move(shown)), m_started(std::move(started)), m_writer(memory)
{
}

void PictureOut::Attach(libvlc_media_player_t* player)
{
    libvlc_video_set_callbacks(player, &Lock, nullptr, &Display, this);
    libvlc_video_set_format_callbacks(player, &Format, &Cleanup);
}

void PictureOut::SetArea(std::uint32_t width, std::uint32_t height)
{
    m_area = Pack(width, height);
}

bool PictureOut::SetShape(std::uint32_t width, std::uint32_t height)
{
    const std::uint64_t shape = Pack(width, height);
    return m_shape.exchange(shape) != shape && shape != 0 && m_drawn != 0;
}

corvanite::PictureSize PictureOut::Wanted(std::uint32_t shapeWidth, std::uint32_t shapeHeight) const
{
    const std::uint64_t area = m_area;
    // Before the window has told its area: the media's own size, bounded.
    if (Width(area) == 0 || Height(area) == 0)
        return corvanite::FitPicture(shapeWidth, shapeHeight, shapeWidth, shapeHeight);
    return corvanite::FitPicture(Width(area), Height(area), shapeWidth, shapeHeight);
}

bool PictureOut::WantsNewSize() const
{
    const std::uint64_t drawn = m_drawn;
    const std::uint64_t shape = m_shape;
    if (drawn == 0 || shape == 0)
        return false;
    const corvanite::PictureSize wanted = Wanted(Width(shape), Height(shape));
    // A pixel or two of rounding is not worth a restart.
    const auto off = [](std::uint32_t a, std::uint32_t b) { return a > b + 2 || b > a + 2; };
    return off(wanted.width, Width(drawn)) || off(wanted.height, Height(drawn));
}

// libvlc's video output starts: the picture's format. libvlc gives the
// decoded size (rotated, with the decoder's padding); the picture asked for
// is the area's, in the media's shape when known, else in that size's.
unsigned PictureOut::Format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                            unsigned* pitches, unsigned* lines)
{
    auto* self = static_cast<PictureOut*>(*opaque);
    std::uint64_t shape = self->m_shape;
    if (shape == 0)
        shape = Pack(*width, *height);
    const corvanite::PictureSize size = self->Wanted(Width(shape), Height(shape));
    if (size.width == 0 || size.height == 0)
        return 0; // nothing to draw: libvlc shows no video
    std::memcpy(chroma, "RV32", 4);
    *width = size.width;
    *height = size.height;
    pitches[0] = size.width * 4;
    lines[0] = size.height;
    self->m_drawnShape = shape;
    self->m_drawn = Pack(size.width, size.height);
    {
        // The last picture of the output before is not this one's to repeat.
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_last = {};
    }
    if (self->m_started)
        self->m_started();
    return 1;
}

void PictureOut::Cleanup(void* opaque)
{
    static_cast<PictureOut*>(opaque)->m_drawn = 0;
}

void* PictureOut::Lock(void* opaque, void** planes)
{
    auto* self = static_cast<PictureOut*>(opaque);
    std::lock_guard<std::mutex> guard(self->m_lock);
    planes[0] = self->m_writer.Pixels();
    return nullptr;
}

void PictureOut::RepeatInShape()
{
    std::uint32_t serial = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const std::uint64_t shape = m_shape;
        if (m_last.width == 0 || shape == 0)
            return;
        corvanite::PictureHeader header = m_last;
        header.aspectWidth = Width(shape);
        header.aspectHeight = Height(shape);
        m_writer.Repeat(header);
        m_last = header;
        serial = header.serial;
    }
    m_shown(serial);
}

void PictureOut::Display(void* opaque, void*)
{
    auto* self = static_cast<PictureOut*>(opaque);
    const std::uint64_t drawn = self->m_drawn;
    if (drawn == 0)
        return;
    // The shape known now, which may have come since the output started.
    std::uint64_t shape = self->m_shape;
    if (shape == 0)
        shape = self->m_drawnShape;
    corvanite::PictureHeader header;
    header.serial = self->m_serial;
    header.width = Width(drawn);
    header.height = Height(drawn);
    header.pitch = header.width * 4;
    header.aspectWidth = Width(shape);
    header.aspectHeight = Height(shape);
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_writer.Publish(header);
        self->m_last = header;
    }
    self->m_shown(header.serial);
}

} // namespace player
