#include <algorithm>
#include <numeric>
#include <optional>

#include "platform/dbase/DbResult.h"
#include "platform/dbase/DbStatement.h"
#include "platform/dbase/DbTables.h"

namespace plat {

using namespace db;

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

namespace {

// The file of the table a select reads: the held one, read as it is held
// (locked, its header read), else the file opened for reading.
std::shared_ptr<TableFile> fileToRead(const std::string& folder, const sql::Statement& st, Held* held)
{
    if (held)
        return held->file;
    struct stat found {};
    std::string path = requireTableToRead(folder, st.table, found);
    return std::make_shared<TableFile>(path, st.table, false, &found);
}

// The column the statement names; DbError when the table has none.
int requireColumn(const Layout& layout, const sql::Statement& st)
{
    int column = layout.findField(st.column);
    if (column < 0)
        throw DbError("В таблице «" + st.table + "» нет поля «" + st.column + "».",
                      "Table '" + st.table + "' has no column " + st.column + ".");
    return column;
}

// The largest value of a NUMBER or DATE column over the rows that match
// (all rows: from the lookup cache); false when no row holds one. Lock held.
bool maximumOf(const TableFile& file, int column, const std::optional<Match>& match, std::string_view table,
               double& max)
{
    const Field& f = file.layout().fields[size_t(column)];
    bool any = false;
    if (match) {
        for (uint32_t row : findRows(file, *match)) {
            std::string record(file.layout().recordLength, '\0');
            file.readRows(row, 1, record.data());
            double v = 0;
            if (dbf::indexKey(f, record.data(), v, table) && (!any || v > max)) {
                max = v;
                any = true;
            }
        }
        return any;
    }
    auto& cache = dbf::IndexCache::instance();
    if (!cache.maximum(file.stamp(), column, any, max)) {
        buildIndex(file, column);
        cache.maximum(file.stamp(), column, any, max);
    }
    return any;
}

// The one column of a computed result of that type ('D' or 'N'), made once
// per type.
const std::shared_ptr<const Layout>& scalarLayout(char type)
{
    auto make = [](char type) {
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
    static const std::shared_ptr<const Layout> dateLayout = make('D');
    static const std::shared_ptr<const Layout> numberLayout = make('N');
    return type == 'D' ? dateLayout : numberLayout;
}

// "select max(C) from T [where ...]": one computed row (lock held).
void openMaximum(DbQuery::Impl& q, const TableFile& file, const sql::Statement& st, const std::optional<Match>& match)
{
    const Layout& layout = file.layout();
    const int column = requireColumn(layout, st);
    const Field& f = layout.fields[size_t(column)];
    if (!dbf::indexable(f))
        throw DbError("max() needs a NUMBER or DATE column; " + f.name + " of table '" + st.table + "' is not one.");
    double max = 0;
    const bool any = maximumOf(file, column, match, st.table, max);
    std::shared_ptr<const Layout> computedLayout = scalarLayout(f.type == 'D' ? 'D' : 'N');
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
}

// "select * | C from T [where ...]": the rows of the file (lock held). A
// pass over all rows also builds the lookup index of the table's first
// NUMBER or DATE column when the cache has none.
void openRows(DbQuery::Impl& q, std::shared_ptr<TableFile> file, const sql::Statement& st,
              const std::optional<Match>& match, bool held)
{
    const Layout& layout = file->layout();
    q.layout = file->sharedLayout();
    if (st.projection == sql::Statement::OneColumn) {
        q.columns.push_back(requireColumn(layout, st));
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
    // The first row (or a small result whole) is read under this lock too
    // (a result opened to append or to read one row needs no other read).
    // Under a hold nobody else writes, so it is read when it is first needed.
    if (held && q.allRows)
        q.unplaced = true;
    else if (q.allRows && q.end > 0)
        q.readChunk(0, q.readsWhole() ? q.end : 1);
}

// The result's columns by upper-case name.
void indexResultNames(DbQuery::Impl& q)
{
    if (q.columns.size() == q.layout->fields.size() && q.layout->names) {
        q.byName = q.layout->names; // every column in table order
        return;
    }
    auto names = std::make_shared<dbf::NameIndex>();
    for (size_t i = 0; i < q.columns.size(); ++i)
        names->emplace(q.layout->fields[size_t(q.columns[i])].key, int(i));
    q.byName = std::move(names);
}

} // namespace

void DbQuery::open()
{
    close();
    std::string text = sqlText();
    sql::Statement st = sql::parse(text);
    if (st.kind != sql::Statement::Select)
        throw DbSyntaxError("The statement \"" + text + "\" returns no rows; it cannot be opened as a query.");
    std::string folder = requireFolder(m_connection);
    Held* held = heldTable(m_connection->m_held.get(), st.table);
    // Kept here until the lock below is gone: a refusal inside openRows (an
    // unknown column) must not free the file while its lock still points at it.
    std::shared_ptr<TableFile> file = fileToRead(folder, st, held);
    Impl& q = *m_impl;
    {
        ReadLock lock(*file);
        if (!held)
            file->readHeader();
        std::optional<Match> match;
        if (st.where)
            match = makeMatch(file->layout(), *st.where, st.table);
        if (st.projection == sql::Statement::MaxOf)
            openMaximum(q, *file, st, match);
        else
            openRows(q, file, st, match, held != nullptr);
    }
    indexResultNames(q);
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
    // (Where two columns have one name the index decides which one it is.)
    const int count = int(q.columns.size());
    auto named = [&](int i) {
        return i >= 0 && i < count && dbf::sameKey(q.layout->fields[size_t(q.columns[size_t(i)])].key, name);
    };
    if (q.layout->namesUnique) {
        if (newRow && named(q.rowStart))
            return found(q.rowStart);
        for (int step : {1, 2, 3, -1}) // next, next but one, next but two, previous
            if (named(q.lastField + step))
                return found(q.lastField + step);
    }
    auto it = q.byName->find(dbf::nameKey(name));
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


} // namespace plat
