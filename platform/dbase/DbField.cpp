/*
 * Reads and writes one column of a query's current row. Every reader first asks fieldAccess for
 * the column's raw bytes and hands them, with the column's Field, to the dbf decoders. While a row
 * is being appended, those bytes come from the new record. For an empty result they come from a
 * shared buffer of blanks. Otherwise they come from the cursor's row. Setters go through target(),
 * which allows only an open query that is appending and points them at the new record, where the
 * dbf encoders write the value.
 */
#include <string>
#include <utility>

#include "platform/dbase/DbResult.h"

namespace plat {

using dbf::Field;

// ---- DbField ------------------------------------------------------------------------

namespace {

// Borrows the query's buffers and its table name; it is made and used within a single read call.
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
    // A result position maps through columns to a table field: for "select C" position 0 is the
    // table's column C.
    const Field& f = q.layout->fields[size_t(q.columns[size_t(index)])];
    // While appending, reads see the new record, so a value that was set reads back before post().
    if (q.appending)
        return FieldAccess{f, std::string_view(q.newRecord.data() + f.offset, f.width), q.table};
    // A result opened under a DbTableLock has not yet read its first row; place() reads it now.
    if (q.unplaced) [[unlikely]]
        q.place();
    if (q.empty) {
        // The fields of an empty result read as empty (0, "", day 0).
        static const std::string blank(256, ' ');
        return FieldAccess{f, std::string_view(blank.data(), f.width), q.table};
    }
    // A cursor below 0 (moved back past the first row) or at or past limit() has no row to read.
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
    // Every type letter other than C, D and L, including N and F, reports Number.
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
    // Fast path: only a whole value inside the int32 range is returned here. "12.5" decodes, but
    // 12.5 differs from 12, so it goes to fieldInteger for rounding and range errors.
    if ((a.field.type == 'N' || a.field.type == 'F') && dbf::decodeShortNumber(a.raw, v)
        && v >= -2147483648.0 && v <= 2147483647.0 && double(int32_t(v)) == v)
        return int32_t(v); // a whole number is its own nearest integer
    return dbf::fieldInteger(a.field, a.raw, a.table);
}

double DbField::asFloat() const
{
    FieldAccess a = fieldAccess(*m_query->m_impl, m_index);
    double v = 0;
    // CHAR and DATE fields, and number texts that decodeShortNumber rejects, go through the
    // general conversion.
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
struct Target {
    const Field& field;
    char* out;
    const std::string& table;
};

[[gnu::always_inline]] inline Target target(DbQuery::Impl& q, int index)
{
    // A closed query, or an open one that is not appending, goes to the cold refuseSet path.
    if (!q.active || !q.appending) [[unlikely]]
        refuseSet(q, index);
    const Field& f = q.layout->fields[size_t(q.columns[size_t(index)])];
    // out points at the field's offset inside the new record, so the encoders write into the row
    // that post() will store.
    return {f, q.newRecord.data() + f.offset, q.table};
}

} // namespace

void DbField::setAsInteger(int32_t value)
{
    Target t = target(*m_query->m_impl, m_index);
    dbf::encodeInteger(value, t.field, t.out, t.table);
}

void DbField::setAsFloat(double value)
{
    Target t = target(*m_query->m_impl, m_index);
    dbf::encodeNumeric(value, t.field, t.out, t.table);
}

void DbField::setAsString(const std::string& value)
{
    Target t = target(*m_query->m_impl, m_index);
    dbf::encodeText(value, t.field, t.out, t.table);
}

void DbField::setAsDateTime(TDateTime value)
{
    Target t = target(*m_query->m_impl, m_index);
    dbf::encodeDateTime(value, t.field, t.out, t.table);
}

void DbField::clear()
{
    Target t = target(*m_query->m_impl, m_index);
    dbf::encodeBlank(t.field, t.out);
}

} // namespace plat
