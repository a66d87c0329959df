/*
 * Converts between UTF-8 and UTF-16 one character at a time through the shared UTF-8 codec, and
 * turns whatever cannot be converted into U+FFFD.
 */
#include "platform/core/Utf16.h"

#include "platform/core/Utf8Codec.h"

namespace plat {

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit, so this reservation is never exceeded.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp;
        if (!detail::decodeUtf8(utf8, pos, cp))
            cp = 0xFFFD;
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // Above U+FFFF a character becomes a surrogate pair. U+1F600 less 0x10000 is 0xF600,
            // which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 2);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate joins only a low surrogate right after it; any other surrogate becomes
        // U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        detail::appendUtf8(out, cp);
    }
    return out;
}

std::string utf16ToUtf8(const char16_t* text)
{
    return text ? utf16ToUtf8(std::u16string_view(text)) : std::string();
}

} // namespace plat
