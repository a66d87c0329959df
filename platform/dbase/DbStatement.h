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

// A value of a statement into a column of any type.
void encodeValue(const sql::Value& v, const Field& f, char* out, std::string_view table);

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
        if (st.kind == sql::Statement::Delete)
            return;
        m_sets.reserve(st.assignments.size());
        size_t next = 0; // statements mostly name the columns in table order
        for (const auto& [column, value] : st.assignments) {
            int i = layout.namesUnique && next < layout.fields.size() && dbf::sameKey(layout.fields[next].key, column)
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

} // namespace plat::db
