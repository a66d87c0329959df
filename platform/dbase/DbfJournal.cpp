#include "platform/dbase/DbfJournal.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/SharedFile.h"
#include "platform/dbase/Database.h"
#include "platform/dbase/DbfFile.h"

namespace plat::dbf {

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
        std::memcpy(&w, p, 8); // little-endian (checked in DbfValue.h)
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

Journal::Journal(const TableFile& file, size_t entries, size_t bytes) : m_file(file)
{
    // The head, each entry's offset and size, its old and new bytes, and
    // the checksum: the journal is made in one allocation.
    m_bytes.reserve(kJournalHead + 16 * entries + 2 * bytes + 8);
    m_bytes.assign(kJournalHead, '\0');
}

void Journal::save(uint64_t offset, std::string_view before, std::string_view after)
{
    put64(m_bytes, offset);
    put64(m_bytes, before.size());
    m_bytes += before;
    m_bytes.append(after.data(), std::min(after.size(), before.size()));
    m_bytes.append(before.size() - std::min(after.size(), before.size()), '\0');
    ++m_count;
}

void Journal::commitToDisk()
{
    Stamp s = m_file.stamp();
    const Layout& layout = m_file.layout();
    std::string head;
    head.reserve(kJournalHead);
    head.append(kJournalMagic3, 8);
    put64(head, uint64_t(s.device));
    put64(head, uint64_t(s.inode));
    put64(head, uint64_t(s.size));
    head += layoutStamp(layout.version, layout.languageDriver, layout.headerLength, layout.recordLength);
    head.push_back(char(uint8_t(m_count)));
    head.push_back(char(uint8_t(m_count >> 8)));
    head.push_back(char(uint8_t(m_count >> 16)));
    head.push_back(char(uint8_t(m_count >> 24)));
    m_bytes.replace(0, kJournalHead, head);
    put64(m_bytes, journalChecksum(m_bytes));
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
        writeAll(fd, m_bytes.data(), m_bytes.size(), 0);
    } catch (const WriteFailure& failure) {
        err = failure.error;
    }
    if (err != 0) {
        ::close(fd);
    } else if (fileOps().syncJournal(fd) != 0) {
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

// What a journal records of each place it saved.
struct Entry {
    uint64_t offset;
    uint64_t size;
    size_t at; // of the old bytes; the new ones follow
};

// The journal file's bytes into data; false when it is gone meanwhile.
bool readJournal(const TableFile& file, const std::string& path, const struct stat& ls, std::string& data)
{
    int fd = openPlainFile(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        if (errno == ENODEV || errno == ELOOP)
            setAside(file, path, "it is not a file");
        journalUnusable(file, path, "read", errno);
    }
    data.assign(size_t(ls.st_size), '\0');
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
    return true;
}

// Sets a complete journal aside unless it was written by this version for
// this very file, of the size and header layout the table has now.
void checkJournalTable(const TableFile& file, const std::string& path, const std::string& data, const Stamp& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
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
}

// The entries of a checked journal, each inside the journal and the table.
std::vector<Entry> journalEntries(const TableFile& file, const std::string& path, const std::string& data,
                                  uint64_t tableSize)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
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
    return entries;
}

// Only on the table as its writer left it: a change made since by a
// program that keeps no locks stays (the journal is set aside).
void checkEntries(const TableFile& file, const std::string& path, const std::string& data,
                  const std::vector<Entry>& entries)
{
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
    std::string data;
    if (!readJournal(file, path, ls, data))
        return;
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
    checkJournalTable(file, path, data, s);
    const std::vector<Entry> entries = journalEntries(file, path, data, uint64_t(s.size));
    checkEntries(file, path, data, entries);
    for (const Entry& e : entries)
        file.writeAt(e.offset, data.data() + e.at, size_t(e.size));
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        journalUnusable(file, path, "remove", errno);
}

} // namespace plat::dbf
