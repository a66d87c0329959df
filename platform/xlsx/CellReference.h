#pragma once
// Cell references of a spreadsheet in A1 notation ("B5", "$B$5",
// "Лист1!$A$5:$C$9") and the one rule by which they follow a row
// insertion: every reference to a row at or below the inserted row moves
// down, a range that spans the inserted row grows.
#include <string>
#include <string_view>

namespace plat {

// The sheet size of an Office Open XML workbook.
inline constexpr int SpreadsheetMaxRow = 1048576;
inline constexpr int SpreadsheetMaxColumn = 16384;

struct CellPosition {
    int row = 0;     // 1-based
    int column = 0;  // 1-based ("A" is 1)
};

// "A" for 1, "Z" for 26, "AA" for 27, ... "XFD" for 16384.
std::string columnName(int column);
// A cell reference with optional "$" marks ("B5", "$B$5", "b5"); false for
// anything else, or a cell beyond the sheet.
bool parseCellReference(std::string_view text, CellPosition& cell);
// "B5" for row 5, column 2.
std::string cellReference(int row, int column);

// The formula with every reference to a row at or after `row` on the sheet
// `sheet` moved down by `count` rows, as a spreadsheet rewrites formulas
// when `count` rows are inserted there. References name a sheet
// ("Лист1!A5", "'Sheet 1'!A5:B7"; names compared without regard to case)
// or, without a sheet name, mean `formulaSheet` (the sheet the formula
// stands on; empty for a formula that stands on no sheet). Single cells,
// cell ranges and whole-row ranges ("5:9") move; a range that starts above
// the inserted row and ends at or below it grows. A reference pushed past
// the last row becomes "#REF!". Text in double quotes, function names,
// defined names, whole-column ranges and references into other workbooks
// stay as they are.
std::string shiftRowsInFormula(std::string_view formula, std::string_view formulaSheet, std::string_view sheet,
                               int row, int count);

} // namespace plat
