// A process killed in the middle of a statement leaves a table that opens
// with every earlier row intact and the statement wholly done or not at
// all. Children are forked and killed: at each point where a writer
// leaves the file half changed, and at random moments of a busy writer.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DbTestSupport.h"
#include "platform/core/Errors.h"
#include "platform/dbase/DbfFile.h"

namespace {

// Rows of the test table are a function of (id, version), wide enough to
// span memory pages, so a half-written row cannot pass for a whole one.
struct Row {
    int id;
    int version;
    bool operator==(const Row&) const = default;
};
using State = std::vector<Row>;

std::string fill(const Row& r, int column)
{
    return std::string(200, char('a' + (r.id * 7 + r.version * 3 + column) % 26));
}

std::string rowValues(const Row& r)
{
    std::string v = std::to_string(r.id) + ", " + std::to_string(r.id * 1000 + r.version) + ", 'строка " +
                    std::to_string(r.id) + "." + std::to_string(r.version) + "', '0" + std::to_string(1 + r.version % 28) +
                    ".02.2024'";
    for (int c = 0; c < 6; ++c)
        v += ", '" + fill(r, c) + "'";
    return v;
}

const char* kCreate = "create table t (ID NUMBER, V NUMBER, NAME CHAR(30), D DATE, F0 CHAR(200), F1 CHAR(200), "
                      "F2 CHAR(200), F3 CHAR(200), F4 CHAR(200), F5 CHAR(200))";

// The table as the engine reads it; every row must be one whole version.
State readState(dbtest::Db& db)
{
    State state;
    plat::DbQuery q(&db.connection);
    q.setSql("select * from t");
    q.open();
    for (; !q.eof(); q.next()) {
        int id = q.fieldByName("ID").asInteger();
        int version = q.fieldByName("V").asInteger() - id * 1000;
        Row r{id, version};
        bool whole = q.fieldByName("NAME").asString() == "строка " + std::to_string(id) + "." + std::to_string(version);
        for (int c = 0; c < 6; ++c)
            whole = whole && q.fieldByName("F" + std::to_string(c)).asString() == fill(r, c);
        EXPECT_TRUE(whole) << "row " << id << " is torn";
        state.push_back(r);
    }
    // Every row is found again by its ID (the lookup cache must notice
    // what the dead child did).
    for (const Row& r : state) {
        q.setSql("select * from t where ID = " + std::to_string(r.id));
        q.open();
        EXPECT_EQ(q.recordCount(), 1) << "ID " << r.id;
        EXPECT_EQ(q.fieldByName("V").asInteger(), r.id * 1000 + r.version);
    }
    return state;
}

struct Op {
    enum Kind { Insert, Append, Update, Delete } kind;
    Row row;
};

void applyOp(State& s, const Op& op)
{
    switch (op.kind) {
    case Op::Insert:
    case Op::Append:
        s.push_back(op.row);
        break;
    case Op::Update:
        for (Row& r : s)
            if (r.id == op.row.id)
                r.version = op.row.version;
        break;
    case Op::Delete:
        std::erase_if(s, [&](const Row& r) { return r.id == op.row.id; });
        break;
    }
}

// The statement of an update or delete.
std::string changeText(const Op& op)
{
    const Row& r = op.row;
    if (op.kind == Op::Delete)
        return "delete from t where ID = " + std::to_string(r.id);
    std::string set = "V = " + std::to_string(r.id * 1000 + r.version) + ", NAME = 'строка " + std::to_string(r.id)
                      + "." + std::to_string(r.version) + "'";
    for (int c = 0; c < 6; ++c)
        set += ", F" + std::to_string(c) + " = '" + fill(r, c) + "'";
    return "update t set " + set + " where ID = " + std::to_string(r.id);
}

void perform(dbtest::Db& db, const Op& op)
{
    const Row& r = op.row;
    switch (op.kind) {
    case Op::Insert:
        db.exec("insert into t values(" + rowValues(r) + ")");
        break;
    case Op::Append: {
        plat::DbQuery q(&db.connection);
        q.setSql("select * from t");
        q.open();
        q.append();
        q.fieldByName("ID").setAsInteger(r.id);
        q.fieldByName("V").setAsInteger(r.id * 1000 + r.version);
        q.fieldByName("NAME").setAsString("строка " + std::to_string(r.id) + "." + std::to_string(r.version));
        q.fieldByName("D").setAsString("01.01.2024");
        for (int c = 0; c < 6; ++c)
            q.fieldByName("F" + std::to_string(c)).setAsString(fill(r, c));
        q.post();
        break;
    }
    case Op::Update:
    case Op::Delete:
        db.exec(changeText(op));
        break;
    }
}

// Updates and deletes run as one unit of statements.
void performUnit(dbtest::Db& db, const std::vector<Op>& ops)
{
    std::vector<std::string> texts;
    for (const Op& op : ops)
        texts.push_back(changeText(op));
    plat::DbCommand command(&db.connection);
    command.executeAll(texts);
}

const char* g_crashAt = nullptr;
void dieAt(const char* point)
{
    if (g_crashAt && std::strcmp(point, g_crashAt) == 0)
        ::raise(SIGKILL);
}

// Runs the action in a child process; true when the child was killed.
bool killedInChild(const std::function<void()>& action)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            action();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs the action in a child process that dies at the named crash point;
// true when the child was killed.
bool killedAt(const char* point, const std::function<void()>& action)
{
    return killedInChild([&] {
        g_crashAt = point;
        plat::dbf::setCrashPointHandler(dieAt);
        action();
    });
}

// The test table created with rows 1 to count, each of version 0; returns
// what it holds.
State createWithRows(dbtest::Db& db, int count)
{
    db.exec(kCreate);
    State state;
    for (int id = 1; id <= count; ++id) {
        const Op op{Op::Insert, {id, 0}};
        perform(db, op);
        applyOp(state, op);
    }
    return state;
}

// Where a child running steps was killed: how many steps it had done and
// whether it was inside the next one (it had said the step started).
struct Kill {
    size_t completed = 0;
    bool inStep = false;

    // Whether the table is as the steps leave it (states[i]: after i
    // steps): as after those done, or, killed inside the next one, as
    // after that one.
    bool leftWhole(const State& actual, const std::vector<State>& states) const
    {
        return completed < states.size()
            && (actual == states[completed]
                || (inStep && completed + 1 < states.size() && actual == states[completed + 1]));
    }
    std::string said() const
    {
        return std::to_string(completed) + " steps were done" + (inStep ? ", the next one started" : "");
    }
};

// Runs steps 0, 1, ... in a child process killed at a random moment within
// a few milliseconds after it starts its first step. The child says 'S'
// before each step and 'D' after it.
Kill stepsDoneBeforeARandomKill(std::mt19937& random, size_t steps, const std::function<void(size_t)>& step)
{
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFd[0]);
        auto say = [&](char c) {
            if (::write(pipeFd[1], &c, 1) != 1)
                ::_exit(3);
        };
        for (size_t i = 0; i < steps; ++i) {
            say('S');
            step(i);
            say('D');
        }
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    // The moment of the kill counts from the start of the first step, not
    // from the fork.
    std::string said(1, '\0');
    if (::read(pipeFd[0], said.data(), 1) != 1)
        said.clear();
    ::usleep(useconds_t(200 + random() % 4000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, size_t(n));
    ::close(pipeFd[0]);
    Kill kill;
    kill.completed = size_t(std::count(said.begin(), said.end(), 'D'));
    kill.inStep = !said.empty() && said.back() == 'S';
    return kill;
}

} // namespace

TEST(DbCrash, EveryInterruptedStatementLeavesTheTableAsItWas)
{
    struct Case {
        const char* point;
        Op op;
    } cases[] = {
        {"row-appended", {Op::Insert, {10, 0}}},
        {"row-appended", {Op::Append, {10, 0}}},
        {"journal-written", {Op::Update, {2, 5}}},
        {"rows-changed", {Op::Update, {2, 5}}},
        {"journal-written", {Op::Delete, {2, 0}}},
        {"rows-changed", {Op::Delete, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        dbtest::Db db;
        State before = createWithRows(db, 3);
        ASSERT_EQ(readState(db), before);
        EXPECT_TRUE(killedAt(c.point, [&] {
            perform(db, c.op);
        }));
        EXPECT_EQ(readState(db), before);
        EXPECT_FALSE(std::filesystem::exists(db.folder.file("t.dbf-journal")));
        // The table takes the same statement afterwards.
        perform(db, c.op);
        applyOp(before, c.op);
        EXPECT_EQ(readState(db), before);
    }
}

// A writer dies in the middle of its statement while another reader's pass
// is under way: the rows the pass reads after that are the rows as they
// were before the statement, never the half-done statement's. A small
// table is read whole when the pass opens it; a larger one is read as the
// pass goes on, and its dead writer's journal is put back before the rows
// are read. Either way the next reader finds the table as before.
TEST(DbCrash, APassGoingOnWhileAWriterDiesReadsTheRowsAsBeforeItsStatement)
{
    const struct {
        const char* point;
        Op op;
    } cases[] = {
        {"journal-written", {Op::Update, {30, 5}}},
        {"rows-changed", {Op::Update, {30, 5}}},
        {"rows-changed", {Op::Delete, {35, 0}}},
    };
    for (const int rows : {40, 400}) // one 1,287-byte row above 256 KB at 400
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.point) + (c.op.kind == Op::Update ? " update, " : " delete, ")
                     + std::to_string(rows) + " rows");
        dbtest::Db db;
        State before = createWithRows(db, rows);
        plat::DbQuery q(&db.connection);
        q.setSql("select * from t");
        q.open();
        ASSERT_EQ(q.fieldByName("ID").asInteger(), 1);
        EXPECT_TRUE(killedAt(c.point, [&] {
            perform(db, c.op);
        }));
        int n = 0;
        for (; !q.eof(); q.next()) {
            ++n;
            const int id = q.fieldByName("ID").asInteger();
            EXPECT_EQ(id, n);
            EXPECT_EQ(q.fieldByName("V").asInteger(), id * 1000) << "ID " << id;
            EXPECT_EQ(q.fieldByName("F0").asString(), fill({id, 0}, 0)) << "ID " << id;
        }
        EXPECT_EQ(n, rows);
        EXPECT_EQ(readState(db), before);
        EXPECT_FALSE(std::filesystem::exists(db.folder.file("t.dbf-journal")));
    }
}

TEST(DbCrash, AnInterruptedCreateLeavesNoTable)
{
    dbtest::Db db;
    EXPECT_TRUE(killedAt("table-written", [&] {
        db.exec(kCreate);
    }));
    EXPECT_THROW(db.rows("select * from t"), plat::DbFileError);
    db.exec(kCreate);
    EXPECT_TRUE(db.rows("select * from t").empty());
}

namespace {

// FNV-1a, the checksum that ends the journals of the first version.
uint64_t fnv1a(std::string_view bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (char c : bytes)
        h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
}

} // namespace

// The journal a writer killed after changing its rows leaves, as this
// program writes it, as earlier programs wrote it (versions 1 and 2, which
// do not say what the table looked like, so that it cannot be told
// whether it changed since), as a program this one does not know would,
// and damaged.
TEST(DbCrash, AKilledWritersJournalIsPutBackOnlyWhenThisVersionWroteItAndNeverWhenDamaged)
{
    enum Outcome { PutBack, Dropped, SetAside };
    const struct {
        const char* what;
        char version;
        std::function<void(std::string&)> damage;
        Outcome outcome;
    } cases[] = {
        {"as written", '3', nullptr, PutBack},
        {"of the first version", '1', nullptr, SetAside},
        {"of the second version", '2', nullptr, SetAside},
        {"cut short", '3', [](std::string& j) { j.pop_back(); }, Dropped},
        {"of the first version cut short", '1', [](std::string& j) { j.resize(j.size() / 2); }, Dropped},
        {"with an old byte changed", '3', [](std::string& j) { j[j.size() / 2] ^= 0x01; }, Dropped},
        {"of the first version with an old byte changed", '1', [](std::string& j) { j[j.size() / 2] ^= 0x01; },
         Dropped},
        {"of an unknown version", '7', nullptr, SetAside},
    };
    const Op update{Op::Update, {2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbtest::Db db;
        State before = createWithRows(db, 3);
        State after = before;
        applyOp(after, update);
        EXPECT_TRUE(killedAt("rows-changed", [&] {
            perform(db, update);
        }));
        const std::string path = db.folder.file("t.dbf-journal");
        std::string journal = dbtest::readFile(path);
        ASSERT_GT(journal.size(), 16u);
        ASSERT_EQ(journal.substr(0, 8), "SNRSJNL3");
        if (c.version != '3') {
            journal[7] = c.version;
            if (c.version == '1' || c.version == '2') {
                journal.resize(journal.size() - 8);
                const uint64_t h = c.version == '1' ? fnv1a(journal) : plat::dbf::journalChecksum(journal);
                for (int i = 0; i < 8; ++i)
                    journal.push_back(char(uint8_t(h >> (8 * i))));
            }
        }
        if (c.damage)
            c.damage(journal);
        dbtest::writeFile(path, journal);

        const std::string error = dbtest::errorOf([&] { db.rows("select * from t"); });
        EXPECT_EQ(error.find("set aside") != std::string::npos, c.outcome == SetAside) << error;
        EXPECT_EQ(readState(db), c.outcome == PutBack ? before : after);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(std::filesystem::exists(path + ".unapplied"), c.outcome == SetAside);
    }
}

// The journals this program writes end in the XXH64 hash of what comes
// before (seed 0), so that any later program can check them: the values
// are those the hash's reference tool gives.
TEST(DbCrash, JournalsOfThisVersionEndInTheXxh64OfTheirBytes)
{
    const struct {
        std::string bytes;
        uint64_t hash;
    } cases[] = {
        {"", 0xEF46DB3751D8E999ull},
        {"abc", 0x44BC2CF5AD770999ull},
        {"SNRSJNL2", 0x5B10139EA7AD5A3Cull},
        // Two 32-byte stripes, then 8, 4 and 3 bytes.
        {"SNRSJNL20123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuv", 0x7E9CA20B525F62C5ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(plat::dbf::journalChecksum(c.bytes), c.hash);
    }
}

TEST(DbCrash, AWriterKilledAtRandomMomentsNeverLosesARow)
{
    dbtest::Db db;
    db.exec(kCreate);
    State state;
    std::mt19937 random(20240312);
    int nextId = 1;
    int killedMidway = 0;
    for (int round = 0; round < 40; ++round) {
        // The child's work, planned from the table as it is now.
        std::vector<Op> ops;
        std::vector<State> states{state};
        State s = state;
        for (int i = 0; i < 400; ++i) {
            Op op{Op::Insert, {0, 0}};
            int pick = int(random() % 10);
            if (s.empty() || pick < 4) {
                op = Op{pick % 2 ? Op::Insert : Op::Append, {nextId++, 0}};
            } else {
                Row r = s[random() % s.size()];
                op = pick < 8 ? Op{Op::Update, {r.id, r.version + 1}} : Op{Op::Delete, r};
            }
            applyOp(s, op);
            ops.push_back(op);
            states.push_back(s);
        }
        const Kill kill = stepsDoneBeforeARandomKill(random, ops.size(), [&](size_t i) { perform(db, ops[i]); });

        State actual = readState(db);
        ASSERT_TRUE(kill.leftWhole(actual, states)) << "round " << round << ": " << kill.said();
        killedMidway += kill.inStep;
        state = actual;
    }
    // The kills did land inside statements.
    EXPECT_GT(killedMidway, 30) << killedMidway;
}

TEST(DbCrash, AUnitOfStatementsInterruptedAnywhereIsUndoneWhole)
{
    // Two rows changed, one of them twice, and a third deleted.
    const std::vector<Op> unit = {{Op::Update, {1, 1}}, {Op::Update, {2, 3}}, {Op::Delete, {3, 0}}, {Op::Update, {1, 2}}};
    for (const char* point : {"unit-statement-done", "journal-written", "rows-changed"}) {
        SCOPED_TRACE(point);
        dbtest::Db db;
        State before = createWithRows(db, 4);
        EXPECT_TRUE(killedAt(point, [&] {
            performUnit(db, unit);
        }));
        EXPECT_EQ(readState(db), before);
        EXPECT_FALSE(std::filesystem::exists(db.folder.file("t.dbf-journal")));
        performUnit(db, unit);
        for (const Op& op : unit)
            applyOp(before, op);
        EXPECT_EQ(readState(db), before);
    }
}

TEST(DbCrash, AUnitWriterKilledAtRandomMomentsLeavesEachUnitWholeOrNotDone)
{
    dbtest::Db db;
    State state = createWithRows(db, 12);
    std::mt19937 random(20240313);
    int nextId = 13;
    int killedMidway = 0;
    for (int round = 0; round < 30; ++round) {
        // Units of two to four updates and deletes, a new row now and then
        // so that the table does not run empty.
        std::vector<std::vector<Op>> units;
        std::vector<State> states{state};
        State s = state;
        for (int i = 0; i < 200; ++i) {
            std::vector<Op> unit;
            if (s.size() < 4) {
                unit.push_back({Op::Insert, {nextId++, 0}});
            } else {
                int n = 2 + int(random() % 3);
                for (int k = 0; k < n; ++k) {
                    Row r = s[random() % s.size()];
                    Op op = random() % 4 ? Op{Op::Update, {r.id, r.version + 1}} : Op{Op::Delete, r};
                    State next = s;
                    applyOp(next, op);
                    if (next.empty())
                        continue;
                    s = next;
                    unit.push_back(op);
                }
            }
            if (unit.front().kind == Op::Insert)
                applyOp(s, unit.front());
            units.push_back(unit);
            states.push_back(s);
        }
        const Kill kill = stepsDoneBeforeARandomKill(random, units.size(), [&](size_t i) {
            if (units[i].front().kind == Op::Insert)
                perform(db, units[i].front());
            else
                performUnit(db, units[i]);
        });

        State actual = readState(db);
        ASSERT_TRUE(kill.leftWhole(actual, states)) << "round " << round << ": " << kill.said();
        killedMidway += kill.inStep;
        state = actual;
    }
    // The kills did land inside units.
    EXPECT_GT(killedMidway, 20) << killedMidway;
}

TEST(DbCrash, AnAppendUnderAHeldTableInterruptedLeavesTheTableAsItWas)
{
    dbtest::Db db;
    State before = createWithRows(db, 3);
    const Op append{Op::Append, {4, 0}};
    EXPECT_TRUE(killedAt("row-appended", [&] {
        plat::DbTableLock hold(&db.connection, "t");
        perform(db, append);
    }));
    EXPECT_EQ(readState(db), before);
    {
        plat::DbTableLock hold(&db.connection, "t");
        perform(db, append);
    }
    applyOp(before, append);
    EXPECT_EQ(readState(db), before);
    // A change after an append in the same hold, interrupted: the journal
    // puts back the header as the append left it, the new row stays.
    const Op appendMore{Op::Append, {5, 0}};
    for (const char* point : {"journal-written", "rows-changed"}) {
        SCOPED_TRACE(point);
        EXPECT_TRUE(killedAt(point, [&] {
            plat::DbTableLock hold(&db.connection, "t");
            perform(db, appendMore);
            performUnit(db, {{Op::Update, {5, 1}}, {Op::Delete, {2, 0}}});
        }));
        State expected = before;
        applyOp(expected, appendMore);
        EXPECT_EQ(readState(db), expected);
        db.exec("delete from t where ID = 5");
        EXPECT_EQ(readState(db), before);
    }
}

namespace {

// The rows of the small table of the stale-journal test, as bytes: ID
// N(24,15) and NAME C(20).
std::string smallRow(int id, const std::string& name)
{
    std::string row = " " + std::string(24 - std::to_string(id).size(), ' ') + std::to_string(id) + name;
    row.resize(1 + 24 + 20, ' ');
    return row;
}

void put32At(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
}

} // namespace

// A writer killed in an update leaves its journal; then a program that
// keeps no locks changes the table through its bytes, as other dBase
// programs do. The next user of the table keeps that program's change:
// the journal is put back only where the table is as the writer left it,
// and is set aside (said once) otherwise.
TEST(DbCrash, AJournalIsNeverPutBackOverAChangeMadeAfterItsWriterDied)
{
    constexpr size_t kHeader = 32 + 2 * 32 + 1;
    constexpr size_t kRow = 1 + 24 + 20;
    auto rowAt = [](int index) { return kHeader + size_t(index) * kRow; };
    using Rows = std::vector<std::vector<std::string>>;
    const Rows original{{"1", "первая"}, {"2", "вторая"}, {"3", "третья"}};
    // Row 2 as the killed writer left it, where the journal is set aside.
    const std::string kAsLeft = "?";
    struct Case {
        const char* what;
        std::function<void(std::string&)> edit;
        Rows expected;
        bool setAside;
    } cases[] = {
        {"a row appended",
         [&](std::string& t) {
             t.resize(rowAt(3));
             t += smallRow(4, "APPENDED") + char(0x1A);
             put32At(t, 4, 4);
         },
         {{"1", "первая"}, {"2", kAsLeft}, {"3", "третья"}, {"4", "APPENDED"}}, true},
        {"the row being updated edited",
         [&](std::string& t) { t.replace(rowAt(1), kRow, smallRow(2, "EDITED")); },
         {{"1", "первая"}, {"2", "EDITED"}, {"3", "третья"}}, true},
        {"the row being updated deleted",
         [&](std::string& t) { t[rowAt(1)] = '*'; },
         {{"1", "первая"}, {"3", "третья"}}, true},
        {"the date of the last change written",
         [&](std::string& t) { t[1] = char(t[1] == 99 ? 98 : 99); },
         {{"1", "первая"}, {"2", kAsLeft}, {"3", "третья"}}, true},
        // Bytes the journal did not save: it is put back around them.
        {"another row edited",
         [&](std::string& t) { t.replace(rowAt(2), kRow, smallRow(3, "EDITED")); },
         {{"1", "первая"}, {"2", "вторая"}, {"3", "EDITED"}}, false},
        {"nothing", [](std::string&) {}, original, false},
    };
    for (const char* point : {"journal-written", "rows-changed"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(point) + ": " + c.what);
            dbtest::Db db;
            db.exec("create table t (ID NUMBER, NAME CHAR(20))");
            for (const auto& row : original)
                db.exec("insert into t values(" + row[0] + ", '" + row[1] + "')");
            const std::string table = db.folder.file("t.dbf");
            ASSERT_EQ(dbtest::readFile(table).size(), rowAt(3) + 1);
            EXPECT_TRUE(killedAt(point, [&] {
                db.exec("update t set NAME = 'обновлённая' where ID = 2");
            }));
            ASSERT_TRUE(std::filesystem::exists(table + "-journal"));
            // The other program's change, made in place as it would.
            std::string bytes = dbtest::readFile(table);
            c.edit(bytes);
            dbtest::writeFile(table, bytes);

            std::string said;
            try {
                db.rows("select * from t");
            } catch (const plat::DbError& e) {
                said = e.operatorText();
            }
            EXPECT_EQ(said.find("не подходит к таблице") != std::string::npos, c.setAside) << said;
            Rows expected = c.expected;
            for (auto& row : expected)
                if (row[1] == kAsLeft)
                    row[1] = std::strcmp(point, "rows-changed") == 0 ? "обновлённая" : "вторая";
            EXPECT_EQ(db.rows("select * from t"), expected);
            EXPECT_FALSE(std::filesystem::exists(table + "-journal"));
            EXPECT_EQ(std::filesystem::exists(table + "-journal.unapplied"), c.setAside);
            // The table takes the next change where the other program left it.
            db.exec("insert into t values(9, 'после')");
            Rows after = expected;
            after.push_back({"9", "после"});
            EXPECT_EQ(db.rows("select * from t"), after);
        }
}

// However many journals were set aside before, the next one finds a name,
// and a journal that cannot be moved says why.
TEST(DbCrash, SetAsideJournalsNeverRunOutOfNames)
{
    dbtest::Db db;
    db.exec("create table t (ID NUMBER, NAME CHAR(20))");
    db.exec("insert into t values(1, 'первая')");
    const std::string journal = db.folder.file("t.dbf-journal");
    dbtest::writeFile(journal + ".unapplied", "x");
    for (int n = 2; n <= 150; ++n)
        dbtest::writeFile(journal + ".unapplied-" + std::to_string(n), "x");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ::mkfifo(journal.c_str(), 0644); // not a journal: set aside
        std::string error = dbtest::errorOf([&] { db.rows("select * from t"); });
        const std::string target = journal + ".unapplied-" + std::to_string(151 + round);
        EXPECT_NE(error.find(target), std::string::npos) << error;
        EXPECT_TRUE(std::filesystem::is_fifo(target));
        EXPECT_EQ(db.rows("select * from t"), (std::vector<std::vector<std::string>>{{"1", "первая"}}));
    }
    // A folder that cannot be written: the journal stays, and the message
    // gives the system's reason, not a stale one.
    if (::geteuid() != 0) {
        ::mkfifo(journal.c_str(), 0644);
        ASSERT_EQ(::chmod(db.folder.path().c_str(), 0555), 0);
        std::string said;
        try {
            db.rows("select * from t");
        } catch (const plat::DbError& e) {
            said = e.operatorText() + " | " + e.what();
        }
        ::chmod(db.folder.path().c_str(), 0755);
        EXPECT_NE(said.find(plat::systemErrorText(EACCES)), std::string::npos) << said;
        EXPECT_NE(said.find(std::strerror(EACCES)), std::string::npos) << said;
        EXPECT_EQ(said.find("Success"), std::string::npos) << said;
    }
}
