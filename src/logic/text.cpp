/*
 * These helpers hold no state: each walks its text one code unit at a time and returns a new
 * string, a flag or a number. WideToUtf8 joins surrogate pairs into code points and leaves the
 * byte layout to AppendUtf8. The letter and digit tests cover ASCII only, so the results don't
 * depend on the locale.
 */
#include "text.h"

namespace corvanite {

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate, which it does not check; WideToUtf8
// sees to both. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    // Three bytes per unit is the most needed, since a pair takes four bytes for its two units;
    // the string never has to grow in the loop.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            // The low half is used up too; visited again, it would add a U+FFFD.
            ++i;
        } else if (IsHigh(c) || IsLow(c)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

bool HasUrlScheme(std::u16string_view text)
{
    if (text.empty() || !IsAlpha(text[0]))
        return false;
    std::size_t i = 1;
    while (i < text.size() && (IsAlpha(text[i]) || IsDigit(text[i]) || text[i] == u'+' ||
                               text[i] == u'-' || text[i] == u'.'))
        ++i;
    // i is at most the length, so substr cannot throw; "http" alone leaves an empty rest and is no
    // address.
    return text.substr(i, 3) == u"://";
}

std::u16string MediaTitle(std::u16string_view text)
{
    constexpr std::size_t kKeep = 80;
    if (text.size() <= kKeep)
        return std::u16string(text);
    std::u16string title = u"...";
    title += text.substr(text.size() - kKeep);
    return title;
}

std::u16string ShownText(std::u16string_view text)
{
    std::u16string shown;
    shown.reserve(text.size());
    for (const char16_t c : text) {
        // Tested before the range below 0x20, which holds these three and would drop them.
        if (c == u'\t' || c == u'\n' || c == u'\r')
            shown += u' ';
        else if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) ||
                 (c >= 0x2066 && c <= 0x2069))
            continue;
        else
            shown += c;
    }
    return shown;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        // Only text is folded, so a capital in prefix would never match.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace corvanite
