#include "platform/dbase/DbStatement.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Errors.h"
#include "platform/core/SharedFile.h"
#include "platform/dbase/DbTables.h"

namespace plat::db {

std::string requireFolder(DbConnection* connection)
{
    if (!connection)
        throw DbError("The statement has no connection to run on.");
    if (!connection->connected())
        connection->open();
    return connection->dataSource();
}

// Removes a table file, and its journal, under the table's exclusive lock
// (a table this account may not write, under a shared one, which keeps
// every writer out as well): no statement of another program is under
// way on it, and none that waited for it writes into the removed file.
void removeTable(const std::string& path, const std::string& table, const struct stat* found)
{
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode))
        dbf::refuseLink(table, path);
    for (int attempt = 0;; ++attempt) {
        std::optional<TableFile> file;
        bool exclusive = true;
        try {
            file.emplace(path, table, true, found);
        } catch (const DbFileError&) {
            file.emplace(path, table, false, found);
            exclusive = false;
        }
        found = nullptr;
        file->closeAfterUse();
        dbf::FileLock lock(*file, exclusive);
        if (!pathStillNames(path, *file)) {
            if (attempt < 8)
                continue; // replaced meanwhile: the file it names now
            throw DbFileError("Таблицу " + dbf::tableForOperator(table, path)
                                  + " не удалось удалить: другая программа снова и снова заменяет её файл.",
                              "Cannot remove " + dbf::tableForLog(table, path) + ": another program keeps replacing it.");
        }
        dbf::Stamp s = file->stamp();
        if (::unlink(path.c_str()) != 0) {
            int err = errno;
            throw DbFileError("Таблицу " + dbf::tableForOperator(table, path) + " не удалось удалить: "
                                  + systemErrorText(err) + ".",
                              "Cannot remove " + dbf::tableForLog(table, path) + ": " + dbf::sysError(err) + ".");
        }
        ::unlink(dbf::journalPath(path).c_str());
        dbf::IndexCache::instance().forget(s.device, s.inode);
        dbf::closeKeptFiles(s.device, s.inode);
        return;
    }
}

namespace {

// The columns of a "create table" statement, as the engine makes them.
std::vector<Field> newColumns(const sql::Statement& st)
{
    std::vector<Field> fields;
    for (const auto& c : st.columns) {
        Field f;
        f.name = c.name;
        f.type = c.type;
        if (c.type == 'C') {
            if (c.width < 1 || c.width > dbf::kMaxCharWidth)
                throw DbSyntaxError("Column " + c.name + " of table '" + st.table + "': a CHAR column holds 1 to "
                                    + std::to_string(dbf::kMaxCharWidth) + " characters.");
            f.width = uint32_t(c.width);
        } else if (c.type == 'D') {
            f.width = 8;
        } else {
            f.width = dbf::kNumberWidth;
            f.decimals = dbf::kNumberDecimals;
        }
        fields.push_back(std::move(f));
    }
    dbf::completeLayout(fields, st.table);
    return fields;
}

// The new table's file (image: its bytes) put in place whole.
void writeNewTable(const std::string& folder, const std::string& file, const sql::Statement& st,
                   const std::string& image)
{
    // Written under a temporary name and put in place in one step, so the
    // table either exists whole or not at all.
    static std::atomic<unsigned> serial{0};
    std::string path = joinPath(folder, file);
    std::string temp = joinPath(folder, "." + file + ".new-" + std::to_string(::getpid()) + "-"
                                            + std::to_string(serial.fetch_add(1)));
    // A new file, never through a link, shared with the folder's group
    // where the folder is set up for one.
    auto refuse = [&](int err) {
        throw DbFileError("Таблицу «" + st.table + "» не удалось создать в папке «" + folder + "»: "
                              + systemErrorText(err) + ".",
                          "Cannot create table '" + st.table + "' in the folder '" + folder + "': "
                              + dbf::sysError(err) + ".");
    };
    int fd = createNewFile(temp, O_WRONLY, 0666);
    if (fd < 0)
        refuse(errno);
    int err = 0;
    try {
        dbf::writeAll(fd, image.data(), image.size(), 0);
    } catch (const dbf::WriteFailure& failure) {
        err = failure.error;
    }
    ::close(fd);
    dbf::crashPoint("table-written");
    if (err == 0) {
        ::unlink(dbf::journalPath(path).c_str()); // left by an earlier table of that name
        if (::link(temp.c_str(), path.c_str()) != 0)
            err = errno;
    }
    ::unlink(temp.c_str());
    if (err == EEXIST)
        throw DbError("Table '" + st.table + "' already exists in the folder '" + folder + "'.");
    if (err != 0)
        refuse(err);
}

int createTable(const std::string& folder, const sql::Statement& st)
{
    checkTableName(st.table);
    std::string file = st.table + ".dbf";
    if (!findTableFile(folder, file).empty())
        throw DbError("Table '" + st.table + "' already exists in the folder '" + folder + "'.");
    std::vector<Field> fields = newColumns(st);
    writeNewTable(folder, file, st, dbf::newTableImage(fields));
    return 0;
}

int dropTable(const std::string& folder, const sql::Statement& st, Held* held)
{
    if (heldTable(held, st.table))
        throw DbError("Table '" + st.table + "' cannot be dropped while this program holds it for a change.");
    struct stat found {};
    std::string path = requireTable(folder, st.table, found);
    removeTable(path, st.table, &found);
    return 0;
}

int insertRow(const std::string& folder, const sql::Statement& st, Held* held)
{
    std::optional<Writer> opened;
    Writer& w = openWriter(opened, folder, st.table, held);
    const Layout& layout = w.file.layout();
    if (st.values.size() != layout.fields.size())
        throw DbError("The statement gives " + std::to_string(st.values.size()) + " values for the "
                      + std::to_string(layout.fields.size()) + " columns of table '" + st.table + "'.");
    std::string record = newRow(layout.recordLength);
    for (size_t i = 0; i < layout.fields.size(); ++i)
        encodeValue(st.values[i], layout.fields[i], record.data() + layout.fields[i].offset, st.table);
    appendRow(w, std::move(record));
    return 1;
}

// Changes the rows that match the statement's condition, in place
// through the journal; returns how many match. A row the change leaves
// as it was is not written, so a statement that changes nothing leaves
// the file as it was, header included.
template <class Change>
int changeMatchingRows(Writer& w, const sql::Statement& st, Change change)
{
    const Layout& layout = w.file.layout();
    Match match = makeMatch(layout, *st.where, st.table);
    std::vector<dbf::RowChange> changes;
    int matched = 0;
    // Each row as findRows read it under this lock.
    findRows(w.file, match, [&](uint32_t row, const char* record) {
        ++matched;
        dbf::RowChange c;
        c.row = row;
        c.before.assign(record, layout.recordLength);
        c.after = c.before;
        change(c.after);
        if (c.after != c.before)
            changes.push_back(std::move(c));
    });
    if (!changes.empty())
        rewriteRows(w, changes);
    return matched;
}

// An update or delete statement run alone.
int changeRows(const std::string& folder, const sql::Statement& st, Held* held)
{
    std::optional<Writer> opened;
    Writer& w = openWriter(opened, folder, st.table, held);
    RowEdit edit(w.file.layout(), st);
    return changeMatchingRows(w, st, [&](std::string& record) { edit.write(record.data()); });
}

} // namespace

int executeStatement(const std::string& folder, const sql::Statement& st, Held* held)
{
    switch (st.kind) {
    case sql::Statement::CreateTable:
        return createTable(folder, st);
    case sql::Statement::DropTable:
        return dropTable(folder, st, held);
    case sql::Statement::Insert:
        return insertRow(folder, st, held);
    case sql::Statement::Update:
    case sql::Statement::Delete:
        return changeRows(folder, st, held);
    case sql::Statement::Select:
        break;
    }
    return 0;
}

} // namespace plat::db

namespace plat {

using namespace db;

void dbRemoveTableFile(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string table = endsWithDbf(name) ? name.substr(0, name.size() - 4) : name;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        if (errno == ENOENT)
            return;
        int err = errno;
        throw DbFileError("Таблицу " + dbf::tableForOperator(table, path) + " не удалось удалить: " + systemErrorText(err) + ".",
                          "Cannot remove " + dbf::tableForLog(table, path) + ": " + dbf::sysError(err) + ".");
    }
    removeTable(path, table, nullptr);
}

DbCommand::DbCommand(DbConnection* connection) : m_connection(connection) {}

int DbCommand::execute()
{
    sql::Statement st = sql::parse(m_text);
    std::string folder = requireFolder(m_connection);
    if (st.kind == sql::Statement::Select) {
        DbQuery query(m_connection);
        query.setSql(m_text);
        query.open();
        return 0;
    }
    return executeStatement(folder, st, m_connection->m_held.get());
}

} // namespace plat
