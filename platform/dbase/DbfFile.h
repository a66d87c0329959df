#pragma once
// dBase III/IV table files: the header, the encoding of field values, the
// file lock and the write journal. Internal to the table access layer.
//
// File layout: a 32-byte header (version, date of last change, row count,
// header length, row length, language driver at byte 29), one 32-byte
// descriptor per column, 0x0D, then the rows (a deletion flag, ' ' or
// '*', followed by the fields as fixed-width text) and a final 0x1A.
// Bytes 16-19 of the header (reserved for multi-user dBase) hold a change
// counter that this engine raises on every write, so that its lookup
// cache notices changes made by other processes.
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "platform/core/DateTime.h"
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

// An upper-case ASCII name of up to 15 characters packed with its length
// into 16 bytes, so that a name given in any letter case is compared with
// a column's in two word comparisons.
struct ShortKey {
    uint64_t low = ~0ull; // the default is no name's: it equals no packed name
    uint64_t high = ~0ull;
    bool operator==(const ShortKey&) const = default;
    // false for a longer or non-ASCII name.
    static bool pack(std::string_view name, ShortKey& key);
};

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
    // Field i's name packed, where its name finds field i (the first of
    // two equal names) and packs; otherwise a key no name packs to.
    std::vector<ShortKey> shortKeys;

    int findField(std::string_view name) const; // -1 when none; any letter case
    void indexNames();
    bool sameColumns(const Layout& other) const;
};

// Upper-case form of a column or table name for lookups.
std::string nameKey(std::string_view name);
// The same without allocating for a short ASCII name: the key in buffer
// (or in spare, for other names).
std::string_view nameKey(std::string_view name, char (&buffer)[32], std::string& spare);

// ---- values -------------------------------------------------------------
// Decoding never throws for an empty field: it reports null. Malformed
// contents raise DbValueError naming the column and the table.

struct Context {                // for messages
    std::string_view table;
    std::string_view column;
};

// Bytes of a file as they can stand in a message: control bytes (a zero
// byte among them, which would end the message) written \xNN.
std::string shown(std::string_view raw);

bool isBlank(std::string_view raw);
std::string decodeChar(std::string_view raw, const TextEncoding& encoding); // trailing blanks dropped
bool decodeNumber(std::string_view raw, double& value, const Context& ctx); // false: empty

static_assert(std::endian::native == std::endian::little, "the first bytes of a word are its lowest");

// Where the text of a field starts after its blanks (or zero bytes):
// numbers stand at the right of their field, so these are passed eight
// at a time. A byte of a word xor-ed with blanks, its 0x20 bit cleared,
// is zero exactly for a blank or a zero byte; the lowest other one is
// the first non-blank.
[[gnu::always_inline]] inline size_t firstNonBlank(std::string_view raw)
{
    size_t b = 0;
    for (; raw.size() - b >= 8; b += 8) {
        uint64_t eight = 0;
        std::memcpy(&eight, raw.data() + b, 8);
        const uint64_t other = (eight ^ 0x2020202020202020ull) & 0xDFDFDFDFDFDFDFDFull;
        if (other != 0)
            return b + size_t(std::countr_zero(other)) / 8;
    }
    while (b < raw.size() && (raw[b] == ' ' || raw[b] == '\0'))
        ++b;
    return b;
}

// A NUMBER field in the forms this engine writes for whole numbers and
// short fractions: an optional minus, then at most 15 digits with one
// decimal point (or comma) between them, blanks around. The digits make a
// whole number below 2^53 and the power of ten is exact, so the one
// division rounds as the full conversion does: the same double as
// decodeNumber, bit for bit. False for any other field (empty ones too),
// which decodeNumber reads (it takes this way first).
[[gnu::always_inline]] inline bool decodeShortNumber(std::string_view raw, double& value)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = raw.data() + firstNonBlank(raw);
    const char* end = raw.data() + raw.size();
    while (end > p && (end[-1] == ' ' || end[-1] == '\0'))
        --end;
    if (p == end)
        return false;
    const bool negative = *p == '-';
    p += negative;
    uint64_t digits = 0;
    int count = 0;
    int point = -1; // digits before the decimal point, once passed
    for (; p < end; ++p) {
        const unsigned d = unsigned(uint8_t(*p)) - '0';
        if (d < 10) {
            digits = digits * 10 + d;
            ++count;
        } else if ((*p == '.' || *p == ',') && point < 0 && count > 0) {
            point = count;
        } else {
            return false;
        }
    }
    if (count == 0 || count > 15 || point == count)
        return false;
    double v = double(digits);
    if (point >= 0)
        v /= kPowersOfTen[count - point];
    value = negative ? -v : v;
    return true;
}
bool decodeDate(std::string_view raw, TDateTime& value, const Context& ctx);
bool decodeLogical(std::string_view raw, bool& value);

// Encoders write exactly field.width bytes at out.
void encodeChar(std::string_view utf8, const Field& field, char* out, const Context& ctx);
void encodeNumber(double value, const Field& field, char* out, const Context& ctx);
// A whole number into a NUMBER column of the engine's own shape, N(24,15):
// its digits right-aligned, as encodeNumber writes it. False (nothing
// written) for a column of another shape. Inline: a new questionnaire sets
// some 150 of them.
inline bool encodeWholeNumber(int64_t value, const Field& field, char* out)
{
    if (field.width != uint32_t(kNumberWidth) || field.decimals != uint32_t(kNumberDecimals))
        return false;
    static constexpr char kBlanks[kNumberWidth + 1] = "                        ";
    static_assert(sizeof kBlanks == kNumberWidth + 1 && kBlanks[kNumberWidth - 1] == ' ');
    std::memcpy(out, kBlanks, kNumberWidth);
    // At most 19 digits and the sign: they fit the 24 characters.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    char* at = out + kNumberWidth;
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--at = '-';
    return true;
}
void encodeDate(TDateTime value, const Field& field, char* out, const Context& ctx);
void encodeLogical(bool value, const Field& field, char* out);
void encodeBlank(const Field& field, char* out);

// ---- files ---------------------------------------------------------------

// Identity and state of a table file, for the lookup cache.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    uint32_t rowCount = 0;
    uint32_t changeCounter = 0;
    bool operator==(const Stamp&) const = default;
};

// An open table file. Readers open it read-only and lock it shared for
// each read; writers open it read-write and lock it exclusively for one
// statement.
class TableFile {
public:
    // Throws DbFileError when the file cannot be opened. Does not read the
    // header yet. found: what stat() of the path just said, when the
    // caller has it.
    //
    // A table file on a local disk is not closed at once: its descriptor
    // is kept for the next statement of this process on that path, which
    // takes it only when the path still leads to that very file (device
    // and inode; the open descriptor keeps the inode from going to another
    // file) with the same permissions and owner. Everything a statement
    // reads (size, header, rows) is read anew from the descriptor under
    // the statement's lock, as from a new one.
    TableFile(std::string path, std::string table, bool forWrite, const struct stat* found = nullptr);
    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    const std::string& path() const { return m_path; }
    const std::string& table() const { return m_table; }
    int fd() const { return m_fd; }
    bool local() const { return m_local; } // on a local disk
    // Its descriptor is closed with it, not kept (a dropped table).
    void closeAfterUse() { m_keep = false; }
    // Held under an exclusive lock across statements (DbTableLock): a
    // FileLock on it neither locks nor forgets what readHeader saw, since
    // no other program can write it meanwhile.
    void setHeld(bool held) { m_held = held; }
    bool held() const { return m_held; }

    // Reads and checks the header (the caller holds a lock). Throws
    // DbFileError naming the file when it is damaged or truncated.
    void readHeader();
    const Layout& layout() const { return *m_layout; }
    std::shared_ptr<const Layout> sharedLayout() const { return m_layout; }
    uint32_t rowCount() const { return m_rowCount; }
    uint32_t changeCounter() const { return m_changeCounter; }
    // fstat + header state. Under the lock readHeader ran under, and until
    // the file is written, the fstat readHeader made stands for it.
    Stamp stamp() const;

    // Reads rows [first, first + count) into buffer (count * recordLength bytes).
    void readRows(uint32_t first, uint32_t count, char* buffer) const;
    // Rows [first, first + count) in part (the caller holds a lock): of
    // each its deletion flag and bytes [from, to), one row after the other
    // in out (1 + to - from bytes a row), taken from a mapping of the file
    // instead of copying whole rows. false, with nothing read, where they
    // cannot be read that way: a file on a network share, a file holding
    // fewer rows, a mapping refused, or a file cut short while it was read
    // (by a program that keeps no locks); readRows then says what is wrong.
    bool readRowSpans(uint32_t first, uint32_t count, uint32_t from, uint32_t to, char* out) const;

    // Writers (exclusive lock held): raw writes, header update.
    void writeAt(uint64_t offset, const char* data, size_t size) const;
    // Header bytes 1-19 (date of last change, row count, change counter):
    // as readHeader or the last write left them, else read.
    std::string headerState() const;
    // Writes the date of last change, the row count and the change counter
    // raised by `raises` (one per statement that changed the table).
    void writeHeaderState(uint32_t rowCount, uint32_t raises = 1);
    // The header bytes 1-19 that writeHeaderState would write now, and
    // their writing (for a journal, which records them first).
    std::string nextHeaderState(uint32_t rowCount, uint32_t raises) const;
    void writeHeaderState(const std::string& state, uint32_t rowCount, uint32_t raises);
    uint64_t rowOffset(uint32_t row) const {
        return uint64_t(m_layout->headerLength) + uint64_t(row) * m_layout->recordLength;
    }

private:
    friend class FileLock;
    // What readHeader saw holds only while its lock is held and nothing
    // was written; a lock taken or given up, or a write, forgets it.
    void forgetState() const { m_stateKnown = m_headKnown = false; }
    void rememberState(const struct stat& st, const unsigned char* head);
    const TextEncoding* cpgEncoding() const;
    void open(bool forWrite, const struct stat* found);
    void checkRowCount(uint32_t rows, const Layout& layout, const struct stat& st) const;
    std::string m_path;
    std::string m_table;
    int m_fd = -1;
    bool m_forWrite = false;
    bool m_keep = false;               // its descriptor may serve the next statement
    bool m_local = false;              // on a local disk
    bool m_held = false;
    struct stat m_opened {};           // fstat when it was opened
    std::shared_ptr<const Layout> m_layout = std::make_shared<const Layout>();
    uint32_t m_rowCount = 0;
    uint32_t m_changeCounter = 0;
    mutable bool m_stateKnown = false;
    mutable Stamp m_knownStamp;        // fstat of readHeader (size, time, identity)
    mutable bool m_headKnown = false;
    mutable unsigned char m_knownState[19] {}; // header bytes 1-19 as read or written
};

// The table as the operator reads it: its name and its file.
std::string tableForOperator(std::string_view table, std::string_view path);
// Refuses a write to a table whose name is a symbolic link: nothing is
// written through a link, which could lead into another account's file.
[[noreturn]] void refuseLink(std::string_view table, std::string_view path);

// Closes the kept descriptors of that file (a dropped table).
void closeKeptFiles(dev_t device, ino_t inode);

// The table's lock (FileOps::lock) held for a scope. Waits up to 10
// seconds for another program's, then throws DbFileError saying the table
// is busy. Where the file system has no locks an exclusive lock is
// refused (DbFileError naming the table and saying so) and a shared one
// goes on without a lock. Nothing on a held table (its exclusive lock is
// already there).
class FileLock {
public:
    FileLock(const TableFile& file, bool exclusive);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    const TableFile& m_file;
    int m_fd;
    bool m_held;
};

// The header bytes of a new, empty table with these columns.
std::string newTableImage(const std::vector<Field>& fields);
// Fills offsets and keys of column definitions; checks names and widths.
void completeLayout(std::vector<Field>& fields, std::string_view table);

// ---- journal ------------------------------------------------------------
// Before a writer changes bytes in place it saves their old contents, and
// the bytes it is going to write, to "<file>-journal"; when the statement
// is done it removes the journal. A journal found later belongs to a
// writer that died: its old bytes are put back (a journal cut short is
// simply removed, the table was not yet touched). It is put back only on
// the table as its writer left it: the size and the header's layout the
// writer saw, and in each place it saved either the old bytes, the new
// ones, or the new ones up to some byte and the old ones after it. A
// table changed since (by a program that keeps no locks) keeps its
// changes and the journal is set aside.

std::string journalPath(const std::string& tablePath);
// The checksum that ends a journal, over all the bytes before it, as the
// journal's version (its first eight bytes) takes it: journals of the
// first version, which earlier programs wrote, are still read.
uint64_t journalChecksum(std::string_view bytes);

class Journal {
public:
    explicit Journal(const TableFile& file) : m_file(file) {}
    // The bytes at offset (read under the same lock) and those the writer
    // is going to write there.
    void save(uint64_t offset, std::string_view before, std::string_view after);
    void commitToDisk();                     // writes the journal file
    void finish();                           // removes it
private:
    const TableFile& m_file;
    std::string m_entries;
    uint32_t m_count = 0;
};

// Restores from a journal left by a dead writer (exclusive lock held), or
// by a statement of this process whose write failed. A journal cut short
// is removed (the table was not yet touched); one that belongs to another
// file, names bytes outside the table, does not fit the table as it is
// now, or is not a plain file is set aside as
// "<file>-journal.unapplied" (or ".unapplied-2", ...) and DbFileError
// says so, once.
void recoverJournal(const TableFile& file);
// True when the table has a journal (or anything under its name) to recover.
bool journalExists(const std::string& tablePath);

// ---- file operations ------------------------------------------------------
// The calls through which the engine locks and writes table and journal
// files. The system's are used unless a test installs its own (in the
// manner of a test VFS) to make a lock, a write or a journal sync fail on
// purpose. Each returns as the system call does: -1 with errno set.
class FileOps {
public:
    virtual ~FileOps() = default;
    // A lock on the whole open file, not waiting: shared or exclusive; a
    // lock held elsewhere gives EWOULDBLOCK (or EAGAIN, EACCES).
    virtual int lock(int fd, bool exclusive);
    virtual int unlock(int fd);
    virtual ssize_t pwrite(int fd, const void* data, size_t size, off_t offset);
    // The journal's bytes handed on to the file system before the table is
    // touched, the descriptor closed: on a network share the bytes go to
    // the server on close, which reports what it refused; a local disk
    // needs nothing more against a killed process.
    virtual int syncJournal(int fd);
};
FileOps& fileOps();
// A write the file system refused, with its errno.
struct WriteFailure {
    int error;
};
// Writes the bytes at offset through the file operations, going on after
// a short write; WriteFailure when a write is refused.
void writeAll(int fd, const char* data, size_t size, uint64_t offset);
// The refusal of a write whose table lock could not be taken for another
// reason than another program holding it (a file system without locks).
[[noreturn]] void refuseUnlocked(const TableFile& file, int err);
// Installs the operations of a test (nullptr: the system's again).
void setFileOps(FileOps* ops);

// ---- crash points (tests) ----------------------------------------------
// Called at the points where an interrupted writer leaves the file in an
// intermediate state; tests make the process die there.
// How long a statement waits for a lock held by another process (tests
// shorten it).
void setLockTimeoutMs(int ms);

using CrashPointHandler = void (*)(const char* point);
void setCrashPointHandler(CrashPointHandler handler);
void crashPoint(const char* point);

} // namespace plat::dbf
