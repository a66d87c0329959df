#pragma once
// One statement run: create table, drop table, insert, update, delete,
// from its parsed form (sql::Statement) through the rows it touches
// (DbWhere.h) to the writes (DbWriter.h). Internal to the table access
// layer.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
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

// What an update or delete statement writes into each row it matches:
// the same bytes at the same places in every row. Columns the statement
// names are looked up when it is made (DbError when one is missing); the
// values are turned into bytes when the first row matches (so a value a
// column cannot hold fails only when a row is to get it).
class RowEdit {
public:
    RowEdit(const Layout& layout, const sql::Statement& st) : m_st(st)
    {
        if (st.kind == sql::Statement::Delete) {
            m_bytes.assign(1, dbf::kDeleted);
            m_patches.emplace_back(0u, 1u, 0u, nullptr, nullptr);
            m_ready = true;
            return;
        }
        m_patches.reserve(st.assignments.size());
        size_t next = 0; // statements mostly name the columns in table order
        uint32_t from = 0;
        bool ascending = true;
        for (const auto& [column, value] : st.assignments) {
            int i = layout.namesUnique && next < layout.fields.size() && dbf::sameKey(layout.fields[next].key, column)
                ? int(next)
                : layout.findField(column);
            if (i < 0)
                throw DbError("В таблице «" + st.table + "» нет поля «" + std::string(column) + "».",
                              "Table '" + st.table + "' has no column " + std::string(column) + ".");
            ascending = ascending && size_t(i) >= next;
            next = size_t(i) + 1;
            const Field* field = &layout.fields[size_t(i)];
            m_patches.emplace_back(field->offset, field->width, from, field, &value);
            from += field->width;
        }
        m_bytes.resize(from);
        if (!ascending) { // a column named twice? only the end result counts then
            std::vector<uint32_t> offsets;
            for (const Patch& p : m_patches)
                offsets.push_back(p.offset);
            std::sort(offsets.begin(), offsets.end());
            m_twice = std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end();
        }
    }

    // Makes the bytes (may throw); then apply cannot fail.
    void prepare()
    {
        if (m_ready)
            return;
        for (const Patch& p : m_patches)
            encodeValue(*p.value, *p.field, m_bytes.data() + p.from, m_st.table);
        m_ready = true;
    }

    // Writes the bytes into the row; whether that changed it.
    bool apply(std::string& record)
    {
        prepare();
        if (m_twice) {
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
    // Bytes written into a row: where in the row, how many, where they
    // are in m_bytes; the column and the value they are made from (none
    // for a delete's mark).
    struct Patch {
        uint32_t offset;
        uint32_t width;
        uint32_t from;
        const Field* field;
        const sql::Value* value;
    };
    std::string m_bytes; // the bytes of every patch, one after the other
    const sql::Statement& m_st;
    std::vector<Patch> m_patches;
    bool m_ready = false;
    bool m_twice = false;
};

} // namespace plat::db
