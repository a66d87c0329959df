#pragma once
// Table access: dBase III/IV table files in a folder, reached through a
// connection, queries and commands that speak a small SQL dialect (the
// role of the database provider with its dBase driver).
//
// Tables
//   A table is a ".dbf" file in the connection's folder. A statement names
//   it by the file name without ".dbf" ("report" is report.dbf) or with it
//   ("ChemBase.dbf"); file names are matched without regard to letter case.
//   CREATE TABLE X makes the file "X.dbf" with the name as written. Names
//   with blanks, apostrophes or brackets go in square brackets or double
//   quotes: [my table], "my table" (dbQuoteName makes that form); letters
//   of any alphabet, digits, ".", "-" and "_" need no quotes.
//   Texts are stored in Windows-1251 (language driver 0xC9) and are UTF-8
//   in memory; a table made elsewhere with language driver 0 or 0x57 is
//   read and written in the code page its ".cpg" file names, if any.
//   Deleted rows stay in the file, marked, and are never seen.
//
// Statements (keywords in any case; a statement may be given as several
// lines, a line break counts as a blank; an optional ";" at the end):
//   create table T (C1 CHAR(n), C2 NUMBER, C3 DATE, ...)
//   drop table T
//   select * from T [where C = value]
//   select C from T [where C = value]
//   select max(C) from T                  one row, one column "Expr1000"
//   insert into T values(v1, v2, ...)     one value per column, in order
//   update T set C1 = v1, C2 = v2 ... where C = value
//   delete from T where C = value
//   Values: numbers in decimal with "." as the decimal point (1, -3, 70.46,
//   1e-3); texts and dates between apostrophes, an inner apostrophe doubled
//   ('O''Hara'); a date as the system's short date, optionally with a time
//   ('12.03.2024', '12.03.2024 10:15:00'); a time alone is day 0.
//   Text comparisons in "where" ignore letter case and trailing blanks.
//
// Column types and values
//   CHAR(n)  text of at most n characters (1 to 254). A longer text, or a
//            character Windows-1251 cannot hold, is refused (DbValueError
//            naming the column); nothing is ever cut. Read back without
//            its trailing blanks, leading blanks kept. A number stored in
//            it becomes its shortest decimal text ("-0" and "007" become
//            "0" and "7", a fraction uses the system's decimal separator).
//   NUMBER   a double, stored as its shortest round-trip decimal text in an
//            N(24,15) field: a value written and read back is the same
//            double bit for bit (a float widened to double comes back as
//            the same float). A narrower number column of a table made
//            elsewhere gets the value rounded to its decimals. Read as
//            integer: rounded to the nearest,
//            halves to even. Read as text: the shortest decimal text with
//            the system's decimal separator.
//   DATE     a calendar day (the time of day is dropped), day 0 =
//            30.12.1899 included. Read as text: the system's short date.
//   An empty field reads as 0, as an empty text and as day 0.
//   A CHAR read as a number or date converts its text with the system's
//   settings (decimal separator, short date).
//
// Safety
//   Every statement that writes takes an exclusive lock on the table file
//   (an open-file-description lock) for its duration; readers take a
//   shared lock while they read. A writer waits up to 10 seconds for a
//   lock, then fails; where the file system has no locks it is refused
//   (readers go on). A table named by a symbolic link is not written. A process
//   killed in the middle of any statement leaves a table that opens with
//   every earlier row intact and the interrupted statement either wholly
//   applied or not at all: rows are appended before the row count is
//   raised, rows changed in place are first copied to "<file>-journal",
//   from which the next user of the table restores them. A damaged or
//   truncated file raises DbFileError naming the file.
//
// Errors: every failure raises a DbError (a plat::Error) whose message
// names the table (or folder) and the cause.
//
// Single-threaded use per object; objects of different threads may share
// table files (the locks and the process-wide lookup cache are safe).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"

namespace plat {

// Any failure of the table access.
class DbError : public Error {
public:
    using Error::Error;
};
// A statement that is not understood.
class DbSyntaxError : public DbError {
public:
    using DbError::DbError;
};
// A folder or table file that is missing, damaged, locked or not writable.
class DbFileError : public DbError {
public:
    using DbError::DbError;
};
// A value that a column cannot hold or a text that does not convert.
class DbValueError : public DbError {
public:
    using DbError::DbError;
};

enum class DbFieldType { Char, Number, Date, Logical };

class DbQuery;
class DbCommand;
class DbTableLock;

// A connection over one folder of tables. The connection text is accepted
// as the provider takes it; only its "Data Source" is used:
//   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/;Extended Properties=dBASE 5.0"
// A trailing "/" on the folder is optional.
class DbConnection {
public:
    DbConnection();
    explicit DbConnection(std::string connectionString);
    ~DbConnection(); // closes and detaches every query of the connection
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Closes the connection, then takes the new text.
    void setConnectionString(std::string connectionString);
    const std::string& connectionString() const { return m_connectionString; }
    // The folder named by "Data Source" (empty when the text has none).
    std::string dataSource() const;

    // Checks that the folder exists (DbFileError otherwise). Statements of
    // queries and commands open a closed connection themselves.
    void open();
    // Closes every open query of the connection.
    void close();
    bool connected() const { return m_connected; }

    struct Held; // a table held by a DbTableLock

private:
    friend class DbQuery;
    friend class DbCommand;
    friend class DbTableLock;
    void attach(DbQuery* query);
    void detach(DbQuery* query);
    std::string m_connectionString;
    std::string m_folder; // dataSource() while connected
    bool m_connected = false;
    std::vector<DbQuery*> m_queries;
    std::unique_ptr<Held> m_held;
};

// One column of the current row of an open query. A handle: valid while
// its query lives; reads and writes go to the query's current row. In a
// result without rows every field reads as empty (0, "", day 0); past the
// end of a result with rows a read raises DbError.
class DbField {
public:
    const std::string& name() const;
    int index() const { return m_index; } // its position in the result (DbQuery::field)
    DbFieldType type() const;
    int size() const;            // characters of a CHAR column; 0 otherwise
    bool isNull() const;         // an empty field

    int32_t asInteger() const;   // DbValueError when out of range or not a number
    double asFloat() const;
    std::string asString() const;
    TDateTime asDateTime() const;

    // Only while the query appends a row (DbQuery::append).
    void setAsInteger(int32_t value);
    void setAsFloat(double value);
    void setAsString(const std::string& value); // into DATE: a date text, a time alone is day 0
    void setAsDateTime(TDateTime value);
    void clear();                // make the field empty

private:
    friend class DbQuery;
    DbField(DbQuery* query, int index) : m_query(query), m_index(index) {}
    DbQuery* m_query;
    int m_index;
};

// A statement and, for a select, its result with a cursor. Rows come in
// the order they are stored in the table, never sorted.
class DbQuery {
public:
    explicit DbQuery(DbConnection* connection = nullptr);
    ~DbQuery();
    DbQuery(const DbQuery&) = delete;
    DbQuery& operator=(const DbQuery&) = delete;

    // Closes the query.
    void setConnection(DbConnection* connection);
    DbConnection* connection() const { return m_connection; }

    // The statement as lines (joined by blanks). Each change closes the query.
    void clearSql();
    void addSql(const std::string& line);
    void setSql(const std::string& text); // one line
    const std::vector<std::string>& sql() const { return m_sql; }
    std::string sqlText() const;

    // Runs the select statement and opens its result on the first row.
    // A statement that returns no rows raises DbSyntaxError. Opens a
    // closed connection first.
    void open();
    void close();                      // drops a row being appended
    bool active() const;
    // Runs any statement (a select is run and its result dropped); returns
    // the number of rows inserted, changed or deleted.
    int execSql();

    // Result (DbError on a closed query).
    int recordCount();                 // rows of the result
    void first();
    void next();                       // past the last row: eof() becomes true
    void moveBy(int rows);             // forward (or back, for a negative count)
    bool eof() const;                  // no current row: after the last or in an empty result
    bool bof() const;                  // before the first row (moved back past it) or empty result
    int fieldCount() const;
    DbField fieldByName(std::string_view name); // any letter case; DbError when there is none
    DbField field(int index);          // 0-based position in the result
    // The columns of a "select *" result, for a caller that keeps the
    // positions fieldByName found: results with the same columns in the
    // same order give the same identity (compared by address), and while
    // it is held no other columns get it. Empty for other results.
    std::shared_ptr<const void> columnsIdentity() const;

    // Appending a row to the table of an open "select * from T" result:
    // append() starts an empty row, the fields are set through DbField,
    // post() stores it at the end of the table and makes it the current
    // row. cancel() drops it.
    void append();
    void post();
    void cancel();
    bool appending() const;

    struct Impl; // the result and cursor, private to the implementation

private:
    friend class DbConnection;
    friend class DbField;
    void connectionClosing();
    DbConnection* m_connection = nullptr;
    std::vector<std::string> m_sql;
    std::unique_ptr<Impl> m_impl;
};

// A statement run once, without a result (drop, create, insert, update,
// delete).
class DbCommand {
public:
    explicit DbCommand(DbConnection* connection = nullptr);
    void setConnection(DbConnection* connection) { m_connection = connection; }
    DbConnection* connection() const { return m_connection; }
    void setCommandText(std::string text) { m_text = std::move(text); }
    const std::string& commandText() const { return m_text; }
    // Opens a closed connection first; returns the rows affected.
    int execute();
    // Runs update and delete statements on one table, in order, as one
    // unit: under one exclusive lock, the changed rows kept in memory and
    // written at the end through one journal. Each statement sees what the
    // ones before it changed. A failing statement changes nothing; the ones
    // before it are written, the ones after it are not run; its error is
    // raised and `failed` (when given) is its position. A process killed
    // during the unit leaves the table as before it or as after it, and
    // another program never sees it half done. The table ends with the
    // bytes the statements run one by one would leave (the change counter
    // raised once per statement that changed a row). Returns the rows
    // affected, summed over the statements.
    int executeAll(const std::vector<std::string>& statements, size_t* failed = nullptr);

private:
    DbConnection* m_connection;
    std::string m_text;
};

// Holds a table's exclusive lock for its lifetime, so that the statements
// of this connection on it (named as here) are one unit to other programs
// and take no lock and read no header of their own: nobody else can write
// the table meanwhile. Other programs, and other connections, wait as for
// one long statement; keep the scope short. The lock is taken (with the
// recovery of a dead writer's journal and one read of the header) when
// the object is made: DbError as for any statement. One per connection.
class DbTableLock {
public:
    DbTableLock(DbConnection* connection, const std::string& table);
    ~DbTableLock();
    DbTableLock(const DbTableLock&) = delete;
    DbTableLock& operator=(const DbTableLock&) = delete;

private:
    DbConnection* m_connection;
};

// The file of that name in the folder, found without regard to letter
// case (an exact match first); empty when there is none. For the checks
// "does table file X exist" that callers make before a drop.
std::string findTableFile(const std::string& folder, const std::string& fileName);

// Removes the table file at path (as findTableFile gives it) and its
// journal under the table's exclusive lock, so that no statement of
// another program is under way on it and none that waited for it writes
// into the removed file. Nothing when there is no such file. DbFileError
// when the table is busy, the name is a symbolic link or the file cannot
// be removed.
void dbRemoveTableFile(const std::string& path);

// A table name as the statements take it: unchanged when it needs no
// quotes, otherwise in square brackets ("my table" -> "[my table]",
// a "]" inside doubled).
std::string dbQuoteName(std::string_view name);

// The inside of an SQL text literal: every apostrophe doubled
// ("O'Hara" -> "O''Hara"); the caller writes the enclosing apostrophes.
std::string sqlEscape(std::string_view text);

} // namespace plat
