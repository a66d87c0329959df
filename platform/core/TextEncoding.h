#pragma once
// The 8-bit code page of a file made by another program: Windows-1251,
// UTF-8 or a single-byte code page that the system's iconv knows (CP866,
// ISO-8859-5, KOI8-R ...). Texts in memory are UTF-8; these convert at
// the file boundary.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plat {

class TextEncoding {
public:
    // The code page of that name, as iconv spells it or as a Windows code
    // page number ("UTF-8", "65001", "CP866", "866", "ISO-8859-5",
    // "88595", "KOI8-R"); letter case, surrounding blanks and a byte-order
    // mark are ignored. Null when the system cannot convert it or when it
    // is neither UTF-8 nor a single-byte code page that keeps ASCII as it
    // is. The object lives as long as the process.
    static const TextEncoding* find(std::string_view name);
    static const TextEncoding& windows1251();
    static const TextEncoding& utf8();

    const std::string& name() const { return m_name; }   // "Windows-1251", "UTF-8", "CP866" ...
    bool isUtf8() const { return m_utf8; }

    // Appends the UTF-8 form of the bytes. A byte without a character in
    // the code page (a malformed sequence in UTF-8) becomes U+FFFD.
    void decode(std::string_view bytes, std::string& utf8) const;
    std::string decode(std::string_view bytes) const;
    // The bytes of a UTF-8 text; false when a character has no form in the
    // code page (or the text is not UTF-8).
    bool encode(std::string_view utf8, std::string& bytes) const;

    TextEncoding(const TextEncoding&) = delete;
    TextEncoding& operator=(const TextEncoding&) = delete;

private:
    TextEncoding(std::string name, bool utf8);
    static std::unique_ptr<TextEncoding> fromIconv(const std::string& iconvName, std::string shownName);
    void setByte(unsigned char byte, char32_t cp);

    std::string m_name;
    bool m_utf8 = false;
    // Single-byte code pages: the UTF-8 form of every byte (length 0: none).
    std::array<std::array<char, 4>, 256> m_forms{};
    std::array<uint8_t, 256> m_lengths{};
    std::unordered_map<char32_t, unsigned char> m_bytes; // characters from 0x80 up
};

} // namespace plat
