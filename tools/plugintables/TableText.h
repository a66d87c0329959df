#pragma once
// The text form of the plug-ins' reference tables (data/plugin-tables/*.csv):
// a header of typed column names, then one record per row, or the same
// written one line per column. The build reads it to write the dBase files;
// the reference-data tests read it to check the figures.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabletext {

// A malformed source: the message names the file, the line and the cause.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Column {
    std::string name;       // dBase field name, as written
    bool isText = false;    // CHAR(width) when true, NUMBER otherwise
    int width = 0;          // characters of a CHAR column
    std::string sqlType() const;  // "CHAR(45)" or "NUMBER"
};

struct Table {
    std::string name;                          // the file name without ".csv"
    std::vector<Column> columns;               // the columns written into the table
    std::vector<std::string> noteNames;        // "#..." columns, kept in the text only
    std::vector<std::vector<std::string>> rows;   // cells of the columns, per row
    std::vector<std::vector<std::string>> notes;  // cells of the note columns, per row

    // Index of a column by name (exact), or -1.
    int columnIndex(const std::string& name) const;
    // A cell by row and column name; throws SourceError for an unknown column.
    const std::string& cell(std::size_t row, const std::string& column) const;
    // A NUMBER cell as a value; an empty cell is 0.
    double number(std::size_t row, const std::string& column) const;
};

// Reads and checks one source file: every record has one cell per column,
// every NUMBER cell is empty or a decimal number with "." as its point,
// every CHAR cell fits its width (counted in characters), names are valid
// dBase field names of at most 10 characters and appear once.
Table readTable(const std::filesystem::path& file);

// The same over text already in memory; `name` is the table name and the
// file name in messages.
Table parseTable(const std::string& text, const std::string& name);

// Splits one CSV record; a quoted field may hold commas and doubled quotes.
// Throws SourceError (without location) on an unterminated quote.
std::vector<std::string> splitRecord(const std::string& line);

// The number of characters of a UTF-8 text.
std::size_t utf8Length(const std::string& text);

} // namespace tabletext
