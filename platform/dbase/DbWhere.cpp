/*
 * Turns a statement's "where C = value" into a Match and finds the rows that pass it. makeMatch
 * looks up the column and converts the value once into the form of that column's type. findRows
 * then tests rows with that Match: for an indexable column it takes candidate rows from the lookup
 * cache, building the index when the cache has none, and otherwise it reads every live row.
 */
#include "platform/dbase/DbWhere.h"

#include <memory>

#include "platform/dbase/Database.h"

namespace plat::db {

using dbf::columnOf;
using dbf::datePart;
using dbf::parseDateText;
using dbf::parseNumberText;
using dbf::separator;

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
        // A number compared with a CHAR column is matched as its shortest decimal text. Trailing
        // blanks are dropped because test strips them from the stored bytes too.
        m.text = v.kind == sql::Value::Text ? std::string(v.text) : shortestDecimal(v.number, separator());
        while (!m.text.empty() && m.text.back() == ' ')
            m.text.pop_back();
        return m;
    }
    case 'N':
    case 'F':
        // A blank text sets never, so "N = ''" matches no row instead of failing. Any other text
        // must parse as a number.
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
    // Any other column type is compared as logical. Text that decodeLogical refuses matches
    // nothing rather than throwing.
    default:
        if (v.kind == sql::Value::Number)
            m.logical = v.number != 0;
        else if (!dbf::decodeLogical(trim(v.text), m.logical))
            m.never = true;
        return m;
    }
}

void buildIndex(const TableFile& file, int column)
{
    dbf::Stamp stamp = file.stamp();
    const Field& f = file.layout().fields[size_t(column)];
    dbf::ColumnIndex index;
    index.reserve(file.rowCount());
    scanRows(file, file.rowCount(), [&](uint32_t row, const char* record) {
        double key = 0;
        // A row whose key indexKey cannot read stays out of the index.
        if (dbf::indexKey(f, record, key, file.table()))
            index.add(key, row);
    });
    dbf::IndexCache::instance().put(stamp, column, std::move(index));
}

std::vector<uint32_t> findRows(const TableFile& file, const Match& match, const Matched& matched,
                               const Known& known)
{
    std::vector<uint32_t> rows;
    if (match.never)
        return rows;
    const Layout& layout = file.layout();
    if (dbf::indexable(*match.field)) {
        auto& cache = dbf::IndexCache::instance();
        std::vector<uint32_t> candidates;
        // On a miss the index is built and the cache is asked again.
        if (!cache.lookup(file.stamp(), match.column, match.key, candidates)) {
            buildIndex(file, match.column);
            cache.lookup(file.stamp(), match.column, match.key, candidates);
        }
        // Sorting the candidates gives back the rows in stored order.
        std::sort(candidates.begin(), candidates.end());
        std::unique_ptr<char[]> record; // made for the first row to read
        for (uint32_t row : candidates) {
            if (row >= file.rowCount() || (known && known(row)))
                continue;
            if (!record)
                record = std::make_unique_for_overwrite<char[]>(layout.recordLength);
            file.readRows(row, 1, record.get());
            // The index only narrows the rows. Each candidate is read and tested again, which also
            // drops deleted rows.
            if (match.test(record.get(), file.table())) {
                if (matched)
                    matched(row, record.get());
                rows.push_back(row);
            }
        }
        return rows;
    }
    // Columns with no index are matched by one chunked pass over the live rows.
    scanRows(file, file.rowCount(), [&](uint32_t row, const char* record) {
        if (!(known && known(row)) && match.test(record, file.table())) {
            if (matched)
                matched(row, record);
            rows.push_back(row);
        }
    });
    return rows;
}

} // namespace plat::db
