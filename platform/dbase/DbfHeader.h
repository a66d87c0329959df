#pragma once
// The header of a dBase III/IV table file: its constants, the column
// descriptors (Field, Layout) and the lookup of columns by name, the
// header of a new table, the column list read from a header's bytes and
// the column lists of the tables read lately. Internal to the table
// access layer.
//
// File layout: a 32-byte header (version, date of last change, row count,
// header length, row length, language driver at byte 29), one 32-byte
// descriptor per column, 0x0D, then the rows (a deletion flag, ' ' or
// '*', followed by the fields as fixed-width text) and a final 0x1A.
// Bytes 16-19 of the header (reserved for multi-user dBase) hold a change
// counter that this engine raises on every write, so that its lookup
// cache notices changes made by other processes.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "platform/core/TextEncoding.h"

namespace plat::dbf {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kMaxFields = 255;
constexpr int kMaxCharWidth = 254;
constexpr int kNumberWidth = 24;      // NUMBER columns: N(24,15), as GDAL writes reals
constexpr int kNumberDecimals = 15;
constexpr uint8_t kLanguageDriver1251 = 0xC9;
constexpr char kLive = ' ';
constexpr char kDeleted = '*';

struct Field {
    std::string name;       // UTF-8
    std::string key;        // name for lookups (upper case)
    char type = 'C';        // 'C', 'N', 'F', 'D', 'L'
    uint32_t offset = 0;    // from the start of the row (the deletion flag is byte 0)
    uint32_t width = 0;
    uint32_t decimals = 0;
    const TextEncoding* encoding = &TextEncoding::windows1251(); // of the table's texts
};

// Column positions by upper-case name, looked up with a string_view.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const
    {
        size_t h = 14695981039346656037ull; // FNV-1a: names are short
        for (char c : s)
            h = (h ^ uint8_t(c)) * 1099511628211ull;
        return h;
    }
};
using NameIndex = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

struct Layout {
    uint8_t version = 0x03;
    uint8_t languageDriver = kLanguageDriver1251;
    // Windows-1251, or what the table's ".cpg" file names when the
    // language driver byte does not say (0 or 0x57, as GDAL writes them).
    const TextEncoding* encoding = &TextEncoding::windows1251();
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    std::vector<Field> fields;
    std::shared_ptr<const NameIndex> names; // of fields (made by indexNames)
    bool namesUnique = false;               // no two fields have one name (known from indexNames)

    int findField(std::string_view name) const; // -1 when none; any letter case
    void indexNames();
    bool sameColumns(const Layout& other) const;
};

// Whether a name given in any letter case is the one whose lookup key
// (nameKey) is key, told by ASCII letters alone: false for a name with
// other letters, whose key the name index finds.
inline bool sameKey(std::string_view key, std::string_view name)
{
    if (key.size() != name.size())
        return false;
    // Statements mostly write names as the table does: the same bytes, all
    // ASCII, told in one pass.
    unsigned differ = 0, high = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        differ |= uint8_t(name[i] ^ key[i]);
        high |= uint8_t(name[i]);
    }
    if (high >= 0x80)
        return false;
    if (differ == 0)
        return true;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != key[i])
            return false;
    }
    return true;
}

// Upper-case form of a column or table name for lookups.
std::string nameKey(std::string_view name);

// Little-endian numbers of the header and the journal.
inline uint32_t get32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
inline void put32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void put64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}
inline uint64_t get64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The header bytes of a new, empty table with these columns.
std::string newTableImage(const std::vector<Field>& fields);
// Fills offsets and keys of column definitions; checks names and widths.
void completeLayout(std::vector<Field>& fields, std::string_view table);

// The column list of a header (its bytes [0, headerLength)) into layout,
// whose version, lengths and code page are set; the offsets of the
// fields follow from their widths. DbFileError naming the table and its
// file when the list is damaged or holds a type this program cannot read.
void readColumns(std::span<const unsigned char> header, Layout& layout, std::string_view table,
                 std::string_view path);

// Column lists of the tables read lately, by file (device and inode), each
// with the header bytes it was read from: a header with the same bytes has
// the same columns. head is the header's first 32 bytes.
size_t knownHeaderLength(const struct stat& st); // 0 when none is known
std::shared_ptr<const Layout> knownHeader(const struct stat& st, const unsigned char* head,
                                          std::span<const unsigned char> header);
void rememberHeader(const struct stat& st, const unsigned char* head, std::span<const unsigned char> header,
                    std::shared_ptr<const Layout> layout);
} // namespace plat::dbf
