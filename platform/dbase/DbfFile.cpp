#include "platform/dbase/DbfFile.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <map>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <span>
#include <mutex>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

#include "platform/core/Clock.h"
#include "platform/core/Codepage.h"
#include "platform/core/Convert.h"
#include "platform/core/SharedFile.h"
#include "platform/core/Utf8Codec.h"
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
    return "table '" + shown(table) + "' (" + shown(path) + ")";
}


[[noreturn]] void damaged(const TableFile& f, const std::string& cause)
{
    throw DbFileError("Таблица " + tableForOperator(f.table(), f.path())
                          + " повреждена. Восстановите её из резервной копии; подробности записаны в файл Error.log.",
                      "The file of " + where(f.table(), f.path()) + " is damaged: " + cause + ".");
}

std::string columnOf(const Context& ctx)
{
    return "column " + shown(ctx.column) + " of table '" + shown(ctx.table) + "'";
}

bool languageDriverSupported(uint8_t id)
{
    // 0xC9: Russian Windows (1251); 0x57: the Windows ANSI code page, which
    // is 1251 on the machines these tables come from; 0: not recorded.
    return id == kLanguageDriver1251 || id == 0x57 || id == 0x00;
}

constexpr const char* kReadableCodePages =
    "this program reads Windows-1251 tables and tables whose .cpg file names UTF-8 or a single-byte code page";

// A ".cpg" file holds the name of a code page; anything longer is not one.
constexpr off_t kMaxCpgSize = 256;

// Opens a file of the table folder for reading without waiting on a pipe
// or a device: -1 with errno, or ENODEV when it is not a plain file.
int openPlainFile(const std::string& path, int flags, struct stat* opened = nullptr)
{
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat own {};
    struct stat& st = opened ? *opened : own;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENODEV;
        return -1;
    }
    return fd; // O_NONBLOCK changes nothing for a plain file
}

// The ".cpg" file beside a table file ("t.dbf" -> "t.cpg", any letter case).
std::string cpgPath(const std::string& tablePath)
{
    size_t slash = tablePath.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : tablePath.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return findTableFile(folder.empty() ? "." : folder, name.substr(0, dot) + ".cpg");
}

CrashPointHandler g_crashHandler = nullptr;
int g_lockTimeoutMs = 10000;

FileOps g_systemOps;
FileOps* g_ops = &g_systemOps;

} // namespace

// The lock is an open-file-description lock over the whole file: like
// flock() it belongs to the open file (a forked child shares it, another
// open of the same file in this process is kept out), and unlike flock()
// network file systems pass it on to the server.
int FileOps::lock(int fd, bool exclusive)
{
    struct flock whole {};
    whole.l_type = exclusive ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole);
}

int FileOps::unlock(int fd)
{
    struct flock whole {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole);
}

ssize_t FileOps::pwrite(int fd, const void* data, size_t size, off_t offset)
{
    return ::pwrite(fd, data, size, offset);
}

int FileOps::syncJournal(int fd) { return ::close(fd); }

FileOps& fileOps() { return *g_ops; }
void setFileOps(FileOps* ops) { g_ops = ops ? ops : &g_systemOps; }

void writeAll(int fd, const char* data, size_t size, uint64_t offset)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = g_ops->pwrite(fd, data + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw WriteFailure{errno};
        if (n == 0) // no room and no error: as a full disk
            throw WriteFailure{ENOSPC};
        done += size_t(n);
    }
}

std::string tableForOperator(std::string_view table, std::string_view path)
{
    return "«" + std::string(table) + "» (файл «" + std::string(path) + "»)";
}

void refuseLink(std::string_view table, std::string_view path)
{
    throw DbFileError("Таблица " + tableForOperator(table, path)
                          + " — символическая ссылка на другой файл. Программа не пишет в таблицы через ссылки: "
                            "откройте сам файл таблицы.",
                      "The " + where(table, path) + " is a symbolic link; nothing is written through a link.");
}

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

std::string_view nameKey(std::string_view name, char (&buffer)[32], std::string& spare)
{
    if (name.size() > sizeof buffer) {
        spare = nameKey(name);
        return spare;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (uint8_t(c) >= 0x80) {
            spare = nameKey(name);
            return spare;
        }
        buffer[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return std::string_view(buffer, name.size());
}

bool ShortKey::pack(std::string_view name, ShortKey& key)
{
    if (name.size() > 15)
        return false;
    // Byte i of the name at bits 8i of the two words (little end first),
    // kept in registers; the length in the top byte.
    const size_t n = name.size();
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    uint64_t low = 0, high = 0;
    for (size_t i = 0; i < n && i < 8; ++i)
        low |= uint64_t(p[i]) << (8 * i);
    for (size_t i = 8; i < n; ++i)
        high |= uint64_t(p[i]) << (8 * (i - 8));
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    if ((low | high) & kHighBits)
        return false;
    // Letters a-z to upper case in every byte at once: a byte below 0x80
    // reaches the high bit when 0x1F is added exactly from 'a' on, and when
    // 0x05 is added from past 'z' on.
    auto upper = [](uint64_t w) {
        uint64_t fromA = (w + 0x1F1F1F1F1F1F1F1Full) & kHighBits;
        uint64_t pastZ = (w + 0x0505050505050505ull) & kHighBits;
        return w ^ ((fromA & ~pastZ) >> 2);
    };
    key.low = upper(low);
    key.high = upper(high) | uint64_t(n) << 56;
    return true;
}

void Layout::indexNames()
{
    auto index = std::make_shared<NameIndex>();
    index->reserve(fields.size());
    shortKeys.assign(fields.size(), ShortKey{});
    for (size_t i = 0; i < fields.size(); ++i)
        if (index->emplace(fields[i].key, int(i)).second) // the first of two equal names wins
            ShortKey::pack(fields[i].key, shortKeys[i]);
    names = std::move(index);
}

int Layout::findField(std::string_view name) const
{
    char buffer[32];
    std::string spare;
    std::string_view key = nameKey(name, buffer, spare);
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

std::string shown(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t start = pos;
        char32_t cp = 0;
        bool ok = detail::decodeUtf8(raw, pos, cp);
        if (ok && cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
            out.append(raw.data() + start, pos - start);
            continue;
        }
        for (size_t i = start; i < pos; ++i) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", unsigned(uint8_t(raw[i])));
            out += code;
        }
    }
    return out;
}

bool isBlank(std::string_view raw)
{
    return std::all_of(raw.begin(), raw.end(), [](char c) { return c == ' ' || c == '\0'; });
}

std::string decodeChar(std::string_view raw, const TextEncoding& encoding)
{
    size_t end = raw.size();
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
        --end;
    raw = raw.substr(0, end);
    bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return uint8_t(c) < 0x80; });
    return ascii ? std::string(raw) : encoding.decode(raw);
}

bool decodeNumber(std::string_view raw, double& value, const Context& ctx)
{
    if (decodeShortNumber(raw, value))
        return true;
    size_t b = firstNonBlank(raw), e = raw.size();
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
        throw DbValueError("The " + columnOf(ctx) + " holds '" + shown(raw.substr(b, e - b))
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
    throw DbValueError("The " + columnOf(ctx) + " holds '" + shown(raw) + "', which is not a date.");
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
        // A table is written only in its own code page.
        if (!field.encoding->encode(utf8, converted))
            throw DbValueError("The text for " + columnOf(ctx) + " holds a character that the table's code page ("
                               + field.encoding->name() + ") cannot store: '" + shown(utf8) + "'.");
        bytes = converted;
    }
    if (bytes.size() > field.width) {
        // The column's width is in bytes of the table's code page; in a
        // code page of several bytes a character both counts are named.
        const size_t characters = size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
        throw DbValueError("The text for " + columnOf(ctx) + " is " + std::to_string(characters) + " characters"
                           + (characters == bytes.size() ? std::string() : " (" + std::to_string(bytes.size()) + " bytes)")
                           + " long; the column holds at most " + std::to_string(field.width)
                           + (characters == bytes.size() ? "" : " bytes") + ": '" + shown(utf8) + "'.");
    }
    std::memcpy(out, bytes.data(), bytes.size());
    std::memset(out + bytes.size(), ' ', field.width - bytes.size());
}

namespace {

// A number as it was given: a float widened to double shows as the float.
std::string typedValue(double value)
{
    char text[64];
    std::to_chars_result r;
    float narrow = float(value);
    if (std::fabs(value) <= 3.4e38 && double(narrow) == value)
        r = std::to_chars(text, text + sizeof text, narrow);
    else
        r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ec == std::errc() ? size_t(r.ptr - text) : 0);
}

} // namespace

void encodeNumber(double value, const Field& field, char* out, const Context& ctx)
{
    if (!std::isfinite(value))
        throw DbValueError("The " + columnOf(ctx) + " cannot hold the value " + typedValue(value) + ".");
    // The engine's own columns hold the shortest text that reads back as
    // the same double (in exponent form when that is what fits); a column
    // made elsewhere gets the value rounded to its decimals, as other dBase
    // writers do, and to fewer when the whole part needs the room.
    char text[400];
    size_t n = sizeof text;
    if (field.width == uint32_t(kNumberWidth) && field.decimals == uint32_t(kNumberDecimals)
        && std::fabs(value) < 9007199254740992.0 && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
        // A whole number below 2^53 (IDs, answers): its digits are its
        // shortest text.
        encodeWholeNumber(int64_t(value), field, out);
        return;
    } else if (field.width == uint32_t(kNumberWidth) && field.decimals == uint32_t(kNumberDecimals)) {
        auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
        n = r.ec == std::errc() ? size_t(r.ptr - text) : sizeof text;
        if (n > field.width) {
            r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
            n = size_t(r.ptr - text);
        }
    } else {
        for (int decimals = int(std::min<uint32_t>(field.decimals, 30)); n > field.width && decimals >= 0; --decimals) {
            auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
            n = r.ec == std::errc() ? size_t(r.ptr - text) : sizeof text;
        }
    }
    if (n > field.width)
        throw DbValueError("The value " + typedValue(value) + " does not fit the " + columnOf(ctx) + " ("
                           + std::to_string(field.width) + " characters" + (field.decimals ? ", " + std::to_string(field.decimals) + " after the point" : "") + ").");
    std::memset(out, ' ', field.width - n);
    std::memcpy(out + field.width - n, text, n);
}

void encodeDate(TDateTime value, const Field& field, char* out, const Context& ctx)
{
    int y = 0, m = 0, d = 0;
    if (std::isfinite(value) && std::fabs(value) < 3000000.0)
        plat::decodeDate(value, y, m, d);
    if (y < 1 || y > 9999)
        throw DbValueError("The " + columnOf(ctx) + " cannot hold the date value " + typedValue(value) + ".");
    // YYYYMMDD (the year checked above to have four digits).
    const int digits[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, d / 10, d % 10};
    for (int i = 0; i < 8; ++i)
        out[i] = char('0' + digits[i]);
    if (field.width > 8)
        std::memset(out + 8, ' ', field.width - 8);
}

void encodeLogical(bool value, const Field& field, char* out)
{
    encodeBlank(field, out);
    out[0] = value ? 'T' : 'F';
}

// ---- files ----------------------------------------------------------------

namespace {

// Descriptors of table files that statements of this process are done
// with, for the next statement on the same path. A forked child closes
// its copies: the table lock belongs to the open file, which parent and
// child would share, so they would not keep each other out.
struct KeptFile {
    std::string path;
    bool forWrite = false;
    struct stat opened {};
    int fd = -1;
    uint64_t lastUse = 0;
};
constexpr size_t kKeptFiles = 8;
std::mutex g_keptMutex;
std::vector<KeptFile> g_kept;
uint64_t g_keptClock = 0;

void closeKeptInChild()
{
    for (const KeptFile& k : g_kept)
        ::close(k.fd);
    g_kept.clear();
    g_keptMutex.unlock(); // taken for the fork
}

void registerForkHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ::pthread_atfork([] { g_keptMutex.lock(); }, [] { g_keptMutex.unlock(); }, closeKeptInChild);
    });
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid
        && a.st_gid == b.st_gid;
}

// Local disks only: a network share may keep what it knows of a file
// between opens of one descriptor.
bool onLocalDisk(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (uint64_t(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3, ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The kept descriptor for that path and mode when the path still leads
// to its file; -1 otherwise (a kept one that no longer fits is closed).
int takeKeptFile(const std::string& path, bool forWrite, const struct stat* found, struct stat& opened)
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    auto it = std::find_if(g_kept.begin(), g_kept.end(),
                           [&](const KeptFile& k) { return k.forWrite == forWrite && k.path == path; });
    if (it == g_kept.end())
        return -1;
    struct stat now {};
    // (A link put in the file's place since leads here only when it names
    // this very file, which was opened without following a link.)
    if (!found) {
        if (::stat(path.c_str(), &now) != 0)
            now.st_mode = 0;
        found = &now;
    }
    int fd = -1;
    if (S_ISREG(found->st_mode) && sameFile(*found, it->opened)) {
        fd = it->fd;
        opened = it->opened;
    } else {
        ::close(it->fd);
    }
    g_kept.erase(it);
    return fd;
}

void keepFile(const std::string& path, bool forWrite, const struct stat& opened, int fd)
{
    int evicted = -1;
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        if (g_kept.size() >= kKeptFiles) {
            auto oldest = std::min_element(g_kept.begin(), g_kept.end(), [](const KeptFile& a, const KeptFile& b) {
                return a.lastUse < b.lastUse;
            });
            evicted = oldest->fd;
            g_kept.erase(oldest);
        }
        g_kept.push_back(KeptFile{path, forWrite, opened, fd, ++g_keptClock});
    }
    if (evicted >= 0)
        ::close(evicted);
}

} // namespace

void closeKeptFiles(dev_t device, ino_t inode)
{
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        for (auto it = g_kept.begin(); it != g_kept.end();) {
            if (it->opened.st_dev == device && it->opened.st_ino == inode) {
                fds.push_back(it->fd);
                it = g_kept.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int fd : fds)
        ::close(fd);
}

TableFile::TableFile(std::string path, std::string table, bool forWrite, const struct stat* found)
    : m_path(std::move(path)), m_table(std::move(table)), m_forWrite(forWrite)
{
    open(forWrite, found);
}

void TableFile::open(bool forWrite, const struct stat* found)
{
    registerForkHandlers();
    m_fd = takeKeptFile(m_path, forWrite, found, m_opened);
    if (m_fd >= 0) {
        m_keep = m_local = true; // only files on local disks are kept
        return;
    }
    // Never waits on a pipe or a device put in the table's place, and
    // never writes through a link put there.
    m_fd = openPlainFile(m_path, forWrite ? O_RDWR | O_NOFOLLOW : O_RDONLY, &m_opened);
    if (m_fd >= 0)
        m_keep = m_local = onLocalDisk(m_fd);
    if (m_fd < 0) {
        int err = errno;
        if (err == ELOOP && forWrite)
            refuseLink(m_table, m_path);
        if (err == ENODEV)
            throw DbFileError("Таблицу " + tableForOperator(m_table, m_path)
                                  + " не удалось открыть: это не обычный файл.",
                              "Cannot open " + where(m_table, m_path) + ": it is not a file.");
        throw DbFileError("Таблицу " + tableForOperator(m_table, m_path) + " не удалось открыть"
                              + (forWrite ? " для записи" : "") + ": " + systemErrorText(err) + ".",
                          "Cannot open " + where(m_table, m_path) + (forWrite ? " for writing" : "") + ": "
                              + sysError(err) + ".");
    }
}

TableFile::~TableFile()
{
    if (m_fd < 0)
        return;
    if (m_keep)
        keepFile(m_path, m_forWrite, m_opened, m_fd);
    else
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
            throw DbFileError("Таблицу " + tableForOperator(f.table(), f.path()) + " не удалось прочитать: "
                                  + systemErrorText(err) + ".",
                              "Cannot read " + where(f.table(), f.path()) + ": " + sysError(err) + ".");
        }
        if (n == 0)
            damaged(f, "it ends before its last row");
        done += size_t(n);
    }
}

} // namespace

namespace {

// Column lists of the tables read lately, by file.
struct KnownHeader {
    std::string bytes; // bytes 0 and 8-11 of the header, then all from byte 32
    std::shared_ptr<const Layout> layout;
    uint64_t lastUse = 0;
};
std::mutex g_headersMutex;
std::map<std::pair<dev_t, ino_t>, KnownHeader> g_headers;
uint64_t g_headersClock = 0;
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
    return known.size() == header.size() - kHeaderSize + 5 && uint8_t(known[0]) == head[0]
        && std::memcmp(known.data() + 1, head + 8, 4) == 0
        && std::memcmp(known.data() + 5, header.data() + kHeaderSize, header.size() - kHeaderSize) == 0;
}

// The header length of the file's known columns; 0 when none are known.
size_t knownHeaderLength(const struct stat& st)
{
    std::lock_guard<std::mutex> lock(g_headersMutex);
    auto it = g_headers.find({st.st_dev, st.st_ino});
    return it == g_headers.end() ? 0 : it->second.layout->headerLength;
}

std::shared_ptr<const Layout> knownHeader(const struct stat& st, const unsigned char* head,
                                          std::span<const unsigned char> header)
{
    std::lock_guard<std::mutex> lock(g_headersMutex);
    auto it = g_headers.find({st.st_dev, st.st_ino});
    if (it == g_headers.end() || !sameLayoutBytes(it->second.bytes, head, header))
        return nullptr;
    it->second.lastUse = ++g_headersClock;
    return it->second.layout;
}

void rememberHeader(const struct stat& st, const unsigned char* head, std::span<const unsigned char> header,
                    std::shared_ptr<const Layout> layout)
{
    std::lock_guard<std::mutex> lock(g_headersMutex);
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

} // namespace

void TableFile::checkRowCount(uint32_t rows, const Layout& layout, const struct stat& st) const
{
    uint64_t needed = uint64_t(layout.headerLength) + uint64_t(rows) * layout.recordLength;
    if (needed > uint64_t(st.st_size))
        damaged(*this, "it is cut short: the header announces " + std::to_string(rows) + " rows, the file holds "
                           + std::to_string((uint64_t(st.st_size) - layout.headerLength) / layout.recordLength));
}

void TableFile::readHeader()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw DbFileError("Таблицу " + tableForOperator(m_table, m_path) + " не удалось прочитать: "
                              + systemErrorText(errno) + ".",
                          "Cannot read " + where(m_table, m_path) + ": " + sysError(errno) + ".");
    if (st.st_size < kHeaderSize + kDescriptorSize + 1)
        damaged(*this, "it is too short to be a dBase table");
    // One read brings the header of most tables whole: as long as the
    // header of the file's known columns (a longer one is read on below),
    // else 8 KB.
    unsigned char prefix[8192];
    size_t wanted = sizeof prefix;
    if (size_t known = knownHeaderLength(st); known >= size_t(kHeaderSize + kDescriptorSize + 1) && known < wanted)
        wanted = known;
    size_t prefixLength = size_t(std::min<off_t>(st.st_size, off_t(wanted)));
    preadAll(m_fd, reinterpret_cast<char*>(prefix), prefixLength, 0, *this);
    const unsigned char* head = prefix;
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
        throw DbFileError("Таблица " + tableForOperator(m_table, m_path)
                              + " записана в кодировке, которую программа не читает. Сохраните её в кодировке "
                                "Windows-1251 или UTF-8.",
                          "The file of " + where(m_table, m_path) + " uses the code page of language driver " + id
                              + "; " + kReadableCodePages + ".");
    }
    if (layout.languageDriver != kLanguageDriver1251)
        layout.encoding = cpgEncoding();
    // The header where it was read whole, else read on past the prefix.
    std::span<const unsigned char> header(prefix, std::min<size_t>(layout.headerLength, prefixLength));
    std::vector<unsigned char> longHeader;
    if (layout.headerLength > prefixLength) {
        longHeader.resize(layout.headerLength);
        std::memcpy(longHeader.data(), prefix, prefixLength);
        preadAll(m_fd, reinterpret_cast<char*>(longHeader.data()) + prefixLength, longHeader.size() - prefixLength,
                 prefixLength, *this);
        header = longHeader;
    }
    // The column list of a table already read in this process is taken
    // from there when its bytes are the same (the code page of a table
    // without language driver comes from its .cpg file, read each time).
    bool cacheable = layout.languageDriver == kLanguageDriver1251;
    if (cacheable) {
        if (std::shared_ptr<const Layout> known = knownHeader(st, head, header)) {
            checkRowCount(rows, *known, st);
            m_layout = std::move(known);
            m_rowCount = rows;
            m_changeCounter = get32(head + 16);
            rememberState(st, head);
            return;
        }
    }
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
        f.name = decodeChar(rawName, *layout.encoding);
        f.encoding = layout.encoding;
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
                damaged(*this, "column " + shown(f.name) + " has no width");
            break;
        case 'D':
            if (f.width != 8)
                damaged(*this, "date column " + shown(f.name) + " is not 8 characters wide");
            break;
        case 'L':
            if (f.width != 1)
                damaged(*this, "logical column " + shown(f.name) + " is not 1 character wide");
            break;
        default:
            throw DbFileError("The " + where(m_table, m_path) + " has column " + shown(f.name) + " of type '"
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
    checkRowCount(rows, layout, st);
    layout.indexNames();
    m_layout = std::make_shared<const Layout>(std::move(layout));
    if (cacheable)
        rememberHeader(st, head, header, m_layout);
    m_rowCount = rows;
    m_changeCounter = get32(head + 16);
    rememberState(st, head);
}

void TableFile::rememberState(const struct stat& st, const unsigned char* head)
{
    m_knownStamp.device = st.st_dev;
    m_knownStamp.inode = st.st_ino;
    m_knownStamp.size = st.st_size;
    m_knownStamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    std::memcpy(m_knownState, head + 1, sizeof m_knownState);
    m_stateKnown = m_headKnown = true;
}

const TextEncoding* TableFile::cpgEncoding() const
{
    std::string path = cpgPath(m_path);
    if (path.empty())
        return &TextEncoding::windows1251();
    int fd = openPlainFile(path, O_RDONLY);
    std::string name;
    bool read = fd >= 0;
    if (read) {
        char buffer[kMaxCpgSize + 1];
        ssize_t n;
        do
            n = ::read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        read = n >= 0 && n <= kMaxCpgSize;
        if (read)
            name.assign(buffer, size_t(n));
        ::close(fd);
    }
    const TextEncoding* encoding = read ? TextEncoding::find(name) : nullptr;
    if (!encoding)
        throw DbFileError("Таблица " + tableForOperator(m_table, m_path)
                              + " записана в кодировке, которую программа не читает (её называет файл «"
                              + shown(path) + "»). Сохраните таблицу в кодировке Windows-1251 или UTF-8.",
                          "The file of " + where(m_table, m_path) + " uses the code page "
                              + (read ? "'" + shown(name) + "'" : "that cannot be read") + " named in "
                              + shown(path) + "; " + kReadableCodePages + ".");
    return encoding;
}

Stamp TableFile::stamp() const
{
    if (m_stateKnown) {
        Stamp s = m_knownStamp;
        s.rowCount = m_rowCount;
        s.changeCounter = m_changeCounter;
        return s;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw DbFileError("Таблицу " + tableForOperator(m_table, m_path) + " не удалось прочитать: "
                              + systemErrorText(errno) + ".",
                          "Cannot read " + where(m_table, m_path) + ": " + sysError(errno) + ".");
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
    preadAll(m_fd, buffer, size_t(count) * m_layout->recordLength, rowOffset(first), *this);
}

namespace {

// Reading a mapping of a file that another program (one that keeps no
// locks) cut short beyond its new end raises SIGBUS. A copy from a mapping
// registers the mapped addresses in a free slot of g_guarded for its
// duration; a SIGBUS raised by an access to registered addresses jumps
// back to the copy, which reports a failed read. That access can only be
// the registering thread's (nobody else knows the mapping), which gets
// the signal itself, so the slot's jump is into its own copy.
//
// The handler is installed once per process, when the first mapping is
// read, and never taken out; every other SIGBUS goes on to the handler
// that was there before. A handler installed after ours is left alone:
// mappings are then no longer read (rows are read whole by pread),
// since a cut file would reach that handler instead of ours. The handler
// reads only lock-free atomics and the action saved before the first
// mapping was read.
struct GuardedCopy {
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0}; // the mapped addresses [begin, end)
    std::atomic<uintptr_t> end{0};
    sigjmp_buf jump;
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<uintptr_t>::is_always_lock_free,
              "the SIGBUS handler reads the slots");
constexpr size_t kGuardedCopies = 16; // copies at once; a further one reads by pread
GuardedCopy g_guarded[kGuardedCopies];
struct sigaction g_busBefore {};      // written once, before ours is installed

void onBusError(int signal, siginfo_t* info, void* context)
{
    if (info && info->si_code > 0) { // raised by an access, not sent by a program
        const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
        for (GuardedCopy& copy : g_guarded)
            if (at >= copy.begin.load() && at < copy.end.load())
                siglongjmp(copy.jump, 1);
    }
    if (g_busBefore.sa_flags & SA_SIGINFO) {
        g_busBefore.sa_sigaction(signal, info, context);
    } else if (g_busBefore.sa_handler != SIG_DFL && g_busBefore.sa_handler != SIG_IGN) {
        g_busBefore.sa_handler(signal);
    } else {
        // What the signal would have done without us: the process ends
        // (a bus error of an access cannot be ignored).
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(SIGBUS, &standard, nullptr);
        ::raise(SIGBUS);
    }
}

// Whether a SIGBUS of a guarded copy reaches onBusError: it is installed
// the first time, and no handler was installed over it since.
bool busGuardInstalled()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ours {};
        ours.sa_sigaction = onBusError;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        ::sigaction(SIGBUS, &ours, &g_busBefore);
    });
    struct sigaction now {};
    return ::sigaction(SIGBUS, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onBusError;
}

// The flag and bytes [from, to) of count rows of recordLength bytes at
// rows into out.
[[gnu::noinline]] void copySpans(const char* rows, uint32_t count, uint32_t recordLength, uint32_t from,
                                 uint32_t to, char* out)
{
    const size_t width = to - from;
    for (uint32_t i = 0; i < count; ++i, rows += recordLength, out += 1 + width) {
        out[0] = rows[0];
        std::memcpy(out + 1, rows + from, width);
    }
}

// copySpans from a mapping of size bytes at map; false when the mapping
// could not be read to the end, or no slot was free. Nothing here may
// need unwinding: a SIGBUS jumps back to the sigsetjmp.
[[gnu::noinline]] bool copySpansGuarded(const char* map, size_t size, const char* rows, uint32_t count,
                                        uint32_t recordLength, uint32_t from, uint32_t to, char* out)
{
    GuardedCopy* const copy = [] {
        for (GuardedCopy& slot : g_guarded) {
            bool free = false;
            if (slot.taken.compare_exchange_strong(free, true))
                return &slot;
        }
        return static_cast<GuardedCopy*>(nullptr);
    }();
    if (!copy)
        return false;
    auto release = [copy] {
        copy->end.store(0);
        copy->begin.store(0);
        copy->taken.store(false);
    };
    if (sigsetjmp(copy->jump, 1) != 0) {
        release();
        return false;
    }
    copy->begin.store(reinterpret_cast<uintptr_t>(map));
    copy->end.store(reinterpret_cast<uintptr_t>(map) + size);
    copySpans(rows, count, recordLength, from, to, out);
    release();
    return true;
}

} // namespace

bool TableFile::readRowSpans(uint32_t first, uint32_t count, uint32_t from, uint32_t to, char* out) const
{
    const uint32_t length = m_layout->recordLength;
    if (!m_local || count == 0 || from < 1 || from > to || to > length || !busGuardInstalled())
        return false;
    // What the file holds now, under the lock: only that is mapped.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return false;
    const uint64_t begin = rowOffset(first);
    const uint64_t end = begin + uint64_t(count) * length;
    if (end > uint64_t(st.st_size))
        return false;
    static const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    const uint64_t start = begin / page * page;
    const size_t size = size_t(end - start);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, m_fd, off_t(start));
    if (map == MAP_FAILED)
        return false;
    crashPoint("rows-mapped");
    const char* mapped = static_cast<const char*>(map);
    const bool read = copySpansGuarded(mapped, size, mapped + (begin - start), count, length, from, to, out);
    ::munmap(map, size);
    return read;
}

void TableFile::writeAt(uint64_t offset, const char* data, size_t size) const
{
    m_stateKnown = false;
    if (offset < 1 + sizeof m_knownState)
        m_headKnown = false;
    try {
        writeAll(m_fd, data, size, offset);
    } catch (const WriteFailure& failure) {
        throw DbFileError("В таблицу " + tableForOperator(m_table, m_path) + " не удалось записать: "
                              + systemErrorText(failure.error) + ". Изменение не сохранено.",
                          "Cannot write to " + where(m_table, m_path) + ": " + sysError(failure.error) + ".");
    }
}

std::string TableFile::headerState() const
{
    std::string state(sizeof m_knownState, '\0');
    if (m_headKnown)
        std::memcpy(state.data(), m_knownState, sizeof m_knownState);
    else
        preadAll(m_fd, state.data(), state.size(), 1, *this);
    return state;
}

std::string TableFile::nextHeaderState(uint32_t rowCount, uint32_t raises) const
{
    // Bytes 1-3 date of last change, 4-7 row count, 16-19 change counter;
    // bytes 8-15 as they are.
    std::string state = headerState();
    auto* p = reinterpret_cast<unsigned char*>(state.data());
    int y = 1900, m = 1, d = 1;
    plat::decodeDate(plat::now(), y, m, d);
    p[0] = uint8_t(std::clamp(y - 1900, 0, 255));
    p[1] = uint8_t(m);
    p[2] = uint8_t(d);
    put32(p + 3, rowCount);
    put32(p + 15, m_changeCounter + raises);
    return state;
}

void TableFile::writeHeaderState(uint32_t rowCount, uint32_t raises)
{
    writeHeaderState(nextHeaderState(rowCount, raises), rowCount, raises);
}

void TableFile::writeHeaderState(const std::string& state, uint32_t rowCount, uint32_t raises)
{
    // In one piece; should the write fail part way, the bytes before it
    // are put back, so that the row count is never half new.
    std::string before = headerState();
    try {
        writeAt(1, state.data(), sizeof m_knownState);
    } catch (const DbError&) {
        try {
            writeAll(m_fd, before.data(), before.size(), 1);
        } catch (const WriteFailure&) {
        }
        throw;
    }
    std::memcpy(m_knownState, state.data(), sizeof m_knownState);
    m_headKnown = true;
    m_rowCount = rowCount;
    m_changeCounter += raises;
}

FileLock::FileLock(const TableFile& file, bool exclusive) : m_file(file), m_fd(file.fd()), m_held(file.held())
{
    if (m_held)
        return;
    m_file.forgetState();
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(g_lockTimeoutMs);
    for (;;) {
        if (g_ops->lock(m_fd, exclusive) == 0)
            return;
        int err = errno;
        if (err == EINTR)
            continue;
        if (err != EWOULDBLOCK && err != EAGAIN && err != EACCES) {
            // A file system without locks (some network shares): a reader
            // goes on without one, since no writer of this program can
            // change the table there; a writer is refused.
            m_fd = -1;
            if (!exclusive)
                return;
            refuseUnlocked(file, err);
        }
        if (Clock::now() >= deadline)
            throw DbFileError("Таблица " + tableForOperator(file.table(), file.path())
                                  + " занята другой программой. Повторите действие, когда та закончит работу с ней.",
                              "The " + where(file.table(), file.path())
                                  + " is locked by another program; try again when it has finished.");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FileLock::~FileLock()
{
    if (m_held)
        return;
    m_file.forgetState();
    if (m_fd >= 0)
        g_ops->unlock(m_fd);
}

void refuseUnlocked(const TableFile& file, int err)
{
    std::string folder = file.path().substr(0, file.path().find_last_of('/') + 1);
    if (folder.empty())
        folder = ".";
    if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL)
        throw DbFileError("Таблицу " + tableForOperator(file.table(), file.path())
                               + " нельзя изменить: папка «" + folder
                               + "» не поддерживает блокировку файлов, без которой записи нескольких программ "
                                 "портили бы таблицу. Перенесите базу данных в папку, поддерживающую блокировку.",
                           "Cannot lock " + where(file.table(), file.path()) + ": " + sysError(err)
                               + "; the folder's file system does not support locks, so nothing is written.");
    throw DbFileError("Таблицу " + tableForOperator(file.table(), file.path())
                           + " не удалось заблокировать для записи: " + systemErrorText(err)
                           + ". Изменение не сохранено.",
                       "Cannot lock " + where(file.table(), file.path()) + ": " + sysError(err) + ".");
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

// Journals start with their version. This program writes version 3: the
// table's device, inode and size, its layout (version, language driver,
// header and row length), the count of entries, the entries (offset,
// size, the old bytes, the new ones) and the XXH64 hash of all before it.
// Versions 1 (ending in an FNV-1a checksum) and 2 (in an XXH64 hash) hold
// the old bytes only and say nothing of the table their writer found, so
// that nothing tells whether another program changed it since: they are
// set aside, never put back.
constexpr char kJournalMagic1[8] = {'S', 'N', 'R', 'S', 'J', 'N', 'L', '1'};
constexpr char kJournalMagic2[8] = {'S', 'N', 'R', 'S', 'J', 'N', 'L', '2'};
constexpr char kJournalMagic3[8] = {'S', 'N', 'R', 'S', 'J', 'N', 'L', '3'};
constexpr size_t kJournalHead = 8 + 8 + 8 + 8 + 8 + 4;

std::string layoutStamp(uint8_t version, uint8_t languageDriver, uint32_t headerLength, uint32_t recordLength)
{
    const char bytes[8] = {char(version),           char(languageDriver),   char(uint8_t(headerLength)),
                           char(headerLength >> 8), char(uint8_t(recordLength)), char(recordLength >> 8),
                           0,                       0};
    return std::string(bytes, 8);
}

uint64_t fnv1a(std::string_view bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (char c : bytes) {
        h ^= uint8_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

// XXH64 with seed 0, as its authors define it.
uint64_t xxh64(std::string_view bytes)
{
    constexpr uint64_t P1 = 0x9E3779B185EBCA87ull, P2 = 0xC2B2AE3D27D4EB4Full, P3 = 0x165667B19E3779F9ull,
                       P4 = 0x85EBCA77C2B2AE63ull, P5 = 0x27D4EB2F165667C5ull;
    auto word = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8); // little-endian (checked in DbfFile.h)
        return w;
    };
    auto round = [](uint64_t acc, uint64_t input) { return std::rotl(acc + input * P2, 31) * P1; };
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    uint64_t h;
    if (bytes.size() >= 32) {
        uint64_t v1 = P1 + P2, v2 = P2, v3 = 0, v4 = 0 - P1;
        for (; end - p >= 32; p += 32) {
            v1 = round(v1, word(p));
            v2 = round(v2, word(p + 8));
            v3 = round(v3, word(p + 16));
            v4 = round(v4, word(p + 24));
        }
        h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
        for (uint64_t v : {v1, v2, v3, v4})
            h = (h ^ round(0, v)) * P1 + P4;
    } else {
        h = P5;
    }
    h += uint64_t(bytes.size());
    for (; end - p >= 8; p += 8)
        h = std::rotl(h ^ round(0, word(p)), 27) * P1 + P4;
    if (end - p >= 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        h = std::rotl(h ^ uint64_t(w) * P1, 23) * P2 + P3;
        p += 4;
    }
    for (; p < end; ++p)
        h = std::rotl(h ^ uint8_t(*p) * P5, 11) * P1;
    h ^= h >> 33;
    h *= P2;
    h ^= h >> 29;
    h *= P3;
    h ^= h >> 32;
    return h;
}

bool isVersion(std::string_view bytes, const char (&magic)[8])
{
    return bytes.substr(0, 8) == std::string_view(magic, 8);
}

} // namespace

uint64_t journalChecksum(std::string_view bytes)
{
    if (isVersion(bytes, kJournalMagic1))
        return fnv1a(bytes);
    return xxh64(bytes);
}

std::string journalPath(const std::string& tablePath) { return tablePath + "-journal"; }

bool journalExists(const std::string& tablePath)
{
    struct stat st {};
    return ::lstat(journalPath(tablePath).c_str(), &st) == 0;
}

void Journal::save(uint64_t offset, std::string_view before, std::string_view after)
{
    put64(m_entries, offset);
    put64(m_entries, before.size());
    m_entries += before;
    m_entries.append(after.data(), std::min(after.size(), before.size()));
    m_entries.append(before.size() - std::min(after.size(), before.size()), '\0');
    ++m_count;
}

void Journal::commitToDisk()
{
    Stamp s = m_file.stamp();
    const Layout& layout = m_file.layout();
    std::string out(kJournalMagic3, 8);
    put64(out, uint64_t(s.device));
    put64(out, uint64_t(s.inode));
    put64(out, uint64_t(s.size));
    out += layoutStamp(layout.version, layout.languageDriver, layout.headerLength, layout.recordLength);
    out.push_back(char(uint8_t(m_count)));
    out.push_back(char(uint8_t(m_count >> 8)));
    out.push_back(char(uint8_t(m_count >> 16)));
    out.push_back(char(uint8_t(m_count >> 24)));
    out += m_entries;
    put64(out, journalChecksum(out));
    std::string path = journalPath(m_file.path());
    auto refuse = [&](int err) {
        throw DbFileError("Журнал изменений таблицы " + tableForOperator(m_file.table(), m_file.path())
                              + " не удалось записать: " + systemErrorText(err) + ". Изменение не сохранено.",
                          "Cannot write the journal " + shown(path) + " of table '" + shown(m_file.table())
                              + "': " + sysError(err) + ".");
    };
    // A new file only: never through a link planted under the journal's
    // name; in a folder set up for a group, the group's as well, so that
    // another operator's program can put it back and remove it.
    int fd = createNewFile(path, O_WRONLY, 0644);
    if (fd < 0)
        refuse(errno);
    int err = 0;
    try {
        writeAll(fd, out.data(), out.size(), 0);
    } catch (const WriteFailure& failure) {
        err = failure.error;
    }
    if (err != 0) {
        ::close(fd);
    } else if (g_ops->syncJournal(fd) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(path.c_str());
        refuse(err);
    }
    crashPoint("journal-written");
}

void Journal::finish()
{
    crashPoint("rows-changed");
    std::string path = journalPath(m_file.path());
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        int err = errno;
        throw DbFileError("Журнал изменений таблицы " + tableForOperator(m_file.table(), m_file.path())
                              + " не удалось удалить: " + systemErrorText(err)
                              + ". Изменение не сохранено: оно будет отменено, когда таблицу откроют снова.",
                          "Cannot remove the journal " + path + " of table '" + m_file.table() + "': " + sysError(err)
                              + "; the change will be undone when the table is next opened.");
    }
}

namespace {

// Moves a journal that cannot be applied out of the way, so that the
// table opens again, and says so once. The name is the first of
// ".unapplied", ".unapplied-2", ... that is free, however many there are;
// a journal set aside never replaces another.
[[noreturn]] void setAside(const TableFile& file, const std::string& path, const std::string& reason)
{
    std::string target;
    int err = 0;
    for (unsigned n = 1; n != 0; ++n) {
        target = path + ".unapplied" + (n > 1 ? "-" + std::to_string(n) : std::string());
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            err = 0;
            break;
        }
        err = errno;
        if (err == EEXIST)
            continue;
        if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
            break;
        // A file system without that kind of rename: the name looked at first.
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) {
            err = EEXIST;
            continue;
        }
        err = ::rename(path.c_str(), target.c_str()) == 0 ? 0 : errno;
        break;
    }
    if (err != 0)
        throw DbFileError("Журнал изменений «" + shown(path) + "» таблицы " + tableForOperator(file.table(), file.path())
                              + " не подходит к таблице, и его не удалось переименовать: " + systemErrorText(err)
                              + ". Уберите его из папки.",
                          "The journal " + shown(path) + " of table '" + shown(file.table()) + "' cannot be applied ("
                              + reason + ") and cannot be set aside: " + sysError(err) + "; move it away by hand.");
    throw DbFileError("Журнал изменений таблицы " + tableForOperator(file.table(), file.path())
                          + " не подходит к таблице и отложен как «" + shown(target)
                          + "». Изменение, которое записывалось, когда программа остановилась, могло остаться "
                            "неполным: проверьте последние изменения таблицы.",
                      "The journal " + shown(path) + " of table '" + shown(file.table()) + "' could not be applied ("
                          + reason + "); it was set aside as " + shown(target)
                          + ". The change that was under way when a program stopped may be left half done.");
}

[[noreturn]] void journalUnusable(const TableFile& file, const std::string& path, const char* action, int err)
{
    throw DbFileError("Журнал изменений «" + shown(path) + "» таблицы " + tableForOperator(file.table(), file.path())
                          + " не удалось " + (std::strcmp(action, "read") == 0 ? "прочитать" : "удалить") + ": "
                          + systemErrorText(err) + ".",
                      std::string("Cannot ") + action + " the journal " + shown(path) + " of table '"
                          + shown(file.table()) + "': " + sysError(err) + ".");
}

// Whether the table's bytes are what a writer leaves in a place it
// saved: the new bytes up to some point (all, or none) and the old ones
// after it.
bool asTheWriterLeftThem(std::string_view now, std::string_view before, std::string_view after)
{
    size_t k = 0;
    while (k < now.size() && now[k] == after[k])
        ++k;
    return now.substr(k) == before.substr(k);
}

} // namespace

void recoverJournal(const TableFile& file)
{
    std::string path = journalPath(file.path());
    struct stat ls {};
    if (::lstat(path.c_str(), &ls) != 0)
        return;
    if (!S_ISREG(ls.st_mode))
        setAside(file, path, "it is not a file");
    Stamp s = file.stamp();
    // What a writer of this table can have saved: every row once, old and
    // new, with the entry heads, and the header state.
    uint64_t cap = 17 * uint64_t(s.size) + (1u << 20);
    if (uint64_t(ls.st_size) > cap)
        setAside(file, path, "it is larger than any journal of this table");
    int fd = openPlainFile(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return;
        if (errno == ENODEV || errno == ELOOP)
            setAside(file, path, "it is not a file");
        journalUnusable(file, path, "read", errno);
    }
    std::string data(size_t(ls.st_size), '\0');
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    data.resize(got);
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const bool known = isVersion(data, kJournalMagic1) || isVersion(data, kJournalMagic2) || isVersion(data, kJournalMagic3);
    // A journal of a version this program does not know may hold bytes to
    // put back: it is kept for whoever can read it.
    if (data.size() >= 8 && data.compare(0, 7, kJournalMagic3, 7) == 0 && !known)
        setAside(file, path, "it was written by a version of the program that this one does not know");
    // A journal cut short or not ours to read: its writer died before it
    // touched the table.
    bool complete = data.size() >= kJournalHead + 8 && known
        && get64(p + data.size() - 8) == journalChecksum(std::string_view(data).substr(0, data.size() - 8));
    if (!complete) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            journalUnusable(file, path, "remove", errno);
        return;
    }
    if (!isVersion(data, kJournalMagic3))
        setAside(file, path, "it was written by an earlier version of the program, which did not record the table "
                             "as its writer found it");
    if (get64(p + 8) != uint64_t(s.device) || get64(p + 16) != uint64_t(s.inode))
        setAside(file, path, "it was written for another file");
    const uint64_t tableSize = uint64_t(s.size);
    if (get64(p + 24) != tableSize)
        setAside(file, path, "the table was changed after it was written: its writer saw "
                                 + std::to_string(get64(p + 24)) + " bytes, the table holds "
                                 + std::to_string(tableSize));
    unsigned char head[kHeaderSize];
    preadAll(file.fd(), reinterpret_cast<char*>(head), sizeof head, 0, file);
    if (std::memcmp(data.data() + 32, layoutStamp(head[0], head[29], get16(head + 8), get16(head + 10)).data(), 8) != 0)
        setAside(file, path, "the table's header was changed after it was written");
    struct Entry {
        uint64_t offset;
        uint64_t size;
        size_t at; // of the old bytes; the new ones follow
    };
    std::vector<Entry> entries;
    uint32_t count = get32(p + 40);
    size_t pos = kJournalHead;
    size_t end = data.size() - 8;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - pos < 16)
            setAside(file, path, "its entries run past its end");
        Entry e{get64(p + pos), get64(p + pos + 8), pos + 16};
        if (e.size > (end - e.at) / 2)
            setAside(file, path, "its entries run past its end");
        if (e.offset > tableSize || e.size > tableSize - e.offset)
            setAside(file, path, "it names bytes outside the table");
        entries.push_back(e);
        pos = e.at + 2 * size_t(e.size);
    }
    if (pos != end)
        setAside(file, path, "it holds more than its entries");
    // Only on the table as its writer left it: a change made since by a
    // program that keeps no locks stays.
    std::string now;
    for (const Entry& e : entries) {
        now.resize(size_t(e.size));
        preadAll(file.fd(), now.data(), now.size(), e.offset, file);
        std::string_view before(data.data() + e.at, size_t(e.size));
        std::string_view after(data.data() + e.at + e.size, size_t(e.size));
        if (!asTheWriterLeftThem(now, before, after))
            setAside(file, path, "the table was changed after it was written: the bytes at offset "
                                     + std::to_string(e.offset) + " are neither those its writer found nor those it wrote");
    }
    for (const Entry& e : entries)
        file.writeAt(e.offset, data.data() + e.at, size_t(e.size));
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        journalUnusable(file, path, "remove", errno);
}

} // namespace plat::dbf
