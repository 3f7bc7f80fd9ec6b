// The playback process's picture: libvlc's video callbacks draw each picture
// into the memory the window maps (picture_share.h), at the size the video
// area wants, and tell the engine one is there. libvlc calls the callbacks on
// its video output's thread; they copy what they need and never call libvlc.
// The setters are the commands' worker's.
#pragma once

#include "picture_share.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

struct libvlc_media_player_t;

namespace player {

class PictureOut
{
public:
    // memory: the shared pictures, mapped; shown: told with the serial of
    // each picture handed over; started: told as libvlc's output starts (a
    // new format: its shape is to be looked at again).
    PictureOut(void* memory, const std::atomic<std::uint32_t>& serial,
               std::function<void(std::uint32_t serial)> shown, std::function<void()> started);
    // libvlc draws into this from here on: no video output of its own.
    void Attach(libvlc_media_player_t* player);

    // The area's size, in pixels.
    void SetArea(std::uint32_t width, std::uint32_t height);
    // The media's shape (its sample aspect and rotation applied), once
    // known; 0, 0 when not (a new media). True when it changed to a known
    // one while libvlc's output runs.
    bool SetShape(std::uint32_t width, std::uint32_t height);
    // Whether the picture libvlc draws now is not the size the area and the
    // shape want: its output must start again to take a new one.
    bool WantsNewSize() const;
    // On the worker, after SetShape changed it: the last picture of this
    // output goes out again in the new shape (libvlc may show no other for a
    // while: its first picture comes before it has buffered); none before
    // the output's first.
    void RepeatInShape();

private:
    static unsigned Format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                           unsigned* pitches, unsigned* lines);
    static void Cleanup(void* opaque);
    static void* Lock(void* opaque, void** planes);
    static void Display(void* opaque, void* picture);

    corvanite::PictureSize Wanted(std::uint32_t shapeWidth, std::uint32_t shapeHeight) const;

    const std::atomic<std::uint32_t>& m_serial;
    const std::function<void(std::uint32_t)> m_shown;
    const std::function<void()> m_started;
    // Packed width << 32 | height.
    std::atomic<std::uint64_t> m_area{0};
    std::atomic<std::uint64_t> m_shape{0};
    // The picture libvlc draws now (0: no output), and the shape it was
    // fitted to.
    std::atomic<std::uint64_t> m_drawn{0};
    std::atomic<std::uint64_t> m_drawnShape{0};
    // The output's thread's: one output at a time, but a new one may start
    // on another thread as the last ends.
    std::mutex m_lock;
    corvanite::PictureWriter m_writer;
    corvanite::PictureHeader m_last; // of this output's picture handed over last
};

} // namespace player
