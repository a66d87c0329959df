// The text form of the reference tables: both layouts, and every kind of
// malformed source reported with its file and line.
#include <gtest/gtest.h>

#include "TableText.h"

using tabletext::parseTable;
using tabletext::SourceError;

TEST(TableText, ReadsRowsTypesAndNotes)
{
    // Covers a leading # comment line, a blank line, quoted cells holding commas and doubled
    // quotes, an empty number cell and a CRLF line end.
    auto t = parseTable("# a comment\n"
                        "NAME:CHAR(14),VALUE:NUMBER,#SOURCE\n"
                        "\n"
                        "\"Сушки, баранки\",342.5,\"СТ2002, \"\"среднее\"\"\"\n"
                        "Чай,,USDA\r\n",
                        "T.csv");
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_TRUE(t.columns[0].isText);
    EXPECT_EQ(t.columns[0].sqlType(), "CHAR(14)");  // "Сушки, баранки" fits exactly
    EXPECT_EQ(t.columns[1].sqlType(), "NUMBER");
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.cell(0, "NAME"), "Сушки, баранки");
    EXPECT_DOUBLE_EQ(t.number(0, "VALUE"), 342.5);
    EXPECT_EQ(t.cell(1, "VALUE"), "");
    EXPECT_DOUBLE_EQ(t.number(1, "VALUE"), 0.0);  // an empty number is 0
    // A header cell starting with # is a note column: it stays out of columns and rows, is kept in
    // noteNames and notes, and cell() on its bare name throws.
    ASSERT_EQ(t.noteNames, std::vector<std::string>{"#SOURCE"});
    EXPECT_EQ(t.notes[0][0], "СТ2002, \"среднее\"");
    EXPECT_EQ(t.notes[1][0], "USDA");
    EXPECT_THROW(t.cell(0, "SOURCE"), SourceError);
}

TEST(TableText, ColumnLayoutGivesTheSameTable)
{
    auto rows = parseTable("TITLE:CHAR(20),Q1C:NUMBER,Q2C:NUMBER\n"
                           "Первый,10,20\n"
                           "Второй,30,40\n",
                           "rows.csv");
    // In the @columns layout each line is one column: NAME:TYPE, a note cell, then that column's
    // value for every row, so it transposes to the same columns and rows as the row layout.
    auto cols = parseTable("@columns\n"
                           "TITLE:CHAR(20),,Первый,Второй\n"
                           "Q1C:NUMBER,Булка,10,30\n"
                           "Q2C:NUMBER,Блины,20,40\n",
                           "cols.csv");
    ASSERT_EQ(cols.columns.size(), rows.columns.size());
    for (std::size_t c = 0; c < rows.columns.size(); ++c) {
        EXPECT_EQ(cols.columns[c].name, rows.columns[c].name);
        EXPECT_EQ(cols.columns[c].sqlType(), rows.columns[c].sqlType());
    }
    EXPECT_EQ(cols.rows, rows.rows);
}

TEST(TableText, MalformedSourcesNameTheLineAndTheCause)
{
    struct Case {
        const char* text;
        const char* expected;  // part of the message
    };
    const Case cases[] = {
        {"", "no header line"},
        {"A:NUMBER,B\n", "line 1: column \"B\" has no type"},
        {"A:NUMBER,B:TEXT\n", "line 1: column B has the unknown type \"TEXT\""},
        {"A:CHAR(0)\n", "unknown type \"CHAR(0)\""},
        {"TOOLONGNAME1:NUMBER\n", "\"TOOLONGNAME1\" is not a dBase field name"},
        {"1A:NUMBER\n", "\"1A\" is not a dBase field name"},
        {"A:NUMBER,a:NUMBER\n", "column a appears twice"},
        {"A:NUMBER,B:NUMBER\n1,2\n3\n", "line 3: has 1 cells, expected 2"},
        {"A:NUMBER\n# c\n\"1,5\"\n", "line 3: A \"1,5\" is not a number"},
        {"A:NUMBER\n1e3\n", "not a number"},
        {"A:NUMBER\n 1\n", "not a number"},
        {"A:CHAR(3)\nабвг\n", "line 2: A \"абвг\" is longer than 3 characters"},
        {"A:CHAR(3)\n\"abc\n", "line 2: unterminated quoted field"},
        {"A:CHAR(3)\n\"ab\"c\n", "line 2: text after a closing quote"},
        {"@columns\n", "no column lines"},
        {"@columns\nA:NUMBER,,1,2\nB:NUMBER,,1\n", "line 3: has 1 values, expected 2"},
        {"@columns\nA:NUMBER\n", "line 2: a column line needs NAME:TYPE and a note cell"},
    };
    // ADD_FAILURE, unlike FAIL, lets the loop go on through the remaining cases when one is
    // wrongly accepted.
    for (const Case& c : cases) {
        try {
            parseTable(c.text, "bad.csv");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SourceError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("bad.csv"), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << "message: " << message << "\nexpected: " << c.expected;
        }
    }
}

TEST(TableText, CharWidthCountsCharactersNotBytes)
{
    // Cyrillic letters take two bytes in UTF-8 but one in the table's code page.
    auto t = parseTable("A:CHAR(4)\nЖЖЖЖ\n", "w.csv");
    EXPECT_EQ(t.cell(0, "A"), "ЖЖЖЖ");
    // utf8Length counts code points: "Жир, г" is 6 characters though it takes 10 bytes in UTF-8.
    EXPECT_EQ(tabletext::utf8Length("Жир, г"), 6u);
}
