// Media names and addresses: what the player opens as a file, whether an
// address is read from the network, what a playlist's item may open, and a
// title as the window shows it. Names are looked at, never opened: only
// addresses of a scheme and paths below a folder that does not exist reach
// the file system's stat.
#include "fuzz_check.h"
#include "media_source.h"
#include "text.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::u16string wide(name.begin(), name.end());
    const bool scheme = corvanite::HasUrlScheme(wide);

    const std::string file = corvanite::LocalFileOf(name);
    // A bare path is its own file; an address names a file only as file:.
    if (!scheme)
        FUZZ_CHECK(file == name);
    else if (!corvanite::StartsWithNoCase(name, "file://"))
        FUZZ_CHECK(file.empty());
    // libvlc opens a file: address without its query and fragment: neither
    // may reach the name checked, but through an escape.
    if (scheme && !file.empty()) {
        const std::string_view path(name);
        const std::size_t cut = path.find_first_of("?#");
        FUZZ_CHECK(file.size() <= (cut == std::string_view::npos ? path.size() : cut));
    }

    const bool network = corvanite::IsNetworkAddress(name);
    if (network)
        FUZZ_CHECK(name.find("://") != std::string::npos && file.empty());
    // From the network, a list names only network items.
    const std::string item = "file:///nonexistent-corvanite-fuzz/" + name;
    FUZZ_CHECK(!corvanite::ListedItemPlays(item, true));
    if (name.find('\0') != std::string::npos)
        FUZZ_CHECK(!corvanite::ListedItemPlays(name, false));
    if (network && name.find('\0') == std::string::npos)
        FUZZ_CHECK(corvanite::ListedItemPlays(name, true));

    // The title rule: the text itself up to 80 code units; beyond, "..."
    // and the last 80.
    const std::u16string title = corvanite::MediaTitle(wide);
    if (wide.size() <= 80)
        FUZZ_CHECK(title == wide);
    else
        FUZZ_CHECK(title.size() == 83 && title.compare(0, 3, u"...") == 0 &&
                   title.compare(3, 80, wide, wide.size() - 80, 80) == 0);

    // The bytes as UTF-16 code units and back, for text that is ASCII.
    bool ascii = true;
    for (const char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        FUZZ_CHECK(corvanite::WideToUtf8(wide) == name);
    return 0;
}
