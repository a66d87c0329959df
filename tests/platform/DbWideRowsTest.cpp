// A pass over a table of wide rows that reads a few narrow fields of each
// row (the questionnaire list) takes those fields, after its first rows,
// from a mapping of the file a window at a time instead of reading whole
// rows. What it reads must be what whole rows hold, whatever fields are
// read and whatever another program does to the file meanwhile.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <setjmp.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DbTestSupport.h"
#include "platform/core/Codepage.h"
#include "platform/core/DateTime.h"
#include "platform/dbase/DbfFile.h"
#include "platform/dbase/IndexCache.h"

using dbtest::Db;
using plat::DbQuery;

namespace {

constexpr int kRows = 5000;       // over two windows of these rows
constexpr int kFarColumn = 11;    // NOTE, at the end of the row

// A table "w" of kRows rows of 2115 bytes: ID, NAME, BORN, eight wide
// fillers, NOTE. IDs rise with a few repeated and out of order, every 97th
// row is deleted. Made straight in the file with the engine's encoders.
void makeWideTable(Db& db)
{
    std::string create = "create table w (ID NUMBER, NAME CHAR(30), BORN DATE";
    for (int i = 1; i <= 8; ++i)
        create += ", FILL" + std::to_string(i) + " CHAR(254)";
    db.exec(create + ", NOTE CHAR(20))");
    const std::string path = db.folder.file("w.dbf");
    plat::dbf::TableFile file(path, "w", false);
    {
        plat::dbf::FileLock lock(file, false);
        file.readHeader();
    }
    const plat::dbf::Layout& layout = file.layout();
    ASSERT_EQ(layout.recordLength, 2115u);
    std::string image = dbtest::readFile(path);
    image.resize(layout.headerLength);
    std::string row(layout.recordLength, ' ');
    for (int r = 0; r < kRows; ++r) {
        const plat::dbf::Context ctx{"w", ""};
        const auto& f = layout.fields;
        row[0] = r % 97 == 50 ? plat::dbf::kDeleted : plat::dbf::kLive;
        const int id = r % 1000 == 999 ? 7 : r == 4321 ? 2 : r + 1;
        plat::dbf::encodeNumber(id, f[0], &row[f[0].offset], ctx);
        plat::dbf::encodeChar("Пациент " + std::to_string(r), f[1], &row[f[1].offset], ctx);
        plat::dbf::encodeDate(plat::encodeDate(1940 + r % 60, 1 + r % 12, 1 + r % 28), f[2], &row[f[2].offset], ctx);
        for (int i = 3; i < kFarColumn; ++i)
            plat::dbf::encodeChar(std::string(254, char('a' + (r + i) % 26)), f[size_t(i)], &row[f[size_t(i)].offset],
                                  ctx);
        plat::dbf::encodeChar(r % 5 ? "n" + std::to_string(r) : "", f[kFarColumn], &row[f[kFarColumn].offset], ctx);
        image += row;
    }
    image += '\x1A';
    const uint32_t count = kRows;
    for (int i = 0; i < 4; ++i)
        image[size_t(4 + i)] = char((count >> (8 * i)) & 0xFF);
    dbtest::writeFile(path, image);
}

using Row = std::vector<std::string>;

// ID, NAME, BORN and NOTE of each row as read from whole rows: every field
// of each row is read, so no pass takes less than whole rows.
std::vector<Row> wholeRows(plat::DbConnection& connection)
{
    std::vector<Row> out;
    DbQuery q(&connection);
    q.setSql("select * from w");
    q.open();
    for (; !q.eof(); q.next()) {
        Row all;
        for (int i = 0; i < q.fieldCount(); ++i)
            all.push_back(q.field(i).asString());
        out.push_back({all[0], all[1], all[2], all[size_t(kFarColumn)]});
    }
    return out;
}

int g_windows = 0;
void countWindows(const char* point)
{
    if (std::string(point) == "rows-mapped")
        ++g_windows;
}

// The lookup index of ID was handed to the process-wide cache for the
// table as it is now.
bool indexOfIdKept(Db& db)
{
    plat::dbf::TableFile file(db.folder.file("w.dbf"), "w", false);
    plat::dbf::FileLock lock(file, false);
    file.readHeader();
    return plat::dbf::IndexCache::instance().has(file.stamp(), 0);
}

} // namespace

// A pass reading ID, NAME and BORN of each row (as text, number and date),
// one that also reads NOTE of a few rows in the middle of a window (and
// from then on), one that reads NOTE from its first row: each sees what
// whole rows hold, rows deleted left out, across the windows; the pass
// over every row leaves the ID index, which finds what the table holds.
TEST(DbWideRows, APassReadingFewFieldsSeesWhatWholeRowsHold)
{
    Db db;
    makeWideTable(db);
    const std::vector<Row> expected = wholeRows(db.connection);
    ASSERT_EQ(expected.size(), size_t(kRows - 52));

    const struct {
        const char* name;
        std::vector<int> noteAt; // rows of the pass whose NOTE is read too (the rows after them are read whole)
        bool noteFromTheStart;
    } cases[] = {
        {"few fields", {}, false},
        {"a far field read now and then", {2500, 2501, 3000, 4900}, false},
        {"a far field from the start", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::dbf::IndexCache::instance().clear();
        g_windows = 0;
        plat::dbf::setCrashPointHandler(countWindows);
        DbQuery q(&db.connection);
        q.setSql("select * from w");
        q.open();
        size_t n = 0;
        for (; !q.eof(); q.next(), ++n) {
            ASSERT_LT(n, expected.size());
            const Row& e = expected[n];
            ASSERT_EQ(q.fieldByName("ID").asString(), e[0]) << n;
            ASSERT_EQ(std::to_string(q.fieldByName("ID").asInteger()), e[0]) << n;
            ASSERT_EQ(q.fieldByName("NAME").asString(), e[1]) << n;
            ASSERT_EQ(plat::dateToStr(q.fieldByName("BORN").asDateTime()), e[2]) << n;
            if (c.noteFromTheStart || std::find(c.noteAt.begin(), c.noteAt.end(), int(n)) != c.noteAt.end()) {
                ASSERT_EQ(q.fieldByName("NOTE").asString(), e[3]) << n;
            }
        }
        plat::dbf::setCrashPointHandler(nullptr);
        EXPECT_EQ(n, expected.size());
        if (c.noteFromTheStart)
            EXPECT_EQ(g_windows, 0); // NOTE makes the span the whole row
        else
            EXPECT_GE(g_windows, 2);
        q.close();
        EXPECT_TRUE(indexOfIdKept(db));
        EXPECT_EQ(db.rows("select NAME from w where ID = 7").size(), 6u);
        EXPECT_EQ(db.rows("select NAME from w where ID = 2"), (std::vector<Row>{{"Пациент 1"}, {"Пациент 4321"}}));
        EXPECT_EQ(db.rows("select NAME from w where ID = 51"), std::vector<Row>{}); // deleted
        EXPECT_EQ(db.rows("select max(ID) from w"), (std::vector<Row>{{"4999"}}));
    }
}

namespace {

std::string g_cutPath;
off_t g_cutTo = 0;
void cutWhenMapped(const char* point)
{
    if (std::string(point) == "rows-mapped" && g_cutPath.size() && ::truncate(g_cutPath.c_str(), g_cutTo) == 0)
        g_cutPath.clear();
}

} // namespace

// Another program (one that keeps no locks) cuts the file short during a
// pass, between two windows or while one is mapped, or makes it longer:
// the pass reads on as far as the rows are there and then fails naming
// the table, as a pass of whole rows does; nothing crashes.
TEST(DbWideRows, AFileChangedInSizeDuringAPassIsReadAsFarAsItHoldsRows)
{
    const size_t header = 32 + 12 * 32 + 1;
    const off_t afterRow3000 = off_t(header + 3000 * size_t(2115));
    const struct {
        const char* name;
        bool whileMapped;
        off_t size; // 0: grown by a row
        bool fails;
    } cases[] = {
        {"cut between windows", false, afterRow3000, true},
        {"cut while a window is mapped", true, off_t(header), true},
        {"grown", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Db db;
        makeWideTable(db);
        const std::vector<Row> expected = wholeRows(db.connection);
        const std::string path = db.folder.file("w.dbf");
        EXPECT_TRUE(dbtest::inOtherProcess([&] {
            DbQuery q(&db.connection);
            q.setSql("select * from w");
            q.open();
            size_t n = 0;
            std::string error;
            try {
                for (; !q.eof(); q.next(), ++n) {
                    if (n == 100) {
                        if (c.whileMapped) {
                            g_cutPath = path;
                            g_cutTo = c.size;
                            plat::dbf::setCrashPointHandler(cutWhenMapped);
                        } else if (c.size > 0) {
                            if (::truncate(path.c_str(), c.size) != 0)
                                return false;
                        } else {
                            db.exec("insert into w values(9999, 'x', '01.01.2000', '', '', '', '', '', '', '', '', 'z')");
                        }
                    }
                    if (q.fieldByName("ID").asString() != expected[n][0]
                        || q.fieldByName("NAME").asString() != expected[n][1])
                        return false;
                }
            } catch (const plat::DbFileError& e) {
                error = e.what();
            }
            plat::dbf::setCrashPointHandler(nullptr);
            if (!c.fails)
                return error.empty() && n == expected.size();
            // Rows up to the cut were read; the error names the table.
            return n >= 100 && n < expected.size() && error.find("w.dbf") != std::string::npos
                && error.find("ends before its last row") != std::string::npos
                && (c.whileMapped || n > 2900);
        }));
    }
}

// Another program changes a row between the pass's reading of its few
// fields and a later read of a far field of the same row: the row is
// refused naming the table, never handed out half old and half new. A
// change of a row the pass has not reached yet is simply read.
TEST(DbWideRows, ARowChangedBetweenItsFieldsIsRefused)
{
    const size_t header = 32 + 12 * 32 + 1;
    const size_t nameOffset = 1 + 24; // after the deletion flag and ID
    const struct {
        const char* name;
        int changedRow; // the row of the file whose NAME is changed
        bool refused;
    } cases[] = {
        {"the row being read", 3000, true},
        {"a row further on", 3001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Db db;
        makeWideTable(db);
        const std::vector<Row> expected = wholeRows(db.connection);
        const std::string path = db.folder.file("w.dbf");
        g_windows = 0;
        plat::dbf::setCrashPointHandler(countWindows);
        DbQuery q(&db.connection);
        q.setSql("select * from w");
        q.open();
        size_t n = 0;
        while (!q.eof() && q.fieldByName("ID").asString() != "3001") {
            ASSERT_EQ(q.fieldByName("NAME").asString(), expected[n][1]);
            q.next();
            ++n;
        }
        plat::dbf::setCrashPointHandler(nullptr);
        ASSERT_FALSE(q.eof());
        ASSERT_GE(g_windows, 1); // the row came from a window
        ASSERT_EQ(q.fieldByName("NAME").asString(), "Пациент 3000");

        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "X", 1, off_t(header + size_t(c.changedRow) * 2115 + nameOffset)), 1);
        ::close(fd);

        if (c.refused) {
            try {
                q.fieldByName("NOTE").asString();
                ADD_FAILURE() << "a row read across a change was handed out";
            } catch (const plat::DbFileError& e) {
                EXPECT_NE(std::string(e.what()).find("changed by another program"), std::string::npos) << e.what();
                EXPECT_NE(e.operatorText().find("«w»"), std::string::npos) << e.operatorText();
            }
        } else {
            EXPECT_EQ(q.fieldByName("NOTE").asString(), expected[n][3]);
            EXPECT_EQ(q.fieldByName("NAME").asString(), "Пациент 3000");
            q.next();
            EXPECT_EQ(q.fieldByName("NAME").asString(), "Xациент 3001");
        }
    }
}

namespace {

// A pass over the wide table reading ID and NAME of each row: whether it
// saw what whole rows hold.
bool passReadsRight(plat::DbConnection& connection, const std::vector<Row>& expected)
{
    DbQuery q(&connection);
    q.setSql("select * from w");
    q.open();
    size_t n = 0;
    for (; !q.eof(); q.next(), ++n)
        if (n >= expected.size() || q.fieldByName("ID").asString() != expected[n][0]
            || q.fieldByName("NAME").asString() != expected[n][1])
            return false;
    return n == expected.size();
}

// A SIGBUS handler of the program's own: counts what reaches it and
// jumps back out of a bus error of its own mapping.
volatile sig_atomic_t g_ownBusErrors = 0;
sigjmp_buf g_ownJump;
void ownBusHandler(int, siginfo_t* info, void*)
{
    g_ownBusErrors = g_ownBusErrors + 1;
    if (info->si_code > 0)
        siglongjmp(g_ownJump, 1);
}

void installOwnBusHandler(void (*handler)(int, siginfo_t*, void*))
{
    struct sigaction own {};
    own.sa_sigaction = handler;
    own.sa_flags = SA_SIGINFO;
    sigemptyset(&own.sa_mask);
    ::sigaction(SIGBUS, &own, nullptr);
}

bool ownBusHandlerInstalled(void (*handler)(int, siginfo_t*, void*))
{
    struct sigaction now {};
    return ::sigaction(SIGBUS, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == handler;
}

} // namespace

namespace {

// The program's side of TheProgramsOwnBusErrorHandlerStillGetsItsBusErrors,
// run in a process of its own (this test program started again), whose
// first pass is its first mapping: 0 when all went as it should.
int busErrorsOfAProgramWithItsOwnHandler(const std::string& folder)
{
    plat::DbConnection connection(dbtest::connectionText(folder));
    const std::vector<Row> expected = wholeRows(connection);
    installOwnBusHandler(ownBusHandler);
    g_windows = 0;
    plat::dbf::setCrashPointHandler(countWindows);
    if (!passReadsRight(connection, expected) || g_windows < 2)
        return 1;
    // Raised by the program: its handler, once.
    ::raise(SIGBUS);
    if (g_ownBusErrors != 1)
        return 2;
    // A bus error of its own mapping of a file cut short.
    const std::string own = folder + "/own.bin";
    dbtest::writeFile(own, std::string(8192, 'x'));
    const int fd = ::open(own.c_str(), O_RDWR);
    auto* map = static_cast<volatile char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
    if (fd < 0 || map == MAP_FAILED || ::ftruncate(fd, 0) != 0)
        return 3;
    if (sigsetjmp(g_ownJump, 1) == 0) {
        (void)map[4096];
        return 4; // the read past the end raised nothing
    }
    if (g_ownBusErrors != 2)
        return 5;
    // A window cut while it is mapped: the pass fails naming the table,
    // the program's handler hears nothing of it.
    g_cutPath = folder + "/w.dbf";
    g_cutTo = off_t(32 + 12 * 32 + 1);
    plat::dbf::setCrashPointHandler(cutWhenMapped);
    std::string error;
    try {
        passReadsRight(connection, expected);
    } catch (const plat::DbFileError& e) {
        error = e.what();
    }
    plat::dbf::setCrashPointHandler(nullptr);
    if (!g_cutPath.empty() || error.find("w.dbf") == std::string::npos)
        return 6;
    return g_ownBusErrors == 2 ? 0 : 7;
}

} // namespace

// A program has a SIGBUS handler of its own before its first pass: its
// passes read through their windows, a file cut under a window still
// fails the pass naming the table, and every bus error that is not a
// window's (one the program raises, one of a mapping of its own) still
// reaches the program's handler.
TEST(DbWideRows, TheProgramsOwnBusErrorHandlerStillGetsItsBusErrors)
{
    if (const char* folder = std::getenv("SONARIS_TEST_BUS_ERRORS_IN"))
        ::_exit(busErrorsOfAProgramWithItsOwnHandler(folder));
    Db db;
    makeWideTable(db);
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string filter = "--gtest_filter=DbWideRows.TheProgramsOwnBusErrorHandlerStillGetsItsBusErrors";
        ::setenv("SONARIS_TEST_BUS_ERRORS_IN", db.folder.slash().c_str(), 1);
        ::execl("/proc/self/exe", "platform_tests", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(100);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {

void lateBusHandler(int, siginfo_t*, void*)
{
    ::_exit(7); // a bus error of a window must never come here
}

} // namespace

// Another thread installs a SIGBUS handler while passes read their
// windows: that handler stays installed, and the passes after it read
// right without windows, also of a file cut short meanwhile.
TEST(DbWideRows, AHandlerInstalledWhilePassesRunIsLeftInPlace)
{
    Db db;
    makeWideTable(db);
    const std::vector<Row> expected = wholeRows(db.connection);
    const std::string path = db.folder.file("w.dbf");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(dbtest::inOtherProcess([&] {
            g_windows = 0;
            plat::dbf::setCrashPointHandler(countWindows);
            std::atomic<int> passes{0};
            std::atomic<bool> right{true};
            std::thread reader([&] {
                for (int i = 0; i < 6; ++i) {
                    right = right && passReadsRight(db.connection, expected);
                    ++passes;
                }
            });
            while (passes < 1 + round % 3)
                std::this_thread::yield();
            installOwnBusHandler(lateBusHandler);
            reader.join();
            if (!right || g_windows < 2 || !ownBusHandlerInstalled(lateBusHandler))
                return false;
            // No window is mapped now; a cut file fails the pass by its reads.
            g_windows = 0;
            std::string error;
            try {
                DbQuery q(&db.connection);
                q.setSql("select * from w");
                q.open();
                for (size_t n = 0; !q.eof(); q.next(), ++n) {
                    if (n == 100 && ::truncate(path.c_str(), off_t(32 + 12 * 32 + 1 + 3000 * 2115)) != 0)
                        return false;
                    q.fieldByName("NAME").asString();
                }
            } catch (const plat::DbFileError& e) {
                error = e.what();
            }
            plat::dbf::setCrashPointHandler(nullptr);
            return g_windows == 0 && error.find("ends before its last row") != std::string::npos
                && ownBusHandlerInstalled(lateBusHandler);
        }));
        db.exec("drop table w"); // the file was cut
        makeWideTable(db);
    }
}
