// Failures of the file system met on purpose through the engine's file
// operations: a lock refused (a folder without locking), a write refused
// (an I/O error, a full disk, a write cut short) and a journal that does
// not reach the file system. Each statement is refused with an operator's
// message, and the table keeps every earlier row, opens, and takes the
// same statement once the file system works again.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DbTestSupport.h"
#include "FailingFileOps.h"
#include "platform/core/Errors.h"
#include "platform/dbase/DbfFile.h"

using dbtest::Db;
using Rows = std::vector<std::vector<std::string>>;

namespace {

using testsupport::FailingOps;

const char* kCreate = "create table t (ID NUMBER, NAME CHAR(20), W NUMBER)";

void fillTable(Db& db)
{
    db.exec(kCreate);
    // More than 255 rows, so that a row count half written would show.
    for (int id = 1; id <= 300; ++id)
        db.exec("insert into t values(" + std::to_string(id) + ", 'строка " + std::to_string(id) + "', "
                + std::to_string(id) + ".5)");
}

struct Statement {
    const char* what;
    std::function<void(Db&)> run;
};

// One statement of each kind the engine writes with.
const Statement kStatements[] = {
    {"insert", [](Db& db) { db.exec("insert into t values(301, 'новая', 1.25)"); }},
    {"update", [](Db& db) { db.exec("update t set NAME = 'другая', W = 7 where ID = 2"); }},
    {"delete", [](Db& db) { db.exec("delete from t where ID = 3"); }},
    {"unit",
     [](Db& db) {
         plat::DbCommand command(&db.connection);
         command.executeAll({"update t set NAME = 'первая' where ID = 1", "update t set W = 0 where ID = 300"});
     }},
    {"append to a held table",
     [](Db& db) {
         plat::DbTableLock hold(&db.connection, "t");
         plat::DbQuery q(&db.connection);
         q.setSql("select * from t");
         q.open();
         q.append();
         q.fieldByName("ID").setAsInteger(301);
         q.fieldByName("NAME").setAsString("новая");
         q.post();
     }},
};

struct Failure {
    const char* what;
    FailingOps::Kind kind;
    int nth;
    int error;
    const char* expected; // in the operator's message
};

} // namespace

TEST(DbFailure, EveryRefusedWriteIsReportedAndLosesNoRow)
{
    const std::string noLocking = "не поддерживает блокировку файлов";
    const Failure failures[] = {
        {"no locks on the file system", FailingOps::Lock, 1, ENOLCK, noLocking.c_str()},
        {"locks not supported", FailingOps::Lock, 1, EOPNOTSUPP, noLocking.c_str()},
        {"I/O error on the first write", FailingOps::Write, 1, EIO, nullptr},
        {"I/O error on the second write", FailingOps::Write, 2, EIO, nullptr},
        {"I/O error on the third write", FailingOps::Write, 3, EIO, nullptr},
        {"full disk on the first write", FailingOps::Write, 1, ENOSPC, nullptr},
        {"full disk on the second write", FailingOps::Write, 2, ENOSPC, nullptr},
        {"full disk on the third write", FailingOps::Write, 3, ENOSPC, nullptr},
        {"first write cut short", FailingOps::ShortWrite, 1, ENOSPC, nullptr},
        {"second write cut short", FailingOps::ShortWrite, 2, EIO, nullptr},
        {"third write cut short", FailingOps::ShortWrite, 3, EIO, nullptr},
        {"journal not synced", FailingOps::Sync, 1, EIO, nullptr},
    };
    for (const Statement& statement : kStatements) {
        // What the statement leaves when nothing fails.
        Db reference;
        fillTable(reference);
        statement.run(reference);
        const Rows done = reference.rows("select * from t");
        const std::string doneBytes = dbtest::readFile(reference.folder.file("t.dbf"));
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(statement.what) + ": " + f.what);
            Db db;
            fillTable(db);
            const std::string table = db.folder.file("t.dbf");
            const Rows before = db.rows("select * from t");
            std::string message;
            bool failed = false;
            {
                FailingOps ops(f.kind, f.nth, f.error);
                try {
                    statement.run(db);
                } catch (const plat::DbError& e) {
                    message = e.operatorText();
                }
                failed = ops.failed();
            }
            if (!failed) {
                // The statement makes fewer writes than that: it went through.
                EXPECT_EQ(message, "");
                EXPECT_EQ(db.rows("select * from t"), done);
                continue;
            }
            ASSERT_NE(message, "") << "a failed " << f.what << " was not reported";
            EXPECT_NE(message.find(table), std::string::npos) << message;
            EXPECT_NE(message.find(f.expected ? f.expected : plat::systemErrorText(f.error)), std::string::npos)
                << message;
            // Every row as before, in this process and in another one.
            EXPECT_FALSE(std::filesystem::exists(table + "-journal"));
            EXPECT_EQ(db.rows("select * from t"), before);
            EXPECT_TRUE(dbtest::inOtherProcess([&] { return db.rows("select * from t") == before; }));
            // Once the file system works, the same statement is stored.
            statement.run(db);
            EXPECT_EQ(db.rows("select * from t"), done);
            EXPECT_EQ(dbtest::readFile(table).size(), doneBytes.size());
        }
    }
}

// Where the file system has no locks, reading goes on: no writer of this
// program can change the table there.
TEST(DbFailure, WithoutLocksTablesAreReadButNotWritten)
{
    Db db;
    fillTable(db);
    const Rows before = db.rows("select * from t");
    FailingOps ops(FailingOps::Lock, 1, ENOLCK);
    struct Op {
        const char* what;
        std::function<void()> run;
        bool refused;
    } ops_[] = {
        {"select", [&] { EXPECT_EQ(db.rows("select * from t"), before); }, false},
        {"max", [&] { EXPECT_EQ(db.rows("select max(ID) from t"), Rows{{"300"}}); }, false},
        {"hold", [&] { plat::DbTableLock hold(&db.connection, "t"); }, true},
        {"drop", [&] { db.exec("drop table t"); }, true},
    };
    for (const Op& op : ops_) {
        SCOPED_TRACE(op.what);
        FailingOps failing(FailingOps::Lock, 1, ENOLCK);
        std::string error = dbtest::errorOf(op.run);
        EXPECT_EQ(error.empty(), !op.refused) << error;
    }
    EXPECT_TRUE(std::filesystem::exists(db.folder.file("t.dbf")));
}
