// Several update and delete statements on one table run as one unit
// (DbCommand::executeAll): one exclusive lock, the changed rows kept in
// memory, one journal when the unit ends.
#include <exception>
#include <map>
#include <optional>

#include "platform/dbase/DbStatement.h"
#include "platform/dbase/DbTables.h"

namespace plat::db {

namespace {

// The rows a unit changed: their bytes when it began and as they are now.
using Pending = std::map<uint32_t, dbf::RowChange>;

// One update or delete statement of a unit, against the rows as the
// statements before it left them. Its changes join `pending` only when
// every one of them could be made. Returns the rows it matched; `changed`
// says whether it changed any.
int unitStatement(Writer& w, const sql::Statement& st, Pending& pending, bool& changed,
                  std::vector<std::string>& knownAfter)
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
    // The new bytes of every row first, in copies (knownAfter keeps its
    // buffers from statement to statement): a value its column cannot hold
    // leaves every row as it was.
    if (knownAfter.size() < known.size())
        knownAfter.resize(known.size());
    for (size_t i = 0; i < known.size(); ++i) {
        knownAfter[i] = known[i]->after;
        edit.write(knownAfter[i].data());
    }
    for (dbf::RowChange& c : fresh) {
        c.after = c.before;
        edit.write(c.after.data());
    }
    for (size_t i = 0; i < known.size(); ++i)
        if (knownAfter[i] != known[i]->after) {
            known[i]->after.swap(knownAfter[i]);
            changed = true;
        }
    for (dbf::RowChange& c : fresh)
        if (c.after != c.before) {
            changed = true;
            pending.emplace(c.row, std::move(c));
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
    std::vector<std::string> rowCopies; // for unitStatement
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
            affected += unitStatement(*w, st, pending, changed, rowCopies);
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

} // namespace

} // namespace plat::db

namespace plat {

int DbCommand::executeAll(const std::vector<std::string>& statements, size_t* failed)
{
    size_t at = 0;
    try {
        std::string folder = db::requireFolder(m_connection);
        return db::runUnit(folder, statements, m_connection->m_held.get(), at);
    } catch (...) {
        if (failed)
            *failed = at;
        throw;
    }
}

} // namespace plat
