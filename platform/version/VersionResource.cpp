/*
 * Reads a version block out of an ELF program file and looks values up in it. readElfSection walks
 * the 64-bit little-endian ELF header, the section header table and the section-name table, checks
 * each offset and size against the file size, and returns the named section's bytes, or nothing on
 * any failure. The rest parses the node tree that VersionBlock.h writes. parseNode decodes one
 * node's header, key and value bounds. find descends a backslash-separated path, matching keys
 * without regard to A-Z case. value and text return the found node's bytes, or its UTF-16 text as
 * UTF-8.
 */
#include "VersionResource.h"

#include <QString>
#include <filesystem>
#include <fstream>

#include "VersionBlock.h"

namespace plat {

// ------------------------------------------------------------- ELF files

namespace {

// A version block is at most 64 KiB; a larger section is not one.
constexpr uint64_t kMaxSection = 1 << 20;

// Builds T from sizeof(T) bytes, lowest first, whatever the host byte order; the bytes 0x34 0x12
// give the uint16_t 0x1234.
template <typename T>
T little(const uint8_t* p)
{
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<T>(p[i]) << (8 * i);
    return v;
}

// clear() comes first because an earlier short read leaves eofbit or failbit set, which would make
// seekg fail. A short read returns false.
bool readAt(std::ifstream& in, uint64_t offset, uint8_t* out, uint64_t size)
{
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in)
        return false;
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<uint64_t>(in.gcount()) == size;
}

struct SectionHeader {
    uint32_t name;
    uint32_t type;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
};

// SHT_NOBITS sections take no bytes in the file, so their offset and size name nothing that can be
// read; SHN_XINDEX says the name table's index is in section 0's link.
constexpr uint32_t kShtNobits = 8;
constexpr uint16_t kShnXindex = 0xFFFF;

} // namespace

std::vector<uint8_t> readElfSection(const std::string& path, std::string_view sectionName)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0)
        return {};
    const uint64_t fileSize = static_cast<uint64_t>(end);

    // 64 bytes is the size of the 64-bit ELF header.
    uint8_t header[64];
    if (fileSize < sizeof header || !readAt(in, 0, header, sizeof header))
        return {};
    // 0x7F "ELF", 64-bit class, little-endian data.
    if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F' || header[4] != 2
        || header[5] != 1)
        return {};
    // These are e_shoff, e_shentsize, e_shnum and e_shstrndx at their ELF64 offsets.
    const uint64_t shoff = little<uint64_t>(header + 0x28);
    const uint16_t shentsize = little<uint16_t>(header + 0x3A);
    uint64_t shnum = little<uint16_t>(header + 0x3C);
    uint32_t shstrndx = little<uint16_t>(header + 0x3E);
    // Each section header read takes 64 raw bytes, so smaller entries are refused.
    if (shoff == 0 || shentsize < 64 || shoff > fileSize)
        return {};

    auto sectionHeader = [&](uint64_t index, SectionHeader& sh) {
        uint8_t raw[64];
        // The bound counts the whole entries that fit between shoff and the end of the file:
        // fileSize 10000, shoff 9000 and shentsize 64 allow 15.
        if (index >= (fileSize - shoff) / shentsize || !readAt(in, shoff + index * shentsize, raw, sizeof raw))
            return false;
        sh.name = little<uint32_t>(raw + 0);
        sh.type = little<uint32_t>(raw + 4);
        sh.offset = little<uint64_t>(raw + 24);
        sh.size = little<uint64_t>(raw + 32);
        sh.link = little<uint32_t>(raw + 40);
        return true;
    };

    // Files with many sections keep the count and the name table's index
    // in section 0.
    SectionHeader first{};
    if (!sectionHeader(0, first))
        return {};
    // An e_shnum of 0 means the count is in section 0's size field.
    if (shnum == 0)
        shnum = first.size;
    if (shstrndx == kShnXindex)
        shstrndx = first.link;
    if (shnum == 0 || shnum > (fileSize - shoff) / shentsize || shstrndx >= shnum)
        return {};

    SectionHeader names{};
    // The offset is checked before the subtraction, so fileSize - names.offset cannot wrap.
    if (!sectionHeader(shstrndx, names) || names.type == kShtNobits || names.offset > fileSize
        || names.size > fileSize - names.offset || names.size > kMaxSection)
        return {};
    std::vector<uint8_t> nameTable(names.size);
    if (!readAt(in, names.offset, nameTable.data(), names.size))
        return {};

    // Section 0 is the null section and is skipped.
    for (uint64_t i = 1; i < shnum; ++i) {
        SectionHeader sh{};
        if (!sectionHeader(i, sh))
            return {};
        if (sh.name >= nameTable.size())
            continue;
        const char* name = reinterpret_cast<const char*>(nameTable.data() + sh.name);
        const size_t room = nameTable.size() - sh.name;
        // The search stops at the table's end; a name with no zero before it is skipped.
        const size_t length = std::string_view(name, room).find('\0');
        if (length == std::string_view::npos || std::string_view(name, length) != sectionName)
            continue;
        // The first section with the name decides: if it is unreadable or too large, the result is
        // empty and later sections are not looked at.
        if (sh.type == kShtNobits || sh.offset > fileSize || sh.size > fileSize - sh.offset || sh.size > kMaxSection)
            return {};
        std::vector<uint8_t> contents(sh.size);
        if (!readAt(in, sh.offset, contents.data(), sh.size))
            return {};
        return contents;
    }
    return {};
}

std::vector<uint8_t> readVersionResource(const std::string& path)
{
    return readElfSection(path, kVersionSectionName);
}

std::string runningProgramPath()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // The result is empty when the /proc link cannot be read.
    return error ? std::string() : exe.string();
}

// --------------------------------------------------------- version blocks

namespace {

// All offsets are byte offsets into the whole block.
struct Node {
    size_t end = 0;             // offset after the node (without padding)
    std::u16string key;
    size_t valueStart = 0;
    size_t valueBytes = 0;
    size_t childrenStart = 0;
};

size_t align4(size_t offset)
{
    // Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
    return (offset + 3) & ~size_t(3);
}

std::optional<Node> parseNode(std::span<const uint8_t> block, size_t start, size_t limit)
{
    // The six header bytes must fit before limit, the end of the parent, and wLength may not reach
    // past it.
    if (start > limit || limit - start < 6)
        return std::nullopt;
    const uint16_t length = little<uint16_t>(block.data() + start);
    const uint16_t valueLength = little<uint16_t>(block.data() + start + 2);
    const uint16_t type = little<uint16_t>(block.data() + start + 4);
    if (length < 6 || length > limit - start)
        return std::nullopt;
    Node node;
    node.end = start + length;
    size_t p = start + 6;
    for (;; p += 2) {
        if (p + 2 > node.end)
            return std::nullopt;   // the key has no terminating zero
        const char16_t c = little<uint16_t>(block.data() + p);
        if (c == 0)
            break;
        node.key.push_back(c);
    }
    // The key "Translation" at offset 0 ends its zero at 28, so the value starts at align4(30) =
    // 32. Clamping to node.end keeps a wValueLength that is too large inside the node.
    node.valueStart = std::min(align4(p + 2), node.end);
    // Text values count characters, binary values bytes.
    node.valueBytes = std::min<size_t>(type == 1 ? 2 * size_t(valueLength) : valueLength, node.end - node.valueStart);
    // This may pass node.end; find's child loop then does not run.
    node.childrenStart = align4(node.valueStart + node.valueBytes);
    return node;
}

bool sameKey(std::u16string_view a, std::string_view b)
{
    // Each path byte is compared with one UTF-16 unit, and only A to Z are folded.
    if (a.size() != b.size())
        return false;
    auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<Node> find(std::span<const uint8_t> block, std::string_view path)
{
    // An empty path returns the root node itself.
    std::optional<Node> node = parseNode(block, 0, block.size());
    if (!node)
        return std::nullopt;
    size_t from = 0;
    while (from < path.size()) {
        const size_t sep = path.find('\\', from);
        const std::string_view part = path.substr(from, sep == std::string_view::npos ? std::string_view::npos : sep - from);
        from = sep == std::string_view::npos ? path.size() : sep + 1;
        // Empty parts, as in a leading or doubled backslash, are skipped.
        if (part.empty())
            continue;
        std::optional<Node> match;
        for (size_t at = node->childrenStart; at < node->end;) {
            std::optional<Node> child = parseNode(block, at, node->end);
            // A child that fails to parse ends the search at this level, so nothing after it is
            // found.
            if (!child)
                break;
            if (sameKey(child->key, part)) {
                match = std::move(child);
                break;
            }
            // Siblings start on a 32-bit boundary, as Writer::begin aligns them.
            at = align4(child->end);
        }
        if (!match)
            return std::nullopt;
        node = std::move(match);
    }
    return node;
}

} // namespace

std::optional<std::span<const uint8_t>> VersionResource::value(std::string_view path) const
{
    const std::optional<Node> node = find(m_block, path);
    if (!node)
        return std::nullopt;
    // parseNode's clamping keeps this subspan inside the block.
    return m_block.subspan(node->valueStart, node->valueBytes);
}

std::optional<std::string> VersionResource::text(std::string_view path) const
{
    const auto bytes = value(path);
    if (!bytes)
        return std::nullopt;
    std::u16string chars;
    // Reads UTF-16 units up to the first zero; an odd last byte is ignored.
    for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
        const char16_t c = little<uint16_t>(bytes->data() + i);
        if (c == 0)
            break;
        chars.push_back(c);
    }
    return QString::fromUtf16(chars.data(), static_cast<qsizetype>(chars.size())).toStdString();
}

} // namespace plat
