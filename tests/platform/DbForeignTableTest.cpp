// Tables made by other programs: code pages named by a ".cpg" file,
// NUMBER columns narrower than the engine's own, raw bytes in error texts,
// journals that cannot be applied and files that are not plain files.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DbTestSupport.h"
#include "ScopedCLocale.h"
#include "platform/dbase/DbfFile.h"

namespace {

// The text in a code page, as iconv converts it.
std::string encoded(const std::string& utf8, const char* codePage)
{
    // iconv_open takes the target code page first, so this converts from UTF-8 into codePage; a
    // failed open or conversion is recorded as a test failure and the test goes on.
    iconv_t cd = ::iconv_open(codePage, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << codePage;
    std::string out(utf8.size() * 4, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    EXPECT_NE(::iconv(cd, &src, &srcLeft, &dst, &dstLeft), size_t(-1)) << codePage;
    ::iconv_close(cd);
    // dstLeft is the room iconv left unused. For example, "Петров" is 12 UTF-8 bytes, so the room
    // is 48; CP1251 writes 6 of them, dstLeft is 42, and the result is 6 bytes.
    out.resize(out.size() - dstLeft);
    return out;
}

// The name is copied into the descriptor up to 11 bytes, and any bytes are allowed. Width and
// decimals are stored as single bytes, so they must stay below 256.
struct Column {
    std::string name; // raw bytes of the descriptor
    char type;
    int width;
    int decimals;
};

// A dBase III file as other writers make it: the columns, the rows as
// raw field texts (padded with blanks), the language driver byte.
std::string dbfImage(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows,
                     uint8_t languageDriver = 0)
{
    // The header is the 32-byte file header, one 32-byte descriptor per column and a single
    // terminator byte. A record is one deletion-flag byte plus every field width. For kPeople that
    // gives 32 + 96 + 1 = 129 and 1 + 9 + 20 + 10 = 40.
    size_t headerLength = 32 + 32 * columns.size() + 1;
    size_t recordLength = 1;
    for (const Column& c : columns)
        recordLength += size_t(c.width);
    std::string b(headerLength, '\0');
    // Byte 0 marks a dBase III file without memo, and bytes 1 to 3 are the last-update date field.
    b[0] = 0x03;
    b[1] = 124;
    b[2] = 1;
    b[3] = 1;
    // Only the low byte of the record count is set and bytes 5 to 7 stay zero, so an image built
    // here holds at most 255 rows.
    b[4] = char(rows.size());
    // The header length and record length are stored little-endian, low byte first.
    b[8] = char(headerLength & 0xFF);
    b[9] = char(headerLength >> 8);
    b[10] = char(recordLength & 0xFF);
    b[11] = char(recordLength >> 8);
    // Byte 29 is the language driver. With the default 0, the table relies on a ".cpg" file or the
    // engine's own choice.
    b[29] = char(languageDriver);
    for (size_t i = 0; i < columns.size(); ++i) {
        // Descriptor i starts at 32 + 32 * i. The name fills bytes 0 to 10, zero-padded because b
        // starts zeroed; the type goes at byte 11, the width at 16 and the decimals at 17.
        char* d = b.data() + 32 + 32 * i;
        std::memcpy(d, columns[i].name.data(), std::min<size_t>(columns[i].name.size(), 11));
        d[11] = columns[i].type;
        d[16] = char(columns[i].width);
        d[17] = char(columns[i].decimals);
    }
    // 0x0D closes the descriptor array, as the last byte of the header.
    b[headerLength - 1] = 0x0D;
    for (const auto& row : rows) {
        // Each record starts with a blank deletion flag, so the row is live. Missing fields become
        // all blanks, and resize pads short texts with blanks and cuts long ones to the column
        // width.
        b.push_back(' ');
        for (size_t i = 0; i < columns.size(); ++i) {
            std::string field = i < row.size() ? row[i] : std::string();
            field.resize(size_t(columns[i].width), ' ');
            b += field;
        }
    }
    // 0x1A is the end-of-file marker after the last record.
    b.push_back(0x1A);
    return b;
}

// The raw text of a field of a row in a table file.
std::string rawField(const std::string& file, const std::vector<Column>& columns, size_t row, size_t column)
{
    // The layout is recomputed the same way dbfImage builds it, so this only reads files whose
    // header still has that length. The offset starts at 1 to step over the deletion flag. For
    // kPeople, row 1, column 1, the field starts at 129 + 40 + 1 + 9 = 179 and is 20 bytes wide.
    size_t headerLength = 32 + 32 * columns.size() + 1;
    size_t recordLength = 1;
    size_t offset = 1;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i < column)
            offset += size_t(columns[i].width);
        recordLength += size_t(columns[i].width);
    }
    return file.substr(headerLength + row * recordLength + offset, size_t(columns[column].width));
}

// WEIGHT has three decimals in ten bytes, so a value's whole part has room for at most six digits
// with all three decimals.
const std::vector<Column> kPeople = {{"ID", 'N', 9, 0}, {"FIO", 'C', 20, 0}, {"WEIGHT", 'N', 10, 3}};

} // namespace

// Each case writes the same row in one code page and names that code page only through the ".cpg"
// text, including numeric aliases and a trailing CR LF.
TEST(DbForeignTable, CodePageNamedByCpgFileIsReadAndWritten)
{
    struct Case {
        const char* cpg;     // what the .cpg file holds
        const char* iconv;   // the code page's iconv name
    } cases[] = {
        {"UTF-8", "UTF-8"}, {"65001", "UTF-8"},        {"CP866", "CP866"},   {"866\r\n", "CP866"},
        {"ISO-8859-5", "ISO-8859-5"}, {"88595", "ISO-8859-5"}, {"KOI8-R", "KOI8-R"}, {"CP1251", "CP1251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpg);
        dbtest::Db db;
        std::string path = db.folder.file("people.dbf");
        // No language driver byte is given, so reading the row right depends on the ".cpg" file
        // alone. The lower-case query still finds the mixed-case name.
        dbtest::writeFile(path, dbfImage(kPeople, {{"1", encoded("Иванов Ёж", c.iconv), "70.500"}}));
        dbtest::writeFile(db.folder.file("people.cpg"), c.cpg);
        EXPECT_EQ(db.rows("select FIO from people where FIO = 'иванов ёж'"),
                  (std::vector<std::vector<std::string>>{{"Иванов Ёж"}}));

        // Rows written into the table are in its own code page.
        db.exec("insert into people values(2, 'Щукина', 61.25)");
        db.exec("update people set FIO = 'Петров' where ID = 1");
        std::string bytes = dbtest::readFile(path);
        // The stored field is the encoded text padded with blanks to the width of 20. In CP1251,
        // "Петров" is 6 bytes plus 14 blanks; in UTF-8 it is 12 bytes plus 8 blanks.
        EXPECT_EQ(rawField(bytes, kPeople, 0, 1), encoded("Петров", c.iconv) + std::string(20 - encoded("Петров", c.iconv).size(), ' '));
        // For the inserted row, only the leading encoded bytes are compared.
        EXPECT_EQ(rawField(bytes, kPeople, 1, 1).substr(0, encoded("Щукина", c.iconv).size()), encoded("Щукина", c.iconv));
        EXPECT_EQ(db.rows("select FIO from people"), (std::vector<std::vector<std::string>>{{"Петров"}, {"Щукина"}}));

        // A character the code page has no form for is refused, not replaced.
        std::string error = dbtest::errorOf([&] { db.exec("insert into people values(3, 'Łukasz 😀', 1)"); });
        // UTF-8 can encode both the Polish letter and the emoji, and the whole text is 12 bytes,
        // within the 20-byte width, so the insert goes through. Each single-byte code page lacks
        // at least the emoji.
        if (std::string(c.iconv) == "UTF-8")
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find("code page"), std::string::npos) << error;
    }
}

TEST(DbForeignTable, CodePagesThatCannotBeReadAreRefusedNamingTheFile)
{
    struct Case {
        const char* cpg;
        uint8_t languageDriver;
        // An expected part is searched for in the refusal of the first read.
        const char* expected; // in the message; "" when the table reads as Windows-1251
    } cases[] = {
        {"SHIFT_JIS", 0, "'SHIFT_JIS'"},       // several bytes per character
        {"NO-SUCH-CODEPAGE", 0, "'NO-SUCH-CODEPAGE'"},
        {"UTF-16", 0x57, "'UTF-16'"},
        {"\x01\x02", 0, "'\\x01\\x02'"},
        {"UTF-8", 0xC9, ""},                   // the language driver byte says Windows-1251
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpg);
        dbtest::Db db;
        std::string path = db.folder.file("people.dbf");
        // The row is written in CP1251 in every case, so only a table that reads as Windows-1251
        // gives "Иванов" back.
        dbtest::writeFile(path, dbfImage(kPeople, {{"1", encoded("Иванов", "CP1251"), "70.5"}}, c.languageDriver));
        // The companion file is written under an upper-case name, so each refusal that quotes its
        // text also shows that the file is found whatever the case of its name.
        dbtest::writeFile(db.folder.file("PEOPLE.CPG"), c.cpg);
        std::string error = dbtest::errorOf([&] { db.rows("select * from people"); });
        if (*c.expected == 0) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(db.rows("select FIO from people")[0][0], "Иванов");
            continue;
        }
        // The message must carry the table's path, the ".cpg" text quoted with control bytes
        // escaped (as in the \x01\x02 case) and the words "code page".
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_NE(error.find("code page"), std::string::npos) << error;
        // Nothing is written into a table whose code page is unknown.
        std::string before = dbtest::readFile(path);
        // The write is refused with DbFileError, and the file's bytes are compared whole
        // afterwards.
        EXPECT_THROW(db.exec("insert into people values(2, 'Петров', 1)"), plat::DbFileError);
        EXPECT_EQ(dbtest::readFile(path), before);
    }
}

TEST(DbForeignTable, NarrowNumberColumnsGetTheValueRoundedToTheirDecimals)
{
    dbtest::Db db;
    std::string path = db.folder.file("people.dbf");
    // The table has no rows, so the three appends and inserts below become records 0, 1 and 2.
    dbtest::writeFile(path, dbfImage(kPeople, {}, 0x57));
    plat::DbQuery q(&db.connection);
    q.setSql("select * from people");
    q.open();
    q.append();
    q.fieldByName("ID").setAsInteger(7);
    q.fieldByName("FIO").setAsString("Иванов");
    q.fieldByName("WEIGHT").setAsFloat(70.4f); // 70.40000152587890625 as a double
    q.post();
    q.close();
    db.exec("insert into people values(8, 'Петров', 1234567.1)");  // fewer decimals where the whole part needs room
    db.exec("insert into people values(9, 'Сидоров', -0.0004)");
    std::string bytes = dbtest::readFile(path);
    // A whole number is right-aligned in the nine-byte ID field.
    EXPECT_EQ(rawField(bytes, kPeople, 0, 0), "        7");
    // The float's extra digits are rounded away at the column's three decimals, and the value is
    // padded with blanks to ten bytes.
    EXPECT_EQ(rawField(bytes, kPeople, 0, 2), "    70.400");
    // With three decimals, 1234567.1 would need "1234567.100", which is 11 bytes. One decimal is
    // dropped so the text fits the width of 10 exactly.
    EXPECT_EQ(rawField(bytes, kPeople, 1, 2), "1234567.10");
    // -0.0004 rounds to zero at three decimals, and the minus sign is kept.
    EXPECT_EQ(rawField(bytes, kPeople, 2, 2), "    -0.000");
    // Read back through a query, the value shows a comma as decimal separator and no trailing
    // zeros.
    EXPECT_EQ(db.rows("select WEIGHT from people where ID = 7")[0][0], "70,4");

    db.exec("update people set WEIGHT = 80.46 where ID = 7");
    EXPECT_EQ(rawField(dbtest::readFile(path), kPeople, 0, 2), "    80.460");

    // Only a whole part wider than the column is refused, shown as given.
    std::string error = dbtest::errorOf([&] { db.exec("update people set WEIGHT = 12345678901 where ID = 7"); });
    EXPECT_NE(error.find("12345678901"), std::string::npos) << error;
    EXPECT_NE(error.find("column WEIGHT of table 'people'"), std::string::npos) << error;
    q.setSql("select * from people");
    q.open();
    q.append();
    // As a double, the float is 15000000512, which is 11 digits against the nine-byte ID field.
    // The refusal shows it in exponent form.
    error = dbtest::errorOf([&] { q.fieldByName("ID").setAsFloat(1.5e10f); }); // 15000000512 as a double
    EXPECT_NE(error.find("value 1.5e+10 does not fit"), std::string::npos) << error;
    EXPECT_EQ(rawField(dbtest::readFile(path), kPeople, 0, 2), "    80.460");
}

TEST(DbForeignTable, ErrorTextsShowControlBytesEscaped)
{
    dbtest::Db db;
    std::string path = db.folder.file("t.dbf");
    // The third column's name holds a control byte, 0x01, and each refusal below has to show it
    // escaped.
    std::vector<Column> columns = {{"ID", 'N', 9, 0}, {"NOTE", 'C', 10, 0}, {std::string("W\x01", 2), 'N', 10, 3}};
    // Zero bytes sit inside a text field and inside a number field, so that number parsing meets
    // them.
    dbtest::writeFile(path, dbfImage(columns, {{"1", std::string("12\0ab", 5), std::string("1\0x", 3)}}));
    plat::DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    struct Case {
        const char* what;
        std::function<void()> action;
        std::vector<std::string> expected;
    } cases[] = {
        {"a text read as a number", [&] { q.fieldByName("NOTE").asFloat(); },
         {"'12\\x00ab'", "column NOTE of table 't'"}},
        {"a number field with a zero byte", [&] { q.field(2).asFloat(); },
         {"'1\\x00x'", "column W\\x01 of table 't'"}},
        {"a value with a zero byte", [&] { db.exec(std::string("update t set ID = '4") + '\0' + "x' where ID = 1"); },
         {"'4\\x00x'", "column ID of table 't'"}},
    };
    // Each case's refusal must contain every listed part. The zero byte appears as \x00 whether it
    // came from the file or from the statement text, where it is spliced in as a char because a
    // string literal would end there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = dbtest::errorOf(c.action);
        for (const std::string& part : c.expected)
            EXPECT_NE(error.find(part), std::string::npos) << error;
    }
}

namespace {

// Writes v little-endian, low byte first, always eight bytes.
void put64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}

// A journal as a writer of the table leaves it, with a sound checksum:
// the table's identity, size and layout, then each entry's old bytes and
// the new ones (here the same).
std::string journalFor(const std::string& tablePath, const std::vector<std::pair<uint64_t, std::string>>& entries)
{
    // The table's device, inode and size identify it for the journal. If stat fails, st stays
    // zeroed.
    struct stat st {};
    ::stat(tablePath.c_str(), &st);
    // The first 32 header bytes are taken, padded with zeros when the file is shorter, as the
    // empty file in the "another file" case is.
    std::string head = dbtest::readFile(tablePath).substr(0, 32);
    head.resize(32, '\0');
    // After the 8-byte tag come the device at offset 8, the inode at 16, the size at 24, the
    // layout at 32, the count at 40 and the first entry at 44.
    std::string j = "SNRSJNL3";
    put64(j, uint64_t(st.st_dev));
    put64(j, uint64_t(st.st_ino));
    put64(j, uint64_t(st.st_size));
    // The layout is the version byte, the language driver byte, the header and record lengths as
    // stored, and two zero bytes.
    j += std::string{head[0], head[29], head[8], head[9], head[10], head[11], '\0', '\0'};
    uint32_t count = uint32_t(entries.size());
    for (int i = 0; i < 4; ++i)
        j.push_back(char(uint8_t(count >> (8 * i))));
    // Each entry is its offset, its length, then the old bytes followed by the new ones.
    for (const auto& [offset, bytes] : entries) {
        put64(j, offset);
        put64(j, bytes.size());
        j += bytes;
        j += bytes;
    }
    // The checksum covers everything written before it and closes the journal.
    put64(j, plat::dbf::journalChecksum(j));
    return j;
}

} // namespace

TEST(DbForeignTable, AJournalThatCannotBeAppliedIsSetAsideOnce)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& table, const std::string& journal)> plant;
    } cases[] = {
        {"an offset that wraps around",
         [](const std::string& t, const std::string& j) { dbtest::writeFile(j, journalFor(t, {{~uint64_t(0) - 3, "abcdefgh"}})); }},
        {"a size that wraps around",
         [](const std::string& t, const std::string& j) {
             // A sound journal is taken first, and then only the first entry's length is spoiled.
             // That field sits at bytes 52 to 59, after the 44 head bytes and the 8-byte offset.
             // The old checksum is dropped and a new one appended, so the checksum still passes.
             std::string bytes = journalFor(t, {{100, "abcdefgh"}});
             bytes.replace(44 + 8, 8, std::string(8, '\xFF'));
             bytes.resize(bytes.size() - 8);
             put64(bytes, plat::dbf::journalChecksum(bytes));
             dbtest::writeFile(j, bytes);
         }},
        {"bytes past the end of the table",
         [](const std::string& t, const std::string& j) { dbtest::writeFile(j, journalFor(t, {{200000, "abcdefgh"}})); }},
        {"a journal of another file",
         [](const std::string& t, const std::string& j) {
             // The journal names the identity of an empty file beside the table, not the table
             // itself.
             dbtest::writeFile(j + ".x", "");
             dbtest::writeFile(j, journalFor(j + ".x", {{1, "abc"}}));
             (void)t;
         }},
        {"a named pipe", [](const std::string&, const std::string& j) { ::mkfifo(j.c_str(), 0644); }},
        {"a link to an endless device",
         [](const std::string&, const std::string& j) { std::filesystem::create_symlink("/dev/zero", j); }},
        {"a folder", [](const std::string&, const std::string& j) { std::filesystem::create_directory(j); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbtest::Db db;
        db.exec("create table t (ID NUMBER, FIO CHAR(20))");
        db.exec("insert into t values(1, 'Иванов')");
        db.exec("insert into t values(2, 'Петров')");
        std::string table = db.folder.file("t.dbf");
        std::string journal = table + "-journal";
        std::string before = dbtest::readFile(table);
        // Each case plants something at the journal's path after the table holds two rows.
        c.plant(table, journal);
        // The first user of the table hears of it once and in time.
        EXPECT_TRUE(dbtest::inOtherProcess([&] {
            std::string error = dbtest::errorOf([&] { db.rows("select * from t"); });
            return error.find(journal) != std::string::npos && error.find("set aside") != std::string::npos;
        }));
        // A second reader gets no error, so the report comes once. The table's bytes are
        // unchanged, since nothing was applied.
        std::string error = dbtest::errorOf([&] { db.rows("select * from t"); });
        EXPECT_EQ(error, "");
        EXPECT_EQ(dbtest::readFile(table), before);
        // symlink_status checks the link, pipe or folder itself, so the check does not follow a
        // link to /dev/zero.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(journal + ".unapplied")));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(journal)));
        // The table still takes writes after the journal is set aside.
        db.exec("update t set FIO = 'Сидоров' where ID = 2");
        EXPECT_EQ(db.rows("select FIO from t"), (std::vector<std::vector<std::string>>{{"Иванов"}, {"Сидоров"}}));
    }
}

TEST(DbForeignTable, OnlyPlainFilesAreOpenedAsTables)
{
    testsupport::TempFolder folder("sonaris-db");
    std::string pipe = folder.file("t.dbf");
    // A named pipe stands where the table file would be.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    for (bool forWrite : {false, true}) {
        SCOPED_TRACE(forWrite);
        // Each open, for reading and for writing, runs in another process and must throw
        // DbFileError naming the pipe. Opening without an error returns false.
        EXPECT_TRUE(dbtest::inOtherProcess([&] {
            try {
                plat::dbf::TableFile file(pipe, "t", forWrite);
            } catch (const plat::DbFileError& e) {
                return std::string(e.what()).find(pipe) != std::string::npos;
            }
            return false;
        }));
    }
    dbtest::Db db;
    // A table name that links to a device is refused on the first read.
    std::filesystem::create_symlink("/dev/zero", db.folder.file("z.dbf"));
    EXPECT_THROW(db.rows("select * from z"), plat::DbFileError);
}

TEST(DbForeignTable, ATwiceNamedColumnIsReadAsItsFirstWhateverTheOrderOfReading)
{
    dbtest::Db db;
    // "A" and "a" match the same name ignoring case, so both are reachable only by position after
    // the first.
    std::vector<Column> columns = {{"ID", 'N', 9, 0}, {"A", 'C', 5, 0}, {"a", 'C', 5, 0}};
    dbtest::writeFile(db.folder.file("t.dbf"), dbfImage(columns, {{"1", "first", "later"}}));
    plat::DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 1);
    EXPECT_EQ(q.fieldByName("A").asString(), "first");
    // Lookups by name give the first column both before and after column 2 is read by position.
    EXPECT_EQ(q.fieldByName("a").asString(), "first");
    EXPECT_EQ(q.field(2).asString(), "later");
    EXPECT_EQ(q.fieldByName("a").asString(), "first");
}

TEST(DbForeignTable, ATwiceNamedColumnIsReadAsItsFirstOnEveryRowOfAPass)
{
    dbtest::Db db;
    std::vector<Column> columns = {{"ID", 'N', 9, 0}, {"A", 'C', 5, 0}, {"a", 'C', 5, 0}};
    dbtest::writeFile(db.folder.file("t.dbf"),
                      dbfImage(columns, {{"1", "one", "x1"}, {"2", "two", "x2"}, {"3", "three", "x3"}}));
    // Each row read in the same order, starting again at a field behind
    // the last one read on the row before.
    for (const char* first : {"a", "A", "ID"}) {
        SCOPED_TRACE(first);
        plat::DbQuery q(&db.connection);
        q.setSql("select * from t");
        q.open();
        std::vector<std::string> seen;
        for (; !q.eof(); q.next()) {
            seen.push_back(q.fieldByName(first).asString());
            seen.push_back(q.fieldByName("ID").asString());
            seen.push_back(q.fieldByName("a").asString());
            seen.push_back(q.field(2).asString());
        }
        // When first is "a" or "A", the name finds column A. For row 2, the expected reads are
        // "two", "2", "two", "x2" for "a", and "2", "2", "two", "x2" for "ID".
        std::string byFirst[3] = {std::string(first) == "ID" ? "1" : "one", std::string(first) == "ID" ? "2" : "two",
                                  std::string(first) == "ID" ? "3" : "three"};
        EXPECT_EQ(seen, (std::vector<std::string>{byFirst[0], "1", "one", "x1", byFirst[1], "2", "two", "x2",
                                                  byFirst[2], "3", "three", "x3"}));
    }
}

TEST(DbForeignTable, NamesAreMatchedIgnoringTheCaseOfLettersOnly)
{
    // Marks one case step away from letters ('@' and '`', '[' and '{')
    // are not letters: their columns stay apart.
    dbtest::Db db;
    // '@' and '`', like '[' and '{', differ by the same 0x20 step as an upper-case and lower-case
    // letter. Their columns must not be merged.
    std::vector<Column> columns = {{"ID", 'N', 9, 0},   {"AZ@", 'C', 5, 0}, {"az`", 'C', 5, 0},
                                   {"[Q]", 'C', 5, 0},  {"{q}", 'C', 5, 0}, {"LONGNAMEXY", 'C', 5, 0},
                                   {"Q1_z", 'C', 5, 0}};
    dbtest::writeFile(db.folder.file("t.dbf"),
                      dbfImage(columns, {{"1", "at", "grave", "brack", "brace", "long", "q1z"}}));
    // Each spelling differs from its column only in the case of letters.
    const std::pair<const char*, const char*> reads[] = {{"id", "1"},          {"az@", "at"},   {"AZ`", "grave"},
                                                         {"[q]", "brack"},     {"{Q}", "brace"}, {"longNameXy", "long"},
                                                         {"q1_Z", "q1z"}};
    // In table order, backwards and every other one: each name finds its
    // own column wherever the last one found was.
    std::vector<size_t> orders[] = {{0, 1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 0}, {1, 3, 5, 0, 2, 4, 6}};
    for (const auto& order : orders) {
        plat::DbQuery q(&db.connection);
        q.setSql("select * from t");
        q.open();
        for (size_t i : order)
            EXPECT_EQ(q.fieldByName(reads[i].first).asString(), reads[i].second) << reads[i].first;
        // Each missing name is a prefix, one byte longer, a mark-swapped spelling or Cyrillic, and
        // none may match a column.
        for (const char* missing : {"AZ", "AZ@@", "Q1_", "`Q`", "LONGNAMEXYZ", "ИД"})
            EXPECT_THROW(q.fieldByName(missing), plat::DbError) << missing;
    }
}

TEST(DbForeignTable, NamesMatchAColumnKeyExactlyWhenTheirUpperCaseIsIt)
{
    using plat::dbf::sameKey;
    // Only a to z are raised to capitals. Every other byte is kept, as sameKey is expected to do.
    auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return s;
    };
    // Every pair of ASCII characters, alone and at both ends of a longer name.
    for (int c = 0; c < 128; ++c)
        for (int d = 0; d < 128; ++d)
            for (const std::string& around : {std::string(), std::string("x1_Y"), std::string(9, 'k')}) {
                // a and b swap their end characters, so sameKey must hold exactly when both fold
                // to one upper-case name. c = 'a' and d = 'A' match, while '@' and '`' do not.
                std::string a = std::string(1, char(c)) + around + char(d);
                std::string b = std::string(1, char(d)) + around + char(c);
                ASSERT_EQ(sameKey(upper(b), a), upper(a) == upper(b)) << c << " " << d;
            }
    // Each position of names of every length, and names one byte longer.
    const std::string name = "abcdefghijklmnopq";
    // Every prefix length from 0 to 17 matches its upper-case key, and changing any single
    // position to '?' breaks the match.
    for (size_t n = 0; n <= name.size(); ++n)
        for (size_t i = 0; i < n; ++i) {
            std::string key = upper(name.substr(0, n));
            EXPECT_TRUE(sameKey(key, name.substr(0, n)));
            key[i] = '?';
            EXPECT_FALSE(sameKey(key, name.substr(0, n))) << n << " " << i;
        }
    // A trailing zero byte makes the key one byte longer, and it must not match.
    for (size_t n = 0; n < name.size(); ++n)
        EXPECT_FALSE(sameKey(upper(name.substr(0, n)) + '\0', name.substr(0, n))) << n;
    // Other letters are left to the name index.
    EXPECT_FALSE(sameKey("ИД", "ИД"));
    EXPECT_FALSE(sameKey("A\x80", "A\x80"));
}

// Refusals read the same under every locale of the C library: numbers in
// them are written without the locale's separators, a text's length is
// counted in characters (bytes named apart where the code page takes
// several for one), and a ".cpg" file's code page name is folded to
// capitals letter by letter, as ASCII.
TEST(DbForeignTable, RefusalsAndCodePageNamesDoNotDependOnTheCLocale)
{
    // An unavailable locale is counted as a failure, so a machine without it cannot pass quietly.
    for (const char* locale : {"C", "de_DE.UTF-8", "tr_TR.UTF-8"}) {
        SCOPED_TRACE(locale);
        testsupport::ScopedCLocale cLocale(locale);
        if (!cLocale.available()) {
            ADD_FAILURE() << "the locale " << locale << " cannot be set up here";
            continue;
        }

        struct Case {
            const char* cpg;
            const char* iconv;
            const char* expected; // in the refusal of a 29-letter name
        } cases[] = {
            {"ansi 1251", "CP1251", "is 29 characters long; the column holds at most 20:"},
            {"utf-8", "UTF-8", "is 29 characters (57 bytes) long; the column holds at most 20 bytes:"},
            {"cp866", "CP866", "is 29 characters long; the column holds at most 20:"},
        };
        // The name has 28 Cyrillic letters at two UTF-8 bytes each plus a hyphen, 57 bytes in all,
        // and 29 characters in every case.
        const std::string name = "Белоусова-Константинопольская"; // 29 characters
        for (const Case& c : cases) {
            SCOPED_TRACE(c.cpg);
            dbtest::Db db;
            std::string path = db.folder.file("people.dbf");
            // The ".cpg" texts are in lower case, so finding each code page relies on the ASCII
            // folding.
            dbtest::writeFile(path, dbfImage(kPeople, {{"1", encoded("Иванов", c.iconv), "70.500"}}, 0x57));
            dbtest::writeFile(db.folder.file("people.cpg"), c.cpg);
            // The read runs inside errorOf, so a refusal is shown as text rather than ending the
            // test.
            EXPECT_EQ(dbtest::errorOf([&] { EXPECT_EQ(db.rows("select FIO from people")[0][0], "Иванов"); }), "");

            std::string error = dbtest::errorOf([&] { db.exec("insert into people values(2, '" + name + "', 1)"); });
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }

        // A date value outside the calendar is named as it was given.
        dbtest::Db db;
        db.exec("create table visits (ID NUMBER, SEEN DATE)");
        plat::DbQuery q(&db.connection);
        q.setSql("select * from visits");
        q.open();
        q.append();
        // The value must appear with a point as separator, even under de_DE, whose own separator
        // is a comma.
        std::string error = dbtest::errorOf([&] { q.fieldByName("SEEN").setAsDateTime(4000000.5); });
        EXPECT_NE(error.find("cannot hold the date value 4000000.5."), std::string::npos) << error;
    }
}
