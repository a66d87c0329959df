// Statements run as one unit (DbCommand::executeAll) and a table held
// across statements (DbTableLock): the same effect on disk as the
// statements run one by one, fewer writes, and nobody sees them half done.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DbTestSupport.h"
#include "platform/dbase/DbfFile.h"

using dbtest::Db;
using Rows = std::vector<std::vector<std::string>>;

namespace {

const char* kCreate = "create table t (ID NUMBER, V NUMBER, NAME CHAR(20), D DATE)";

int64_t nowNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t); // one clock for every process
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What shows that a reader in this process really waited for a writer in
// a child process: the writer says when it holds the table, the reader
// when it starts reading, and the writer keeps holding the table a while
// after that and then says until when it held it at least. A read that
// started before that moment and ended after it waited for the writer.
class Handover {
public:
    Handover()
    {
        if (::pipe(m_toReader) != 0 || ::pipe(m_toWriter) != 0)
            throw std::runtime_error("pipe");
    }

    // The writer's side, in the child.
    void writerSide()
    {
        closeEnd(m_toReader[0]);
        closeEnd(m_toWriter[1]);
    }
    void holding() { send('H'); }
    // Waits (five seconds at most) for the reader to start, then holds on
    // for a while.
    void holdWhileTheReaderWaits()
    {
        pollfd p{m_toWriter[0], POLLIN, 0};
        char c = 0;
        if (::poll(&p, 1, 5000) != 1 || ::read(m_toWriter[0], &c, 1) != 1)
            ::_exit(5);
        ::usleep(200000);
        m_heldUntil = nowNs();
    }
    void done()
    {
        if (::write(m_toReader[1], &m_heldUntil, sizeof m_heldUntil) != ssize_t(sizeof m_heldUntil))
            ::_exit(6);
    }

    // The reader's side, in this process.
    void readerSide()
    {
        closeEnd(m_toReader[1]);
        closeEnd(m_toWriter[0]);
    }
    bool writerHolds()
    {
        char c = 0;
        return ::read(m_toReader[0], &c, 1) == 1 && c == 'H';
    }
    // The moment the read starts.
    int64_t startReading()
    {
        send('R', m_toWriter[1]);
        return nowNs();
    }
    int64_t heldUntil()
    {
        int64_t t = 0;
        return ::read(m_toReader[0], &t, sizeof t) == ssize_t(sizeof t) ? t : 0;
    }

    ~Handover()
    {
        for (int* fd : {&m_toReader[0], &m_toReader[1], &m_toWriter[0], &m_toWriter[1]})
            closeEnd(*fd);
    }
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

private:
    static void closeEnd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void send(char c) { send(c, m_toReader[1]); }
    static void send(char c, int fd)
    {
        if (::write(fd, &c, 1) != 1)
            ::_exit(4);
    }
    int m_toReader[2] {-1, -1};
    int m_toWriter[2] {-1, -1};
    int64_t m_heldUntil = 0;
};

void fillTable(Db& db)
{
    db.exec(kCreate);
    for (int id = 1; id <= 4; ++id)
        db.exec("insert into t values(" + std::to_string(id) + ", " + std::to_string(id * 10) + ", 'строка "
                + std::to_string(id) + "', '0" + std::to_string(id) + ".02.2024')");
}

// The statements one by one as the program used to send them: the error
// of the first that fails (and its position), or none.
struct Outcome {
    int affected = 0;
    std::optional<size_t> failed;
    std::string error;
};

Outcome oneByOne(Db& db, const std::vector<std::string>& statements)
{
    Outcome out;
    for (size_t i = 0; i < statements.size(); ++i) {
        std::string error = dbtest::errorOf([&] { out.affected += db.exec(statements[i]); });
        if (!error.empty()) {
            out.failed = i;
            out.error = error;
            break;
        }
    }
    return out;
}

Outcome asOneUnit(Db& db, const std::vector<std::string>& statements)
{
    Outcome out;
    plat::DbCommand command(&db.connection);
    size_t failed = 99;
    out.error = dbtest::errorOf([&] { out.affected = command.executeAll(statements, &failed); });
    if (!out.error.empty())
        out.failed = failed;
    return out;
}

} // namespace

TEST(DbUnit, StatementsRunAsOneUnitLeaveTheBytesTheyLeaveOneByOne)
{
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        int failing; // -1: none
    } cases[] = {
        {"one row, several statements",
         {"update t set V = 21 where ID = 2", "update t set NAME = 'два' where ID = 2",
          "update t set D = '03.04.2024', V = 22 where ID = 2"},
         -1},
        {"several rows and a delete",
         {"update t set V = 11 where ID = 1", "delete from t where ID = 3", "update t set NAME = 'четыре' where ID = 4"},
         -1},
        {"a later statement finds what an earlier one wrote",
         {"update t set ID = 7 where ID = 1", "update t set V = 70 where ID = 7", "update t set NAME = 'нет' where ID = 1"},
         -1},
        {"a text condition over rows changed in memory",
         {"update t set NAME = 'Новое' where ID = 2", "update t set V = 5 where NAME = 'НОВОЕ'",
          "update t set V = 6 where NAME = 'строка 2'"},
         -1},
        {"nothing changes", {"update t set V = 10 where ID = 1", "update t set V = 99 where ID = 42"}, -1},
        {"a change undone by the next statement",
         {"update t set V = 11 where ID = 1", "update t set V = 10 where ID = 1"},
         -1},
        {"a column set twice in one statement",
         {"update t set V = 5, V = 10 where ID = 1", "update t set V = 5, V = 6, NAME = 'x', NAME = 'строка 2' where ID = 2"},
         -1},
        {"one statement over several rows",
         {"update t set V = 0 where ID = 1", "update t set V = 0 where ID = 3",
          "update t set NAME = 'ноль', D = '' where V = 0", "update t set V = 1 where NAME = 'ноль'"},
         -1},
        {"a deleted row is not changed", {"delete from t where ID = 2", "update t set V = 1 where ID = 2"}, -1},
        {"a missing column stops the unit",
         {"update t set V = 11 where ID = 1", "update t set NOPE = 1 where ID = 1", "update t set V = 12 where ID = 1"},
         1},
        {"a value the column cannot hold",
         {"update t set V = 11 where ID = 1", "update t set NAME = 'двадцать один знак!!!' where ID = 1"},
         1},
        {"a statement that is not understood",
         {"update t set V = 1 where ID = 1", "update t set V = 2 where ID = 2", "updat t set V = 3"},
         2},
        {"a table that is not there", {"update nothere set V = 1 where ID = 1", "update t set V = 2 where ID = 2"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Db old, unit;
        fillTable(old);
        dbtest::writeFile(unit.folder.file("t.dbf"), dbtest::readFile(old.folder.file("t.dbf")));
        // The index of each table is in the lookup cache before the change.
        ASSERT_EQ(old.rows("select * from t where ID = 2"), unit.rows("select * from t where ID = 2"));

        Outcome expected = oneByOne(old, c.statements);
        Outcome got = asOneUnit(unit, c.statements);
        ASSERT_EQ(expected.failed.has_value(), c.failing >= 0) << expected.error;
        EXPECT_EQ(got.failed, expected.failed);
        // The same message, but for the folder.
        auto withoutFolder = [](std::string text, const std::string& folder) {
            for (size_t at; (at = text.find(folder)) != std::string::npos;)
                text.erase(at, folder.size());
            return text;
        };
        EXPECT_EQ(withoutFolder(got.error, unit.folder.slash()), withoutFolder(expected.error, old.folder.slash()));
        if (c.failing < 0) {
            EXPECT_EQ(got.affected, expected.affected);
        }
        EXPECT_EQ(dbtest::readFile(unit.folder.file("t.dbf")), dbtest::readFile(old.folder.file("t.dbf")));
        EXPECT_FALSE(std::filesystem::exists(unit.folder.file("t.dbf-journal")));
        for (int id : {1, 2, 3, 4, 7})
            EXPECT_EQ(unit.rows("select * from t where ID = " + std::to_string(id)),
                      old.rows("select * from t where ID = " + std::to_string(id)))
                << "ID " << id;
    }
}

TEST(DbUnit, OnlyChangesOfOneTableRunAsAUnit)
{
    Db db;
    fillTable(db);
    db.exec("create table u (ID NUMBER)");
    const std::string before = dbtest::readFile(db.folder.file("t.dbf"));
    plat::DbCommand command(&db.connection);
    size_t failed = 99;
    // Another table, and a statement that is not a change of rows: the
    // statements before are written, the rest not run.
    EXPECT_NE(dbtest::errorOf([&] {
                  command.executeAll({"update t set V = 1 where ID = 1", "update u set ID = 2 where ID = 1",
                                      "update t set V = 3 where ID = 3"},
                                     &failed);
              }),
              "");
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(db.rows("select V from t"), (Rows{{"1"}, {"20"}, {"30"}, {"40"}}));
    EXPECT_NE(dbtest::errorOf([&] {
                  command.executeAll({"update t set V = 2 where ID = 2", "insert into t values(5, 50, '', '')"}, &failed);
              }),
              "");
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(db.rows("select V from t"), (Rows{{"1"}, {"2"}, {"30"}, {"40"}}));
    // The same table named otherwise is the same table.
    EXPECT_EQ(command.executeAll({"update t set V = 3 where ID = 3", "update T.dbf set V = 4 where ID = 4"}), 2);
    EXPECT_EQ(db.rows("select V from t"), (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
    EXPECT_EQ(command.executeAll({}), 0);
    EXPECT_NE(dbtest::readFile(db.folder.file("t.dbf")), before);
}

// Another program that reads the table while the unit runs waits for it
// and sees it whole.
TEST(DbUnit, AnotherProgramNeverSeesAUnitHalfDone)
{
    Db db;
    fillTable(db);
    Handover handover;
    static Handover* inChild = nullptr;
    inChild = &handover;
    pid_t child = ::fork();
    if (child == 0) {
        handover.writerSide();
        static int statements = 0;
        plat::dbf::setCrashPointHandler([](const char* point) {
            // After the second statement: let the other program in, wait.
            if (std::string(point) == "unit-statement-done" && ++statements == 2) {
                inChild->holding();
                inChild->holdWhileTheReaderWaits();
            }
        });
        plat::DbCommand command(&db.connection);
        int n = command.executeAll({"update t set V = 11 where ID = 1", "update t set V = 21 where ID = 2",
                                    "update t set V = 31 where ID = 3"});
        handover.done();
        ::_exit(n == 3 ? 0 : 1);
    }
    handover.readerSide();
    ASSERT_TRUE(handover.writerHolds());
    // The child is in the middle of the unit now.
    const int64_t started = handover.startReading();
    EXPECT_EQ(db.rows("select V from t"), (Rows{{"11"}, {"21"}, {"31"}, {"40"}}));
    const int64_t ended = nowNs();
    // The read waited for the unit: it started while the child held the
    // table and ended after.
    const int64_t heldUntil = handover.heldUntil();
    EXPECT_LT(started, heldUntil);
    EXPECT_GT(ended, heldUntil);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// ---- a table held across statements -------------------------------------------

TEST(DbTableLock, StatementsOfTheHoldingConnectionWorkAsWithoutIt)
{
    Db db;
    fillTable(db);
    db.exec("create table u (ID NUMBER)");
    plat::DbQuery q(&db.connection);
    {
        plat::DbTableLock hold(&db.connection, "t");
        // The largest ID, then a row appended as the store's insert does.
        q.setSql("select max(ID) from t");
        q.open();
        EXPECT_EQ(q.field(0).asInteger(), 4);
        q.setSql("select * from t");
        q.open();
        q.append();
        q.fieldByName("ID").setAsInteger(5);
        q.fieldByName("V").setAsInteger(50);
        q.fieldByName("NAME").setAsString("строка 5");
        q.post();
        q.setSql("select max(ID) from t");
        q.open();
        EXPECT_EQ(q.field(0).asInteger(), 5);
        // Changes and lookups see each other.
        EXPECT_EQ(db.exec("update t set V = 51 where ID = 5"), 1);
        EXPECT_EQ(db.exec("delete from t where ID = 1"), 1);
        EXPECT_EQ(db.exec("insert into t values(6, 60, '', '')"), 1);
        plat::DbCommand command(&db.connection);
        EXPECT_EQ(command.executeAll({"update t set V = 21 where ID = 2", "update t set V = 22 where ID = 2"}), 2);
        EXPECT_EQ(db.rows("select V from t where ID = 5"), (Rows{{"51"}}));
        // Other tables are reached as ever; the held one cannot be dropped.
        EXPECT_EQ(db.exec("insert into u values(1)"), 1);
        EXPECT_NE(dbtest::errorOf([&] { db.exec("drop table t"); }), "");
        // One hold per connection.
        EXPECT_NE(dbtest::errorOf([&] { plat::DbTableLock again(&db.connection, "u"); }), "");
        q.setSql("select * from t");
        q.open();
    }
    // A result opened during the hold reads on after it.
    int rows = 0;
    for (q.first(); !q.eof(); q.next())
        ++rows;
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(db.rows("select V from t"), (Rows{{"22"}, {"30"}, {"40"}, {"51"}, {"60"}}));
    EXPECT_EQ(db.rows("select ID from t"), (Rows{{"2"}, {"3"}, {"4"}, {"5"}, {"6"}}));
    EXPECT_EQ(db.rows("select * from u"), (Rows{{"1"}}));
    // The lock is given back: another program writes the table.
    EXPECT_TRUE(dbtest::inOtherProcess([&] {
        plat::DbConnection c(dbtest::connectionText(db.folder.slash()));
        plat::DbCommand command(&c);
        command.setCommandText("update t set V = 7 where ID = 6");
        return command.execute() == 1;
    }));
    EXPECT_EQ(db.rows("select V from t where ID = 6"), (Rows{{"7"}}));
    // A table that is not there is not held.
    EXPECT_THROW(plat::DbTableLock(&db.connection, "nothere"), plat::DbFileError);
    plat::DbTableLock hold(&db.connection, "u");
}

// A "select *" result opened under a hold reads no row until it is read or
// moved through (opened to append, it reads none); then it shows what the
// same result opened without a hold shows, inside the hold or after it.
TEST(DbTableLock, AResultOpenedUnderTheHoldShowsItsRowsAsWithoutIt)
{
    // The table's rows: all four, the first deleted, the first and third
    // deleted, all deleted, none ever (empty list).
    const std::vector<std::vector<std::string>> tables = {
        {"delete from t where ID = 0"},
        {"delete from t where ID = 1"},
        {"delete from t where ID = 1", "delete from t where ID = 3"},
        {"delete from t where ID = 1", "delete from t where ID = 2", "delete from t where ID = 3",
         "delete from t where ID = 4"},
        {},
    };
    // What is done with the result after it is opened.
    const std::vector<std::string> actions = {"r", "er", "br", "nr", "nnr", "mr", "Mr", "fr", "acr", "apr", "cr",
                                              "nnnnnr", "M"};
    auto observe = [](plat::DbQuery& q, char action) {
        switch (action) {
        case 'e':
            return std::string("eof ") + (q.eof() ? "1" : "0");
        case 'b':
            return std::string("bof ") + (q.bof() ? "1" : "0");
        case 'n':
            q.next();
            return std::string("next");
        case 'm':
            q.moveBy(2);
            return std::string("moveBy 2");
        case 'M':
            q.moveBy(-1);
            return std::string("moveBy -1 ") + (q.bof() ? "1" : "0");
        case 'f':
            q.first();
            return std::string("first");
        case 'a':
            q.append();
            return std::string("append ") + q.fieldByName("ID").asString();
        case 'c':
            q.cancel();
            return std::string("cancel");
        case 'p':
            q.fieldByName("ID").setAsInteger(9);
            q.post();
            return std::string("post");
        default:
            return "ID " + q.fieldByName("ID").asString() + " eof " + (q.eof() ? "1" : "0") + " bof " + (q.bof() ? "1" : "0");
        }
    };
    for (size_t t = 0; t < tables.size(); ++t) {
        for (const std::string& steps : actions) {
            SCOPED_TRACE("table " + std::to_string(t) + ", actions " + steps);
            std::vector<std::string> seen[3]; // without a hold, in it, after it
            for (int way = 0; way < 3; ++way) {
                Db db;
                if (tables[t].empty())
                    db.exec(kCreate);
                else
                    fillTable(db);
                for (const std::string& statement : tables[t])
                    db.exec(statement);
                plat::DbQuery q(&db.connection);
                std::optional<plat::DbTableLock> hold;
                if (way > 0)
                    hold.emplace(&db.connection, "t");
                q.setSql("select * from t");
                q.open();
                if (way == 2)
                    hold.reset();
                for (char action : steps) {
                    std::string what = "?";
                    std::string error = dbtest::errorOf([&] { what = observe(q, action); });
                    seen[way].push_back(what + error);
                }
                hold.reset();
                for (const auto& row : db.rows("select ID from t"))
                    seen[way].push_back(row[0]);
            }
            EXPECT_EQ(seen[1], seen[0]);
            EXPECT_EQ(seen[2], seen[0]);
        }
    }
}

// What another program wrote before the hold is seen in it; while the
// table is held, another program waits and then sees every statement of
// the hold done.
TEST(DbTableLock, AnotherProgramWaitsForTheHoldAndSeesItWhole)
{
    Db db;
    fillTable(db);
    ASSERT_EQ(db.rows("select max(ID) from t"), (Rows{{"4"}}));
    ASSERT_TRUE(dbtest::inOtherProcess([&] {
        plat::DbConnection c(dbtest::connectionText(db.folder.slash()));
        plat::DbCommand command(&c);
        command.setCommandText("insert into t values(9, 90, '', '')");
        return command.execute() == 1;
    }));
    Handover handover;
    pid_t child = ::fork();
    if (child == 0) {
        handover.writerSide();
        bool ok = false;
        try {
            {
                plat::DbTableLock hold(&db.connection, "t");
                plat::DbQuery q(&db.connection);
                q.setSql("select max(ID) from t");
                q.open();
                int next = q.field(0).asInteger() + 1;
                q.setSql("select * from t");
                q.open();
                q.append();
                q.fieldByName("ID").setAsInteger(next);
                q.post();
                handover.holding();
                handover.holdWhileTheReaderWaits();
                ok = db.exec("update t set V = 100 where ID = " + std::to_string(next)) == 1;
            }
            handover.done();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    handover.readerSide();
    ASSERT_TRUE(handover.writerHolds());
    // The child has appended and holds the table: this read waits for it.
    const int64_t started = handover.startReading();
    EXPECT_EQ(db.rows("select V from t where ID = 10"), (Rows{{"100"}}));
    const int64_t ended = nowNs();
    const int64_t heldUntil = handover.heldUntil();
    EXPECT_LT(started, heldUntil);
    EXPECT_GT(ended, heldUntil);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// ---- bytes of the values written ------------------------------------------------

// Whatever way a value is turned into text, a NUMBER field of the engine's
// own shape holds the shortest fixed text of the double, right-aligned.
TEST(DbUnit, NumbersAreWrittenAsTheirShortestFixedText)
{
    plat::dbf::Field field;
    field.name = "N";
    field.type = 'N';
    field.width = plat::dbf::kNumberWidth;
    field.decimals = plat::dbf::kNumberDecimals;
    std::vector<double> values = {0.0, -0.0, 1, -1, 7, 10, 100, 1000, 2147483647.0, -2147483648.0, 1e15, -1e15,
                                  9007199254740991.0, -9007199254740991.0, 9007199254740992.0, 9007199254740994.0,
                                  1e16, 123456789012345678.0, 0.5, -0.25, 70.46, 1e-5, 12345.678};
    std::mt19937_64 random(5);
    for (int i = 0; i < 2000; ++i) {
        values.push_back(double(int64_t(random() % 2000001) - 1000000));
        values.push_back(double(int64_t(random() >> 10) - (int64_t(1) << 53)));
        values.push_back(double(int64_t(random() % 20000)) / 100.0);
    }
    for (double v : values) {
        char text[64];
        auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
        std::string digits(text, r.ptr);
        if (digits.size() > field.width)
            continue;
        char raw[plat::dbf::kNumberWidth];
        plat::dbf::encodeNumber(v, field, raw, plat::dbf::Context{"t", "N"});
        ASSERT_EQ(std::string(raw, sizeof raw), std::string(field.width - digits.size(), ' ') + digits) << digits;
    }
}

// A field is set only on a row being appended; otherwise the refusal names
// the field, and a field of a query closed since is refused too.
TEST(DbUnit, FieldsAreSetOnlyOnANewRow)
{
    Db db;
    fillTable(db);
    plat::DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    plat::DbField v = q.fieldByName("V");
    std::string notAppending = dbtest::errorOf([&] { v.setAsInteger(1); });
    EXPECT_NE(notAppending.find("Field V of table 't'"), std::string::npos) << notAppending;
    q.close();
    EXPECT_NE(dbtest::errorOf([&] { v.setAsFloat(1); }), "");
    EXPECT_NE(dbtest::errorOf([&] { v.setAsString("1"); }), "");
    EXPECT_EQ(db.rows("select V from t"), (Rows{{"10"}, {"20"}, {"30"}, {"40"}}));
}

// A condition's value is quoted in a refusal as the statement writes it.
TEST(DbUnit, AConditionThatCannotBeComparedIsQuotedAsWritten)
{
    Db db;
    fillTable(db);
    std::string number = dbtest::errorOf([&] { db.exec("update t set V = 1, NAME = 'a' where V =  'x''1'  "); });
    EXPECT_NE(number.find("cannot be compared with 'x''1'."), std::string::npos) << number;
    std::string date = dbtest::errorOf([&] { db.rows("select * from t where D = 'не дата'"); });
    EXPECT_NE(date.find("cannot be compared with 'не дата'."), std::string::npos) << date;
    EXPECT_EQ(db.rows("select V from t where ID = 1"), (Rows{{"10"}}));
}

// A whole number set on a new row is stored as the same statement value
// stores it, whatever way it is given.
TEST(DbUnit, DatesAreWrittenAsTheirYearMonthAndDayDigits)
{
    plat::dbf::Field field;
    field.name = "D";
    field.type = 'D';
    field.width = 8;
    std::vector<plat::TDateTime> days = {plat::encodeDate(1, 1, 1), plat::encodeDate(9999, 12, 31), 0.0, -1.0,
                                         45000.75, plat::encodeDate(2000, 2, 29), plat::encodeDate(999, 9, 9)};
    for (plat::TDateTime d = plat::encodeDate(1, 1, 1); d <= plat::encodeDate(9999, 12, 31); d += 997.25)
        days.push_back(d);
    for (plat::TDateTime d : days) {
        int y = 0, m = 0, dd = 0;
        plat::decodeDate(d, y, m, dd);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%04d%02d%02d", y, m, dd);
        char raw[8];
        plat::dbf::encodeDate(d, field, raw, plat::dbf::Context{"t", "D"});
        ASSERT_EQ(std::string(raw, 8), std::string(expected)) << d;
    }
    char raw[8];
    EXPECT_THROW(plat::dbf::encodeDate(plat::encodeDate(1, 1, 1) - 1, field, raw, plat::dbf::Context{"t", "D"}),
                 plat::DbValueError);
    EXPECT_THROW(plat::dbf::encodeDate(plat::encodeDate(9999, 12, 31) + 1, field, raw, plat::dbf::Context{"t", "D"}),
                 plat::DbValueError);
}

TEST(DbUnit, WholeNumbersSetOnANewRowAreStoredAsAStatementStoresThem)
{
    Db db;
    db.exec("create table n (V NUMBER)");
    const int32_t values[] = {0, 1, -1, 7, 100, 4711, 2147483647, -2147483647 - 1};
    plat::DbQuery q(&db.connection);
    for (int32_t v : values) {
        db.exec("insert into n values(" + std::to_string(v) + ")");
        q.setSql("select * from n");
        q.open();
        q.append();
        q.fieldByName("V").setAsInteger(v);
        q.post();
        q.append();
        q.fieldByName("V").setAsFloat(double(v));
        q.post();
    }
    const std::string bytes = dbtest::readFile(db.folder.file("n.dbf"));
    const size_t row = 1 + plat::dbf::kNumberWidth;
    const size_t first = bytes.size() - 1 - 3 * std::size(values) * row;
    for (size_t i = 0; i < std::size(values); ++i) {
        std::string byStatement = bytes.substr(first + 3 * i * row, row);
        EXPECT_EQ(bytes.substr(first + (3 * i + 1) * row, row), byStatement) << values[i];
        EXPECT_EQ(bytes.substr(first + (3 * i + 2) * row, row), byStatement) << values[i];
        EXPECT_EQ(byStatement, " " + std::string(plat::dbf::kNumberWidth - std::to_string(values[i]).size(), ' ')
                                   + std::to_string(values[i]));
    }
}
