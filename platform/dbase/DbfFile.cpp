#include "platform/dbase/DbfFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/core/Clock.h"
#include "platform/core/Codepage.h"
#include "platform/core/Convert.h"
#include "platform/dbase/Database.h"

namespace plat::dbf {

namespace {

uint32_t get32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void put64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}
uint64_t get64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

std::string sysError(int err) { return std::strerror(err); }

std::string where(std::string_view table, std::string_view path)
{
    return "table '" + std::string(table) + "' (" + std::string(path) + ")";
}

[[noreturn]] void damaged(const TableFile& f, const std::string& cause)
{
    throw DbFileError("The file of " + where(f.table(), f.path()) + " is damaged: " + cause + ".");
}

std::string columnOf(const Context& ctx)
{
    return "column " + std::string(ctx.column) + " of table '" + std::string(ctx.table) + "'";
}

bool languageDriverSupported(uint8_t id)
{
    // 0xC9: Russian Windows (1251); 0x57: the Windows ANSI code page, which
    // is 1251 on the machines these tables come from; 0: not recorded.
    return id == kLanguageDriver1251 || id == 0x57 || id == 0x00;
}

CrashPointHandler g_crashHandler = nullptr;
int g_lockTimeoutMs = 10000;

} // namespace

void setCrashPointHandler(CrashPointHandler handler) { g_crashHandler = handler; }
void crashPoint(const char* point)
{
    if (g_crashHandler)
        g_crashHandler(point);
}
void setLockTimeoutMs(int ms) { g_lockTimeoutMs = ms; }

std::string nameKey(std::string_view name)
{
    bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x80; });
    if (!ascii)
        return upperCase(name);
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return key;
}

int Layout::findField(std::string_view name) const
{
    std::string key = nameKey(name);
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].key == key)
            return int(i);
    return -1;
}

bool Layout::sameColumns(const Layout& other) const
{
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

// ---- values -------------------------------------------------------------

bool isBlank(std::string_view raw)
{
    return std::all_of(raw.begin(), raw.end(), [](char c) { return c == ' ' || c == '\0'; });
}

std::string decodeChar(std::string_view raw)
{
    size_t end = raw.size();
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
        --end;
    raw = raw.substr(0, end);
    bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return uint8_t(c) < 0x80; });
    return ascii ? std::string(raw) : cp1251ToUtf8(raw);
}

bool decodeNumber(std::string_view raw, double& value, const Context& ctx)
{
    size_t b = 0, e = raw.size();
    while (b < e && (raw[b] == ' ' || raw[b] == '\0'))
        ++b;
    while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\0'))
        --e;
    if (b == e)
        return false;
    // Writers such as GDAL fill an empty number with asterisks.
    if (std::all_of(raw.begin() + b, raw.begin() + e, [](char c) { return c == '*'; }))
        return false;
    char text[64];
    size_t n = e - b;
    bool ok = n < sizeof text;
    if (ok) {
        std::memcpy(text, raw.data() + b, n);
        for (size_t i = 0; i < n; ++i)
            if (text[i] == ',')
                text[i] = '.'; // some writers put their decimal comma
        const char* first = text;
        if (*first == '+')
            ++first;
        auto r = std::from_chars(first, text + n, value);
        ok = r.ec == std::errc() && r.ptr == text + n && std::isfinite(value);
    }
    if (!ok)
        throw DbValueError("The " + columnOf(ctx) + " holds '" + std::string(raw.substr(b, e - b))
                           + "', which is not a number.");
    return true;
}

bool decodeDate(std::string_view raw, TDateTime& value, const Context& ctx)
{
    if (isBlank(raw) || raw == "00000000")
        return false;
    bool digits = raw.size() == 8
        && std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        auto num = [&](size_t pos, size_t len) {
            int v = 0;
            for (size_t i = pos; i < pos + len; ++i)
                v = v * 10 + (raw[i] - '0');
            return v;
        };
        if (tryEncodeDate(num(0, 4), num(4, 2), num(6, 2), value))
            return true;
    }
    throw DbValueError("The " + columnOf(ctx) + " holds '" + decodeChar(raw) + "', which is not a date.");
}

bool decodeLogical(std::string_view raw, bool& value)
{
    if (raw.empty())
        return false;
    switch (raw[0]) {
    case 'T': case 't': case 'Y': case 'y':
        value = true;
        return true;
    case 'F': case 'f': case 'N': case 'n':
        value = false;
        return true;
    default:
        return false;
    }
}

void encodeBlank(const Field& field, char* out) { std::memset(out, ' ', field.width); }

void encodeChar(std::string_view utf8, const Field& field, char* out, const Context& ctx)
{
    bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) < 0x80; });
    std::string converted;
    std::string_view bytes = utf8;
    if (!ascii) {
        converted = utf8ToCp1251(utf8);
        // A character without a Windows-1251 form comes back as '?'.
        if (std::count(converted.begin(), converted.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
            throw DbValueError("The text for " + columnOf(ctx)
                               + " holds a character that the table's code page (Windows-1251) cannot store: '"
                               + std::string(utf8) + "'.");
        bytes = converted;
    }
    if (bytes.size() > field.width)
        throw DbValueError("The text for " + columnOf(ctx) + " is " + std::to_string(bytes.size())
                           + " characters long; the column holds at most " + std::to_string(field.width)
                           + ": '" + std::string(utf8) + "'.");
    std::memcpy(out, bytes.data(), bytes.size());
    std::memset(out + bytes.size(), ' ', field.width - bytes.size());
}

void encodeNumber(double value, const Field& field, char* out, const Context& ctx)
{
    if (!std::isfinite(value))
        throw DbValueError("The " + columnOf(ctx) + " cannot hold the value " + std::to_string(value) + ".");
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    size_t n = r.ec == std::errc() ? size_t(r.ptr - text) : sizeof text;
    if (n > field.width) {
        r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
        n = size_t(r.ptr - text);
    }
    if (n > field.width)
        throw DbValueError("The value " + std::string(text, n) + " does not fit the " + columnOf(ctx) + " ("
                           + std::to_string(field.width) + " characters).");
    std::memset(out, ' ', field.width - n);
    std::memcpy(out + field.width - n, text, n);
}

void encodeDate(TDateTime value, const Field& field, char* out, const Context& ctx)
{
    int y = 0, m = 0, d = 0;
    if (std::isfinite(value) && std::fabs(value) < 3000000.0)
        plat::decodeDate(value, y, m, d);
    if (y < 1 || y > 9999)
        throw DbValueError("The " + columnOf(ctx) + " cannot hold the date value " + std::to_string(value) + ".");
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
    std::memcpy(out, text, 8);
    if (field.width > 8)
        std::memset(out + 8, ' ', field.width - 8);
}

void encodeLogical(bool value, const Field& field, char* out)
{
    encodeBlank(field, out);
    out[0] = value ? 'T' : 'F';
}

// ---- files ----------------------------------------------------------------

TableFile::TableFile(std::string path, std::string table, bool forWrite)
    : m_path(std::move(path)), m_table(std::move(table))
{
    m_fd = ::open(m_path.c_str(), (forWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_fd < 0) {
        int err = errno;
        throw DbFileError("Cannot open " + where(m_table, m_path) + (forWrite ? " for writing" : "") + ": "
                          + sysError(err) + ".");
    }
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw DbFileError("Cannot open " + where(m_table, m_path) + ": it is not a file.");
    }
}

TableFile::~TableFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

void preadAll(int fd, char* buffer, size_t size, uint64_t offset, const TableFile& f)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, buffer + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            throw DbFileError("Cannot read " + where(f.table(), f.path()) + ": " + sysError(err) + ".");
        }
        if (n == 0)
            damaged(f, "it ends before its last row");
        done += size_t(n);
    }
}

} // namespace

void TableFile::readHeader()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw DbFileError("Cannot read " + where(m_table, m_path) + ": " + sysError(errno) + ".");
    if (st.st_size < kHeaderSize + kDescriptorSize + 1)
        damaged(*this, "it is too short to be a dBase table");
    unsigned char head[kHeaderSize];
    preadAll(m_fd, reinterpret_cast<char*>(head), kHeaderSize, 0, *this);
    Layout layout;
    layout.version = head[0];
    layout.headerLength = get16(head + 8);
    layout.recordLength = get16(head + 10);
    layout.languageDriver = head[29];
    uint32_t rows = get32(head + 4);
    if (layout.headerLength < kHeaderSize + kDescriptorSize + 1 || uint64_t(layout.headerLength) > uint64_t(st.st_size))
        damaged(*this, "its header length is wrong");
    if (layout.recordLength < 2)
        damaged(*this, "its row length is wrong");
    if (!languageDriverSupported(layout.languageDriver)) {
        char id[8];
        std::snprintf(id, sizeof id, "0x%02X", layout.languageDriver);
        throw DbFileError("The file of " + where(m_table, m_path) + " uses the code page of language driver "
                          + id + "; only Windows-1251 tables can be read.");
    }
    std::vector<unsigned char> header(layout.headerLength);
    preadAll(m_fd, reinterpret_cast<char*>(header.data()), header.size(), 0, *this);
    uint32_t pos = kHeaderSize;
    uint32_t offset = 1;
    while (pos < layout.headerLength && header[pos] != 0x0D) {
        if (pos + kDescriptorSize > layout.headerLength)
            damaged(*this, "its column list has no end mark");
        const unsigned char* d = header.data() + pos;
        Field f;
        size_t len = 0;
        while (len < 11 && d[len] != 0)
            ++len;
        std::string_view rawName(reinterpret_cast<const char*>(d), len);
        while (!rawName.empty() && rawName.back() == ' ')
            rawName.remove_suffix(1);
        if (rawName.empty())
            damaged(*this, "a column has no name");
        f.name = decodeChar(rawName);
        f.key = nameKey(f.name);
        f.type = char(d[11]);
        f.width = d[16];
        f.decimals = d[17];
        f.offset = offset;
        switch (f.type) {
        case 'C':
        case 'N':
        case 'F':
            if (f.width == 0)
                damaged(*this, "column " + f.name + " has no width");
            break;
        case 'D':
            if (f.width != 8)
                damaged(*this, "date column " + f.name + " is not 8 characters wide");
            break;
        case 'L':
            if (f.width != 1)
                damaged(*this, "logical column " + f.name + " is not 1 character wide");
            break;
        default:
            throw DbFileError("The " + where(m_table, m_path) + " has column " + f.name + " of type '"
                              + std::string(1, f.type > 32 && f.type < 127 ? f.type : '?')
                              + "', which this program cannot read.");
        }
        offset += f.width;
        layout.fields.push_back(std::move(f));
        if (layout.fields.size() > size_t(kMaxFields))
            damaged(*this, "it has too many columns");
        pos += kDescriptorSize;
    }
    if (pos >= layout.headerLength)
        damaged(*this, "its column list has no end mark");
    if (layout.fields.empty())
        damaged(*this, "it has no columns");
    if (offset != layout.recordLength)
        damaged(*this, "its row length does not match its columns");
    uint64_t needed = uint64_t(layout.headerLength) + uint64_t(rows) * layout.recordLength;
    if (needed > uint64_t(st.st_size))
        damaged(*this, "it is cut short: the header announces " + std::to_string(rows) + " rows, the file holds "
                           + std::to_string((uint64_t(st.st_size) - layout.headerLength) / layout.recordLength));
    m_layout = std::move(layout);
    m_rowCount = rows;
    m_changeCounter = get32(head + 16);
}

Stamp TableFile::stamp() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw DbFileError("Cannot read " + where(m_table, m_path) + ": " + sysError(errno) + ".");
    Stamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.rowCount = m_rowCount;
    s.changeCounter = m_changeCounter;
    return s;
}

void TableFile::readRows(uint32_t first, uint32_t count, char* buffer) const
{
    preadAll(m_fd, buffer, size_t(count) * m_layout.recordLength, rowOffset(first), *this);
}

void TableFile::writeAt(uint64_t offset, const char* data, size_t size) const
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            throw DbFileError("Cannot write to " + where(m_table, m_path) + ": " + sysError(err) + ".");
        }
        done += size_t(n);
    }
}

void TableFile::writeHeaderState(uint32_t rowCount)
{
    // Bytes 1-3 date of last change, 4-7 row count, 16-19 change counter,
    // written in one piece; bytes 8-15 are rewritten unchanged.
    unsigned char state[19];
    preadAll(m_fd, reinterpret_cast<char*>(state), sizeof state, 1, *this);
    int y = 1900, m = 1, d = 1;
    plat::decodeDate(plat::now(), y, m, d);
    state[0] = uint8_t(std::clamp(y - 1900, 0, 255));
    state[1] = uint8_t(m);
    state[2] = uint8_t(d);
    put32(state + 3, rowCount);
    put32(state + 15, m_changeCounter + 1);
    writeAt(1, reinterpret_cast<const char*>(state), sizeof state);
    m_rowCount = rowCount;
    m_changeCounter += 1;
}

FileLock::FileLock(const TableFile& file, bool exclusive) : m_fd(file.fd())
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(g_lockTimeoutMs);
    for (;;) {
        if (::flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            return;
        int err = errno;
        if (err == EINTR)
            continue;
        if (err != EWOULDBLOCK) {
            // A file system without locks (some network shares): go on
            // without one rather than refuse every statement.
            m_fd = -1;
            return;
        }
        if (Clock::now() >= deadline)
            throw DbFileError("The " + where(file.table(), file.path())
                              + " is locked by another program; try again when it has finished.");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_UN);
}

void completeLayout(std::vector<Field>& fields, std::string_view table)
{
    if (fields.empty())
        throw DbSyntaxError("Table '" + std::string(table) + "' must have at least one column.");
    if (fields.size() > size_t(kMaxFields))
        throw DbSyntaxError("Table '" + std::string(table) + "' cannot have more than "
                            + std::to_string(kMaxFields) + " columns.");
    uint32_t offset = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        Field& f = fields[i];
        bool good = !f.name.empty() && f.name.size() <= 10
            && ((f.name[0] >= 'A' && f.name[0] <= 'Z') || (f.name[0] >= 'a' && f.name[0] <= 'z'));
        for (char c : f.name)
            good = good && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
        if (!good)
            throw DbSyntaxError("Column name '" + f.name + "' of table '" + std::string(table)
                                + "' is not allowed: a column name has 1 to 10 Latin letters, digits or '_', "
                                  "starting with a letter.");
        f.key = nameKey(f.name);
        for (size_t j = 0; j < i; ++j)
            if (fields[j].key == f.key)
                throw DbSyntaxError("Table '" + std::string(table) + "' names column " + f.name + " twice.");
        f.offset = offset;
        offset += f.width;
    }
    if (offset > 65535)
        throw DbSyntaxError("The rows of table '" + std::string(table) + "' would be too long.");
}

std::string newTableImage(const std::vector<Field>& fields)
{
    uint32_t headerLength = kHeaderSize + kDescriptorSize * uint32_t(fields.size()) + 1;
    uint32_t recordLength = 1;
    for (const Field& f : fields)
        recordLength += f.width;
    std::string image(headerLength + 1, '\0');
    auto* h = reinterpret_cast<unsigned char*>(image.data());
    int y = 1900, m = 1, d = 1;
    plat::decodeDate(plat::now(), y, m, d);
    h[0] = 0x03;
    h[1] = uint8_t(std::clamp(y - 1900, 0, 255));
    h[2] = uint8_t(m);
    h[3] = uint8_t(d);
    put32(h + 4, 0);
    h[8] = uint8_t(headerLength);
    h[9] = uint8_t(headerLength >> 8);
    h[10] = uint8_t(recordLength);
    h[11] = uint8_t(recordLength >> 8);
    h[29] = kLanguageDriver1251;
    unsigned char* d0 = h + kHeaderSize;
    for (const Field& f : fields) {
        std::memcpy(d0, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d0[11] = uint8_t(f.type);
        d0[16] = uint8_t(f.width);
        d0[17] = uint8_t(f.decimals);
        d0 += kDescriptorSize;
    }
    h[headerLength - 1] = 0x0D;
    h[headerLength] = 0x1A;
    return image;
}

// ---- journal ------------------------------------------------------------

namespace {

constexpr char kJournalMagic[8] = {'S', 'N', 'R', 'S', 'J', 'N', 'L', '1'};
constexpr size_t kJournalHead = 8 + 8 + 8 + 4;

uint64_t fnv1a(const char* data, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= uint8_t(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

std::string journalPath(const std::string& tablePath) { return tablePath + "-journal"; }

bool journalExists(const std::string& tablePath)
{
    return ::access(journalPath(tablePath).c_str(), F_OK) == 0;
}

void Journal::save(uint64_t offset, size_t size)
{
    std::string bytes(size, '\0');
    preadAll(m_file.fd(), bytes.data(), size, offset, m_file);
    put64(m_entries, offset);
    put64(m_entries, size);
    m_entries += bytes;
    ++m_count;
}

void Journal::commitToDisk()
{
    Stamp s = m_file.stamp();
    std::string out(kJournalMagic, 8);
    put64(out, uint64_t(s.device));
    put64(out, uint64_t(s.inode));
    out.push_back(char(uint8_t(m_count)));
    out.push_back(char(uint8_t(m_count >> 8)));
    out.push_back(char(uint8_t(m_count >> 16)));
    out.push_back(char(uint8_t(m_count >> 24)));
    out += m_entries;
    put64(out, fnv1a(out.data(), out.size()));
    std::string path = journalPath(m_file.path());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw DbFileError("Cannot write the journal " + path + " of table '" + m_file.table() + "': "
                          + sysError(errno) + ".");
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int err = errno;
            ::close(fd);
            ::unlink(path.c_str());
            throw DbFileError("Cannot write the journal " + path + " of table '" + m_file.table() + "': "
                              + sysError(err) + ".");
        }
        done += size_t(n);
    }
    ::close(fd);
    crashPoint("journal-written");
}

void Journal::finish()
{
    crashPoint("rows-changed");
    std::string path = journalPath(m_file.path());
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw DbFileError("Cannot remove the journal " + path + " of table '" + m_file.table() + "': "
                          + sysError(errno) + "; the change will be undone when the table is next opened.");
}

void recoverJournal(const TableFile& file)
{
    std::string path = journalPath(file.path());
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, size_t(n));
    }
    ::close(fd);
    Stamp s = file.stamp();
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    bool valid = data.size() >= kJournalHead + 8 && std::memcmp(data.data(), kJournalMagic, 8) == 0
        && get64(p + data.size() - 8) == fnv1a(data.data(), data.size() - 8) && get64(p + 8) == uint64_t(s.device)
        && get64(p + 16) == uint64_t(s.inode);
    struct Entry {
        uint64_t offset;
        uint64_t size;
        size_t at;
    };
    std::vector<Entry> entries;
    if (valid) {
        uint32_t count = get32(p + 24);
        size_t pos = kJournalHead;
        size_t end = data.size() - 8;
        for (uint32_t i = 0; i < count && valid; ++i) {
            if (pos + 16 > end) {
                valid = false;
                break;
            }
            Entry e{get64(p + pos), get64(p + pos + 8), pos + 16};
            valid = e.size <= end - e.at && e.offset + e.size <= uint64_t(s.size);
            entries.push_back(e);
            pos = e.at + e.size;
        }
        valid = valid && pos == end;
    }
    if (valid)
        for (const Entry& e : entries)
            file.writeAt(e.offset, data.data() + e.at, e.size);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw DbFileError("Cannot remove the journal " + path + " of table '" + file.table() + "': "
                          + sysError(errno) + ".");
}

} // namespace plat::dbf
