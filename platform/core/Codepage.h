#pragma once
// Windows-1251 at the file boundaries; UTF-8 everywhere in memory.
#include <string>
#include <string_view>

namespace plat {

// Characters without a Windows-1251 form become '?'.
std::string utf8ToCp1251(std::string_view utf8);
std::string cp1251ToUtf8(std::string_view cp1251);
bool isValidUtf8(std::string_view text);

// Number of characters (code points) of a UTF-8 text.
size_t utf8Length(std::string_view utf8);

} // namespace plat
