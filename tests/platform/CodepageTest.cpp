// Windows-1251 at the file boundaries.
#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

#include "platform/core/Codepage.h"

using namespace plat;

namespace {

// glibc's converter as the reference for the code page.
bool iconvToUtf8(const std::string& cp1251, std::string& utf8)
{
    // iconv_open reports failure as (iconv_t)-1; returning false leaves the byte uncompared rather
    // than failing it.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // A single input byte converts to only a few UTF-8 bytes, so 16 bytes are enough.
    char out[16];
    char* in = const_cast<char*>(cp1251.data());
    size_t inLeft = cp1251.size();
    char* outPtr = out;
    size_t outLeft = sizeof out;
    // iconv returns (size_t)-1 when it cannot convert, for example a byte with no character in the
    // code page.
    bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (ok)
        utf8.assign(out, outPtr);
    return ok;
}

TEST(Codepage, EveryByteConvertsBothWaysAsGlibcDoes)
{
    int compared = 0;
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::string utf8 = cp1251ToUtf8(one);
        EXPECT_TRUE(isValidUtf8(utf8));
        // Every byte must come back unchanged after the trip through UTF-8, including the one
        // iconv cannot map.
        EXPECT_EQ(utf8ToCp1251(utf8), one) << "byte " << byte;
        std::string expected;
        if (iconvToUtf8(one, expected)) {
            EXPECT_EQ(utf8, expected) << "byte " << byte;
            ++compared;
        }
    }
    // Only 0x98 has no character in the code page.
    EXPECT_EQ(compared, 254);
}

TEST(Codepage, Texts)
{
    // These are the Windows-1251 bytes of the UTF-8 text on the next line.
    const std::string cp = "\xD1\xEE\xED\xE0\xF0\xE8\xF1 \xB8\xA8 \xB9";
    EXPECT_EQ(cp1251ToUtf8(cp), "Сонарис ёЁ №");
    EXPECT_EQ(utf8ToCp1251("Сонарис ёЁ №"), cp);
    EXPECT_EQ(utf8ToCp1251("日本 ok"), "?? ok");            // no form in the code page
    // A byte that is not valid UTF-8 also becomes a single '?', while the ASCII bytes around it
    // are kept.
    EXPECT_EQ(utf8ToCp1251("a\xFF" "b"), "a?b");             // not UTF-8
    EXPECT_EQ(cp1251ToUtf8(""), "");
    // The string has an explicit length of 3, so the embedded NUL must pass through as a byte
    // instead of ending the text.
    EXPECT_EQ(utf8ToCp1251(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Codepage, Utf8Validity)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true}, {"abc", true}, {"Ж", true}, {"\xF0\x9F\x98\x80", true},
        {"\xD0", false},                 // truncated
        {"\xC0\x80", false},             // overlong
        {"\xE0\x80\xAF", false},         // overlong
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\x80", false},                 // stray continuation
        {"\xD1\xEE\xED", false},         // Windows-1251 "Сон"
        {"\xFE", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

TEST(Codepage, Utf8Length)
{
    EXPECT_EQ(utf8Length(""), 0u);
    EXPECT_EQ(utf8Length("abc"), 3u);
    // utf8Length counts code points, not bytes: each Cyrillic letter is 2 bytes, so these 14 bytes
    // count as 7.
    EXPECT_EQ(utf8Length("Сонарис"), 7u);
    EXPECT_EQ(utf8Length("Хлеб пшеничный с отрубями"), 25u);
}

} // namespace
