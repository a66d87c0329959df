// UTF-16 texts of COM calls against the UTF-8 texts in memory.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Utf16.h"

using namespace plat;

TEST(Utf16, TextsOfEveryPlaneConvertBothWays)
{
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"Num 17", u"Num 17"},
        {"Иванов Пётр", u"Иванов Пётр"},
        {"Стандарт на 2100 ккал", u"Стандарт на 2100 ккал"},
        {"№ 5 — €", u"\u2116 5 \u2014 \u20AC"},         // outside Windows-1251 too
        {"\xF0\x9F\x8D\x8E", u"\xD83C\xDF4E"},        // U+1F34E as a surrogate pair
        {"a\xF4\x8F\xBF\xBFz", u"a\xDBFF\xDFFFz"},    // U+10FFFF, the last character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
        EXPECT_EQ(utf16ToUtf8(c.utf16.c_str()), c.utf8) << c.utf8;
    }
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters)
{
    // UTF-8: a stray continuation byte, a truncated sequence, an overlong
    // form and an encoded surrogate each give U+FFFD per skipped byte.
    EXPECT_EQ(utf8ToUtf16("a\x80z"), u"a\uFFFDz");
    EXPECT_EQ(utf8ToUtf16("\xD0"), u"\uFFFD");
    EXPECT_EQ(utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    // UTF-16: unpaired surrogates, leading or trailing, at the end too.
    EXPECT_EQ(utf16ToUtf8(std::u16string(u"a\xD800z")), "a\xEF\xBF\xBDz");
    EXPECT_EQ(utf16ToUtf8(std::u16string(u"\xDC00\xD800")), "\xEF\xBF\xBD\xEF\xBF\xBD");
    // A null pointer reads as an empty text.
    EXPECT_EQ(utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}
