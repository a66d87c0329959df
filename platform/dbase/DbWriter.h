#pragma once
// A statement's hold on its table: a reader's shared lock on a table no
// dead writer left half changed, a writer's exclusive lock with the
// recovery of a dead writer's journal and a fresh header, and the two
// ways rows are written (appended past the counted rows, or rewritten in
// place through the journal). Internal to the table access layer.
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/dbase/Database.h"
#include "platform/dbase/DbfFile.h"
#include "platform/dbase/IndexCache.h"

namespace plat {

// The table a DbTableLock holds.
struct DbConnection::Held {
    std::string table;                   // as the statements name it
    std::shared_ptr<dbf::TableFile> file; // locked exclusively, header read
    std::optional<dbf::FileLock> lock;
};

} // namespace plat

namespace plat::db {

using Held = DbConnection::Held;
using dbf::TableFile;

// The table the connection holds, when the statement names it.
inline Held* heldTable(Held* held, const std::string& table)
{
    return held && held->table == table ? held : nullptr;
}

// Whether the path still names the open table file (nobody removed or
// replaced it since it was opened).
bool pathStillNames(const std::string& path, const TableFile& file);
// Puts back what a writer that died left half done (no lock held by the caller).
void recoverIfNeeded(const std::string& path, const std::string& table);

// The shared lock of a reader, on a table no dead writer left half
// changed. A journal seen under the lock belongs to a writer that died (a
// live one keeps its exclusive lock as long as its journal exists): its
// old bytes are put back under the exclusive lock first and the shared
// lock is taken anew. Looking for the journal only before the lock would
// miss a writer that died between the look and the lock.
class ReadLock {
public:
    explicit ReadLock(const TableFile& file);

private:
    std::optional<dbf::FileLock> m_lock;
};

// A table file removed or replaced while a writer waited for its lock.
struct Replaced {};

// A table opened for one writing statement: exclusive lock, recovery,
// fresh header; or a table a DbTableLock holds, already locked and read.
struct Writer {
    std::shared_ptr<TableFile> owner;
    TableFile& file;
    std::optional<dbf::FileLock> lock;
    dbf::Stamp before;
    // Replaced: the path no longer names the file once it is locked.
    Writer(const std::string& path, const std::string& table, const struct stat* found = nullptr);
    explicit Writer(std::shared_ptr<TableFile> held);
    // Brings the lookup cache up to date with the rows written.
    void done(const std::vector<dbf::RowChange>& changes);
};

// Refuses a change to a table whose file another program replaced again
// and again while this one waited for its lock.
[[noreturn]] void refuseReplaced(const std::string& table, const std::string& path);

// The writer of the table file at path, made in w. A file removed or
// replaced while it waited for the lock is left for what the path names
// now (a removed table is then not found).
Writer& emplaceWriter(std::optional<Writer>& w, const std::string& path, const std::string& table,
                      const struct stat* found = nullptr);
// The writer of a statement on that table, made in w: the held one, else
// the file opened and locked for the statement.
Writer& openWriter(std::optional<Writer>& w, const std::string& folder, const std::string& table, Held* held);

// A new row's bytes (deletion flag included), with room for the end mark.
std::string newRow(size_t length, const std::string& from = std::string());
// Appends one row (deletion flag included) to the end of the table; its number.
uint32_t appendRow(Writer& w, std::string record);
// Rewrites rows in place through the journal; the change counter is
// raised by `raises`.
void rewriteRows(Writer& w, const std::vector<dbf::RowChange>& changes, uint32_t raises = 1);

} // namespace plat::db
