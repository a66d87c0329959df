#pragma once
// An Office Open XML workbook (.xlsx, or a .xltx template) read into
// memory: its sheets, its defined names, cell values written into its sheets, rows
// inserted into them, and the whole saved as a new .xlsx file.
//
// Rows inserted one below the other, as an export writes them, do not stay
// in memory: all but the last few go into a temporary file as they are
// passed, and from there into the saved file, which is compressed and
// written part by part. They come back into memory only when something
// changes them or a row is inserted above them. What refers to rows
// (formulas, defined names, merged ranges) follows such a run of
// insertions once, when the workbook is saved; a name asked for in between
// is reported where the run has moved it.
//
// Every part of the package is kept as it was read, except the workbook
// part (defined names, content type), the worksheets (cells, rows, merged
// ranges, conditional formats, validations, hyperlinks, formulas) and the
// calculation chain, which is dropped once formulas may have moved (a
// spreadsheet application rebuilds it; the workbook is marked to be
// recalculated when opened). Tables, charts and pivot caches that refer to
// moved rows are kept as they were.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/xlsx/CellReference.h"

namespace plat {

// A workbook that cannot be read, a name or sheet that is not there, a row
// that cannot be inserted, a file that cannot be written.
class SpreadsheetError : public Error {
public:
    using Error::Error;
};

// A rectangle of cells on one sheet (a single cell when first == last).
struct CellRange {
    int sheet = 0;  // 0-based index in the workbook's sheet order
    CellPosition first;
    CellPosition last;
};

class Workbook {
public:
    // Reads a workbook or template file. Throws SpreadsheetError naming the
    // file when it is missing, unreadable or not a workbook.
    explicit Workbook(const std::string& path);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // The file it was read from.
    const std::string& path() const;

    int sheetCount() const;
    std::string sheetName(int sheet) const;

    // The cells a defined name refers to: a name of the sheet `sheet` first
    // (-1 for none), then a name of the workbook; names are compared
    // without regard to case. Throws SpreadsheetError when there is no such
    // name or it refers to anything but one rectangle of cells.
    CellRange namedRange(const std::string& name, int sheet) const;

    // Inserts one empty row before `row` of the sheet: the rows from `row`
    // on move down, formulas, defined names, merged ranges and the like
    // follow them, and the new row takes the formats of the row above it.
    // Throws SpreadsheetError when the last row of the sheet holds a value.
    void insertRow(int sheet, int row);

    // Writes a text (an empty text clears the cell) or a number into a
    // cell, replacing its value or formula and keeping its format.
    void setText(int sheet, int row, int column, const std::string& text);
    void setNumber(int sheet, int row, int column, double value);
    // Writes a number shown with a number format of its own (a date's day
    // count with "dd\\.mm\\.yyyy"), the cell's other formats kept. False,
    // with nothing written, when the workbook has no style sheet.
    bool setDate(int sheet, int row, int column, double serial, const std::string& formatCode);

    // The workbook as the bytes of an .xlsx file (a template becomes an
    // ordinary workbook).
    std::string saveToBytes();
    // The same written into a file open for writing at its start, as the
    // parts are compressed (throws SpreadsheetError when a write fails;
    // what was written then stays in the file).
    void saveToDescriptor(int fd);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The form in which a text is stored in a cell: characters XML cannot
// hold written as "_xHHHH_", and "_x" sequences of the text escaped, so
// that a spreadsheet shows the text as it was given; invalid UTF-8 bytes
// become U+FFFD.
std::string spreadsheetTextEscape(const std::string& text);

} // namespace plat
