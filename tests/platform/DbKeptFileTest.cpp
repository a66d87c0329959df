// A table file's descriptor is kept between the statements of a process.
// Whatever another process does to the table between two statements, the
// next one must see the table as a newly opened file would.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DbTestSupport.h"
#include "platform/dbase/DbfFile.h"

using dbtest::Db;
using plat::DbQuery;
using Rows = std::vector<std::vector<std::string>>;

TEST(DbKeptFile, StatementsSeeWhatAnotherProcessDidToTheTableSinceTheLast)
{
    struct Case {
        const char* name;
        // Done to the table t of the folder by another process; false when
        // that failed.
        std::function<bool(Db& db)> change;
        Rows expected; // select * from t afterwards
    } cases[] = {
        {"rows appended",
         [](Db& db) {
             return dbtest::inOtherProcess([&] {
                 db.exec("insert into t values(3, 'c')");
                 db.exec("insert into t values(4, 'd')");
                 return true;
             });
         },
         {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}}},
        {"a row changed and one deleted",
         [](Db& db) {
             return dbtest::inOtherProcess([&] {
                 db.exec("update t set FIO = 'z' where ID = 1");
                 db.exec("delete from t where ID = 2");
                 return true;
             });
         },
         {{"1", "z"}}},
        {"replaced by another file under its name",
         [](Db& db) {
             db.exec("create table other (ID NUMBER, FIO CHAR(10))");
             db.exec("insert into other values(7, 'new')");
             return std::rename(db.folder.file("other.dbf").c_str(), db.folder.file("t.dbf").c_str()) == 0;
         },
         {{"7", "new"}}},
        {"dropped and made anew with other columns",
         [](Db& db) {
             return dbtest::inOtherProcess([&] {
                 db.exec("drop table t");
                 db.exec("create table t (ID NUMBER, NOTE CHAR(5), FIO CHAR(10))");
                 db.exec("insert into t values(9, 'n', 'x')");
                 return true;
             });
         },
         {{"9", "n", "x"}}},
        {"rewritten in place with fewer rows",
         [](Db& db) {
             // The same file holding its first row only.
             std::string bytes = dbtest::readFile(db.folder.file("t.dbf"));
             size_t headerLength = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
             size_t rowLength = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
             bytes[4] = 1;
             bytes.resize(headerLength + rowLength);
             bytes.push_back(char(0x1A));
             dbtest::writeFile(db.folder.file("t.dbf"), bytes);
             return true;
         },
         {{"1", "a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Db db;
        db.exec("create table t (ID NUMBER, FIO CHAR(10))");
        db.exec("insert into t values(1, 'a')");
        db.exec("insert into t values(2, 'b')");
        // Reading and writing statements leave their descriptors kept.
        ASSERT_EQ(db.rows("select * from t"), (Rows{{"1", "a"}, {"2", "b"}}));
        ASSERT_EQ(db.rows("select FIO from t where ID = 2"), (Rows{{"b"}}));

        ASSERT_TRUE(c.change(db));
        EXPECT_EQ(db.rows("select * from t"), c.expected);
        const std::string maxId = c.expected.back()[0];
        EXPECT_EQ(db.rows("select max(ID) from t"), (Rows{{maxId}}));
        EXPECT_EQ(db.rows("select ID from t where ID = " + maxId), (Rows{{maxId}}));

        // A write after the change goes into the table as it is now.
        DbQuery q(&db.connection);
        q.setSql("select * from t");
        q.open();
        q.append();
        q.fieldByName("ID").setAsInteger(100);
        q.fieldByName("FIO").setAsString("w");
        q.post();
        q.close();
        db.exec("update t set FIO = 'u' where ID = " + maxId);
        Rows after = c.expected;
        after.back().back() = "u";
        std::vector<std::string> appended = after.back();
        appended[0] = "100";
        appended.back() = "w";
        if (appended.size() == 3)
            appended[1] = "";
        after.push_back(appended);
        EXPECT_EQ(db.rows("select * from t"), after);
        // Another process reads what this one wrote.
        EXPECT_TRUE(dbtest::inOtherProcess([&] { return db.rows("select * from t") == after; }));
    }
}

TEST(DbKeptFile, AHeaderRewrittenInPlaceLongerOrShorterIsReadWhole)
{
    // The bytes of other tables written over t's file (its inode stays):
    // more columns, then fewer, then the first ones again.
    Db db;
    db.exec("create table t (ID NUMBER, FIO CHAR(10))");
    db.exec("insert into t values(1, 'a')");
    db.exec("create table wide (ID NUMBER, NOTE CHAR(5), FIO CHAR(10), N2 NUMBER, N3 NUMBER)");
    db.exec("insert into wide values(2, 'n', 'b', 3, 4)");
    db.exec("create table narrow (ID NUMBER)");
    db.exec("insert into narrow values(5)");
    const std::string first = dbtest::readFile(db.folder.file("t.dbf"));
    ASSERT_EQ(db.rows("select * from t"), (Rows{{"1", "a"}}));
    const std::pair<const char*, Rows> rewrites[] = {
        {"wide", {{"2", "n", "b", "3", "4"}}}, {"narrow", {{"5"}}}, {"wide", {{"2", "n", "b", "3", "4"}}}};
    for (const auto& [table, rows] : rewrites) {
        SCOPED_TRACE(table);
        dbtest::writeFile(db.folder.file("t.dbf"), dbtest::readFile(db.folder.file(std::string(table) + ".dbf")));
        EXPECT_EQ(db.rows("select * from t"), rows);
        EXPECT_EQ(db.rows("select * from t where ID = " + rows[0][0]), rows);
    }
    dbtest::writeFile(db.folder.file("t.dbf"), first);
    EXPECT_EQ(db.rows("select * from t where ID = 1"), (Rows{{"1", "a"}}));
}

TEST(DbKeptFile, ATableReplacedByAPipeOrRemovedIsRefusedAndAFileInItsPlaceIsReadAgain)
{
    Db db;
    db.exec("create table t (ID NUMBER, FIO CHAR(10))");
    db.exec("insert into t values(1, 'a')");
    ASSERT_EQ(db.rows("select * from t"), (Rows{{"1", "a"}}));
    const std::string path = db.folder.file("t.dbf");
    const std::string saved = path + ".saved";
    ASSERT_EQ(std::rename(path.c_str(), saved.c_str()), 0);
    EXPECT_NE(dbtest::errorOf([&] { db.rows("select * from t"); }), "");
    EXPECT_NE(dbtest::errorOf([&] { db.exec("insert into t values(2, 'b')"); }), "");

    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_NE(dbtest::errorOf([&] { db.rows("select * from t"); }), "");
    EXPECT_NE(dbtest::errorOf([&] { db.exec("insert into t values(2, 'b')"); }), "");
    ASSERT_EQ(::unlink(path.c_str()), 0);

    ASSERT_EQ(std::rename(saved.c_str(), path.c_str()), 0);
    db.exec("insert into t values(2, 'b')");
    EXPECT_EQ(db.rows("select * from t"), (Rows{{"1", "a"}, {"2", "b"}}));
}

TEST(DbKeptFile, ATableMadeReadOnlyIsOpenedForWritingAsAnew)
{
    Db db;
    db.exec("create table t (ID NUMBER, FIO CHAR(10))");
    db.exec("insert into t values(1, 'a')"); // its descriptor for writing is kept
    const std::string path = db.folder.file("t.dbf");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Only root writes to a read-only file; a kept descriptor must not let
    // anyone else.
    const bool root = ::geteuid() == 0;
    std::string error = dbtest::errorOf([&] { db.exec("insert into t values(2, 'b')"); });
    EXPECT_EQ(error.empty(), root) << error;
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    db.exec("insert into t values(3, 'c')");
    EXPECT_EQ(db.rows("select ID from t").back(), (std::vector<std::string>{"3"}));
}

// A forked child must not share the parent's open file: the two would not
// keep each other out by their locks.
TEST(DbKeptFile, AForkedChildHoldingALockKeepsTheParentOut)
{
    for (bool forWrite : {true, false}) {
        SCOPED_TRACE(forWrite ? "writer" : "reader");
        Db db;
        db.exec("create table t (ID NUMBER, FIO CHAR(10))");
        db.exec("insert into t values(1, 'a')");       // the descriptor for writing is kept
        ASSERT_EQ(db.rows("select * from t"), (Rows{{"1", "a"}})); // and the one for reading
        int locked[2], done[2];
        ASSERT_EQ(::pipe(locked), 0);
        ASSERT_EQ(::pipe(done), 0);
        pid_t child = ::fork();
        if (child == 0) {
            ::alarm(5);
            // A reader holds a shared lock, which keeps the writer out.
            plat::dbf::TableFile file(db.folder.file("t.dbf"), "t", forWrite);
            plat::dbf::FileLock lock(file, forWrite);
            char c = 'x';
            bool ok = ::write(locked[1], &c, 1) == 1 && ::read(done[0], &c, 1) == 1;
            ::_exit(ok ? 0 : 1);
        }
        char c = 0;
        ASSERT_EQ(::read(locked[0], &c, 1), 1);
        plat::dbf::setLockTimeoutMs(100);
        std::string error = dbtest::errorOf([&] { db.exec("insert into t values(2, 'b')"); });
        plat::dbf::setLockTimeoutMs(10000);
        EXPECT_NE(error.find("locked"), std::string::npos) << error;
        ASSERT_EQ(::write(done[1], &c, 1), 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {locked[0], locked[1], done[0], done[1]})
            ::close(fd);
        EXPECT_EQ(db.rows("select * from t"), (Rows{{"1", "a"}}));
    }
}
