/*
 * Parses, builds and caches the column lists of dBase table headers. nameKey makes the upper-case
 * keys that Layout's name index, findField, sameColumns and completeLayout compare. readColumns
 * walks the 32-byte descriptors after the 32-byte header until 0x0D, placing each field right
 * after the previous one. A mutex-guarded map keyed by device and inode keeps up to 16 parsed
 * layouts with the header bytes they came from; knownHeader returns one only when those bytes
 * match, and rememberHeader evicts the least recently used. completeLayout checks new column
 * definitions, and newTableImage turns them into the bytes of an empty table.
 */
#include "platform/dbase/DbfHeader.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/core/Clock.h"
#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/dbase/Database.h"
#include "platform/dbase/DbfErrors.h"
#include "platform/dbase/DbfValue.h"

namespace plat::dbf {

std::string nameKey(std::string_view name)
{
    // Names with any byte of 0x80 or above go to upperCase; pure ASCII names are upper-cased
    // inline.
    bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x80; });
    if (!ascii)
        return upperCase(name);
    std::string key(name);
    // Only a to z change, so "id_2" becomes "ID_2" and digits and '_' stay.
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return key;
}

void Layout::indexNames()
{
    auto index = std::make_shared<NameIndex>();
    index->reserve(fields.size());
    // A repeated key makes emplace fail, keeping the earlier index and clearing namesUnique.
    namesUnique = true;
    for (size_t i = 0; i < fields.size(); ++i)
        if (!index->emplace(fields[i].key, int(i)).second) // the first of two equal names wins
            namesUnique = false;
    // The index is built completely before it replaces names, so the shared pointer only ever
    // holds a finished index.
    names = std::move(index);
}

int Layout::findField(std::string_view name) const
{
    const std::string key = nameKey(name);
    // Without an index, the linear scan also returns the first match, as the index does.
    if (names) {
        auto it = names->find(key);
        return it == names->end() ? -1 : it->second;
    }
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].key == key)
            return int(i);
    return -1;
}

bool Layout::sameColumns(const Layout& other) const
{
    if (this == &other)
        return true;
    // Lengths and counts are compared first; after that only key, type, width and offset are
    // compared, not name, decimals or encoding.
    if (headerLength != other.headerLength || recordLength != other.recordLength
        || fields.size() != other.fields.size())
        return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& a = fields[i];
        const Field& b = other.fields[i];
        if (a.key != b.key || a.type != b.type || a.width != b.width || a.offset != b.offset)
            return false;
    }
    return true;
}

// ---- the column list ----------------------------------------------------

namespace {

// The descriptor of one column at d, its field starting at offset.
Field readDescriptor(const unsigned char* d, const TextEncoding* encoding, uint32_t offset, std::string_view table,
                     std::string_view path)
{
    Field f;
    size_t len = 0;
    // The name field is 11 bytes and may end at a NUL; trailing spaces are dropped after that.
    while (len < 11 && d[len] != 0)
        ++len;
    std::string_view rawName(reinterpret_cast<const char*>(d), len);
    while (!rawName.empty() && rawName.back() == ' ')
        rawName.remove_suffix(1);
    if (rawName.empty())
        damaged(table, path, "a column has no name");
    f.name = decodeChar(rawName, *encoding);
    f.encoding = encoding;
    f.key = nameKey(f.name);
    // Type, width and decimals sit at descriptor bytes 11, 16 and 17, so a width is at most 255.
    f.type = char(d[11]);
    f.width = d[16];
    f.decimals = d[17];
    f.offset = offset;
    switch (f.type) {
    case 'C':
    case 'N':
    case 'F':
        if (f.width == 0)
            damaged(table, path, "column " + shown(f.name) + " has no width");
        break;
    case 'D':
        if (f.width != 8)
            damaged(table, path, "date column " + shown(f.name) + " is not 8 characters wide");
        break;
    case 'L':
        if (f.width != 1)
            damaged(table, path, "logical column " + shown(f.name) + " is not 1 character wide");
        break;
    // An unknown type throws DbFileError itself, showing the type byte only when it is printable
    // and '?' otherwise.
    default:
        throw DbFileError("The " + tableForLog(table, path) + " has column " + shown(f.name) + " of type '"
                          + std::string(1, f.type > 32 && f.type < 127 ? f.type : '?')
                          + "', which this program cannot read.");
    }
    return f;
}

} // namespace

void readColumns(std::span<const unsigned char> header, Layout& layout, std::string_view table,
                 std::string_view path)
{
    // pos starts after the 32-byte header; offset starts at 1 because row byte 0 is the deletion
    // flag. With widths 10 and 8 the offsets are 1 and 11, and recordLength must be 19.
    uint32_t pos = kHeaderSize;
    uint32_t offset = 1;
    while (pos < layout.headerLength && header[pos] != 0x0D) {
        // A descriptor must fit wholly inside headerLength, or the 0x0D was never found.
        if (pos + kDescriptorSize > layout.headerLength)
            damaged(table, path, "its column list has no end mark");
        Field f = readDescriptor(header.data() + pos, layout.encoding, offset, table, path);
        offset += f.width;
        layout.fields.push_back(std::move(f));
        // Checked after push_back, so the 256th descriptor is the one that fails.
        if (layout.fields.size() > size_t(kMaxFields))
            damaged(table, path, "it has too many columns");
        pos += kDescriptorSize;
    }
    // Reaching headerLength means the loop ended without seeing 0x0D.
    if (pos >= layout.headerLength)
        damaged(table, path, "its column list has no end mark");
    if (layout.fields.empty())
        damaged(table, path, "it has no columns");
    if (offset != layout.recordLength)
        damaged(table, path, "its row length does not match its columns");
}

// ---- column lists read lately -------------------------------------------

namespace {

// Column lists of the tables read lately, by file.
struct KnownHeader {
    // Its size is header.size() - 32 + 5. Bytes 1-7 and 12-31 of the header are not kept.
    std::string bytes; // bytes 0 and 8-11 of the header, then all from byte 32
    std::shared_ptr<const Layout> layout;
    uint64_t lastUse = 0;
};
std::mutex g_headersMutex;
std::map<std::pair<dev_t, ino_t>, KnownHeader> g_headers;
uint64_t g_headersClock = 0;
// At most this many files are remembered; rememberHeader evicts to stay within it.
constexpr size_t kKnownHeaders = 16;

std::string layoutBytes(const unsigned char* head, std::span<const unsigned char> header)
{
    std::string bytes;
    bytes.reserve(header.size() - kHeaderSize + 5);
    bytes.push_back(char(head[0]));
    bytes.append(reinterpret_cast<const char*>(head) + 8, 4);
    bytes.append(reinterpret_cast<const char*>(header.data()) + kHeaderSize, header.size() - kHeaderSize);
    return bytes;
}

bool sameLayoutBytes(const std::string& known, const unsigned char* head, std::span<const unsigned char> header)
{
    // The size test comes first, so both memcmp calls stay inside known.
    return known.size() == header.size() - kHeaderSize + 5 && uint8_t(known[0]) == head[0]
        && std::memcmp(known.data() + 1, head + 8, 4) == 0
        && std::memcmp(known.data() + 5, header.data() + kHeaderSize, header.size() - kHeaderSize) == 0;
}

} // namespace

size_t knownHeaderLength(const struct stat& st)
{
    std::lock_guard<std::mutex> lock(g_headersMutex);
    auto it = g_headers.find({st.st_dev, st.st_ino});
    // Returns 0 when the file has no entry.
    return it == g_headers.end() ? 0 : it->second.layout->headerLength;
}

std::shared_ptr<const Layout> knownHeader(const struct stat& st, const unsigned char* head,
                                          std::span<const unsigned char> header)
{
    std::lock_guard<std::mutex> lock(g_headersMutex);
    auto it = g_headers.find({st.st_dev, st.st_ino});
    if (it == g_headers.end() || !sameLayoutBytes(it->second.bytes, head, header))
        return nullptr;
    // lastUse takes a value from one counter raised on every hit and every store, so the smallest
    // lastUse is the least recently used.
    it->second.lastUse = ++g_headersClock;
    return it->second.layout;
}

void rememberHeader(const struct stat& st, const unsigned char* head, std::span<const unsigned char> header,
                    std::shared_ptr<const Layout> layout)
{
    std::lock_guard<std::mutex> lock(g_headersMutex);
    // Eviction happens only when the map is full and this file is new; storing for a file already
    // present overwrites its entry in place.
    if (g_headers.size() >= kKnownHeaders && g_headers.find({st.st_dev, st.st_ino}) == g_headers.end()) {
        auto oldest = g_headers.begin();
        for (auto it = g_headers.begin(); it != g_headers.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        g_headers.erase(oldest);
    }
    KnownHeader& known = g_headers[{st.st_dev, st.st_ino}];
    known.bytes = layoutBytes(head, header);
    known.layout = std::move(layout);
    known.lastUse = ++g_headersClock;
}

// ---- a new table --------------------------------------------------------

void completeLayout(std::vector<Field>& fields, std::string_view table)
{
    if (fields.empty())
        throw DbSyntaxError("Table '" + std::string(table) + "' must have at least one column.");
    if (fields.size() > size_t(kMaxFields))
        throw DbSyntaxError("Table '" + std::string(table) + "' cannot have more than "
                            + std::to_string(kMaxFields) + " columns.");
    // Offsets start at 1, after the deletion flag, as in readColumns.
    uint32_t offset = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        Field& f = fields[i];
        // 1 to 10 ASCII letters, digits or '_', starting with a letter.
        bool good = !f.name.empty() && f.name.size() <= 10
            && ((f.name[0] >= 'A' && f.name[0] <= 'Z') || (f.name[0] >= 'a' && f.name[0] <= 'z'));
        for (char c : f.name)
            good = good && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
        if (!good)
            throw DbSyntaxError("Column name '" + f.name + "' of table '" + std::string(table)
                                + "' is not allowed: a column name has 1 to 10 Latin letters, digits or '_', "
                                  "starting with a letter.");
        f.key = nameKey(f.name);
        // Keys make the check case-insensitive: "Id" after "ID" throws.
        for (size_t j = 0; j < i; ++j)
            if (fields[j].key == f.key)
                throw DbSyntaxError("Table '" + std::string(table) + "' names column " + f.name + " twice.");
        f.offset = offset;
        offset += f.width;
    }
    // The row length is stored in two header bytes, so its total must fit in 65535.
    if (offset > 65535)
        throw DbSyntaxError("The rows of table '" + std::string(table) + "' would be too long.");
}

std::string newTableImage(const std::vector<Field>& fields)
{
    // For two columns this is 32 + 2 * 32 + 1 = 97, the last byte holding 0x0D.
    uint32_t headerLength = kHeaderSize + kDescriptorSize * uint32_t(fields.size()) + 1;
    uint32_t recordLength = 1;
    for (const Field& f : fields)
        recordLength += f.width;
    // One byte beyond the header holds the 0x1A end mark, since the table has no rows; every other
    // byte starts as zero.
    std::string image(headerLength + 1, '\0');
    auto* h = reinterpret_cast<unsigned char*>(image.data());
    int y = 1900, m = 1, d = 1;
    plat::decodeDate(plat::now(), y, m, d);
    h[0] = 0x03;
    // The year is stored as years after 1900, clamped to one byte.
    h[1] = uint8_t(std::clamp(y - 1900, 0, 255));
    h[2] = uint8_t(m);
    h[3] = uint8_t(d);
    // Row count zero.
    put32(h + 4, 0);
    h[8] = uint8_t(headerLength);
    h[9] = uint8_t(headerLength >> 8);
    h[10] = uint8_t(recordLength);
    h[11] = uint8_t(recordLength >> 8);
    h[29] = kLanguageDriver1251;
    unsigned char* d0 = h + kHeaderSize;
    for (const Field& f : fields) {
        // At most 10 name bytes are copied; the zero fill ends the 11-byte name field.
        std::memcpy(d0, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d0[11] = uint8_t(f.type);
        d0[16] = uint8_t(f.width);
        d0[17] = uint8_t(f.decimals);
        d0 += kDescriptorSize;
    }
    // 0x0D closes the column list at the last header byte, where readColumns looks for it.
    h[headerLength - 1] = 0x0D;
    h[headerLength] = 0x1A;
    return image;
}

} // namespace plat::dbf
