// Thousands of damaged copies of a table, each with a journal left by a
// writer that died (sound, damaged or naming other bytes) and sometimes a
// .cpg file, read and written through every kind of statement: no crash,
// no hang, no allocation beyond a cap, every refusal a table error naming
// the file.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <random>
#include <stdexcept>

#include "DbTestSupport.h"
#include "platform/dbase/DbfFile.h"

namespace {

// The largest single allocation that a statement over a table of a few
// hundred bytes may ask for; a length read from a damaged file and
// trusted would ask for far more.
constexpr size_t kAllocationCap = size_t(4) << 20;
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void* allocate(size_t size)
{
    if (g_watching.load(std::memory_order_relaxed)) {
        size_t seen = g_largest.load(std::memory_order_relaxed);
        while (size > seen && !g_largest.compare_exchange_weak(seen, size))
            ;
        if (size > kAllocationCap)
            throw std::bad_alloc();
    }
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Gives a changed journal a sound checksum again, so that recovery reads
// its entries rather than dropping it as cut short.
void reseal(std::string& journal)
{
    if (journal.size() < 8)
        return;
    uint64_t h = plat::dbf::journalChecksum(std::string_view(journal).substr(0, journal.size() - 8));
    for (int i = 0; i < 8; ++i)
        journal[journal.size() - 8 + size_t(i)] = char(uint8_t(h >> (8 * i)));
}

// The journal that an update of row 2 leaves when its writer dies after
// writing it.
std::string journalOfADeadWriter(dbtest::Db& db, const std::string& table)
{
    dbtest::execStoppedAfterJournal(db, "update t set FIO = 'Петров-Водкин', W = 81.5 where ID = 2");
    std::string journal = dbtest::readFile(plat::dbf::journalPath(table));
    std::remove(plat::dbf::journalPath(table).c_str());
    return journal;
}

} // namespace

TEST(DbFuzz, DamagedTablesAndJournalsGiveErrorsNamingTheFile)
{
    dbtest::Db db;
    db.exec("create table t (ID NUMBER, FIO CHAR(20), D DATE, W NUMBER, NOTE CHAR(3))");
    db.exec("insert into t values(1, 'Иванов', '01.02.1980', 70.5, 'a')");
    db.exec("insert into t values(2, 'Петров', '02.03.1990', 80.25, '')");
    db.exec("insert into t values(3, 'Сидоров', '03.04.2000', 90, 'b')");
    const std::string path = db.folder.file("t.dbf");
    const std::string journalPath = plat::dbf::journalPath(path);
    const std::string cpgPath = db.folder.file("t.cpg");
    const std::string good = dbtest::readFile(path);
    const std::string journal = journalOfADeadWriter(db, path);
    ASSERT_GT(journal.size(), 40u);
    ASSERT_EQ(dbtest::readFile(path), good);

    const char* const statements[] = {
        "insert into t values(4, 'Новиков', '12.03.2024', 65.5, 'c')",
        "update t set FIO = 'Ёлкина', W = 61.25 where ID = 2",
        "update t set D = '31.12.2001' where FIO = 'сидоров'",
        "delete from t where ID = 1",
        "delete from t where W = 90",
    };
    const char* const codePages[] = {"UTF-8", "CP866", "KOI8-R", "SHIFT_JIS", "\xFF\xFE", ""};
    std::mt19937 random(12);
    int refused = 0;
    int rounds = 3000;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = good;
        int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            // The header and column list half of the time, anywhere otherwise.
            size_t at = random() % (round % 2 ? 193 : bytes.size());
            bytes[at] = char(random() % 256);
        }
        if (round % 7 == 0)
            bytes.resize(random() % bytes.size());
        dbtest::writeFile(path, bytes);
        std::remove(journalPath.c_str());
        std::remove(cpgPath.c_str());
        switch (round % 4) {
        case 0:
            break;
        case 1:
            dbtest::writeFile(journalPath, journal);
            break;
        case 2: { // damaged, with a sound checksum: its entries are read
            std::string j = journal;
            int n = 1 + int(random() % 3);
            for (int i = 0; i < n; ++i)
                j[8 + random() % (j.size() - 16)] = char(random() % 256);
            if (random() % 2) {
                size_t at = 28 + 8 * (random() % 3); // an entry's offset or size, or the count
                for (int i = 0; i < 8 && at + size_t(i) < j.size() - 8; ++i)
                    j[at + size_t(i)] = char(random() % 2 ? 0xFF : random() % 256);
            }
            reseal(j);
            dbtest::writeFile(journalPath, j);
            break;
        }
        default: {
            if (bytes.size() > 29 && random() % 2)
                bytes[29] = char(random() % 2 ? 0 : 0x57); // the code page left to the .cpg file
            dbtest::writeFile(path, bytes);
            std::string j = journal.substr(0, random() % journal.size());
            dbtest::writeFile(journalPath, j);
            dbtest::writeFile(cpgPath, codePages[random() % std::size(codePages)]);
        }
        }

        auto attempt = [&](const std::function<void()>& action) {
            g_watching = true;
            try {
                action();
            } catch (const plat::DbError& e) {
                ++refused;
                std::string what = e.what();
                std::string lower = what;
                for (char& c : lower)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                EXPECT_TRUE(what.find(path) != std::string::npos || lower.find("table 't'") != std::string::npos)
                    << what;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not a table error: " << e.what();
            }
            g_watching = false;
        };
        attempt([&] {
            plat::DbQuery q(&db.connection);
            q.setSql("select * from t");
            q.open();
            q.recordCount();
            for (; !q.eof(); q.next())
                for (int i = 0; i < q.fieldCount(); ++i) {
                    q.field(i).asString();
                    if (q.field(i).type() != plat::DbFieldType::Char)
                        q.field(i).asFloat();
                }
        });
        attempt([&] { db.rows("select max(ID) from t"); });
        attempt([&] { db.rows("select * from t where ID = 2"); });
        attempt([&] { db.exec(statements[random() % std::size(statements)]); });
        attempt([&] {
            plat::DbQuery q(&db.connection);
            q.setSql("select * from t");
            q.open();
            q.append();
            q.fieldByName("ID").setAsInteger(5);
            q.fieldByName("FIO").setAsString("Щукин");
            q.fieldByName("W").setAsFloat(70.4f);
            q.post();
        });
        // A journal that was set aside is not met again.
        std::remove((journalPath + ".unapplied").c_str());
    }
    EXPECT_LE(g_largest.load(), kAllocationCap);
    EXPECT_GT(refused, rounds / 2);
}
