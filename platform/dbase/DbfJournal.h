#pragma once
// The write journal of a table, internal to the table access layer.
//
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
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::dbf {

class TableFile;

std::string journalPath(const std::string& tablePath);
// The checksum that ends a journal, over all the bytes before it, as the
// journal's version (its first eight bytes) takes it: journals of the
// first version, which earlier programs wrote, are still read.
uint64_t journalChecksum(std::string_view bytes);

class Journal {
public:
    // Room made for `entries` places of `bytes` bytes of the table in all.
    Journal(const TableFile& file, size_t entries, size_t bytes);
    // The bytes at offset (read under the same lock) and those the writer
    // is going to write there.
    void save(uint64_t offset, std::string_view before, std::string_view after);
    void commitToDisk();                     // writes the journal file
    void finish();                           // removes it
private:
    const TableFile& m_file;
    std::string m_bytes; // the journal: room for its head, then the entries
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

} // namespace plat::dbf
