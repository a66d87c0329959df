#include "platform/dbase/DbWriter.h"

#include <cstdint>

#include "platform/dbase/DbTables.h"

namespace plat::db {

// Whether the path still names the open table file (nobody removed or
// replaced it since it was opened). On a local disk a file that lost its
// name has no link left, which fstat tells without a look-up of the path;
// a network share may keep a removed file open under another name, so
// there the path is looked at (lstat: a link put in its place does not
// count).
bool pathStillNames(const std::string& path, const TableFile& file)
{
    struct stat open {};
    if (::fstat(file.fd(), &open) != 0)
        return false;
    if (file.local())
        return open.st_nlink > 0;
    struct stat named {};
    return ::lstat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void recoverIfNeeded(const std::string& path, const std::string& table)
{
    if (!dbf::journalExists(path))
        return;
    TableFile file(path, table, true);
    dbf::FileLock lock(file, true);
    if (pathStillNames(path, file))
        dbf::recoverJournal(file);
}

ReadLock::ReadLock(const TableFile& file)
{
    for (int attempt = 0;; ++attempt) {
        m_lock.emplace(file, false);
        if (file.held() || !dbf::journalExists(file.path()))
            return;
        m_lock.reset();
        if (attempt == 8)
            throw DbFileError("Таблица «" + file.table() + "» не читается: запись в неё прерывается снова и снова. "
                              "Повторите действие позже.",
                              "The journal of " + dbf::tableForLog(file.table(), file.path())
                                  + " reappeared after every recovery.");
        recoverIfNeeded(file.path(), file.table());
    }
}

Writer::Writer(const std::string& path, const std::string& table, const struct stat* found)
    : owner(std::make_shared<TableFile>(path, table, true, found)), file(*owner)
{
    lock.emplace(file, true);
    if (!pathStillNames(path, file))
        throw Replaced{};
    dbf::recoverJournal(file);
    file.readHeader();
    before = file.stamp();
}

Writer::Writer(std::shared_ptr<TableFile> held) : owner(std::move(held)), file(*owner)
{
    before = file.stamp();
}

void Writer::done(const std::vector<dbf::RowChange>& changes)
{
    dbf::IndexCache::instance().update(before, file.stamp(), file.layout(), file.table(), changes);
}

void refuseReplaced(const std::string& table, const std::string& path)
{
    throw DbFileError("Таблицу " + dbf::tableForOperator(table, path)
                          + " не удалось изменить: другая программа снова и снова заменяет её файл.",
                      "The file of " + dbf::tableForLog(table, path) + " kept being replaced.");
}

Writer& emplaceWriter(std::optional<Writer>& w, const std::string& path, const std::string& table,
                      const struct stat* found)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return w.emplace(path, table, found);
        } catch (const Replaced&) {
            w.reset();
            found = nullptr;
            if (attempt == 8)
                refuseReplaced(table, path);
        }
    }
}

Writer& openWriter(std::optional<Writer>& w, const std::string& folder, const std::string& table, Held* held)
{
    if (Held* h = heldTable(held, table))
        return w.emplace(h->file);
    struct stat found {};
    std::string path = requireTable(folder, table, found);
    return emplaceWriter(w, path, table, &found);
}

std::string newRow(size_t length, const std::string& from)
{
    std::string record;
    record.reserve(length + 1);
    if (from.empty())
        record.assign(length, ' ');
    else
        record = from;
    return record;
}

uint32_t appendRow(Writer& w, std::string record)
{
    record[0] = dbf::kLive;
    uint32_t row = w.file.rowCount();
    if (row == UINT32_MAX)
        throw DbFileError("В таблицу " + dbf::tableForOperator(w.file.table(), w.file.path())
                              + " больше нельзя добавить строк. Создайте новую базу данных.",
                          "Table '" + w.file.table() + "' cannot hold more rows.");
    // The row goes in past the counted rows first; only then does the
    // header count it, so an interrupted append leaves the table as it was.
    record.push_back(char(0x1A));
    w.file.writeAt(w.file.rowOffset(row), record.data(), record.size());
    record.pop_back();
    dbf::crashPoint("row-appended");
    try {
        w.file.writeHeaderState(row + 1);
    } catch (const DbError&) {
        // A header write cut short whose old bytes could not be put back
        // may count the row after all: it is marked deleted, so that the
        // statement, which fails, stores no row and its retry stores one.
        // (Past the counted rows the mark changes nothing.)
        try {
            dbf::writeAll(w.file.fd(), &dbf::kDeleted, 1, w.file.rowOffset(row));
        } catch (const dbf::WriteFailure&) {
        }
        throw;
    }
    std::vector<dbf::RowChange> changes(1);
    changes[0].row = row;
    changes[0].after = std::move(record);
    w.done(changes);
    return row;
}

void rewriteRows(Writer& w, const std::vector<dbf::RowChange>& changes, uint32_t raises)
{
    const uint32_t rowCount = w.file.rowCount();
    const std::string state = w.file.nextHeaderState(rowCount, raises); // date, row count and change counter
    dbf::Journal journal(w.file, 1 + changes.size(), state.size() + changes.size() * size_t(w.file.layout().recordLength));
    journal.save(1, w.file.headerState(), state);
    for (const auto& c : changes)
        journal.save(w.file.rowOffset(c.row), c.before, c.after);
    journal.commitToDisk();
    try {
        for (const auto& c : changes)
            w.file.writeAt(w.file.rowOffset(c.row), c.after.data(), c.after.size());
        w.file.writeHeaderState(state, rowCount, raises);
    } catch (const DbError&) {
        // A write refused part way: the old bytes go back at once, under
        // this lock; should that fail too, the journal stays for the next
        // user of the table.
        try {
            dbf::recoverJournal(w.file);
        } catch (const DbError&) {
        }
        throw;
    }
    journal.finish();
    w.done(changes);
}

} // namespace plat::db
