// A damaged or truncated table file gives an error that names the file;
// it never crashes the program or returns made-up rows.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

#include "DbTestSupport.h"

namespace {

// A table of three rows: header 32 + 4 * 32 + 1 = 161 bytes, rows of
// 1 + 24 + 20 + 8 + 24 = 77 bytes.
std::string goodTable(dbtest::Db& db)
{
    db.exec("create table t (ID NUMBER, FIO CHAR(20), D DATE, W NUMBER)");
    db.exec("insert into t values(1, 'Иванов', '01.02.1980', 70.5)");
    db.exec("insert into t values(2, 'Петров', '02.03.1990', 80.25)");
    db.exec("insert into t values(3, 'Сидоров', '03.04.2000', 90)");
    // The bytes are read back after the three inserts, so every case starts from the file exactly
    // as the engine wrote it and damages only a copy of it.
    return dbtest::readFile(db.folder.file("t.dbf"));
}

// Reads everything; returns the error text, or "" when all went well.
std::string readAll(dbtest::Db& db)
{
    try {
        // Counting, reading each field as text, a keyed lookup and an aggregate cover the paths a
        // damaged file could break; the first DbError thrown ends the read, and its text is
        // returned.
        plat::DbQuery q(&db.connection);
        q.setSql("select * from t");
        q.open();
        q.recordCount();
        for (; !q.eof(); q.next())
            for (int i = 0; i < q.fieldCount(); ++i) {
                q.field(i).asString();
                // Only non-character columns are also read as numbers, since a name such as
                // 'Иванов' never converts.
                if (q.field(i).type() != plat::DbFieldType::Char)
                    q.field(i).asFloat();
            }
        q.setSql("select * from t where ID = 2");
        q.open();
        q.setSql("select max(ID) from t");
        q.open();
        return "";
    } catch (const plat::DbError& e) {
        return e.what();
    }
}

// Stores the low 16 bits of v in little-endian order at 'at', the layout of the header's two-byte
// length fields.
void put16(std::string& b, size_t at, unsigned v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

} // namespace

TEST(DbDamagedFile, TruncatedFiles)
{
    dbtest::Db db;
    std::string good = goodTable(db);
    // A 161-byte header, three 77-byte rows and the one-byte end mark: 161 + 231 + 1 = 393.
    ASSERT_EQ(good.size(), 161u + 3 * 77 + 1);
    std::string path = db.folder.file("t.dbf");
    struct Case {
        size_t length;
        bool readable;
    } cases[] = {
        {0, false}, {10, false}, {32, false}, {100, false}, {160, false},
        {161 + 2 * 77 + 40, false},  // the last row cut in half
        {161 + 3 * 77, true},        // only the end mark 0x1A is missing
    };
    // Each case writes the file afresh from the good bytes, so one cut never builds on another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        dbtest::writeFile(path, good.substr(0, c.length));
        std::string error = readAll(db);
        if (c.readable) {
            EXPECT_EQ(error, "");
            // The missing end mark must not cost a row either: all three still come back.
            EXPECT_EQ(db.rows("select ID from t").size(), 3u);
        } else {
            EXPECT_NE(error.find(path), std::string::npos) << error;
        }
    }
}

TEST(DbDamagedFile, BrokenHeaders)
{
    dbtest::Db db;
    std::string good = goodTable(db);
    std::string path = db.folder.file("t.dbf");
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* cause;
    } cases[] = {
        {"header length 0", [](std::string& b) { put16(b, 8, 0); }, "header length"},
        {"header length past the end", [](std::string& b) { put16(b, 8, 0xFFFF); }, "header length"},
        {"row length off by one", [](std::string& b) { put16(b, 10, 78); }, "row length"},
        {"no end of the column list", [](std::string& b) { b[160] = 'X'; }, "end mark"},
        {"unknown column type", [](std::string& b) { b[32 + 11] = 'M'; }, "type 'M'"},
        {"date column of width 7", [](std::string& b) { b[32 + 2 * 32 + 16] = 7; }, "8 characters"},
        {"foreign code page", [](std::string& b) { b[29] = char(0x65); }, "language driver 0x65"},
        {"row count beyond the file", [](std::string& b) { b[4] = char(200); }, "cut short"},
        {"a column without name", [](std::string& b) { b[32 + 32] = 0; }, "no name"},
    };
    // Offsets used by the cases: 8 is the header length, 10 the row length (78 is one past the
    // real 77), 160 the last header byte, 32 + 11 the type of the first column, 32 + 2 * 32 + 16
    // the width of column D, 29 the code page, 4 the low byte of the row count, 32 + 32 the first
    // name byte of the second column.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        dbtest::writeFile(path, bytes);
        std::string error = readAll(db);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.cause), std::string::npos) << error;
        // Writers refuse the file just the same.
        EXPECT_THROW(db.exec("insert into t values(4, 'x', '', 1)"), plat::DbFileError);
    }
}

TEST(DbDamagedFile, GarbageInsideFieldsIsReportedForThatColumn)
{
    dbtest::Db db;
    std::string good = goodTable(db);
    std::string path = db.folder.file("t.dbf");
    std::string bytes = good;
    // Row 2 starts at 161 + 77; skipping its delete flag, then ID and FIO (44 bytes), then D (8
    // bytes), lands on the first three characters of W.
    bytes.replace(161 + 77 + 1 + 44 + 8, 3, "x.y");   // W of row 2
    // D of row 3 lies 44 bytes past that row's delete flag; letters replace its month digits.
    bytes.replace(161 + 2 * 77 + 1 + 44, 8, "2024AB01"); // D of row 3
    dbtest::writeFile(path, bytes);
    plat::DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    // Row 1 is undamaged and still reads, so a bad field is reported when it is read, not when the
    // query opens.
    EXPECT_EQ(q.fieldByName("W").asFloat(), 70.5);
    q.next();
    try {
        q.fieldByName("W").asFloat();
        ADD_FAILURE() << "no error";
    } catch (const plat::DbValueError& e) {
        EXPECT_NE(std::string(e.what()).find("column W of table 't'"), std::string::npos) << e.what();
    }
    q.next();
    EXPECT_THROW(q.fieldByName("D").asString(), plat::DbValueError);
    // The bad D leaves the other columns of the same row readable.
    EXPECT_EQ(q.fieldByName("FIO").asString(), "Сидоров");
}

TEST(DbDamagedFile, RandomDamageNeverCrashes)
{
    dbtest::Db db;
    std::string good = goodTable(db);
    std::string path = db.folder.file("t.dbf");
    std::mt19937 random(7);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            // Odd rounds hit only the first 192 bytes, the 161-byte header plus the start of row
            // 1, so the header is damaged far more often than chance would give.
            size_t at = random() % (round % 2 ? 192 : bytes.size());
            bytes[at] = char(random() % 256);
        }
        if (round % 5 == 0)
            bytes.resize(random() % bytes.size());
        dbtest::writeFile(path, bytes);
        std::string error = readAll(db);
        if (!error.empty()) {
            ++refused;
            std::string lower = error;
            for (char& ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            // The error must point at the table, either by its path or, in any letter case, as
            // table 't'.
            EXPECT_TRUE(error.find(path) != std::string::npos || lower.find("table 't'") != std::string::npos) << error;
        }
    }
    // At least 51 of the 400 rounds must be refused, so the damage does reach bytes the reader
    // checks.
    EXPECT_GT(refused, 50);
}
