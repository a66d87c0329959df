#pragma once
// dBase III/IV table files, internal to the table access layer: an open
// table file (TableFile) with its header and rows. This header brings the
// rest of the file format with it: the header's layout (DbfHeader.h), the
// encoding of values (DbfValue.h), the lock and file operations
// (DbfLock.h) and the write journal (DbfJournal.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "platform/dbase/DbfErrors.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/DbfJournal.h"
#include "platform/dbase/DbfLock.h"
#include "platform/dbase/DbfValue.h"

namespace plat::dbf {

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
    // The header's first 32 bytes checked against the file's size, with
    // the code page they name; the columns not yet read.
    Layout headLayout(const unsigned char* head, const struct stat& st) const;
    // Takes the layout read (or known) with the row count, change counter
    // and state of the header's first 32 bytes.
    void useLayout(std::shared_ptr<const Layout> layout, const unsigned char* head, const struct stat& st);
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

// Closes the kept descriptors of that file (a dropped table).
void closeKeptFiles(dev_t device, ino_t inode);

// Opens a file of the table folder for reading without waiting on a pipe
// or a device: -1 with errno, or ENODEV when it is not a plain file.
int openPlainFile(const std::string& path, int flags, struct stat* opened = nullptr);
// Reads size bytes at offset of the table file f (descriptor fd) whole;
// DbFileError when it cannot be read or ends before them.
void preadAll(int fd, char* buffer, size_t size, uint64_t offset, const TableFile& f);

} // namespace plat::dbf
