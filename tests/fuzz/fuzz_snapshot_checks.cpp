// The snapshot's checks: only bytes that begin with the PNG signature and
// end with the IEND chunk are a whole picture, and nothing that is not one
// is placed (the target is in a folder that does not exist, so nothing is
// written whatever the bytes).
#include "fuzz_check.h"
#include "snapshot_file.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view png(reinterpret_cast<const char*>(data), size);
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    static constexpr std::string_view kEnd("IEND\xae\x42\x60\x82", 8);
    const bool whole = corvanite::IsWholePng(png);
    if (whole)
        FUZZ_CHECK(png.size() >= 8 + 12 && png.substr(0, 8) == kSignature &&
                   png.substr(png.size() - 8) == kEnd);
    // A whole picture cut short is not whole.
    if (whole)
        FUZZ_CHECK(!corvanite::IsWholePng(png.substr(0, size - 1)));
    FUZZ_CHECK(!corvanite::PlacePicture(png, "/nonexistent-corvanite-fuzz/shot.png"));
    return 0;
}
