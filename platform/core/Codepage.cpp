#include "platform/core/Codepage.h"

#include <array>
#include <cstdint>

#include "platform/core/Utf8Codec.h"

namespace plat {

namespace {

// Windows-1251 bytes 0x80 to 0xBF; 0xC0 to 0xFF are А to я (U+0410 to
// U+044F). 0x98 has no character in the code page: Windows maps it to
// U+0098, and so does this table, so that every byte converts both ways.
constexpr std::array<char16_t, 64> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

constexpr char16_t cp1251ToUnicode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return static_cast<char16_t>(0x0410 + (byte - 0xC0));
    return kHighHalf[byte - 0x80];
}

int unicodeToCp1251(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(0xC0 + (cp - 0x0410));
    for (size_t i = 0; i < kHighHalf.size(); ++i)
        if (kHighHalf[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

} // namespace

std::string utf8ToCp1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp;
        if (!detail::decodeUtf8(utf8, pos, cp)) {
            out += '?';
            continue;
        }
        int byte = unicodeToCp1251(cp);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

namespace {

// The UTF-8 form of each byte from 0x80 on: its length and up to three bytes.
struct Utf8Form {
    unsigned char length;
    char bytes[3];
};

constexpr std::array<Utf8Form, 128> makeHighForms()
{
    std::array<Utf8Form, 128> forms{};
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        const char16_t cp = cp1251ToUnicode(static_cast<unsigned char>(byte));
        Utf8Form& f = forms[byte - 0x80];
        if (cp < 0x800) {
            f.length = 2;
            f.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            f.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            f.length = 3;
            f.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            f.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            f.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return forms;
}

constexpr std::array<Utf8Form, 128> kHighForms = makeHighForms();

} // namespace

std::string cp1251ToUtf8(std::string_view cp1251)
{
    // At most three bytes a character, written in place, then cut to size.
    std::string out(cp1251.size() * 3, '\0');
    char* o = out.data();
    for (char c : cp1251) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            *o++ = c;
            continue;
        }
        const Utf8Form& f = kHighForms[byte - 0x80];
        o[0] = f.bytes[0];
        o[1] = f.bytes[1];
        o[2] = f.bytes[2];
        o += f.length;
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

bool isValidUtf8(std::string_view text)
{
    size_t pos = 0;
    char32_t cp;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (!detail::decodeUtf8(text, pos, cp))
            return false;
    }
    return true;
}

size_t utf8Length(std::string_view utf8)
{
    size_t count = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace plat
