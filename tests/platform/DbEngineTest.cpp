// The table engine through its public objects: statements, results,
// values and table names.
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "DbTestSupport.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

using dbtest::Db;
using plat::DbCommand;
using plat::DbQuery;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Runs the action and returns the message of the first DbError it throws, or "(no error)" when it
// throws none; any other exception passes through. An assertion that looks for a message part then
// fails with the sentinel visible, instead of aborting the test.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const plat::DbError& e) {
        return e.what();
    }
    return "(no error)";
}

// Plain substring test on bytes, so a Cyrillic part matches only when its UTF-8 bytes appear in
// the message.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

// ---- statement forms the program and its plug-ins send -------------------------

TEST(DbStatements, WorkTableCycleAsThePlugInsSendIt)
{
    // Db supplies the folder, the connection and the exec and rows helpers that every test here
    // uses.
    Db db;
    db.exec("CREATE TABLE REPORT (R_PRODUCT CHAR(60), R_WEIGHT CHAR(10), R_FREQ CHAR(10), R_AVG CHAR(10), "
            "R_STAND CHAR(10), R_SUB CHAR(10))");
    // The file takes the table name as the statement spells it, plus ".dbf".
    EXPECT_TRUE(std::filesystem::exists(db.folder.file("REPORT.dbf")));

    // An insert handed over as one line per value; a line break is a blank.
    DbQuery q(&db.connection);
    q.clearSql();
    // Every piece but the last carries its own ", " separator, so joining the pieces with blanks
    // still gives six values for six columns.
    for (const char* line : {"insert into report values(", "'Хлеб ржаной', ", "'150', ", "'1,50', ", "'224,79', ",
                             "'', ", "''", ")"})
        q.addSql(line);
    // execSql returns the number of rows the statement touched: one for each insert.
    EXPECT_EQ(q.execSql(), 1);
    q.clearSql();
    q.addSql("insert into report values(");
    // A doubled apostrophe inside a literal is stored as one apostrophe, as the second expected
    // row shows.
    q.addSql("'Сыр ''Российский''', ");
    q.addSql("'30', '0,12', '3,45', '', '')");
    EXPECT_EQ(q.execSql(), 1);

    EXPECT_EQ(db.rows("select * from report"),
              (Rows{{"Хлеб ржаной", "150", "1,50", "224,79", "", ""}, {"Сыр 'Российский'", "30", "0,12", "3,45", "", ""}}));
    q.setSql("select * from report");
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    // A CHAR column holding "224,79" reads as 224.79 because the comma is taken as the decimal
    // separator under the default settings.
    EXPECT_DOUBLE_EQ(q.fieldByName("R_AVG").asFloat(), 224.79);
    // Column lookup ignores case, and the text "150" converts to the integer 150.
    EXPECT_EQ(q.fieldByName("r_weight").asInteger(), 150);

    // After the drop, the file is gone and a select on the name fails with DbFileError rather than
    // returning no rows.
    db.exec("DROP TABLE REPORT");
    EXPECT_FALSE(std::filesystem::exists(db.folder.file("REPORT.dbf")));
    EXPECT_THROW(db.rows("select * from report"), plat::DbFileError);
}

TEST(DbStatements, AnalysisRowsWithUnquotedNumbersInTextColumns)
{
    Db db;
    db.exec("CREATE TABLE ANLSRPTG (R_INDEX CHAR(2), R_TITLE CHAR(40), R_VALUE CHAR(12), R_RISK_NED CHAR(15), "
            "R_RISK_IZB CHAR(15))");
    DbQuery q(&db.connection);
    // The row number and a "%3.0f" deviation go in without quotes.
    for (const char* value : {"-64", "  5", "-0", "007", "100"}) {
        // Each statement is rebuilt from scratch, because addSql appends to the text left by the
        // previous loop pass.
        q.clearSql();
        q.addSql("insert into AnlsRptG values(");
        // The row number goes into the CHAR(2) column unquoted and is stored as the text "1".
        q.addSql("1, ");
        q.addSql("'Мясо', ");
        q.addSql(std::string(value) + ", ");
        q.addSql("'более 98%', ");
        q.addSql("'н/о'");
        q.addSql(")");
        q.execSql();
    }
    // An unquoted number stored in a text column is written in its plain number form: "  5"
    // becomes "5", "-0" becomes "0", and "007" becomes "7".
    EXPECT_EQ(db.rows("select R_VALUE from anlsrptg"), (Rows{{"-64"}, {"5"}, {"0"}, {"7"}, {"100"}}));
    EXPECT_EQ(db.rows("select R_INDEX from anlsrptg"), (Rows{{"1"}, {"1"}, {"1"}, {"1"}, {"1"}}));
    EXPECT_EQ(db.rows("select R_RISK_NED from AnlsRptG")[0][0], "более 98%");
    q.setSql("select * from AnlsRptG");
    q.open();
    EXPECT_DOUBLE_EQ(q.fieldByName("R_VALUE").asFloat(), -64.0);
}

TEST(DbStatements, SelectOfOneColumnOverFourLinesAndTableNamedWithItsExtension)
{
    Db db;
    db.exec("create table ChemBase (CALORIES NUMBER, FAT NUMBER)");
    db.exec("insert into ChemBase values(250, 1.5)");
    db.exec("insert into ChemBase values(40.25, 0)");
    DbQuery q(&db.connection);
    q.clearSql();
    q.addSql("select ");
    q.addSql("CALORIES");
    q.addSql(" from ");
    // "ChemBase.dbf" resolves to the file ChemBase.dbf because no ChemBase.dbf.dbf exists. A later
    // test covers the case where both files exist.
    q.addSql("ChemBase.dbf");
    q.open();
    EXPECT_EQ(q.fieldCount(), 1);
    EXPECT_DOUBLE_EQ(q.field(0).asFloat(), 250.0);
    // There are two rows, so the second next moves past the last row and eof turns true.
    q.next();
    EXPECT_DOUBLE_EQ(q.field(0).asFloat(), 40.25);
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST(DbStatements, WhereOnTextIgnoresCaseAndTrailingBlanks)
{
    Db db;
    db.exec("create table standart (TITLE CHAR(40), Q1C NUMBER)");
    db.exec("insert into standart values('Стандарт на 2100 ккал', 120)");
    db.exec("insert into standart values('Стандарт на 1800 ккал', 90)");
    db.exec("insert into standart values('Стандарт на 2100 ккал', 7)");
    // The two rows with equal titles both match and come back in insertion order. The other title
    // does not match.
    EXPECT_EQ(db.rows("select Q1C from standart where TITLE = 'Стандарт на 2100 ккал'"), (Rows{{"120"}, {"7"}}));
    // Comparison ignores letter case, Cyrillic included, and trailing blanks, so the upper-case
    // literal with two trailing blanks matches the stored 1800 title.
    EXPECT_EQ(db.rows("select Q1C from standart where TITLE = 'СТАНДАРТ НА 1800 ККАЛ  '"), (Rows{{"90"}}));
    EXPECT_TRUE(db.rows("select * from standart where TITLE = 'Нет такого'").empty());
    EXPECT_EQ(db.rows("select TITLE from standart").size(), 3u);
}

TEST(DbStatements, UpdateAndDeleteTouchOnlyTheRowsOfTheirId)
{
    Db db;
    db.exec("create table anketa (ID NUMBER, FIO CHAR(40), WEIGHT NUMBER, BIRTHDATE DATE)");
    // Four rows with IDs 1 to 4. Each gets the same weight and birth date, so only the updated row
    // differs afterwards.
    for (int id = 1; id <= 4; ++id)
        db.exec("insert into anketa values(" + std::to_string(id) + ", 'Пациент " + std::to_string(id)
                + "', 60.5, '01.02.1980')");
    // One statement sets three columns of a different type each, and returns 1 because one row has
    // ID 3.
    EXPECT_EQ(db.exec("update anketa set FIO = 'Д''Артаньян', WEIGHT = 70.46, BIRTHDATE = '12.03.2024' where ID = 3"), 1);
    // A where clause that matches nothing is not an error. It just reports zero rows.
    EXPECT_EQ(db.exec("update anketa set WEIGHT = 1 where ID = 9"), 0);
    EXPECT_EQ(db.exec("delete from anketa where ID = 2"), 1);
    // A line break separates words like a blank. The row was already deleted, so the count is 0.
    EXPECT_EQ(db.exec("delete from anketa\nwhere ID = 2"), 0);
    // NUMBER values read back with a comma separator (60.5 gives "60,5"). DATE values read back in
    // the dd.mm.yyyy form they were given in.
    EXPECT_EQ(db.rows("select * from anketa"),
              (Rows{{"1", "Пациент 1", "60,5", "01.02.1980"},
                    {"3", "Д'Артаньян", "70,46", "12.03.2024"},
                    {"4", "Пациент 4", "60,5", "01.02.1980"}}));
    EXPECT_EQ(db.rows("select * from anketa where ID = 2").size(), 0u);
}

// An update that leaves every byte of its rows as it was writes nothing,
// not even the header's date and change counter; one that changes a value
// writes it.
TEST(DbStatements, AnUpdateThatChangesNothingLeavesTheFileAsItWas)
{
    Db db;
    db.exec("create table anketa (ID NUMBER, FIO CHAR(40), WEIGHT NUMBER, BIRTHDATE DATE)");
    db.exec("insert into anketa values(1, 'Пациент', 60.5, '01.02.1980')");
    db.exec("insert into anketa values(2, 'Пациентка', 58.25, '31.05.1950')");
    // The raw bytes taken here are compared later to show whether the update wrote anything.
    const std::string file = db.folder.file("anketa.dbf");
    const std::string before = dbtest::readFile(file);
    // 60.50 and 60.5 are the same double, so every written byte is unchanged. The row still counts
    // as matched (1), yet the file stays byte-for-byte as it was.
    EXPECT_EQ(db.exec("update anketa set FIO = 'Пациент', WEIGHT = 60.50, BIRTHDATE = '01.02.1980' where ID = 1"), 1);
    EXPECT_TRUE(dbtest::readFile(file) == before);
    EXPECT_EQ(db.exec("update anketa set WEIGHT = 61 where ID = 2"), 1);
    const std::string after = dbtest::readFile(file);
    // Changing a weight rewrites the value in place. Records have a fixed width, so the file size
    // stays the same while the bytes differ.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_FALSE(after == before);
    EXPECT_EQ(db.rows("select WEIGHT from anketa where ID = 2"), (Rows{{"61"}}));
}

TEST(DbStatements, LookupsAfterAPassOverEveryRowSeeWhatChangedDuringIt)
{
    // Runs once without and once with an update made in the middle of a full pass. Later lookups
    // must match the table's current contents, not what the pass saw.
    for (bool changeDuringThePass : {false, true}) {
        SCOPED_TRACE(changeDuringThePass);
        dbtest::Db db;
        db.exec("create table t (ID NUMBER, FIO CHAR(10))");
        // 300 inserts plus a duplicate ID 5 minus the deleted ID 7 leave 300 live rows, which is
        // the count the pass below must see.
        for (int id = 1; id <= 300; ++id)
            db.exec("insert into t values(" + std::to_string(id) + ", 'p" + std::to_string(id) + "')");
        db.exec("insert into t values(5, 'again')");
        db.exec("delete from t where ID = 7");
        plat::DbQuery q(&db.connection);
        q.setSql("select * from t");
        q.open();
        int seen = 0;
        // On the second row visited, ID 250 is renamed to 1000 through another statement while the
        // cursor is still open. The pass still visits 300 rows because the update adds none.
        for (; !q.eof(); q.next())
            if (++seen == 2 && changeDuringThePass)
                db.exec("update t set ID = 1000 where ID = 250");
        EXPECT_EQ(seen, 300);
        q.close();
        using Rows = std::vector<std::vector<std::string>>;
        // The duplicate ID returns both its rows in insertion order, and the deleted ID returns
        // none.
        EXPECT_EQ(db.rows("select FIO from t where ID = 5"), (Rows{{"p5"}, {"again"}}));
        EXPECT_EQ(db.rows("select FIO from t where ID = 7"), Rows{});
        EXPECT_EQ(db.rows("select FIO from t where ID = 250"), changeDuringThePass ? Rows{} : Rows{{"p250"}});
        EXPECT_EQ(db.rows("select FIO from t where ID = 1000"), changeDuringThePass ? Rows{{"p250"}} : Rows{});
        // With the change, the maximum jumps from 300 to 1000, so max reads the updated row as
        // well.
        EXPECT_EQ(db.rows("select max(ID) from t"), (Rows{{changeDuringThePass ? "1000" : "300"}}));
    }
}

TEST(DbStatements, MaxOfIdIgnoresDeletedRowsAndIsZeroForAnEmptyTable)
{
    Db db;
    db.exec("create table t (ID NUMBER, X CHAR(5))");
    // Opens a fresh query each time. max gives exactly one row, even when the table is empty.
    auto maxId = [&] {
        DbQuery q(&db.connection);
        q.setSql("select max(ID) from t");
        q.open();
        EXPECT_EQ(q.recordCount(), 1);
        return q.field(0).asInteger();
    };
    // On an empty table, max(ID) reads as 0, not as an empty result.
    EXPECT_EQ(maxId(), 0);
    // Trace: inserting 1, 5 and 3 gives 5. Deleting 5 leaves 3. Inserting 8 gives 8. Deleted rows
    // never count toward the maximum.
    for (int id : {1, 5, 3})
        db.exec("insert into t values(" + std::to_string(id) + ", 'x')");
    EXPECT_EQ(maxId(), 5);
    db.exec("delete from t where ID = 5");
    EXPECT_EQ(maxId(), 3);
    db.exec("insert into t values(8, 'y')");
    EXPECT_EQ(maxId(), 8);
}

TEST(DbStatements, RefusedForms)
{
    Db db;
    db.exec("create table t (ID NUMBER, X CHAR(5))");
    // Each case pairs a statement with a fragment its error message must contain. Every statement
    // must be refused, so none changes t or creates u for the cases that follow.
    struct Case {
        const char* statement;
        const char* part; // of the message
    } cases[] = {
        {"select * frum t", "expected 'from'"},
        {"select * from t where", "a column name"},
        {"delete from t", "'where'"},
        {"update t set X = 'a'", "'where'"},
        {"insert into t values(1, 'a'", "')'"},
        {"insert into t values(1, 'a)", "closing apostrophe"},
        {"insert into t values(1)", "gives 1 values for the 2 columns"},
        {"insert into t values(1, 'a') extra", "end of the statement"},
        {"create table u (A TEXT)", "column type"},
        {"create table u (A CHAR(255))", "1 to 254"},
        {"create table u (ЦВЕТ NUMBER)", "not allowed"},
        {"create table u (A NUMBER, a DATE)", "twice"},
        {"create table t (A NUMBER)", "already exists"},
        {"drop table nothere", "was not found"},
        {"select * from nothere", "was not found"},
        {"select NOPE from t", "no column NOPE"},
        {"update t set NOPE = 1 where ID = 1", "no column NOPE"},
        {"select * from [../t]", "not a valid table name"},
        {"vacuum t", "a statement"},
    };
    // gtest evaluates the streamed message only when the check fails, so the statement runs a
    // second time only to show the full message of a failure.
    for (const Case& c : cases)
        EXPECT_TRUE(contains(messageOf([&] { db.exec(c.statement); }), c.part))
            << c.statement << " -> " << messageOf([&] { db.exec(c.statement); });
}

TEST(DbStatements, ErrorsNameTheTable)
{
    Db db;
    db.exec("create table anketa (FIO CHAR(5))");
    // Six characters do not fit CHAR(5). The message names the column, the table and the limit.
    std::string m = messageOf([&] { db.exec("insert into anketa values('Иванов')"); });
    EXPECT_TRUE(contains(m, "FIO") && contains(m, "anketa") && contains(m, "at most 5")) << m;
    m = messageOf([&] { db.exec("select * from missing"); });
    // A missing table's message includes the folder path as well as the name.
    EXPECT_TRUE(contains(m, "missing") && contains(m, db.folder.path())) << m;
}

// ---- table names ---------------------------------------------------------------------

TEST(DbTableNames, FilesAreFoundWithoutRegardToCase)
{
    Db db;
    db.exec("create table brFreq (GROUP_NAME CHAR(40), FREQ CHAR(10))");
    // The file keeps the mixed case of the create statement.
    EXPECT_TRUE(std::filesystem::exists(db.folder.file("brFreq.dbf")));
    db.exec("insert into BRFREQ values('Хлеб', '1,25')");
    EXPECT_EQ(db.rows("select * from brfreq"), (Rows{{"Хлеб", "1,25"}}));
    // findTableFile matches names without regard to case and returns the actual path on disk, or
    // an empty string when nothing matches.
    EXPECT_EQ(plat::findTableFile(db.folder.path(), "BRFREQ.DBF"), db.folder.file("brFreq.dbf"));
    EXPECT_EQ(plat::findTableFile(db.folder.path(), "other.dbf"), "");
    // A create in another letter case counts as the same table and is refused.
    std::string m = messageOf([&] { db.exec("create table BRFREQ (A NUMBER)"); });
    EXPECT_TRUE(contains(m, "already exists")) << m;
    // A drop in another letter case removes the mixed-case file.
    db.exec("DROP TABLE BRFREQ");
    EXPECT_FALSE(std::filesystem::exists(db.folder.file("brFreq.dbf")));
}

// A name found in another letter case is found again after its file was
// dropped and made anew in a third case, renamed, or joined by a file of
// exactly the name asked for.
TEST(DbTableNames, ANameFoundInAnotherCaseFollowsTheFilesChanges)
{
    Db db;
    db.exec("create table CHEMRPT (A NUMBER)");
    db.exec("insert into chemrpt values(1)");
    // A lookup in lower case finds CHEMRPT.dbf.
    EXPECT_EQ(db.rows("select * from chemrpt"), (Rows{{"1"}}));
    db.exec("drop table CHEMRPT");
    // After the drop, the same lower-case lookup reports the table as missing instead of reusing
    // the old match.
    EXPECT_TRUE(contains(messageOf([&] { db.rows("select * from chemrpt"); }), "not found"));
    db.exec("create table ChemRpt (A NUMBER)");
    db.exec("insert into chemrpt values(2)");
    EXPECT_EQ(db.rows("select * from chemrpt"), (Rows{{"2"}}));
    EXPECT_EQ(plat::findTableFile(db.folder.path(), "chemrpt.dbf"), db.folder.file("ChemRpt.dbf"));
    // The file is renamed behind the engine's back. The next lookup must find CHEMrpt.dbf, not the
    // former ChemRpt.dbf.
    std::filesystem::rename(db.folder.file("ChemRpt.dbf"), db.folder.file("CHEMrpt.dbf"));
    EXPECT_EQ(db.rows("select * from chemrpt"), (Rows{{"2"}}));
    EXPECT_EQ(plat::findTableFile(db.folder.path(), "chemrpt.dbf"), db.folder.file("CHEMrpt.dbf"));
    // Now two files exist: CHEMrpt.dbf, with row 2, and an exact-name copy chemrpt.dbf. The exact
    // name wins, so the insert of 3 goes into the copy only, while CHEMrpt still holds just row 2.
    std::filesystem::copy_file(db.folder.file("CHEMrpt.dbf"), db.folder.file("chemrpt.dbf"));
    db.exec("insert into chemrpt values(3)");
    EXPECT_EQ(db.rows("select * from chemrpt"), (Rows{{"2"}, {"3"}}));
    EXPECT_EQ(db.rows("select * from CHEMrpt"), (Rows{{"2"}}));
}

TEST(DbTableNames, NamesThatNeedQuotes)
{
    // name is the table name as the file carries it. quoted is what dbQuoteName must return for
    // use in a statement.
    struct Case {
        std::string name;
        std::string quoted;
    } cases[] = {
        {"anketa", "anketa"},
        {"Анкеты 2024", "[Анкеты 2024]"},
        {"O'Brien", "[O'Brien]"},
        {"a]b c", "[a]]b c]"},
        {"анкеты", "анкеты"},
        {"a.dbf", "a.dbf"},
        {"clinic-1", "clinic-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::dbQuoteName(c.name), c.quoted);
        // A fresh Db for each case, so the names never meet an earlier case's file.
        Db db;
        std::string t = plat::dbQuoteName(c.name);
        db.exec("create table " + t + " (ID NUMBER, FIO CHAR(40))");
        // Whatever the quoting, the file on disk is the bare name plus ".dbf".
        EXPECT_TRUE(std::filesystem::exists(db.folder.file(c.name + ".dbf")));
        db.exec("insert into " + t + " values(1, 'Иванов')");
        db.exec("update " + t + " set FIO = 'Петров' where ID = 1");
        EXPECT_EQ(db.rows("select * from " + t), (Rows{{"1", "Петров"}}));
        db.exec("delete from " + t + " where ID = 1");
        EXPECT_TRUE(db.rows("select * from " + t).empty());
        db.exec("drop table " + t);
        EXPECT_FALSE(std::filesystem::exists(db.folder.file(c.name + ".dbf")));
    }
    Db db;
    // Double quotes are accepted as well as square brackets for a name with a blank.
    db.exec("create table \"my table\" (A NUMBER)");
    EXPECT_TRUE(std::filesystem::exists(db.folder.file("my table.dbf")));
}

TEST(DbTableNames, ATableNamedWithDbfIsTheFileWithAnotherDbf)
{
    // A file a.dbf.dbf is table "a.dbf"; "ChemBase.dbf" names ChemBase.dbf
    // when there is no ChemBase.dbf.dbf.
    Db db;
    // Creating a table named a.dbf makes the file a.dbf.dbf.
    db.exec("create table a.dbf (A NUMBER)");
    EXPECT_TRUE(std::filesystem::exists(db.folder.file("a.dbf.dbf")));
    db.exec("insert into a.dbf values(1)");
    EXPECT_EQ(db.rows("select * from a.dbf"), (Rows{{"1"}}));
    // Table a is a.dbf on disk. "a.dbf" in a statement still means the table a.dbf, because
    // a.dbf.dbf exists, so each name keeps its own row.
    db.exec("create table a (A NUMBER)");
    db.exec("insert into a values(2)");
    EXPECT_EQ(db.rows("select * from a"), (Rows{{"2"}}));
    EXPECT_EQ(db.rows("select * from a.dbf"), (Rows{{"1"}}));

    // Files named exactly as the statement writes them come before files
    // in another letter case.
    db.exec("create table B.DBF (A NUMBER)");
    // Trace: B.DBF is the file B.DBF.dbf. Before b exists, "b.dbf" has no exact-name file, neither
    // b.dbf.dbf nor b.dbf, so it falls back to B.DBF.dbf in another case. Once b.dbf exists, that
    // exact name wins.
    db.exec("insert into B.DBF values(3)");
    EXPECT_EQ(db.rows("select * from b.dbf"), (Rows{{"3"}})); // B.DBF.dbf, found in another case
    db.exec("create table b (A NUMBER)");
    db.exec("insert into b values(4)");
    EXPECT_EQ(db.rows("select * from b.dbf"), (Rows{{"4"}})); // b.dbf itself
    EXPECT_EQ(db.rows("select * from B.DBF"), (Rows{{"3"}}));
}

// ---- values ------------------------------------------------------------------------

namespace {

// Appends one row through the cursor with setAsFloat and posts it, then reopens and reads the last
// row back. Table n must have a column V, and appended rows must come last in select order.
// moveBy(recordCount() - 1) goes from the first row to the last.
double roundTrip(Db& db, double value)
{
    DbQuery q(&db.connection);
    q.setSql("select * from n");
    q.open();
    q.append();
    q.fieldByName("V").setAsFloat(value);
    q.post();
    q.close();
    q.setSql("select * from n");
    q.open();
    q.moveBy(q.recordCount() - 1);
    return q.fieldByName("V").asFloat();
}

} // namespace

TEST(DbValues, NumbersComeBackBitForBit)
{
    Db db;
    db.exec("create table n (V NUMBER)");
    const double values[] = {0.0,
                             -0.0,
                             double(70.1f),
                             70.1,
                             0.1 + 0.2,
                             1.0 / 3.0,
                             double(std::numeric_limits<float>::max()),
                             double(std::numeric_limits<float>::denorm_min()),
                             -1.5e-7,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             123456789012345678.0,
                             2147483647.0,
                             -2147483648.0,
                             0.0010000000474974513};
    for (double v : values) {
        double back = roundTrip(db, v);
        EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << v << " came back as " << back;
    }
}

// A number written in a statement is the double its text names, bit for
// bit: the nearest one, as the full decimal conversion finds it, in every
// form a statement may write it (the sign, digits before and after the
// point, an exponent).
TEST(DbValues, NumbersInStatementsAreTheDoublesTheirTextsName)
{
    Db db;
    db.exec("create table n (ID NUMBER, V NUMBER)");
    // The single row with ID 1 is overwritten for each text, so the select below always reads that
    // one value.
    db.exec("insert into n values(1, 0)");
    std::vector<std::string> texts = {"0",     "-0",   "+7",    "007",  ".5",    "5.",     "-.25",  "67.70",
                                      "0.1",   "0.3",  "70.46", "1e-3", "2.5E+2", "1.e5",  "-1e-300",
                                      "123456789012345", "1234567890123456", "12345678901234567890123",
                                      "0.000000000000001", "9007199254740993", "0.1000000000000000055511151231257827"};
    // Short fractions with the point anywhere, as the store writes them.
    std::mt19937_64 random(20261213);
    // Each random text is an integer below 10^15 with a point inserted at any position, from
    // before the first digit to after the last, plus a sign half of the time. For example, "12345"
    // with the point at 2 gives "12.345".
    for (int i = 0; i < 500; ++i) {
        std::string digits = std::to_string(random() % 1000000000000000ull);
        digits.insert(random() % (digits.size() + 1), ".");
        texts.push_back((random() % 2 ? "-" : "") + digits);
    }
    for (const std::string& text : texts) {
        // A text that is only a point with a sign names no number, so it is skipped.
        if (text == "." || text == "-.")
            continue;
        SCOPED_TRACE(text);
        const bool negative = text[0] == '-';
        // from_chars does not accept a leading '+', so the sign is stripped and applied
        // afterwards. Negating is exact, so "-0" still expects -0.0.
        const char* first = text.data() + (text[0] == '-' || text[0] == '+');
        double expected = 0;
        auto r = std::from_chars(first, text.data() + text.size(), expected);
        ASSERT_EQ(r.ec, std::errc());
        expected = negative ? -expected : expected;
        // The text goes into the statement exactly as written, so the engine's own parsing of the
        // literal is what gets checked.
        db.exec("update n set V = " + text + " where ID = 1");
        DbQuery q(&db.connection);
        q.setSql("select V from n");
        q.open();
        EXPECT_EQ(std::bit_cast<uint64_t>(q.fieldByName("V").asFloat()), std::bit_cast<uint64_t>(expected));
    }
}

TEST(DbValues, AFloatSavedLoadedAndSavedAgainStaysTheSame)
{
    Db db;
    db.exec("create table n (V NUMBER)");
    // Each float is stored as a double, read back as text with the comma separator, parsed as a
    // float, and stored again. The second save matches the first only if the text carries enough
    // digits to name the same float.
    for (float f : {70.1f, 0.3f, 99.99f, 1e-6f, 3.4e38f, -12.25f}) {
        double first = roundTrip(db, f);
        // Read back as text, as the questionnaire store does, then parsed
        // as a float and saved again.
        DbQuery q(&db.connection);
        q.setSql("select * from n");
        q.open();
        q.moveBy(q.recordCount() - 1);
        std::string text = q.fieldByName("V").asString();
        std::string dotted = text;
        // strtof expects a point, so the stored comma is swapped for one before parsing.
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        float parsed = std::strtof(dotted.c_str(), nullptr);
        double second = roundTrip(db, parsed);
        EXPECT_EQ(std::bit_cast<uint32_t>(float(first)), std::bit_cast<uint32_t>(f)) << text;
        EXPECT_EQ(std::bit_cast<uint64_t>(second), std::bit_cast<uint64_t>(first)) << text;
    }
}

TEST(DbValues, NumbersReadAsTextIntegerAndFloat)
{
    Db db;
    db.exec("create table n (V NUMBER)");
    struct Case {
        // literal is written into the statement. text is what asString must return. integer is
        // what asInteger must return.
        const char* literal;
        const char* text;
        int32_t integer;
    } cases[] = {
        {"70.456", "70,456", 70}, {"2.5", "2,5", 2},     {"3.5", "3,5", 4},   {"-2.5", "-2,5", -2},
        {"-0.5", "-0,5", 0},      {"1e-3", "0,001", 0},  {"007", "7", 7},     {"-0", "0", 0},
        {"170", "170", 170},      {"+12.75", "12,75", 13},
        {"2147483647", "2147483647", 2147483647}, {"-2147483648", "-2147483648", INT32_MIN},
        {"2147483647.4", "2147483647,4", 2147483647},
    };
    // Each case appends a row and reads the last one, so earlier cases never disturb it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        db.exec(std::string("insert into n values(") + c.literal + ")");
        DbQuery q(&db.connection);
        q.setSql("select * from n");
        q.open();
        q.moveBy(q.recordCount() - 1);
        EXPECT_EQ(q.field(0).asString(), c.text);
        EXPECT_EQ(q.field(0).asInteger(), c.integer);
        // strtod accepts the "+12.75" form too, so it yields the expected double directly.
        EXPECT_DOUBLE_EQ(q.field(0).asFloat(), std::strtod(c.literal, nullptr));
    }
    // Each value lies outside the 32-bit integer range once rounded. 2147483647.5 rounds to even,
    // giving 2147483648, one past the maximum, so asInteger throws instead of wrapping.
    for (const char* outside : {"3000000000", "2147483648", "-2147483649", "2147483647.5"}) {
        db.exec(std::string("insert into n values(") + outside + ")");
        DbQuery q(&db.connection);
        // Each value differs from every earlier row, so the where clause finds exactly the row
        // just inserted.
        q.setSql(std::string("select * from n where V = ") + outside);
        q.open();
        EXPECT_THROW(q.field(0).asInteger(), plat::DbValueError) << outside;
    }
}

TEST(DbValues, DecimalSeparatorOfTheSettingsIsUsedForTexts)
{
    Db db;
    db.exec("create table t (N NUMBER, C CHAR(10))");
    db.exec("insert into t values(1.25, '1,5')");
    // formatSettings is shared by the whole process, so it is saved here and restored before the
    // later checks and before other tests run.
    plat::FormatSettings saved = plat::formatSettings();
    plat::formatSettings().decimalSeparator = '.';
    // The rows are taken while '.' is the separator and compared only after the restore, so a
    // failed comparison cannot leave the setting changed.
    Rows rows = db.rows("select * from t");
    DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    // With '.' as the separator, the stored text "1,5" is no longer a number.
    EXPECT_THROW(q.fieldByName("C").asFloat(), plat::DbValueError);
    plat::formatSettings() = saved;
    EXPECT_EQ(rows, (Rows{{"1.25", "1,5"}}));
    // Opening again after the restore reads under the comma separator: C becomes 1.5 and N reads
    // as "1,25".
    q.open();
    EXPECT_DOUBLE_EQ(q.fieldByName("C").asFloat(), 1.5);
    EXPECT_EQ(q.fieldByName("N").asString(), "1,25");
    // A number stored into a text column is written with the separator.
    db.exec("insert into t values(0, 2.75)");
    EXPECT_EQ(db.rows("select C from t")[1][0], "2,75");
}

TEST(DbValues, TextColumnsRefuseWhatTheyCannotHold)
{
    Db db;
    db.exec("create table t (FIO CHAR(40), SEX CHAR(1))");
    std::string forty;
    // Forty two-byte UTF-8 letters fill CHAR(40), so the limit is counted in characters, not UTF-8
    // bytes.
    for (int i = 0; i < 40; ++i)
        forty += "Ж";
    db.exec("insert into t values('" + forty + "', 'М')");
    EXPECT_EQ(db.rows("select * from t"), (Rows{{forty, "М"}}));

    // One letter over the limit is refused, and the message gives both the count and the limit.
    std::string m = messageOf([&] { db.exec("insert into t values('" + forty + "Ж', 'М')"); });
    EXPECT_TRUE(contains(m, "column FIO") && contains(m, "41 characters") && contains(m, "at most 40")) << m;
    m = messageOf([&] { db.exec("insert into t values('x', 'МЖ')"); });
    EXPECT_TRUE(contains(m, "column SEX")) << m;
    // Characters that Windows-1251 lacks are refused even when the length fits.
    m = messageOf([&] { db.exec("insert into t values('Łódź 日本', 'М')"); });
    EXPECT_TRUE(contains(m, "column FIO") && contains(m, "Windows-1251")) << m;
    // Updates check lengths the same way inserts do.
    m = messageOf([&] { db.exec("update t set FIO = '" + forty + "1' where SEX = 'М'"); });
    EXPECT_TRUE(contains(m, "column FIO")) << m;
    // Nothing of the refused statements reached the table.
    EXPECT_EQ(db.rows("select * from t"), (Rows{{forty, "М"}}));
}

TEST(DbValues, TextKeepsLeadingBlanksAndLosesTrailingOnes)
{
    Db db;
    db.exec("create table t (C CHAR(8))");
    db.exec("insert into t values('  ab  ')");
    // An empty literal stays an empty value.
    db.exec("insert into t values('')");
    EXPECT_EQ(db.rows("select * from t"), (Rows{{"  ab"}, {""}}));
}

TEST(DbValues, DatesKeepTheirCalendarDay)
{
    Db db;
    db.exec("create table d (D DATE)");
    DbQuery q(&db.connection);
    // Each call opens the table, appends one row, lets the callback set D, posts and closes, so
    // every value gets its own row in order.
    auto add = [&](const std::function<void(plat::DbField)>& set) {
        q.setSql("select * from d");
        q.open();
        q.append();
        set(q.fieldByName("D"));
        q.post();
        q.close();
    };
    // Day numbers count from day 0 = 30.12.1899. The time of day is dropped, and negative days go
    // back before that date.
    add([](plat::DbField f) { f.setAsDateTime(0.0); });                 // 30.12.1899
    add([](plat::DbField f) { f.setAsString("0:00:00"); });             // a time alone: day 0
    add([](plat::DbField f) { f.setAsString("12.03.2024"); });
    add([](plat::DbField f) { f.setAsDateTime(45000.75); });            // the time is dropped
    add([](plat::DbField f) { f.setAsDateTime(-1.0); });                // 29.12.1899
    add([](plat::DbField f) { f.setAsString("29.02.2000 23:59:59"); });
    // An integer is taken as a day number: 1 gives 31.12.1899.
    add([](plat::DbField f) { f.setAsInteger(1); });                    // 31.12.1899
    add([](plat::DbField f) { f.clear(); });
    db.exec("insert into d values('01.01.0001')");
    db.exec("insert into d values('31.12.9999')");

    Rows rows = db.rows("select * from d");
    EXPECT_EQ(rows, (Rows{{"30.12.1899"}, {"30.12.1899"}, {"12.03.2024"}, {plat::dateToStr(45000)}, {"29.12.1899"},
                          {"29.02.2000"}, {"31.12.1899"}, {""}, {"01.01.0001"}, {"31.12.9999"}}));
    q.setSql("select * from d");
    q.open();
    // Day 0 reads as 0.0 and is not null, so a real date at day 0 differs from an empty field.
    EXPECT_EQ(q.field(0).asDateTime(), 0.0);
    EXPECT_FALSE(q.field(0).isNull());
    // From row 0, moving by 3 reaches the row set to 45000.75, which reads back as the whole day
    // 45000.
    q.moveBy(3);
    EXPECT_EQ(q.field(0).asDateTime(), 45000.0);
    // Moving 4 more reaches the cleared row. It is null, yet asDateTime still returns 0.0, so only
    // isNull tells it apart from day 0.
    q.moveBy(4);
    EXPECT_TRUE(q.field(0).isNull());
    EXPECT_EQ(q.field(0).asDateTime(), 0.0);

    // A calendar day that does not exist is refused.
    std::string m = messageOf([&] { db.exec("insert into d values('31.02.2024')"); });
    EXPECT_TRUE(contains(m, "not a date") && contains(m, "column D")) << m;
}

TEST(DbValues, EmptyFieldsReadAsZero)
{
    Db db;
    db.exec("create table t (N NUMBER, C CHAR(5), D DATE)");
    // An empty literal is accepted for each of the three types and stored as an empty value.
    db.exec("insert into t values('', '', '')");
    DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    // The three columns are NUMBER, CHAR and DATE. Every one reads as null, zero and an empty
    // string.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(q.field(i).isNull());
        EXPECT_EQ(q.field(i).asInteger(), 0);
        EXPECT_EQ(q.field(i).asFloat(), 0.0);
        EXPECT_EQ(q.field(i).asString(), "");
    }
}

// ---- results -----------------------------------------------------------------------

TEST(DbResults, CursorSkipsDeletedRowsInEveryDirection)
{
    Db db;
    db.exec("create table t (ID NUMBER)");
    // After deleting 1, 4 and 7, the live IDs are 2, 3, 5 and 6.
    for (int id = 1; id <= 7; ++id)
        db.exec("insert into t values(" + std::to_string(id) + ")");
    db.exec("delete from t where ID = 1");
    db.exec("delete from t where ID = 4");
    db.exec("delete from t where ID = 7");
    DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    // recordCount counts only live rows.
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_EQ(q.field(0).asInteger(), 2);
    // Trace: from 2, +2 skips deleted 4 and lands on 5. -1 goes back to 3. -5 overshoots the
    // start, so bof is true but eof is not.
    q.moveBy(2);
    EXPECT_EQ(q.field(0).asInteger(), 5);
    q.moveBy(-1);
    EXPECT_EQ(q.field(0).asInteger(), 3);
    q.moveBy(-5);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    // From the first row, +3 reaches 6. next then passes the end, and a further next stays at eof.
    q.first();
    q.moveBy(3);
    EXPECT_EQ(q.field(0).asInteger(), 6);
    q.next();
    EXPECT_TRUE(q.eof());
    q.next();
    EXPECT_TRUE(q.eof());
    // Past the end of a result that has rows, reading a field throws and names the table. An empty
    // result behaves otherwise, as the next test shows.
    std::string m = messageOf([&] { q.field(0).asInteger(); });
    EXPECT_TRUE(contains(m, "no current row") && contains(m, "'t'")) << m;
}

TEST(DbResults, EmptyResults)
{
    Db db;
    db.exec("create table t (ID NUMBER)");
    DbQuery q(&db.connection);
    q.setSql("select * from t");
    // An empty result is at both bof and eof.
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recordCount(), 0);
    // Changing the SQL and opening again without a close reruns the query.
    q.setSql("select * from t where ID = 1");
    q.open();
    EXPECT_TRUE(q.eof());
    // The fields of an empty result read as empty values.
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 0);
    // In an empty result, a known column reads as empty values, but an unknown name still throws.
    EXPECT_EQ(q.fieldByName("ID").asFloat(), 0.0);
    EXPECT_EQ(q.fieldByName("ID").asString(), "");
    EXPECT_TRUE(q.fieldByName("ID").isNull());
    EXPECT_THROW(q.fieldByName("NOPE"), plat::DbError);
}

TEST(DbResults, ResultsOfEveryColumnShareTheIdentityOfTheirColumns)
{
    Db db;
    db.exec("create table t (ID NUMBER, FIO CHAR(10))");
    db.exec("insert into t values(1, 'a')");
    auto identity = [&](const std::string& select) {
        DbQuery q(&db.connection);
        q.setSql(select);
        q.open();
        // columnsIdentity returns a shared pointer that is equal across queries with the same
        // column layout and null when there is none.
        std::shared_ptr<const void> id = q.columnsIdentity();
        if (id) {
            // Positions found by name stand for the same fields.
            EXPECT_EQ(q.field(q.fieldByName("FIO").index()).name(), "FIO");
        }
        return id;
    };
    // select * with a where clause, with or without matching rows, shares the identity. A single
    // column or an aggregate has no identity.
    std::shared_ptr<const void> first = identity("select * from t");
    ASSERT_TRUE(first);
    EXPECT_EQ(identity("select * from t where ID = 1"), first);
    EXPECT_EQ(identity("select * from t where ID = 5"), first); // no rows, same columns
    EXPECT_FALSE(identity("select FIO from t"));
    EXPECT_FALSE(identity("select max(ID) from t"));
    // The same columns made anew in another order are other columns.
    db.exec("drop table t");
    // Recreating the table with its columns in another order gives a different identity.
    db.exec("create table t (FIO CHAR(10), ID NUMBER)");
    std::shared_ptr<const void> other = identity("select * from t");
    ASSERT_TRUE(other);
    EXPECT_NE(other, first);
    // A query that was never opened has no identity.
    DbQuery closed(&db.connection);
    EXPECT_FALSE(closed.columnsIdentity());
}

TEST(DbResults, AppendedRowBecomesTheCurrentRow)
{
    Db db;
    db.exec("create table t (ID NUMBER, FIO CHAR(10))");
    db.exec("insert into t values(1, 'a')");
    DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    // append enters appending mode. Values set before post can already be read back.
    q.append();
    EXPECT_TRUE(q.appending());
    q.fieldByName("id").setAsInteger(2);
    q.fieldByName("FIO").setAsString("Иванов");
    EXPECT_EQ(q.fieldByName("FIO").asString(), "Иванов");
    q.post();
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 2);
    EXPECT_EQ(q.recordCount(), 2);
    // This appended row is cancelled, so ID 3 never reaches the table.
    q.append();
    q.fieldByName("ID").setAsInteger(3);
    q.cancel();
    q.close();
    EXPECT_EQ(db.rows("select * from t"), (Rows{{"1", "a"}, {"2", "Иванов"}}));

    // A result with only some of the columns refuses appends and edits, and no longer knows ID.
    q.setSql("select FIO from t");
    q.open();
    EXPECT_THROW(q.append(), plat::DbError);
    EXPECT_THROW(q.fieldByName("FIO").setAsString("x"), plat::DbError);
    EXPECT_THROW(q.fieldByName("ID"), plat::DbError);
}

TEST(DbResults, ARefusedValueLeavesTheRowUnstored)
{
    Db db;
    db.exec("create table t (ID NUMBER, FIO CHAR(3))");
    DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    q.append();
    q.fieldByName("ID").setAsInteger(1);
    // "Иванов" is six characters for CHAR(3), and "abc" is not a number. Each setter throws
    // DbValueError as it is called.
    EXPECT_THROW(q.fieldByName("FIO").setAsString("Иванов"), plat::DbValueError);
    EXPECT_THROW(q.fieldByName("ID").setAsString("abc"), plat::DbValueError);
    // Closing while still appending discards the pending row, so nothing is written.
    q.close(); // the row is dropped
    EXPECT_TRUE(db.rows("select * from t").empty());
}

// ---- connection -------------------------------------------------------------------

TEST(DbConnectionText, OnlyTheDataSourceIsUsed)
{
    // text is the connection string. folder is the data source that dataSource must extract from
    // it.
    struct Case {
        std::string text;
        std::string folder;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/base/;Extended Properties=dBASE 5.0", "/data/base/"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/base;Extended Properties=dBASE 5.0", "/data/base"},
        {"data source = /a b/c ;Provider=x", "/a b/c"},
        {"Provider=x;Data Source=/clinic;2024/;Extended Properties=dBASE 5.0", "/clinic;2024/"},
        {"Provider=x;Data Source=\"/q;u\"\"o/\";Extended Properties=dBASE 5.0", "/q;u\"o/"},
        {"Provider=x;Extended Properties=dBASE 5.0", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::DbConnection(c.text).dataSource(), c.folder) << c.text;
}

TEST(DbConnectionText, StatementsOpenAClosedConnectionAndCloseClosesQueries)
{
    Db db;
    // The connection stays closed until the first statement opens it.
    EXPECT_FALSE(db.connection.connected());
    db.exec("create table t (ID NUMBER)");
    EXPECT_TRUE(db.connection.connected());
    DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    // Closing the connection also deactivates the queries open on it.
    db.connection.close();
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(db.connection.connected());

    // A folder that does not exist fails to open, and the message names it. A query on that
    // connection fails with DbFileError.
    plat::DbConnection missing(dbtest::connectionText(db.folder.file("nowhere/")));
    std::string m = messageOf([&] { missing.open(); });
    EXPECT_TRUE(contains(m, "nowhere") && contains(m, "does not exist")) << m;
    plat::DbQuery q2(&missing);
    q2.setSql("select * from t");
    EXPECT_THROW(q2.open(), plat::DbFileError);
}

TEST(DbConnectionText, QueriesOutliveTheirConnectionSafely)
{
    // The query is created without a connection and attached in the inner scope. The Db, and so
    // its connection, is destroyed first.
    auto q = std::make_unique<DbQuery>();
    {
        Db db;
        db.exec("create table t (ID NUMBER)");
        q->setConnection(&db.connection);
        q->setSql("select * from t");
        q->open();
    }
    // After the connection is gone, the query has no connection, is inactive, and refuses to open.
    EXPECT_EQ(q->connection(), nullptr);
    EXPECT_FALSE(q->active());
    EXPECT_THROW(q->open(), plat::DbError);
}

TEST(DbHelpers, SqlEscapeDoublesApostrophes)
{
    // Every apostrophe is doubled, "''" included, which becomes four. Text without apostrophes is
    // returned unchanged.
    EXPECT_EQ(plat::sqlEscape("O'Hara"), "O''Hara");
    EXPECT_EQ(plat::sqlEscape("''"), "''''");
    EXPECT_EQ(plat::sqlEscape("Иванов"), "Иванов");
}
