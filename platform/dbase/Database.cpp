#include "platform/dbase/Database.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/core/Convert.h"
#include "platform/core/SharedFile.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/OperatorStore.h"
#include "platform/dbase/DbfFile.h"
#include "platform/dbase/IndexCache.h"
#include "platform/dbase/SqlParser.h"

namespace plat {

using dbf::Field;
using dbf::Layout;
using dbf::TableFile;
using dbf::columnOf;
using dbf::datePart;
using dbf::parseDateText;
using dbf::parseNumberText;
using dbf::separator;

// The table a DbTableLock holds.
struct DbConnection::Held {
    std::string table;                   // as the statements name it
    std::shared_ptr<TableFile> file;     // locked exclusively, header read
    std::optional<dbf::FileLock> lock;
};

namespace {

using Held = DbConnection::Held;

// The table the connection holds, when the statement names it.
Held* heldTable(Held* held, const std::string& table)
{
    return held && held->table == table ? held : nullptr;
}

constexpr const char* kScalarColumn = "Expr1000";
constexpr size_t kChunkBytes = 256 * 1024;
// Rows read through one mapping (see DbQuery::Impl): a few megabytes, so
// that mapping costs little per row and the resident memory of a pass
// does not grow with the table.
constexpr size_t kMapWindowBytes = 4 << 20;

// ---- names and files ------------------------------------------------------

bool endsWithDbf(std::string_view name)
{
    return name.size() > 4 && sameText(name.substr(name.size() - 4), ".dbf");
}

std::string joinPath(const std::string& folder, const std::string& file)
{
    if (folder.empty() || folder.back() == '/')
        return folder + file;
    return folder + "/" + file;
}

void checkTableName(const std::string& name)
{
    bool bad = name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos;
    if (bad)
        throw DbSyntaxError("'" + name + "' is not a valid table name.");
}

std::string findFile(const std::string& folder, const std::string& fileName, struct stat& found);

// The file of the table: name + ".dbf", or the name itself when it already
// ends in ".dbf" ("ChemBase.dbf"). Empty when there is none; found gets
// what stat() said of it.
std::string findTable(const std::string& folder, const std::string& table, struct stat& found)
{
    checkTableName(table);
    std::string path = findFile(folder, table + ".dbf", found);
    if (path.empty() && endsWithDbf(table))
        path = findFile(folder, table, found);
    return path;
}

std::string requireTable(const std::string& folder, const std::string& table, struct stat& found)
{
    std::string path = findTable(folder, table, found);
    if (path.empty())
        throw DbFileError("Таблица «" + table + "» не найдена в папке «" + folder + "».",
                          "Table '" + table + "' was not found in the folder '" + folder + "'.");
    return path;
}

// A table to read: where the connection's folder is an operator's copy of
// an installed folder (a plug-in's work folder), a table it does not hold
// is read from the installed folder.
std::string requireTableToRead(const std::string& folder, const std::string& table, struct stat& found)
{
    std::string path = findTable(folder, table, found);
    if (path.empty()) {
        if (const std::string installed = installedPathOf(folder, StoreKind::Data); !installed.empty())
            path = findTable(installed, table, found);
    }
    return path.empty() ? requireTable(folder, table, found) : path;
}

// ---- values ---------------------------------------------------------------

void encodeValue(const sql::Value& v, const Field& f, char* out, std::string_view table)
{
    if (v.kind == sql::Value::Text)
        dbf::encodeText(v.text, f, out, table);
    else
        dbf::encodeNumeric(v.number, f, out, table);
}

// ---- where ------------------------------------------------------------------

// What a row must hold to match "C = value".
struct Match {
    int column = -1;
    const Field* field = nullptr;
    bool never = false;     // an empty value matches nothing
    double key = 0;         // NUMBER, DATE
    std::string text;       // CHAR, without trailing blanks
    bool logical = false;

    bool test(const char* record, std::string_view table) const
    {
        if (never || record[0] == dbf::kDeleted)
            return false;
        std::string_view raw(record + field->offset, field->width);
        switch (field->type) {
        case 'C': {
            size_t end = raw.size();
            while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
                --end;
            raw = raw.substr(0, end);
            if (raw.size() == text.size() && std::memcmp(raw.data(), text.data(), raw.size()) == 0)
                return true;
            std::string value = dbf::decodeChar(raw, *field->encoding);
            return value == text || sameText(value, text);
        }
        case 'L': {
            bool b = false;
            return dbf::decodeLogical(raw, b) && b == logical;
        }
        default: {
            double v = 0;
            return dbf::indexKey(*field, record, v, table) && v == key;
        }
        }
    }
};

Match makeMatch(const Layout& layout, const sql::Condition& c, std::string_view table)
{
    Match m;
    m.column = layout.findField(c.column);
    if (m.column < 0)
        throw DbError("В таблице «" + std::string(table) + "» нет поля «" + c.column + "».",
                          "Table '" + std::string(table) + "' has no column " + c.column + ".");
    m.field = &layout.fields[size_t(m.column)];
    const Field& f = *m.field;
    const sql::Value& v = c.value;
    switch (f.type) {
    case 'C': {
        m.text = v.kind == sql::Value::Text ? v.text : shortestDecimal(v.number, separator());
        while (!m.text.empty() && m.text.back() == ' ')
            m.text.pop_back();
        return m;
    }
    case 'N':
    case 'F':
        if (v.kind == sql::Value::Number)
            m.key = v.number;
        else if (trim(v.text).empty())
            m.never = true;
        else if (!parseNumberText(v.text, m.key))
            throw DbValueError("The " + columnOf(f, table) + " holds numbers and cannot be compared with " + c.written + ".");
        return m;
    case 'D':
        if (v.kind == sql::Value::Number)
            m.key = datePart(v.number);
        else if (trim(v.text).empty())
            m.never = true;
        else if (!parseDateText(v.text, m.key))
            throw DbValueError("The " + columnOf(f, table) + " holds dates and cannot be compared with " + c.written + ".");
        return m;
    default:
        if (v.kind == sql::Value::Number)
            m.logical = v.number != 0;
        else if (!dbf::decodeLogical(trim(v.text), m.logical))
            m.never = true;
        return m;
    }
}

uint32_t rowsPerChunk(const Layout& layout)
{
    return std::max<uint32_t>(1, uint32_t(kChunkBytes / layout.recordLength));
}

// Every live row of the file, chunk by chunk (the caller holds a lock).
template <class Visit>
void scanRows(const TableFile& file, uint32_t rowCount, Visit visit)
{
    const Layout& layout = file.layout();
    uint32_t per = rowsPerChunk(layout);
    std::vector<char> buffer(size_t(per) * layout.recordLength);
    for (uint32_t first = 0; first < rowCount; first += per) {
        uint32_t n = std::min(per, rowCount - first);
        file.readRows(first, n, buffer.data());
        for (uint32_t i = 0; i < n; ++i) {
            const char* record = buffer.data() + size_t(i) * layout.recordLength;
            if (record[0] != dbf::kDeleted)
                visit(first + i, record);
        }
    }
}

// Builds the lookup index of a NUMBER or DATE column (lock held).
void buildIndex(const TableFile& file, int column)
{
    dbf::Stamp stamp = file.stamp();
    const Field& f = file.layout().fields[size_t(column)];
    dbf::ColumnIndex index;
    index.reserve(file.rowCount());
    scanRows(file, file.rowCount(), [&](uint32_t row, const char* record) {
        double key = 0;
        if (dbf::indexKey(f, record, key, file.table()))
            index.add(key, row);
    });
    dbf::IndexCache::instance().put(stamp, column, std::move(index));
}

// Rows matching the condition, in stored order (lock held); each one's
// bytes, as read for the test, handed to matched when given.
using Matched = std::function<void(uint32_t row, const char* record)>;
using Known = std::function<bool(uint32_t row)>;
// Rows known tells of are neither read nor tested (a unit has them in memory).
std::vector<uint32_t> findRows(const TableFile& file, const Match& match, const Matched& matched = nullptr,
                               const Known& known = nullptr)
{
    std::vector<uint32_t> rows;
    if (match.never)
        return rows;
    const Layout& layout = file.layout();
    if (dbf::indexable(*match.field)) {
        auto& cache = dbf::IndexCache::instance();
        std::vector<uint32_t> candidates;
        if (!cache.lookup(file.stamp(), match.column, match.key, candidates)) {
            buildIndex(file, match.column);
            cache.lookup(file.stamp(), match.column, match.key, candidates);
        }
        std::sort(candidates.begin(), candidates.end());
        std::string record(layout.recordLength, '\0');
        for (uint32_t row : candidates) {
            if (row >= file.rowCount() || (known && known(row)))
                continue;
            file.readRows(row, 1, record.data());
            if (match.test(record.data(), file.table())) {
                if (matched)
                    matched(row, record.data());
                rows.push_back(row);
            }
        }
        return rows;
    }
    scanRows(file, file.rowCount(), [&](uint32_t row, const char* record) {
        if (!(known && known(row)) && match.test(record, file.table())) {
            if (matched)
                matched(row, record);
            rows.push_back(row);
        }
    });
    return rows;
}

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

// Puts back what a writer that died left half done (no lock held by the caller).
void recoverIfNeeded(const std::string& path, const std::string& table)
{
    if (!dbf::journalExists(path))
        return;
    TableFile file(path, table, true);
    dbf::FileLock lock(file, true);
    if (pathStillNames(path, file))
        dbf::recoverJournal(file);
}

// The shared lock of a reader, on a table no dead writer left half
// changed. A journal seen under the lock belongs to a writer that died (a
// live one keeps its exclusive lock as long as its journal exists): its
// old bytes are put back under the exclusive lock first and the shared
// lock is taken anew. Looking for the journal only before the lock would
// miss a writer that died between the look and the lock.
class ReadLock {
public:
    explicit ReadLock(const TableFile& file)
    {
        for (int attempt = 0;; ++attempt) {
            m_lock.emplace(file, false);
            if (file.held() || !dbf::journalExists(file.path()))
                return;
            m_lock.reset();
            if (attempt == 8)
                throw DbFileError("Таблица «" + file.table() + "» не читается: запись в неё прерывается снова и снова. "
                                  "Повторите действие позже.",
                                  "The journal of table '" + file.table() + "' (" + file.path()
                                      + ") reappeared after every recovery.");
            recoverIfNeeded(file.path(), file.table());
        }
    }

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
    Writer(const std::string& path, const std::string& table, const struct stat* found = nullptr)
        : owner(std::make_shared<TableFile>(path, table, true, found)), file(*owner)
    {
        lock.emplace(file, true);
        if (!pathStillNames(path, file))
            throw Replaced{};
        dbf::recoverJournal(file);
        file.readHeader();
        before = file.stamp();
    }
    explicit Writer(std::shared_ptr<TableFile> held) : owner(std::move(held)), file(*owner)
    {
        before = file.stamp();
    }
    void done(const std::vector<dbf::RowChange>& changes)
    {
        dbf::IndexCache::instance().update(before, file.stamp(), file.layout(), file.table(), changes);
    }
};

// The writer of the table file at path, made in w. A file removed or
// replaced while it waited for the lock is left for what the path names
// now (a removed table is then not found).
Writer& emplaceWriter(std::optional<Writer>& w, const std::string& path, const std::string& table,
                      const struct stat* found = nullptr)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return w.emplace(path, table, found);
        } catch (const Replaced&) {
            w.reset();
            found = nullptr;
            if (attempt == 8)
                throw DbFileError("Таблицу " + dbf::tableForOperator(table, path)
                                      + " не удалось изменить: другая программа снова и снова заменяет её файл.",
                                  "The file of table '" + table + "' (" + path + ") kept being replaced.");
        }
    }
}

// The writer of a statement on that table, made in w: the held one, else
// the file opened and locked for the statement.
Writer& openWriter(std::optional<Writer>& w, const std::string& folder, const std::string& table, Held* held)
{
    if (Held* h = heldTable(held, table))
        return w.emplace(h->file);
    struct stat found {};
    std::string path = requireTable(folder, table, found);
    return emplaceWriter(w, path, table, &found);
}

// A new row's bytes (deletion flag included), with room for the end mark.
std::string newRow(size_t length, const std::string& from = std::string())
{
    std::string record;
    record.reserve(length + 1);
    if (from.empty())
        record.assign(length, ' ');
    else
        record = from;
    return record;
}

// Appends one row (deletion flag included) to the end of the table.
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

// Rewrites rows in place through the journal; the change counter is
// raised by `raises`.
void rewriteRows(Writer& w, const std::vector<dbf::RowChange>& changes, uint32_t raises = 1)
{
    dbf::Journal journal(w.file);
    const uint32_t rowCount = w.file.rowCount();
    const std::string state = w.file.nextHeaderState(rowCount, raises); // date, row count and change counter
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

std::string requireFolder(DbConnection* connection)
{
    if (!connection)
        throw DbError("The statement has no connection to run on.");
    if (!connection->connected())
        connection->open();
    return connection->dataSource();
}

// ---- statements without a result --------------------------------------------

int createTable(const std::string& folder, const sql::Statement& st)
{
    checkTableName(st.table);
    std::string file = st.table + ".dbf";
    if (!findTableFile(folder, file).empty())
        throw DbError("Table '" + st.table + "' already exists in the folder '" + folder + "'.");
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
    std::string image = dbf::newTableImage(fields);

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
                              + std::strerror(err) + ".");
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
    return 0;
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
                              "Cannot remove table '" + table + "' (" + path + "): another program keeps replacing it.");
        }
        dbf::Stamp s = file->stamp();
        if (::unlink(path.c_str()) != 0) {
            int err = errno;
            throw DbFileError("Таблицу " + dbf::tableForOperator(table, path) + " не удалось удалить: "
                                  + systemErrorText(err) + ".",
                              "Cannot remove table '" + table + "' (" + path + "): " + std::strerror(err) + ".");
        }
        ::unlink(dbf::journalPath(path).c_str());
        dbf::IndexCache::instance().forget(s.device, s.inode);
        dbf::closeKeptFiles(s.device, s.inode);
        return;
    }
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

// What an update or delete statement writes into each row it matches:
// the same bytes at the same places in every row. Columns the statement
// names are looked up when it is made (DbError when one is missing); the
// values are turned into bytes when the first row matches (so a value a
// column cannot hold fails only when a row is to get it).
class RowEdit {
public:
    RowEdit(const Layout& layout, const sql::Statement& st) : m_st(st)
    {
        if (st.kind == sql::Statement::Delete)
            return;
        m_sets.reserve(st.assignments.size());
        size_t next = 0; // statements mostly name the columns in table order
        for (const auto& [column, value] : st.assignments) {
            dbf::ShortKey key;
            int i = next < layout.shortKeys.size() && dbf::ShortKey::pack(column, key) && layout.shortKeys[next] == key
                ? int(next)
                : layout.findField(column);
            next = size_t(i) + 1;
            if (i < 0)
                throw DbError("В таблице «" + st.table + "» нет поля «" + column + "».",
                              "Table '" + st.table + "' has no column " + column + ".");
            m_sets.emplace_back(&layout.fields[size_t(i)], &value);
        }
    }

    // Makes the bytes (may throw); then apply cannot fail.
    void prepare()
    {
        if (m_ready)
            return;
        if (m_st.kind == sql::Statement::Delete) {
            m_bytes.assign(1, dbf::kDeleted);
            m_patches.push_back({0, 0, 1});
        } else {
            size_t total = 0;
            for (const auto& set : m_sets)
                total += set.first->width;
            m_bytes.assign(total, ' ');
            m_patches.reserve(m_sets.size());
            std::vector<uint32_t> offsets;
            offsets.reserve(m_sets.size());
            size_t at = 0;
            for (const auto& [field, value] : m_sets) {
                encodeValue(*value, *field, m_bytes.data() + at, m_st.table);
                m_patches.push_back({field->offset, uint32_t(at), field->width});
                offsets.push_back(field->offset);
                at += field->width;
            }
            if (!std::is_sorted(offsets.begin(), offsets.end())) // mostly named in table order
                std::sort(offsets.begin(), offsets.end());
            m_twice = std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end();
        }
        m_ready = true;
    }

    // Writes the bytes into the row; whether that changed it.
    bool apply(std::string& record)
    {
        prepare();
        if (m_twice) { // a column set twice: only the end result counts
            std::string before = record;
            for (const Patch& p : m_patches)
                std::memcpy(record.data() + p.offset, m_bytes.data() + p.from, p.width);
            return record != before;
        }
        bool changed = false;
        for (const Patch& p : m_patches) {
            char* at = record.data() + p.offset;
            const char* bytes = m_bytes.data() + p.from;
            if (std::memcmp(at, bytes, p.width) != 0) {
                std::memcpy(at, bytes, p.width);
                changed = true;
            }
        }
        return changed;
    }

private:
    struct Patch {
        uint32_t offset; // in the row
        uint32_t from;   // in m_bytes
        uint32_t width;
    };
    std::string m_bytes; // the bytes of every patch, one after the other
    const sql::Statement& m_st;
    std::vector<std::pair<const Field*, const sql::Value*>> m_sets;
    std::vector<Patch> m_patches;
    bool m_ready = false;
    bool m_twice = false;
};

// An update or delete statement run alone.
int changeRows(const std::string& folder, const sql::Statement& st, Held* held)
{
    std::optional<Writer> opened;
    Writer& w = openWriter(opened, folder, st.table, held);
    RowEdit edit(w.file.layout(), st);
    return changeMatchingRows(w, st, [&](std::string& record) { edit.apply(record); });
}

// ---- a unit of statements -----------------------------------------------------

// The rows a unit changed: their bytes when it began and as they are now.
using Pending = std::map<uint32_t, dbf::RowChange>;

// One update or delete statement of a unit, against the rows as the
// statements before it left them. Its changes join `pending` only when
// every one of them could be made. Returns the rows it matched; `changed`
// says whether it changed any.
int unitStatement(Writer& w, const sql::Statement& st, Pending& pending, bool& changed)
{
    const Layout& layout = w.file.layout();
    RowEdit edit(layout, st);
    Match match = makeMatch(layout, *st.where, st.table);
    // The matching rows first, then the changes: nothing is changed until
    // every row is found and the values are made.
    std::vector<dbf::RowChange*> known;
    for (auto& [row, p] : pending)
        if (match.test(p.after.data(), st.table))
            known.push_back(&p);
    // Rows the unit has not changed yet are as the file holds them.
    std::vector<dbf::RowChange> fresh;
    findRows(
        w.file, match,
        [&](uint32_t row, const char* record) {
            fresh.push_back({row, std::string(record, layout.recordLength), std::string()});
        },
        [&](uint32_t row) { return pending.count(row) > 0; });
    changed = false;
    if (known.empty() && fresh.empty())
        return 0;
    edit.prepare();
    for (dbf::RowChange* p : known)
        changed = edit.apply(p->after) || changed;
    for (dbf::RowChange& c : fresh) {
        c.after = c.before;
        if (edit.apply(c.after)) {
            changed = true;
            pending.emplace(c.row, std::move(c));
        }
    }
    return int(known.size() + fresh.size());
}

// Runs the statements as one unit (see DbCommand::executeAll); `at` gets
// the position of the statement that failed.
int runUnit(const std::string& folder, const std::vector<std::string>& texts, Held* held, size_t& at)
{
    std::optional<Writer> w;
    std::string table;
    Pending pending;
    uint32_t raises = 0; // statements that changed a row: each raises the change counter
    int affected = 0;
    std::exception_ptr failure;
    for (at = 0; at < texts.size(); ++at) {
        try {
            sql::Statement st = sql::parse(texts[at]);
            if (st.kind != sql::Statement::Update && st.kind != sql::Statement::Delete)
                throw DbSyntaxError("The statement \"" + texts[at]
                                    + "\" cannot be run with others as one change: only update and delete can.");
            if (!w) {
                openWriter(w, folder, st.table, held);
                table = st.table;
            } else if (st.table != table) {
                struct stat found {};
                requireTable(folder, st.table, found);
                if (found.st_dev != w->before.device || found.st_ino != w->before.inode)
                    throw DbError("The statements run as one change must name one table; \"" + texts[at]
                                  + "\" names '" + st.table + "', the first one '" + table + "'.");
            }
            bool changed = false;
            affected += unitStatement(*w, st, pending, changed);
            raises += changed ? 1 : 0;
            dbf::crashPoint("unit-statement-done");
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    // What the statements before a failing one changed is written; a
    // statement that only undid an earlier one's change still counts, as
    // it would have written alone.
    if (w && raises > 0) {
        std::vector<dbf::RowChange> changes;
        for (auto& [row, c] : pending)
            if (c.after != c.before)
                changes.push_back(std::move(c));
        try {
            rewriteRows(*w, changes, raises);
        } catch (...) {
            at = 0; // nothing of the unit was written
            throw;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return affected;
}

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

// The value of "Data Source" in a connection text. An unquoted value runs
// to the next ";" that starts another "Key=" (so a folder may hold ";").
std::string parseDataSource(const std::string& text)
{
    auto startsKey = [&](size_t p) {
        while (p < text.size() && text[p] == ' ')
            ++p;
        size_t q = p;
        while (q < text.size() && (std::isalnum(uint8_t(text[q])) || text[q] == ' ' || text[q] == '_' || text[q] == ':'))
            ++q;
        return q > p && q < text.size() && text[q] == '=';
    };
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t p = pos;
        while (p < text.size() && text[p] == ' ')
            ++p;
        size_t eq = text.find('=', p);
        if (eq == std::string::npos)
            break;
        std::string key = trim(text.substr(p, eq - p));
        size_t v = eq + 1;
        while (v < text.size() && text[v] == ' ')
            ++v;
        std::string value;
        size_t next;
        if (v < text.size() && (text[v] == '"' || text[v] == '\'')) {
            char q = text[v];
            size_t i = v + 1;
            while (i < text.size()) {
                if (text[i] == q) {
                    if (i + 1 < text.size() && text[i + 1] == q) {
                        value.push_back(q);
                        i += 2;
                        continue;
                    }
                    break;
                }
                value.push_back(text[i++]);
            }
            next = text.find(';', i);
        } else {
            next = v;
            for (;;) {
                next = text.find(';', next);
                if (next == std::string::npos || startsKey(next + 1))
                    break;
                ++next;
            }
            value = trim(text.substr(v, next == std::string::npos ? std::string::npos : next - v));
        }
        if (sameText(key, "Data Source"))
            return value;
        if (next == std::string::npos)
            break;
        pos = next + 1;
    }
    return std::string();
}

} // namespace

// ---- public helpers -------------------------------------------------------------

std::string findTableFile(const std::string& folder, const std::string& fileName)
{
    struct stat found {};
    return findFile(folder, fileName, found);
}

namespace {

// The file a name found by a scan of its folder, per folder and name as
// asked ("/data/" + "chemrpt.dbf" -> "/data/CHEMRPT.dbf"): the next lookup
// of that name takes it again when it is still a plain file (and the name
// as asked is still none), without reading the folder. Kept small.
class FoundNames {
public:
    static FoundNames& instance()
    {
        static FoundNames names;
        return names;
    }
    std::string get(const std::string& asked)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_found.find(asked);
        return it == m_found.end() ? std::string() : it->second;
    }
    void put(const std::string& asked, const std::string& found)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_found.size() >= 64)
            m_found.clear();
        m_found[asked] = found;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, std::string> m_found;
};

std::string findFile(const std::string& folder, const std::string& fileName, struct stat& st)
{
    if (fileName.empty() || fileName.find('/') != std::string::npos)
        return std::string();
    std::string exact = joinPath(folder, fileName);
    if (::stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return exact;
    std::string known = FoundNames::instance().get(exact);
    if (!known.empty() && ::stat(known.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return known;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::string();
    std::vector<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() == fileName.size() || !std::all_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x80; }))
            if (sameText(name, fileName))
                found.push_back(name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) {
        std::string path = joinPath(folder, name);
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            FoundNames::instance().put(exact, path);
            return path;
        }
    }
    return std::string();
}

} // namespace

std::string dbQuoteName(std::string_view name)
{
    if (sql::isPlainName(name))
        return std::string(name);
    std::string out = "[";
    for (char c : name) {
        out.push_back(c);
        if (c == ']')
            out.push_back(']');
    }
    out.push_back(']');
    return out;
}

std::string sqlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out.push_back(c);
        if (c == '\'')
            out.push_back('\'');
    }
    return out;
}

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
                          "Cannot remove table '" + table + "' (" + path + "): " + std::strerror(err) + ".");
    }
    removeTable(path, table, nullptr);
}

// ---- DbConnection ---------------------------------------------------------------

DbConnection::DbConnection() = default;

DbConnection::DbConnection(std::string connectionString) : m_connectionString(std::move(connectionString)) {}

DbConnection::~DbConnection()
{
    close();
    for (DbQuery* q : std::vector<DbQuery*>(m_queries))
        q->m_connection = nullptr;
}

void DbConnection::setConnectionString(std::string connectionString)
{
    close();
    m_connectionString = std::move(connectionString);
}

std::string DbConnection::dataSource() const
{
    return m_connected ? m_folder : parseDataSource(m_connectionString);
}

void DbConnection::open()
{
    std::string folder = dataSource();
    if (folder.empty())
        throw DbFileError("Не указана папка с таблицами базы данных.",
                          "The connection names no folder of tables (Data Source).");
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw DbFileError("Папка с таблицами «" + folder + "» не найдена.",
                          "The folder of tables '" + folder + "' does not exist.");
    m_folder = folder;
    m_connected = true;
}

void DbConnection::close()
{
    for (DbQuery* q : std::vector<DbQuery*>(m_queries))
        q->connectionClosing();
    m_connected = false;
}

void DbConnection::attach(DbQuery* query)
{
    if (std::find(m_queries.begin(), m_queries.end(), query) == m_queries.end())
        m_queries.push_back(query);
}

void DbConnection::detach(DbQuery* query)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end());
}

// ---- DbQuery ------------------------------------------------------------------------

namespace {

const std::shared_ptr<const Layout>& noColumns()
{
    static const std::shared_ptr<const Layout> empty = std::make_shared<const Layout>();
    return empty;
}

} // namespace

struct DbQuery::Impl {
    bool active = false;
    std::string table;                       // as the statement names it
    std::shared_ptr<TableFile> file;         // null for a computed result
    std::shared_ptr<const Layout> layout = noColumns(); // of the file, or of the computed row
    std::vector<int> columns;                // result column -> layout field
    std::shared_ptr<const dbf::NameIndex> byName; // upper-case name -> result column

    bool allRows = true;                     // rows [0, end) of the file
    uint32_t end = 0;
    std::vector<uint32_t> rows;              // otherwise these rows
    std::string computed;                    // the one row of a computed result

    // Cursor: a row of the file (allRows) or an index into rows; -1 before
    // the first; end / rows.size() after the last.
    int64_t cur = -1;
    int64_t count = -1;                      // rows of the result, once counted
    int lastField = -1;                      // found by the last fieldByName
    int64_t lastFieldRow = -2;               // the cursor then
    int rowStart = -1;                       // found first on that row

    std::vector<char> buffer;                // rows [bufFirst, bufFirst + bufCount)
    uint32_t bufFirst = 0;
    uint32_t bufCount = 0;
    uint32_t chunkRows = 1;                  // grows while the rows are read in order
    uint32_t orderedChunks = 0;              // read one after the other

    // After the first few chunks of a pass in order, the rows of a window
    // of the file are read through a mapping that takes of each row only
    // its deletion flag and the bytes of the fields read so far (and of
    // the indexed column), far less than a wide row: the buffer then holds
    // such spans (bytes bufFrom..bufTo of each row). A field outside them
    // has its row read whole again, and so are the rows after it.
    uint32_t spanFrom = UINT32_MAX;          // of the fields read so far
    uint32_t spanTo = 0;
    bool spans = false;
    uint32_t bufFrom = 0;
    uint32_t bufTo = 0;
    bool wholeRows = false;

    // A pass over every row in order also builds the lookup index of the
    // table's first NUMBER or DATE column (its key in the tables this
    // program makes), so that the first "where ID = n" or "max(ID)" after
    // the list needs no pass of its own. Kept only when the file did not
    // change while it was read.
    int indexColumn = -1;
    uint32_t indexedUpTo = 0;
    dbf::Stamp indexStamp;
    dbf::ColumnIndex index;

    bool empty = false;                      // the result had no row when opened
    // A result of a held table is placed on its first row only when it is
    // first read or moved through: opened to append a row, it reads none.
    bool unplaced = false;
    bool appending = false;
    std::string newRecord;

    int64_t limit() const { return allRows ? int64_t(end) : int64_t(rows.size()); }
    uint32_t physical(int64_t pos) const { return allRows ? uint32_t(pos) : rows[size_t(pos)]; }

    // The bytes of a field of a row of the file.
    [[gnu::always_inline]] std::string_view fieldOfRow(uint32_t row, const Field& f)
    {
        spanFrom = std::min(spanFrom, f.offset);
        spanTo = std::max(spanTo, f.offset + f.width);
        if (file && row - bufFirst < bufCount) { // the row in the buffer (wraps below bufFirst)
            if (!spans)
                return std::string_view(buffer.data() + size_t(row - bufFirst) * layout->recordLength + f.offset,
                                        f.width);
            if (f.offset >= bufFrom && f.offset + f.width <= bufTo)
                return std::string_view(bufferRow(row - bufFirst) + 1 + (f.offset - bufFrom), f.width);
        }
        return std::string_view(bytes(row, f.offset, f.width), f.width);
    }

    // Bytes [offset, offset + width) of a row; offset 0 is its deletion flag.
    const char* bytes(uint32_t row, uint32_t offset, uint32_t width)
    {
        if (!file)
            return computed.data() + offset;
        if (row < bufFirst || row >= bufFirst + bufCount)
            load(row);
        if (spans && offset > 0 && (offset < bufFrom || offset + width > bufTo)) {
            // A field the pass had not read before: from this row on the
            // rows are read whole. The fields of this row read before came
            // from the spans, so the whole row must still hold them: a row
            // another program changed in between is refused, never handed
            // out half from before and half from after its change.
            const uint32_t from = bufFrom, to = bufTo;
            const std::string before(bufferRow(row - bufFirst), size_t(1 + to - from));
            wholeRows = true;
            chunkRows = rowsPerChunk(*layout);
            ReadLock lock(*file);
            readChunk(row, std::min<uint32_t>(chunkRows, end - row));
            const char* whole = bufferRow(row - bufFirst);
            if (whole[0] != before[0] || std::memcmp(whole + from, before.data() + 1, to - from) != 0)
                throw DbFileError("Таблица «" + table + "» изменена другой программой во время чтения. "
                                  "Повторите действие.",
                                  "Row " + std::to_string(row + 1) + " of table '" + table + "' (" + file->path()
                                      + ") was changed by another program while it was read.");
        }
        const char* r = bufferRow(row - bufFirst);
        return offset == 0 || !spans ? r + offset : r + 1 + (offset - bufFrom);
    }

    // A result of all rows that fits in one chunk is read whole, under
    // one lock: moving through it and reading it again take no lock and
    // no read of their own, and every row comes from one state of the
    // table. (A larger one is read chunk by chunk as it is passed.)
    bool readsWhole() const { return size_t(end) * layout->recordLength <= kChunkBytes; }

    const char* bufferRow(uint32_t i) const
    {
        return buffer.data() + size_t(i) * (spans ? 1 + bufTo - bufFrom : layout->recordLength);
    }

    void load(uint32_t row)
    {
        uint32_t n = 1;
        bool inSpans = false;
        if (allRows && readsWhole()) {
            ReadLock lock(*file);
            readChunk(0, end);
            return;
        }
        if (allRows) {
            // One row first (a result opened to append or to read one
            // row reads no more), then larger chunks while in order, and
            // from the third such chunk on the spans of what was read.
            if (bufCount > 0 && row == bufFirst + bufCount) {
                chunkRows = std::min(chunkRows * 8, rowsPerChunk(*layout));
                ++orderedChunks;
            } else {
                chunkRows = 1;
                orderedChunks = 0;
            }
            n = std::min<uint32_t>(chunkRows, end - row);
            inSpans = orderedChunks >= 2 && !wholeRows && spanTo > 0;
        }
        ReadLock lock(*file);
        if (!inSpans || !readSpans(row))
            readChunk(row, n);
    }

    // Rows [row, row + n) into the buffer (lock held).
    void readChunk(uint32_t row, uint32_t n)
    {
        if (buffer.size() < size_t(n) * layout->recordLength)
            buffer.resize(size_t(n) * layout->recordLength);
        bufCount = 0;
        spans = false;
        file->readRows(row, n, buffer.data());
        bufFirst = row;
        bufCount = n;
        if (indexColumn >= 0)
            indexChunk();
    }

    // The spans of the rows of a window from row on (lock held); false when
    // they are not worth it or cannot be read so (then nothing was read).
    bool readSpans(uint32_t row)
    {
        uint32_t from = spanFrom, to = spanTo;
        if (indexColumn >= 0) {
            const Field& f = layout->fields[size_t(indexColumn)];
            from = std::min(from, f.offset);
            to = std::max(to, f.offset + f.width);
        }
        const size_t stride = 1 + size_t(to - from);
        if (stride * 4 > layout->recordLength)
            return false;
        const uint32_t window = std::max<uint32_t>(1, uint32_t(kMapWindowBytes / layout->recordLength));
        const uint32_t n = std::min<uint32_t>(window, end - row);
        if (buffer.size() < size_t(n) * stride)
            buffer.resize(size_t(n) * stride);
        bufCount = 0;
        if (!file->readRowSpans(row, n, from, to, buffer.data()))
            return false;
        spans = true;
        bufFrom = from;
        bufTo = to;
        bufFirst = row;
        bufCount = n;
        if (indexColumn >= 0)
            indexChunk();
        return true;
    }

    void indexChunk()
    {
        if (bufFirst > indexedUpTo) {
            indexColumn = -1; // rows left out: no index from this pass
            index.clear();
            return;
        }
        const Field& f = layout->fields[size_t(indexColumn)];
        if (indexedUpTo == 0)
            index.reserve(end);
        try {
            for (uint32_t i = indexedUpTo - bufFirst; i < bufCount; ++i) {
                const char* rec = bufferRow(i);
                double key = 0;
                std::string_view raw(spans ? rec + 1 + (f.offset - bufFrom) : rec + f.offset, f.width);
                if (rec[0] != dbf::kDeleted && dbf::indexKey(f, raw, key, table))
                    index.add(key, bufFirst + i);
            }
        } catch (const DbError&) {
            indexColumn = -1; // the reader of that field will hear of it
            index.clear();
            return;
        }
        indexedUpTo = std::max(indexedUpTo, bufFirst + bufCount);
        if (indexedUpTo == end) {
            if (file->stamp() == indexStamp)
                dbf::IndexCache::instance().put(indexStamp, indexColumn, std::move(index));
            indexColumn = -1;
            index.clear();
        }
    }

    bool live(int64_t pos) { return bytes(physical(pos), 0, 1)[0] != dbf::kDeleted; }

    void forward(int64_t from)
    {
        int64_t n = limit();
        cur = from;
        while (cur < n && !live(cur))
            ++cur;
        if (cur > n)
            cur = n;
    }

    void backward(int64_t from)
    {
        cur = from;
        while (cur >= 0 && !live(cur))
            --cur;
        if (cur < -1)
            cur = -1;
    }

    // The cursor on the first live row, as an open without a hold places it.
    void place()
    {
        if (!unplaced)
            return;
        forward(0);
        empty = cur >= limit();
        unplaced = false;
    }

    void reset()
    {
        active = false;
        file.reset();
        layout = noColumns();
        columns.clear();
        byName.reset();
        lastField = -1;
        lastFieldRow = -2;
        rowStart = -1;
        chunkRows = 1;
        orderedChunks = 0;
        spanFrom = UINT32_MAX;
        spanTo = 0;
        spans = false;
        bufFrom = bufTo = 0;
        wholeRows = false;
        indexColumn = -1;
        indexedUpTo = 0;
        index.clear();
        rows.clear();
        computed.clear();
        // The buffer keeps its bytes for the next result (bufCount says
        // what of them is read): growing it again would fill it first.
        bufFirst = bufCount = 0;
        cur = -1;
        count = -1;
        empty = false;
        unplaced = false;
        appending = false;
        newRecord.clear();
    }
};

DbQuery::DbQuery(DbConnection* connection) : m_impl(std::make_unique<Impl>())
{
    setConnection(connection);
}

DbQuery::~DbQuery()
{
    if (m_connection)
        m_connection->detach(this);
}

void DbQuery::setConnection(DbConnection* connection)
{
    close();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

void DbQuery::connectionClosing() { close(); }

void DbQuery::clearSql()
{
    close();
    m_sql.clear();
}

void DbQuery::addSql(const std::string& line)
{
    close();
    m_sql.push_back(line);
}

void DbQuery::setSql(const std::string& text)
{
    close();
    m_sql.assign(1, text);
}

std::string DbQuery::sqlText() const
{
    std::string text;
    for (size_t i = 0; i < m_sql.size(); ++i) {
        if (i > 0)
            text.push_back(' ');
        text += m_sql[i];
    }
    return text;
}

void DbQuery::open()
{
    close();
    std::string text = sqlText();
    sql::Statement st = sql::parse(text);
    if (st.kind != sql::Statement::Select)
        throw DbSyntaxError("The statement \"" + text + "\" returns no rows; it cannot be opened as a query.");
    std::string folder = requireFolder(m_connection);
    // A held table is read as it is held: locked, its header read.
    Held* held = heldTable(m_connection->m_held.get(), st.table);
    std::shared_ptr<TableFile> file;
    if (held) {
        file = held->file;
    } else {
        struct stat found {};
        std::string path = requireTableToRead(folder, st.table, found);
        file = std::make_shared<TableFile>(path, st.table, false, &found);
    }

    Impl& q = *m_impl;
    {
        ReadLock lock(*file);
        if (!held)
            file->readHeader();
        const Layout& layout = file->layout();
        std::optional<Match> match;
        if (st.where)
            match = makeMatch(layout, *st.where, st.table);
        if (st.projection == sql::Statement::MaxOf) {
            int column = layout.findField(st.column);
            if (column < 0)
                throw DbError("В таблице «" + st.table + "» нет поля «" + st.column + "».",
                          "Table '" + st.table + "' has no column " + st.column + ".");
            const Field& f = layout.fields[size_t(column)];
            if (!dbf::indexable(f))
                throw DbError("max() needs a NUMBER or DATE column; " + f.name + " of table '" + st.table + "' is not one.");
            bool any = false;
            double max = 0;
            if (match) {
                for (uint32_t row : findRows(*file, *match)) {
                    std::string record(layout.recordLength, '\0');
                    file->readRows(row, 1, record.data());
                    double v = 0;
                    if (dbf::indexKey(f, record.data(), v, st.table) && (!any || v > max)) {
                        max = v;
                        any = true;
                    }
                }
            } else {
                auto& cache = dbf::IndexCache::instance();
                if (!cache.maximum(file->stamp(), column, any, max)) {
                    buildIndex(*file, column);
                    cache.maximum(file->stamp(), column, any, max);
                }
            }
            // The one column of the result, made once per type.
            auto scalarLayout = [](char type) {
                auto computedLayout = std::make_shared<Layout>();
                Field out;
                out.name = kScalarColumn;
                out.key = dbf::nameKey(out.name);
                out.type = type;
                out.width = type == 'D' ? 8 : dbf::kNumberWidth;
                out.decimals = type == 'D' ? 0 : dbf::kNumberDecimals;
                out.offset = 1;
                computedLayout->fields.push_back(out);
                computedLayout->recordLength = 1 + out.width;
                computedLayout->indexNames();
                return std::shared_ptr<const Layout>(std::move(computedLayout));
            };
            static const std::shared_ptr<const Layout> dateLayout = scalarLayout('D');
            static const std::shared_ptr<const Layout> numberLayout = scalarLayout('N');
            std::shared_ptr<const Layout> computedLayout = f.type == 'D' ? dateLayout : numberLayout;
            const Field& out = computedLayout->fields[0];
            q.computed.assign(computedLayout->recordLength, ' ');
            if (any) {
                dbf::Context ctx{st.table, out.name};
                if (out.type == 'D')
                    dbf::encodeDate(max, out, q.computed.data() + 1, ctx);
                else
                    dbf::encodeNumber(max, out, q.computed.data() + 1, ctx);
            }
            q.layout = std::move(computedLayout);
            q.columns.push_back(0);
            q.allRows = false;
            q.rows.push_back(0);
        } else {
            q.layout = file->sharedLayout();
            if (st.projection == sql::Statement::OneColumn) {
                int column = layout.findField(st.column);
                if (column < 0)
                    throw DbError("В таблице «" + st.table + "» нет поля «" + st.column + "».",
                          "Table '" + st.table + "' has no column " + st.column + ".");
                q.columns.push_back(column);
            } else {
                q.columns.resize(layout.fields.size());
                std::iota(q.columns.begin(), q.columns.end(), 0);
            }
            if (match) {
                q.allRows = false;
                // The first row is kept as read here, under this lock.
                q.rows = findRows(*file, *match, [&](uint32_t row, const char* record) {
                    if (q.bufCount == 0) {
                        q.buffer.assign(record, record + layout.recordLength);
                        q.bufFirst = row;
                        q.bufCount = 1;
                    }
                });
            } else {
                q.allRows = true;
                q.end = file->rowCount();
                auto key = std::find_if(layout.fields.begin(), layout.fields.end(), dbf::indexable);
                if (key != layout.fields.end() && q.end > 0) {
                    int column = int(key - layout.fields.begin());
                    dbf::Stamp stamp = file->stamp();
                    if (!dbf::IndexCache::instance().has(stamp, column)) {
                        q.indexColumn = column;
                        q.indexStamp = stamp;
                    }
                }
            }
            q.file = std::move(file);
            // The first row (or a small result whole) is read under this
            // lock too (a result opened to append or to read one row needs
            // no other read). Under a hold nobody else writes, so it is
            // read when it is first needed.
            if (held && q.allRows)
                q.unplaced = true;
            else if (q.allRows && q.end > 0)
                q.readChunk(0, q.readsWhole() ? q.end : 1);
        }
    }
    if (q.columns.size() == q.layout->fields.size() && q.layout->names) {
        q.byName = q.layout->names; // every column in table order
    } else {
        auto names = std::make_shared<dbf::NameIndex>();
        for (size_t i = 0; i < q.columns.size(); ++i)
            names->emplace(q.layout->fields[size_t(q.columns[i])].key, int(i));
        q.byName = std::move(names);
    }
    q.table = st.table;
    q.active = true;
    if (q.unplaced)
        return;
    try {
        q.forward(0);
        q.empty = q.cur >= q.limit();
    } catch (...) {
        q.reset();
        throw;
    }
}

void DbQuery::close() { m_impl->reset(); }

bool DbQuery::active() const { return m_impl->active; }

int DbQuery::execSql()
{
    close();
    std::string text = sqlText();
    sql::Statement st = sql::parse(text);
    if (st.kind == sql::Statement::Select) {
        open();
        close();
        return 0;
    }
    std::string folder = requireFolder(m_connection);
    return executeStatement(folder, st, m_connection->m_held.get());
}

int DbQuery::recordCount()
{
    Impl& q = *m_impl;
    if (!q.active)
        throw DbError("The query is closed; open it before asking for its rows.");
    if (q.count < 0) {
        int64_t n = 0;
        for (int64_t pos = 0; pos < q.limit(); ++pos)
            if (q.live(pos))
                ++n;
        q.count = n;
    }
    return int(q.count);
}

void DbQuery::first()
{
    if (!m_impl->active)
        throw DbError("The query is closed; open it before moving through its rows.");
    m_impl->place();
    m_impl->forward(0);
}

void DbQuery::next()
{
    Impl& q = *m_impl;
    if (!q.active)
        throw DbError("The query is closed; open it before moving through its rows.");
    q.place();
    if (q.cur < q.limit())
        q.forward(q.cur + 1);
}

void DbQuery::moveBy(int rows)
{
    Impl& q = *m_impl;
    if (!q.active)
        throw DbError("The query is closed; open it before moving through its rows.");
    q.place();
    for (; rows > 0 && q.cur < q.limit(); --rows)
        q.forward(q.cur + 1);
    for (; rows < 0 && q.cur >= 0; ++rows)
        q.backward(std::min(q.cur, q.limit()) - 1);
}

bool DbQuery::eof() const
{
    Impl& q = *m_impl;
    if (q.active)
        q.place();
    return !q.active || q.cur >= q.limit();
}

bool DbQuery::bof() const
{
    Impl& q = *m_impl;
    if (q.active)
        q.place();
    return !q.active || q.cur < 0 || q.limit() == 0;
}

int DbQuery::fieldCount() const { return int(m_impl->columns.size()); }

DbField DbQuery::fieldByName(std::string_view name)
{
    Impl& q = *m_impl;
    if (!q.active)
        throw DbError("The query is closed; field " + std::string(name) + " cannot be read.");
    // Callers mostly name the fields in table order (or a pair back), and
    // going through the rows start each row with the field they started
    // the row before with: that one (on a new row) and the neighbours of
    // the last one found are tried before the name index.
    bool newRow = q.cur != q.lastFieldRow;
    q.lastFieldRow = q.cur;
    auto found = [&](int i) {
        q.lastField = i;
        if (newRow)
            q.rowStart = i;
        return DbField(this, i);
    };
    dbf::ShortKey key;
    const int count = int(q.columns.size());
    if (dbf::ShortKey::pack(name, key) && count > 0) {
        // Whether result column i has that name; an i outside the result
        // compares column 0 and is then refused, with no branch to guess.
        auto named = [&](int i) {
            const int inside = unsigned(i) < unsigned(count);
            const dbf::ShortKey& k = q.layout->shortKeys[size_t(q.columns[size_t(i & -inside)])];
            return inside & int(((k.low ^ key.low) | (k.high ^ key.high)) == 0);
        };
        if (newRow && named(q.rowStart))
            return found(q.rowStart);
        // The neighbours in this order of preference: next, next but one,
        // next but two, previous; all four compared at once.
        static constexpr int kSteps[4] = {1, 2, 3, -1};
        const unsigned hits = unsigned(named(q.lastField + 1)) | unsigned(named(q.lastField + 2)) << 1
            | unsigned(named(q.lastField + 3)) << 2 | unsigned(named(q.lastField - 1)) << 3;
        if (hits)
            return found(q.lastField + kSteps[std::countr_zero(hits)]);
    }
    char buffer[32];
    std::string spare;
    auto it = q.byName->find(dbf::nameKey(name, buffer, spare));
    if (it == q.byName->end())
        throw DbError("В таблице «" + q.table + "» нет поля «" + std::string(name) + "».",
                      "Field " + std::string(name) + " not found in the result of table '" + q.table + "'.");
    return found(it->second);
}

std::shared_ptr<const void> DbQuery::columnsIdentity() const
{
    const Impl& q = *m_impl;
    if (!q.active || !q.file || q.columns.size() != q.layout->fields.size())
        return nullptr;
    return q.layout; // every field in table order; the layout is never changed
}

DbField DbQuery::field(int index)
{
    Impl& q = *m_impl;
    if (!q.active)
        throw DbError("The query is closed; its fields cannot be read.");
    if (index < 0 || index >= int(q.columns.size()))
        throw DbError("The result of table '" + q.table + "' has no field number " + std::to_string(index) + ".");
    return DbField(this, index);
}

void DbQuery::append()
{
    Impl& q = *m_impl;
    if (!q.active || !q.file || q.columns.size() != q.layout->fields.size())
        throw DbError("Rows can be appended only to an open \"select * from\" result.");
    q.newRecord.assign(q.layout->recordLength, ' ');
    q.appending = true;
}

void DbQuery::post()
{
    Impl& q = *m_impl;
    if (!q.active || !q.appending)
        throw DbError("There is no new row to store in table '" + q.table + "'.");
    std::optional<Writer> opened;
    if (Held* held = heldTable(m_connection ? m_connection->m_held.get() : nullptr, q.table))
        opened.emplace(held->file);
    else
        emplaceWriter(opened, q.file->path(), q.table);
    Writer& w = *opened;
    if (!w.file.layout().sameColumns(*q.layout))
        throw DbError("The columns of table '" + q.table + "' were changed while it was open; the row was not stored.");
    uint32_t row = appendRow(w, newRow(q.newRecord.size(), q.newRecord));
    q.appending = false;
    q.newRecord.clear();
    q.bufCount = 0;
    if (q.allRows) {
        q.end = std::max(q.end, row + 1);
        q.cur = row;
    } else {
        q.rows.push_back(row);
        q.cur = int64_t(q.rows.size()) - 1;
    }
    q.count = -1;
    q.empty = false;
    q.unplaced = false;
}

void DbQuery::cancel()
{
    m_impl->appending = false;
    m_impl->newRecord.clear();
}

bool DbQuery::appending() const { return m_impl->appending; }

// ---- DbField ------------------------------------------------------------------------

namespace {

struct FieldAccess {
    const Field& field;
    std::string_view raw;
    const std::string& table;
};

} // namespace

[[noreturn]] static void refuseClosed()
{
    throw DbError("The query is closed; its fields cannot be read.");
}

[[noreturn]] static void refuseNoRow(const DbQuery::Impl& q, const Field& f)
{
    throw DbError("Table '" + q.table + "' has no current row to read field " + f.name
                  + " from (the end of the rows was reached).");
}

// Inlined in each reader: a Load reads some 170 fields.
[[gnu::always_inline]] static inline FieldAccess fieldAccess(DbQuery::Impl& q, int index)
{
    if (!q.active)
        refuseClosed();
    const Field& f = q.layout->fields[size_t(q.columns[size_t(index)])];
    if (q.appending)
        return FieldAccess{f, std::string_view(q.newRecord.data() + f.offset, f.width), q.table};
    if (q.unplaced) [[unlikely]]
        q.place();
    if (q.empty) {
        // The fields of an empty result read as empty (0, "", day 0).
        static const std::string blank(256, ' ');
        return FieldAccess{f, std::string_view(blank.data(), f.width), q.table};
    }
    if (q.cur < 0 || q.cur >= q.limit())
        refuseNoRow(q, f);
    return FieldAccess{f, q.fieldOfRow(q.physical(q.cur), f), q.table};
}

const std::string& DbField::name() const
{
    auto& q = *m_query->m_impl;
    return q.layout->fields[size_t(q.columns[size_t(m_index)])].name;
}

DbFieldType DbField::type() const
{
    auto& q = *m_query->m_impl;
    switch (q.layout->fields[size_t(q.columns[size_t(m_index)])].type) {
    case 'C':
        return DbFieldType::Char;
    case 'D':
        return DbFieldType::Date;
    case 'L':
        return DbFieldType::Logical;
    default:
        return DbFieldType::Number;
    }
}

int DbField::size() const
{
    auto& q = *m_query->m_impl;
    const Field& f = q.layout->fields[size_t(q.columns[size_t(m_index)])];
    return f.type == 'C' ? int(f.width) : 0;
}

bool DbField::isNull() const
{
    FieldAccess a = fieldAccess(*m_query->m_impl, m_index);
    return dbf::isEmptyField(a.field, a.raw, a.table);
}

int32_t DbField::asInteger() const
{
    FieldAccess a = fieldAccess(*m_query->m_impl, m_index);
    double v = 0;
    if ((a.field.type == 'N' || a.field.type == 'F') && dbf::decodeShortNumber(a.raw, v)
        && v >= -2147483648.0 && v <= 2147483647.0 && double(int32_t(v)) == v)
        return int32_t(v); // a whole number is its own nearest integer
    return dbf::fieldInteger(a.field, a.raw, a.table);
}

double DbField::asFloat() const
{
    FieldAccess a = fieldAccess(*m_query->m_impl, m_index);
    double v = 0;
    if ((a.field.type == 'N' || a.field.type == 'F') && dbf::decodeShortNumber(a.raw, v))
        return v;
    return dbf::fieldNumber(a.field, a.raw, a.table, false);
}

std::string DbField::asString() const
{
    FieldAccess a = fieldAccess(*m_query->m_impl, m_index);
    return dbf::fieldText(a.field, a.raw, a.table);
}

TDateTime DbField::asDateTime() const
{
    FieldAccess a = fieldAccess(*m_query->m_impl, m_index);
    return dbf::fieldDate(a.field, a.raw, a.table);
}

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void refuseSet(const DbQuery::Impl& q, int index)
{
    // The name only for the message (a closed query has no columns).
    std::string name = size_t(index) < q.columns.size() ? q.layout->fields[size_t(q.columns[size_t(index)])].name
                                                         : "number " + std::to_string(index);
    throw DbError("Field " + name + " of table '" + q.table + "' can be set only on a new row (append it first).");
}

// The field of the row being appended, for a setter.
[[gnu::always_inline]] inline std::pair<const Field*, char*> target(DbQuery::Impl& q, int index)
{
    if (!q.active || !q.appending) [[unlikely]]
        refuseSet(q, index);
    const Field& f = q.layout->fields[size_t(q.columns[size_t(index)])];
    return {&f, q.newRecord.data() + f.offset};
}

} // namespace

void DbField::setAsInteger(int32_t value)
{
    auto& q = *m_query->m_impl;
    auto [f, out] = target(q, m_index);
    dbf::encodeInteger(value, *f, out, q.table);
}

void DbField::setAsFloat(double value)
{
    auto& q = *m_query->m_impl;
    auto [f, out] = target(q, m_index);
    dbf::encodeNumeric(value, *f, out, q.table);
}

void DbField::setAsString(const std::string& value)
{
    auto& q = *m_query->m_impl;
    auto [f, out] = target(q, m_index);
    dbf::encodeText(value, *f, out, q.table);
}

void DbField::setAsDateTime(TDateTime value)
{
    auto& q = *m_query->m_impl;
    auto [f, out] = target(q, m_index);
    dbf::encodeDateTime(value, *f, out, q.table);
}

void DbField::clear()
{
    auto& q = *m_query->m_impl;
    auto [f, out] = target(q, m_index);
    dbf::encodeBlank(*f, out);
}

// ---- DbCommand --------------------------------------------------------------------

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

int DbCommand::executeAll(const std::vector<std::string>& statements, size_t* failed)
{
    size_t at = 0;
    try {
        std::string folder = requireFolder(m_connection);
        return runUnit(folder, statements, m_connection->m_held.get(), at);
    } catch (...) {
        if (failed)
            *failed = at;
        throw;
    }
}

// ---- DbTableLock ------------------------------------------------------------------

DbTableLock::DbTableLock(DbConnection* connection, const std::string& table) : m_connection(connection)
{
    std::string folder = requireFolder(connection);
    if (connection->m_held)
        throw DbError("The connection already holds table '" + connection->m_held->table + "'; it cannot hold '"
                      + table + "' as well.");
    std::unique_ptr<DbConnection::Held> held;
    for (int attempt = 0;; ++attempt) {
        // A file removed or replaced while this waited for its lock is
        // left for what the name leads to now.
        struct stat found {};
        std::string path = requireTable(folder, table, found);
        held = std::make_unique<DbConnection::Held>();
        held->table = table;
        held->file = std::make_shared<TableFile>(path, table, true, &found);
        held->lock.emplace(*held->file, true);
        if (pathStillNames(path, *held->file))
            break;
        if (attempt == 8)
            throw DbFileError("Таблицу " + dbf::tableForOperator(table, path)
                                  + " не удалось изменить: другая программа снова и снова заменяет её файл.",
                              "The file of table '" + table + "' (" + path + ") kept being replaced.");
    }
    dbf::recoverJournal(*held->file);
    held->file->readHeader();
    held->file->setHeld(true);
    connection->m_held = std::move(held);
}

DbTableLock::~DbTableLock()
{
    // A result opened meanwhile may keep the file; it locks for itself again.
    m_connection->m_held->file->setHeld(false);
    m_connection->m_held.reset();
}

} // namespace plat
