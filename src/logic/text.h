// Text rules shared by the window and the engine. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace corvanite {

// UTF-16 to UTF-8. A lone surrogate cannot be encoded and becomes U+FFFD, as the
// Windows converter does; valid text converts byte for byte.
std::string WideToUtf8(std::u16string_view text);

// True when the text starts with "scheme://" (RFC 3986 scheme: a letter, then
// letters, digits, '+', '-' or '.'). Such text is an address for libvlc, not a
// file path; "C:\x" and "./a:b" are paths.
bool HasUrlScheme(std::u16string_view text);

// The group box title for a path or address: unchanged up to 80 UTF-16 code
// units, else "..." and the last 80 code units (a cut may split a surrogate pair).
std::u16string MediaTitle(std::u16string_view text);

// Text a playback process told (a playlist item's name), as it may be shown
// in a title, on the bus or to a screen reader: without control characters
// (C0, DEL, C1; a tab, a line feed or a carriage return becomes a space)
// nor the bidirectional embeddings, overrides and isolates (U+202A-U+202E,
// U+2066-U+2069) that would show it other than it is; all else as it is.
std::u16string ShownText(std::u16string_view text);

// Whether text starts with prefix, ASCII letters of text in either case;
// prefix is given in lower case ("file://").
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The value of a hexadecimal digit of either case, or -1 for any other char.
int HexDigitValue(char c);

} // namespace corvanite
