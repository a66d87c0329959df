/*
 * Turns the CSV text of a reference table into a checked Table. parseTable splits each non-blank,
 * non-# line into cells with splitRecord. It then brings both layouts into one list of column
 * declarations, each holding its values per row: a header line followed by records, or an
 * "@columns" line followed by one line per column. Each declaration then becomes a typed column or
 * a "#" note column, and every value is checked against its type before it is stored. readTable
 * feeds it a file's bytes and names the table after the file. The Table accessors find cells by
 * column name and parse NUMBER cells on demand.
 */
#include "TableText.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace tabletext {

namespace {

std::string located(const std::string& file, int line, const std::string& what)
{
    return file + ", line " + std::to_string(line) + ": " + what;
}

// Only ASCII letters, digits and _ are accepted, 1 to 10 characters, with a letter first: "KOD_1"
// passes, while "1KOD", "KOD-1" and an 11-character name fail.
bool validFieldName(const std::string& name)
{
    if (name.empty() || name.size() > 10)
        return false;
    if (!((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// An empty text counts as 0 and succeeds. Otherwise from_chars in fixed format must consume every
// character: "12.5" and "-3" pass, but "1,5" stops at the comma and "1e3" stops at the e, so both
// fail. isfinite rejects any infinity or NaN that was parsed.
bool parseNumber(const std::string& text, double& value)
{
    if (text.empty()) {
        value = 0;
        return true;
    }
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    return ec == std::errc() && end == last && std::isfinite(value);
}

// One non-skipped source line: its 1-based line number in the file, kept for messages, and its
// split cells.
struct Record {
    int line;
    std::vector<std::string> cells;
};

// Column decl "NAME:TYPE" into a column; note columns ("#...") return false.
bool parseColumnDecl(const std::string& decl, Column& column, const std::string& file, int line)
{
    // A "#" name is checked before anything else, so a note column needs neither a type nor a
    // valid field name.
    if (!decl.empty() && decl[0] == '#')
        return false;
    // The split is at the first colon, so "A:B:C" gets the type "B:C" and is rejected below as
    // unknown.
    auto colon = decl.find(':');
    if (colon == std::string::npos)
        throw SourceError(located(file, line, "column \"" + decl + "\" has no type (NAME:CHAR(n) or NAME:NUMBER)"));
    column.name = decl.substr(0, colon);
    std::string type = decl.substr(colon + 1);
    // The name is checked before the type, so a declaration with a bad name and a bad type reports
    // the name.
    if (!validFieldName(column.name))
        throw SourceError(located(file, line, "\"" + column.name + "\" is not a dBase field name (a letter, then letters, digits or _, at most 10)"));
    if (type == "NUMBER") {
        column.isText = false;
        column.width = 0;
        return true;
    }
    // The check size > 6 makes sure at least one character lies between "CHAR(" and ")". Matching
    // is case-sensitive, so "char(5)" is an unknown type.
    if (type.size() > 6 && type.compare(0, 5, "CHAR(") == 0 && type.back() == ')') {
        std::string digits = type.substr(5, type.size() - 6);
        int width = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), width);
        // All the digits must be consumed and the width must be 1 to 254. "CHAR(45)" gives width
        // 45; "CHAR(0)", "CHAR(300)", "CHAR(4x)" and "CHAR(+5)" all fall through to the error.
        if (ec == std::errc() && end == digits.data() + digits.size() && width >= 1 && width <= 254) {
            column.isText = true;
            column.width = width;
            return true;
        }
    }
    throw SourceError(located(file, line, "column " + column.name + " has the unknown type \"" + type + "\""));
}

} // namespace

std::string Column::sqlType() const
{
    // Rebuilds the declared type from the parsed fields, e.g. a text column of width 45 gives
    // "CHAR(45)".
    return isText ? "CHAR(" + std::to_string(width) + ")" : "NUMBER";
}

int Table::columnIndex(const std::string& column) const
{
    // A linear scan with an exact, case-sensitive match. parseTable rejects names that differ only
    // in case, so at most one column can match.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == column)
            return static_cast<int>(i);
    return -1;
}

const std::string& Table::cell(std::size_t row, const std::string& column) const
{
    // The column is checked before the row. The row is reported 1-based, so asking for row 0 of an
    // empty table says "no row 1".
    int index = columnIndex(column);
    if (index < 0)
        throw SourceError(name + ": no column " + column);
    if (row >= rows.size())
        throw SourceError(name + ": no row " + std::to_string(row + 1));
    // Each row holds one cell per entry of columns, in the same order, because parseTable appends
    // a cell to every row for each typed column; so a column index is also a cell index.
    return rows[row][static_cast<std::size_t>(index)];
}

double Table::number(std::size_t row, const std::string& column) const
{
    double value = 0;
    // Cells were already checked when the table was parsed. The check here only fails when a text
    // column is read as a number, and an empty cell gives 0.
    if (!parseNumber(cell(row, column), value))
        throw SourceError(name + ": row " + std::to_string(row + 1) + ", column " + column + " is not a number");
    return value;
}

std::size_t utf8Length(const std::string& text)
{
    std::size_t count = 0;
    // Counts every byte except continuation bytes (10xxxxxx), so each UTF-8 sequence counts once:
    // "ё" is 2 bytes and 1 character, "Хлеб" is 8 bytes and 4 characters.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

std::vector<std::string> splitRecord(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::size_t i = 0;
    // Each pass reads one cell starting at i, then steps over one comma. So "a,b" gives two cells,
    // "a," gives "a" and an empty cell, and an empty line gives one empty cell.
    for (;;) {
        cell.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size())
                    throw SourceError("unterminated quoted field");
                if (line[i] == '"') {
                    // Inside quotes a doubled quote stands for one quote character: the field "say
                    // ""hi""" yields say "hi".
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line[i++];
            }
            // After a closing quote only a comma or the end of the line may follow, so "ab"c is
            // rejected. The message carries no location; parseTable adds it.
            if (i < line.size() && line[i] != ',')
                throw SourceError("text after a closing quote");
        } else {
            // An unquoted cell is taken as it stands up to the next comma, spaces and any quote
            // characters included.
            while (i < line.size() && line[i] != ',')
                cell += line[i++];
        }
        cells.push_back(cell);
        if (i >= line.size())
            break;
        ++i;  // the comma
    }
    return cells;
}

Table parseTable(const std::string& text, const std::string& name)
{
    std::vector<Record> records;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // The counter goes up for every physical line, skipped ones included, so messages point at
    // real file lines.
    while (std::getline(in, line)) {
        ++number;
        // Drops the carriage return of CRLF line ends; readTable reads in binary mode, so the CR
        // reaches this point.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines and lines whose first character is # are skipped entirely and never become
        // records.
        if (line.empty() || line[0] == '#')
            continue;
        try {
            records.push_back({number, splitRecord(line)});
        } catch (const SourceError& e) {
            throw SourceError(located(name, number, e.what()));
        }
    }
    if (records.empty())
        throw SourceError(name + ": no header line");

    // Both layouts come down to: decls with their line, and per decl the
    // list of values (one per row).
    struct Decl {
        int line;
        std::string text;
        std::vector<std::string> values;
        std::vector<int> valueLines;
    };
    std::vector<Decl> decls;
    std::size_t rowCount = 0;
    // The transposed layout is chosen only when the first record is exactly the single cell
    // "@columns"; anything else is read as a header line.
    bool transposed = records[0].cells.size() == 1 && records[0].cells[0] == "@columns";
    if (transposed) {
        bool first = true;
        for (std::size_t r = 1; r < records.size(); ++r) {
            const Record& rec = records[r];
            if (rec.cells.size() < 2)
                throw SourceError(located(name, rec.line, "a column line needs NAME:TYPE and a note cell"));
            // Cell 0 is the declaration and cell 1 a note that is dropped; the rest are values.
            // "KOD:NUMBER,code,1,2,3" gives 3 rows, and every later column line must give the same
            // count as the first.
            std::size_t count = rec.cells.size() - 2;
            if (first) {
                rowCount = count;
                first = false;
            } else if (count != rowCount) {
                throw SourceError(located(name, rec.line, "has " + std::to_string(count) + " values, expected " + std::to_string(rowCount)));
            }
            // Every value of a transposed column carries the column's own line, since all of them
            // sit on that line.
            Decl decl{rec.line, rec.cells[0], {rec.cells.begin() + 2, rec.cells.end()}, std::vector<int>(count, rec.line)};
            decls.push_back(std::move(decl));
        }
        if (decls.empty())
            throw SourceError(name + ": no column lines after @columns");
    } else {
        const Record& header = records[0];
        for (const std::string& text : header.cells)
            decls.push_back({header.line, text, {}, {}});
        for (std::size_t r = 1; r < records.size(); ++r) {
            const Record& rec = records[r];
            // Every data record must have exactly as many cells as the header, so a missing or
            // extra trailing comma is caught here.
            if (rec.cells.size() != decls.size())
                throw SourceError(located(name, rec.line, "has " + std::to_string(rec.cells.size()) + " cells, expected " + std::to_string(decls.size())));
            for (std::size_t c = 0; c < decls.size(); ++c) {
                decls[c].values.push_back(rec.cells[c]);
                decls[c].valueLines.push_back(rec.line);
            }
        }
        // Every record after the header is one row, so a header with no records gives a table with
        // zero rows.
        rowCount = records.size() - 1;
    }

    Table table;
    table.name = name;
    // Rows and notes are sized first, so each declaration can append its value to every row in
    // turn.
    table.rows.assign(rowCount, {});
    table.notes.assign(rowCount, {});
    std::set<std::string> seen;
    for (const Decl& decl : decls) {
        Column column;
        // A note column keeps its values in notes and noteNames only, so notes and rows stay
        // separate and the indices of columns stay aligned with the row cells.
        if (!parseColumnDecl(decl.text, column, name, decl.line)) {
            table.noteNames.push_back(decl.text);
            for (std::size_t r = 0; r < rowCount; ++r)
                table.notes[r].push_back(decl.values[r]);
            continue;
        }
        // Duplicates are compared in ASCII upper case, so "Kod" and "KOD" collide while
        // columnIndex still matches names exactly.
        std::string upper;
        for (char c : column.name)
            upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (!seen.insert(upper).second)
            throw SourceError(located(name, decl.line, "column " + column.name + " appears twice"));
        for (std::size_t r = 0; r < rowCount; ++r) {
            const std::string& value = decl.values[r];
            if (column.isText) {
                // The width counts characters, not bytes, so a CHAR(4) column accepts "Хлеб" even
                // though it is 8 bytes.
                if (utf8Length(value) > static_cast<std::size_t>(column.width))
                    throw SourceError(located(name, decl.valueLines[r], column.name + " \"" + value + "\" is longer than " + std::to_string(column.width) + " characters"));
            } else {
                double ignored = 0;
                if (!parseNumber(value, ignored))
                    throw SourceError(located(name, decl.valueLines[r], column.name + " \"" + value + "\" is not a number (\".\" is the decimal point)"));
            }
            // A value is appended only after it passes its check, and the column is recorded after
            // all its values, so the first bad cell throws before the column is added.
            table.rows[r].push_back(value);
        }
        table.columns.push_back(column);
    }
    return table;
}

Table readTable(const std::filesystem::path& file)
{
    // The file is read in binary mode so the bytes arrive unchanged; parseTable handles CRLF
    // itself.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw SourceError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    Table table = parseTable(text.str(), file.filename().string());
    table.name = file.stem().string();
    return table;
}

} // namespace tabletext
