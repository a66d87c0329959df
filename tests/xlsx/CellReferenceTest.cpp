// Cell references in A1 notation and how formulas follow inserted rows.
#include <gtest/gtest.h>

#include "platform/xlsx/CellReference.h"

using plat::CellPosition;

TEST(CellReference, ColumnNamesAndCellsBothWays)
{
    const struct {
        int column;
        const char* name;
    } columns[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : columns) {
        EXPECT_EQ(plat::columnName(c.column), c.name);
        CellPosition cell;
        ASSERT_TRUE(plat::parseCellReference(std::string(c.name) + "7", cell)) << c.name;
        EXPECT_EQ(cell.column, c.column);
        EXPECT_EQ(cell.row, 7);
    }
    EXPECT_EQ(plat::cellReference(1048576, 16384), "XFD1048576");

    CellPosition cell;
    ASSERT_TRUE(plat::parseCellReference("$b$5", cell));
    EXPECT_EQ(cell.row, 5);
    EXPECT_EQ(cell.column, 2);
    for (const char* bad : {"XFE1", "A0", "A1048577", "A", "5", "A5B", "", "$", "A$", "ABCD1", "A 5"})
        EXPECT_FALSE(plat::parseCellReference(bad, cell)) << bad;
}

TEST(CellReference, FormulasFollowARowInsertedOnTheirSheet)
{
    struct Case {
        const char* formula;
        const char* formulaSheet;  // the sheet the formula stands on
        const char* expected;
    };
    // One row inserted before row 5 of "Лист1".
    const Case cases[] = {
        {"A5", "Лист1", "A6"},
        {"A4", "Лист1", "A4"},
        {"$B$5*2", "Лист1", "$B$6*2"},
        {"B$7+$C9", "Лист1", "B$8+$C10"},
        {"SUM(A3:A5)", "Лист1", "SUM(A3:A6)"},       // spans the new row: grows
        {"SUM(A5:A9)", "Лист1", "SUM(A6:A10)"},      // below it: moves
        {"SUM(A1:A4)", "Лист1", "SUM(A1:A4)"},       // ends just above: stays
        {"Лист1!$A$5", "", "Лист1!$A$6"},            // a defined name
        {"лист1!A5", "", "лист1!A6"},                // sheet names ignore case
        {"Итоги!A5", "Лист1", "Итоги!A5"},          // another sheet
        {"Итоги!A5+A5", "Итоги", "Итоги!A5+A5"},    // a formula on another sheet
        {"Лист1!A5+A5", "Итоги", "Лист1!A6+A5"},
        {"A5", "", "A5"},                           // no sheet to refer to
        {"\"A5\"&A5", "Лист1", "\"A5\"&A6"},         // text constants stay
        {"\"say \"\"A5\"\"\"&A5", "Лист1", "\"say \"\"A5\"\"\"&A6"},
        {"LOG10(A5)", "Лист1", "LOG10(A6)"},         // a function, not cell LOG10
        {"5:7", "Лист1", "6:8"},
        {"$3:$5", "Лист1", "$3:$6"},
        {"A:C", "Лист1", "A:C"},
        {"[1]Лист1!A5", "", "[1]Лист1!A5"},         // another workbook
        {"N+BaseName", "Лист1", "N+BaseName"},       // defined names
        {"ABC5", "Лист1", "ABC6"},
        {"XFE5", "Лист1", "XFE5"},                   // beyond the last column: a name
        {"1.5E5+A5", "Лист1", "1.5E5+A6"},
        {"A1048576", "Лист1", "#REF!"},
        {"Лист1!A1048576", "", "Лист1!#REF!"},
        {"SUM(A1:A1048576)", "Лист1", "SUM(A1:A1048576)"},
        {"A5:C5 E9", "Лист1", "A6:C6 E10"},          // a list of ranges
        {"", "Лист1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::shiftRowsInFormula(c.formula, c.formulaSheet, "Лист1", 5, 1), c.expected) << c.formula;
}

TEST(CellReference, QuotedSheetNamesAndSeveralRows)
{
    EXPECT_EQ(plat::shiftRowsInFormula("'Лист 1'!A7:B9", "", "Лист 1", 5, 1), "'Лист 1'!A8:B10");
    EXPECT_EQ(plat::shiftRowsInFormula("'It''s'!B5", "", "It's", 5, 1), "'It''s'!B6");
    EXPECT_EQ(plat::shiftRowsInFormula("'It''s'!B5", "", "Its", 5, 1), "'It''s'!B5");
    EXPECT_EQ(plat::shiftRowsInFormula("SUM(A2:A5)-A9", "S", "S", 3, 4), "SUM(A2:A9)-A13");
}
