#pragma once
// One statement run: create table, drop table, insert, update, delete,
// from its parsed form (sql::Statement) through the rows it touches
// (DbWhere.h) to the writes (DbWriter.h). Internal to the table access
// layer.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbase/DbWriter.h"
#include "platform/dbase/DbWhere.h"
#include "platform/dbase/SqlParser.h"

namespace plat::db {

// The folder of the connection, opened first when it is closed; DbError
// without a connection.
std::string requireFolder(DbConnection* connection);

// A value of a statement into a column of any type (a whole number
// into a NUMBER column written in place: most values of an update are).
inline void encodeValue(const sql::Value& v, const Field& f, char* out, std::string_view table)
{
    if (v.kind == sql::Value::Text)
        dbf::encodeText(v.text, f, out, table);
    else if (!((f.type == 'N' || f.type == 'F') && dbf::encodeWholeValue(v.number, f, out)))
        dbf::encodeNumeric(v.number, f, out, table);
}

// Runs a statement other than a select; the rows it affected.
int executeStatement(const std::string& folder, const sql::Statement& st, Held* held);

// Removes a table file, and its journal, under the table's exclusive lock.
void removeTable(const std::string& path, const std::string& table, const struct stat* found);

// What an update or delete statement writes into each row it matches.
// Columns the statement names are looked up when it is made (DbError when
// one is missing); the values are turned into bytes as a row is written,
// so a value a column cannot hold fails only when a row is to get it.
class RowEdit {
public:
    RowEdit(const Layout& layout, const sql::Statement& st) : m_st(st)
    {
        if (st.kind == sql::Statement::Delete)
            return;
        m_patches.reserve(st.assignments.size());
        size_t next = 0; // statements mostly name the columns in table order
        for (const auto& [column, value] : st.assignments) {
            int i = layout.namesUnique && next < layout.fields.size() && dbf::sameKey(layout.fields[next].key, column)
                ? int(next)
                : layout.findField(column);
            if (i < 0)
                throw DbError("В таблице «" + st.table + "» нет поля «" + std::string(column) + "».",
                              "Table '" + st.table + "' has no column " + std::string(column) + ".");
            next = size_t(i) + 1;
            m_patches.push_back({&layout.fields[size_t(i)], &value});
        }
    }

    // Writes the statement's values into a row (a column named twice gets
    // the last one), or a delete's mark. A value its column cannot hold
    // throws with part of the row written: callers write into a copy.
    void write(char* record) const
    {
        if (m_st.kind == sql::Statement::Delete)
            record[0] = dbf::kDeleted;
        for (const Patch& p : m_patches)
            encodeValue(*p.value, *p.field, record + p.field->offset, m_st.table);
    }

private:
    struct Patch {
        const Field* field;
        const sql::Value* value;
    };
    const sql::Statement& m_st;
    std::vector<Patch> m_patches;
};

} // namespace plat::db
