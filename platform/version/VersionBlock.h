#pragma once
// Writes a version block in the published Windows version-information
// format (VS_VERSIONINFO): a VS_FIXEDFILEINFO, a StringFileInfo with one
// string table per entry of 'stringTables' (each named by a translation,
// for example "041904e3"), and a VarFileInfo whose Translation value lists
// the (language, code page) pairs.
//
// Every node is: WORD wLength (the node with its children, without the
// padding after it), WORD wValueLength (characters for text, bytes for
// binary values), WORD wType (1 text, 0 binary), the key as zero-ended
// UTF-16, padding to 32 bits, the value, padding to 32 bits, the children.
// All numbers are little-endian.
//
// The writer is constexpr: the build places the program's block into the
// program file at compile time (see versionBlockArray), and tests write
// blocks of any shape at run time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace plat {

// The section of an ELF program file that holds its version block.
inline constexpr char kVersionSectionName[] = ".vsversioninfo";

struct VersionString {
    std::u16string_view key;     // "ProductVersion", "LegalCopyright", ...
    std::u16string_view value;
};

struct VersionStringTable {
    std::u16string_view name;    // the translation as 8 hex digits, "041904e3"
    std::span<const VersionString> strings;
};

struct VersionTranslation {
    uint16_t language;           // 0x0419 Russian, 0 neutral
    uint16_t codePage;           // 1251, 1200 (UTF-16), 65001 (UTF-8)
};

struct VersionBlockContents {
    std::array<uint16_t, 4> fileVersion{};
    std::array<uint16_t, 4> productVersion{};
    std::span<const VersionStringTable> stringTables;
    std::span<const VersionTranslation> translations;
};

namespace version_detail {

class Writer {
public:
    constexpr void word(uint16_t v)
    {
        m_out.push_back(static_cast<uint8_t>(v & 0xFF));
        m_out.push_back(static_cast<uint8_t>(v >> 8));
    }
    constexpr void dword(uint32_t v)
    {
        word(static_cast<uint16_t>(v & 0xFFFF));
        word(static_cast<uint16_t>(v >> 16));
    }
    constexpr void text(std::u16string_view s)
    {
        for (char16_t c : s)
            word(static_cast<uint16_t>(c));
        word(0);
    }
    constexpr void align()
    {
        while (m_out.size() % 4 != 0)
            m_out.push_back(0);
    }
    // Starts a node; returns its offset for end().
    constexpr size_t begin(std::u16string_view key, uint16_t valueLength, uint16_t type)
    {
        align();
        const size_t start = m_out.size();
        word(0);   // wLength, set by end()
        word(valueLength);
        word(type);
        text(key);
        align();
        return start;
    }
    constexpr void end(size_t start)
    {
        const size_t length = m_out.size() - start;
        if (length > 0xFFFF)
            throw std::length_error("A version block node is longer than 65535 bytes");
        m_out[start] = static_cast<uint8_t>(length & 0xFF);
        m_out[start + 1] = static_cast<uint8_t>((length >> 8) & 0xFF);
    }
    constexpr std::vector<uint8_t> take() { return std::move(m_out); }

private:
    std::vector<uint8_t> m_out;
};

constexpr uint32_t high(const std::array<uint16_t, 4>& v) { return static_cast<uint32_t>(v[0]) << 16 | v[1]; }
constexpr uint32_t low(const std::array<uint16_t, 4>& v) { return static_cast<uint32_t>(v[2]) << 16 | v[3]; }

} // namespace version_detail

constexpr std::vector<uint8_t> buildVersionBlock(const VersionBlockContents& c)
{
    version_detail::Writer w;
    const size_t root = w.begin(u"VS_VERSION_INFO", 52, 0);
    // VS_FIXEDFILEINFO.
    w.dword(0xFEEF04BD);              // signature
    w.dword(0x00010000);              // structure version 1.0
    w.dword(version_detail::high(c.fileVersion));
    w.dword(version_detail::low(c.fileVersion));
    w.dword(version_detail::high(c.productVersion));
    w.dword(version_detail::low(c.productVersion));
    w.dword(0x3F);                    // file flags mask
    w.dword(0);                       // file flags
    w.dword(0);                       // operating system: unknown (not Windows)
    w.dword(1);                       // file type: application
    w.dword(0);                       // file subtype
    w.dword(0);                       // file date, high
    w.dword(0);                       // file date, low

    if (!c.stringTables.empty()) {
        const size_t sfi = w.begin(u"StringFileInfo", 0, 1);
        for (const VersionStringTable& table : c.stringTables) {
            const size_t t = w.begin(table.name, 0, 1);
            for (const VersionString& s : table.strings) {
                const size_t n = w.begin(s.key, static_cast<uint16_t>(s.value.size() + 1), 1);
                w.text(s.value);
                w.end(n);
            }
            w.end(t);
        }
        w.end(sfi);
    }
    if (!c.translations.empty()) {
        const size_t vfi = w.begin(u"VarFileInfo", 0, 1);
        const size_t var = w.begin(u"Translation", static_cast<uint16_t>(4 * c.translations.size()), 0);
        for (const VersionTranslation& t : c.translations) {
            w.word(t.language);
            w.word(t.codePage);
        }
        w.end(var);
        w.end(vfi);
    }
    w.end(root);
    return w.take();
}

// The block of constant contents as an array, for placing into the program
// file at compile time.
template <const VersionBlockContents& Contents>
consteval auto versionBlockArray()
{
    constexpr size_t size = buildVersionBlock(Contents).size();
    std::array<uint8_t, size> block{};
    const std::vector<uint8_t> bytes = buildVersionBlock(Contents);
    for (size_t i = 0; i < size; ++i)
        block[i] = bytes[i];
    return block;
}

} // namespace plat
