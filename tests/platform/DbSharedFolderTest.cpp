// Tables in a folder other accounts write: a table removed under its
// lock (another program's statement is never under way on it, and one
// that waited writes into the table the name leads to now, never into the
// removed file), a table named by a link is never written, and what the
// engine creates in a folder set up for a group is the group's to write.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "DbTestSupport.h"
#include "OperatorText.h"
#include "TableHolder.h"
#include "platform/dbase/DbfFile.h"

using dbtest::Db;
using testsupport::operatorTextOf;
using Rows = std::vector<std::vector<std::string>>;

namespace {

void makeTable(Db& db)
{
    db.exec("create table t (ID NUMBER, NAME CHAR(20))");
    db.exec("insert into t values(1, 'первая')");
    db.exec("insert into t values(2, 'вторая')");
}

} // namespace

TEST(DbSharedFolder, ATableIsRemovedOnlyWhenNoOtherProgramHoldsIt)
{
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "held by a writer" : "held by a reader");
        Db db;
        makeTable(db);
        const std::string table = db.folder.file("t.dbf");
        testsupport::TableHolder holder(table, exclusive);
        plat::dbf::setLockTimeoutMs(150);
        std::string said = operatorTextOf([&] { plat::dbRemoveTableFile(table); });
        plat::dbf::setLockTimeoutMs(10000);
        EXPECT_NE(said.find(table), std::string::npos) << said;
        EXPECT_NE(said.find("занята другой программой"), std::string::npos) << said;
        EXPECT_TRUE(holder.release());
        EXPECT_EQ(db.rows("select * from t"), (Rows{{"1", "первая"}, {"2", "вторая"}}));
        // Once the other program has let go, it is removed with its journal.
        dbtest::writeFile(table + "-journal", "left over");
        plat::dbRemoveTableFile(table);
        EXPECT_FALSE(std::filesystem::exists(table));
        EXPECT_FALSE(std::filesystem::exists(table + "-journal"));
        // A name that leads nowhere is no error.
        EXPECT_EQ(operatorTextOf([&] { plat::dbRemoveTableFile(table); }), "");
    }
}

// The import replaces a table while another program's insert waits for
// it: the row goes to the new table, never into the removed file.
TEST(DbSharedFolder, AStatementThatWaitedForAReplacedTableWritesTheNewOne)
{
    Db db;
    makeTable(db);
    const std::string table = db.folder.file("t.dbf");
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    std::optional<plat::dbf::TableFile> file(std::in_place, table, "t", true);
    std::optional<plat::dbf::FileLock> lock(std::in_place, *file, true);
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        char c = 'x';
        bool ok = ::write(started[1], &c, 1) == 1;
        try {
            db.exec("insert into t values(3, 'ждавшая')");
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(started[0], &c, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the child waits for the lock
    // Replaced as "Новая база" or the import replaces it.
    ASSERT_EQ(::unlink(table.c_str()), 0);
    db.exec("create table t (ID NUMBER, NAME CHAR(20))");
    lock.reset();
    file.reset();
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(started[0]);
    ::close(started[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(db.rows("select * from t"), (Rows{{"3", "ждавшая"}}));
}

TEST(DbSharedFolder, ATableNamedByALinkIsNeverWritten)
{
    const struct {
        const char* what;
        std::function<void(Db&)> write;
    } writes[] = {
        {"insert", [](Db& db) { db.exec("insert into t values(3, 'третья')"); }},
        {"update", [](Db& db) { db.exec("update t set NAME = 'другая' where ID = 1"); }},
        {"delete", [](Db& db) { db.exec("delete from t where ID = 1"); }},
        {"hold", [](Db& db) { plat::DbTableLock hold(&db.connection, "t"); }},
        {"drop", [](Db& db) { db.exec("drop table t"); }},
        {"remove", [](Db& db) { plat::dbRemoveTableFile(db.folder.file("t.dbf")); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        // Another account's table, named by a link in the shared folder.
        Db other;
        makeTable(other);
        const std::string target = other.folder.file("t.dbf");
        const std::string before = dbtest::readFile(target);
        Db db;
        const std::string link = db.folder.file("t.dbf");
        std::filesystem::create_symlink(target, link);
        EXPECT_EQ(db.rows("select * from t"), (Rows{{"1", "первая"}, {"2", "вторая"}})); // read as it is
        std::string said = operatorTextOf([&] { w.write(db); });
        EXPECT_NE(said.find(link), std::string::npos) << said;
        EXPECT_NE(said.find("ссылка"), std::string::npos) << said;
        EXPECT_EQ(dbtest::readFile(target), before);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_FALSE(std::filesystem::exists(link + "-journal"));
    }
}

// Whatever the umask, a table and a journal made in a folder set up for
// a group (setgid, group-writable) can be written by the group's other
// operators; elsewhere the umask holds.
TEST(DbSharedFolder, FilesMadeInAGroupFolderAreTheGroupsToWrite)
{
    for (bool groupFolder : {true, false}) {
        SCOPED_TRACE(groupFolder ? "group folder" : "private folder");
        Db db;
        ASSERT_EQ(::chmod(db.folder.path().c_str(), groupFolder ? 02770 : 0700), 0);
        const mode_t umask = ::umask(077);
        makeTable(db);
        // A writer that stops after its journal is written leaves it.
        dbtest::execStoppedAfterJournal(db, "update t set NAME = 'другая' where ID = 1");
        ::umask(umask);
        for (const std::string& name : {std::string("t.dbf"), std::string("t.dbf-journal")}) {
            SCOPED_TRACE(name);
            struct stat st {};
            ASSERT_EQ(::stat(db.folder.file(name).c_str(), &st), 0);
            EXPECT_EQ((st.st_mode & 060) == 060, groupFolder) << std::oct << st.st_mode;
            EXPECT_EQ(st.st_mode & 07, 0u) << std::oct << st.st_mode;
        }
        // The next user puts the journal back.
        EXPECT_EQ(db.rows("select * from t"), (Rows{{"1", "первая"}, {"2", "вторая"}}));
    }
}
