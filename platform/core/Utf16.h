#pragma once
// UTF-16 texts of COM calls (zero-terminated char16_t strings) to and from
// the UTF-8 texts kept in memory, converted directly without a code page.
#include <string>
#include <string_view>

namespace plat {

// A malformed UTF-8 sequence becomes U+FFFD, one per byte it skips.
std::u16string utf8ToUtf16(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);
// A zero-terminated UTF-16 text; a null pointer reads as "".
std::string utf16ToUtf8(const char16_t* text);

} // namespace plat
