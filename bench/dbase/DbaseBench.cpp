// The questionnaire store on a table of many questionnaires (100,000 by
// default; SONARIS_BENCH_ROWS sets another number), each beside its floor,
// a minimal program doing the same work on the same file; the ratios are
// printed at the end:
//   ListFill            SelectAll, First, Next over every row, with the
//                       growth of the resident memory while it runs
//   FloorListFill       one pass over the mapped file reading the seven
//                       list columns into texts
//   ListFillOgr2ogrCsv  ogr2ogr writing the same seven columns as CSV
//   FirstLoadAfterList  the first Load after the list of a table opened anew
//   Load, Insert, Update, Delete of one questionnaire, each with the
//                       least, median, 75th, 90th and 99th percentile and
//                       largest of single calls
//   FloorLoad           pread of one row and the decoding of its fields
//   FloorInsert         pwrite of one row and of the header's row count
//   FloorInsertLocked   the same under an exclusive flock, the row count
//                       read from the header after fstat
//   FloorRewrite        a journal of the row written, the row and the
//                       header rewritten, the journal removed (Update
//                       and Delete).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "platform/core/Codepage.h"
#include "platform/core/FormatSettings.h"
#include "platform/dbase/IndexCache.h"

namespace {

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One database for the whole run, filled straight through the table access.
BenchDatabase& database()
{
    static BenchDatabase db(BenchSetting("SONARIS_BENCH_ROWS", 100000));
    return db;
}

// Single calls timed one by one; the spread of their times goes into the
// report (the ratios compare means, which the slowest calls move).
template <class Call>
void timeEach(benchmark::State& state, Call call)
{
    std::vector<double> ms;
    for (auto _ : state) {
        const double elapsed = SecondsOf(call);
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["p75_ms"] = ms[ms.size() * 3 / 4];
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["max_ms"] = ms.back();
    state.counters["min_ms"] = ms.front();
}

// One list of the whole table as the main window fills it: every row
// through First/Next. The counters say how many rows it listed and how far
// the resident memory grew above `start` while it ran.
void listWholeTable(BenchDatabase& db, ISNAnkety* p, long start, int& count, long& growth)
{
    count = 0;
    db.base.SelectAll();
    for (bool more = db.base.First(p); more; more = db.base.Next(p))
        if (++count % 4096 == 0)
            growth = std::max(growth, residentKb() - start);
    growth = std::max(growth, residentKb() - start);
}

void BM_ListFill(benchmark::State& state)
{
    BenchDatabase& db = database();
    TSNAnkety a;
    ISNAnkety* p = &a;
    long growth = 0;
    int count = 0;
    for (auto _ : state)
        listWholeTable(db, p, residentKb(), count, growth);
    state.counters["rows"] = count;
    state.counters["rss_growth_kB"] = double(growth);
}
BENCHMARK(BM_ListFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The list of a table that no statement of this process has read before:
// the pass also builds the ID lookup index, whose memory is in the growth.
void BM_ListFillAfterOpen(benchmark::State& state)
{
    BenchDatabase& db = database();
    TSNAnkety a;
    ISNAnkety* p = &a;
    long growth = 0;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plat::dbf::IndexCache::instance().clear();
        long start = residentKb();
        state.ResumeTiming();
        listWholeTable(db, p, start, count, growth);
    }
    state.counters["rows"] = count;
    state.counters["rss_growth_kB"] = double(growth);
}
BENCHMARK(BM_ListFillAfterOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ListFillOgr2ogrCsv(benchmark::State& state)
{
    BenchDatabase& db = database();
    std::string command = "ogr2ogr -f CSV /vsistdout/ '" + db.file
        + "' -select ID,NUM,FIO,BIRTHDATE,SEX,DATE_OPR,TIME_OPR > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ogr2ogr failed");
}
BENCHMARK(BM_ListFillOgr2ogrCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Loads one after another, as the editor makes them once the list has
// been shown (its pass leaves the ID index ready; the first Load on a
// table new to the process is FirstLoadAfterList's).
void BM_Load(benchmark::State& state)
{
    BenchDatabase& db = database();
    std::mt19937 random(1);
    TSNAnkety a;
    ISNAnkety* p = &a;
    if (!db.base.Load(1, p))
        state.SkipWithError("questionnaire not found");
    timeEach(state, [&] {
        if (!db.base.Load(1 + int(random() % unsigned(db.rows)), p))
            state.SkipWithError("questionnaire not found");
    });
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

// The list of a table that no statement of this process has read before,
// then the first Load.
void BM_FirstLoadAfterList(benchmark::State& state)
{
    BenchDatabase& db = database();
    TSNAnkety a;
    ISNAnkety* p = &a;
    std::mt19937 random(3);
    for (auto _ : state) {
        plat::dbf::IndexCache::instance().clear();
        db.base.SelectAll();
        for (bool more = db.base.First(p); more; more = db.base.Next(p))
            ;
        auto start = std::chrono::steady_clock::now();
        if (!db.base.Load(1 + int(random() % unsigned(db.rows)), p))
            state.SkipWithError("questionnaire not found");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FirstLoadAfterList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_Update(benchmark::State& state)
{
    BenchDatabase& db = database();
    std::mt19937 random(2);
    TSNAnkety a;
    timeEach(state, [&] {
        int id = 1 + int(random() % unsigned(db.rows));
        FillQuestionnaire(a, id + 7);
        a.setID(id);
        if (!db.base.Update(&a))
            state.SkipWithError("update failed");
    });
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

void BM_Insert(benchmark::State& state)
{
    BenchDatabase& db = database();
    TSNAnkety a;
    FillQuestionnaire(a, 3);
    timeEach(state, [&] {
        if (!db.base.Insert(&a))
            state.SkipWithError("insert failed");
    });
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

void BM_Delete(benchmark::State& state)
{
    BenchDatabase& db = database();
    int id = db.rows;
    timeEach(state, [&] { db.base.Delete(id--); });
}
BENCHMARK(BM_Delete)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);


// ---- floors ---------------------------------------------------------------

// The header of a dBase table: column offsets, widths and types by name.
struct Header {
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    uint32_t rows = 0;
    struct Column {
        std::string name;
        char type;
        uint32_t offset;
        uint32_t width;
    };
    std::vector<Column> columns;

    explicit Header(const unsigned char* h)
    {
        rows = uint32_t(h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24);
        headerLength = uint32_t(h[8] | h[9] << 8);
        recordLength = uint32_t(h[10] | h[11] << 8);
        uint32_t offset = 1;
        for (const unsigned char* d = h + 32; *d != 0x0D; d += 32) {
            columns.push_back({std::string(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11)),
                               char(d[11]), offset, d[16]});
            offset += d[16];
        }
    }
    const Column& operator[](const char* name) const
    {
        for (const Column& c : columns)
            if (c.name == name)
                return c;
        std::abort();
    }
};

std::string dateText(const char* raw)
{
    return std::string{raw[6], raw[7], '.', raw[4], raw[5], '.', raw[0], raw[1], raw[2], raw[3]};
}

struct ListRow {
    int32_t id;
    std::string num, fio, birth, sex, dateOpr, timeOpr;
};

void BM_FloorListFill(benchmark::State& state)
{
    BenchDatabase& db = database();
    const Cp1251Text& cp = Cp1251Text::instance();
    size_t count = 0;
    for (auto _ : state) {
        int fd = ::open(db.file.c_str(), O_RDONLY);
        struct stat st {};
        ::fstat(fd, &st);
        auto* map = static_cast<const char*>(::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0));
        Header h(reinterpret_cast<const unsigned char*>(map));
        const auto &id = h["ID"], &num = h["NUM"], &fio = h["FIO"], &birth = h["BIRTHDATE"], &sex = h["SEX"],
                   &dateOpr = h["DATE_OPR"], &timeOpr = h["TIME_OPR"];
        std::vector<ListRow> rows;
        rows.reserve(h.rows);
        for (uint32_t r = 0; r < h.rows; ++r) {
            const char* rec = map + h.headerLength + size_t(r) * h.recordLength;
            if (rec[0] == '*')
                continue;
            ListRow row;
            row.id = int32_t(FieldNumber(rec + id.offset, id.width));
            row.num = std::to_string(int64_t(FieldNumber(rec + num.offset, num.width)));
            row.fio = cp.text(rec + fio.offset, fio.width);
            row.birth = dateText(rec + birth.offset);
            row.sex = cp.text(rec + sex.offset, sex.width);
            row.dateOpr = dateText(rec + dateOpr.offset);
            row.timeOpr = cp.text(rec + timeOpr.offset, timeOpr.width);
            rows.push_back(std::move(row));
        }
        count = rows.size();
        benchmark::DoNotOptimize(rows.data());
        ::munmap(const_cast<char*>(map), size_t(st.st_size));
        ::close(fd);
    }
    state.counters["rows"] = double(count);
}
BENCHMARK(BM_FloorListFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FloorLoad(benchmark::State& state)
{
    BenchDatabase& db = database();
    const Cp1251Text& cp = Cp1251Text::instance();
    int fd = ::open(db.file.c_str(), O_RDONLY);
    unsigned char head[8192];
    ::pread(fd, head, sizeof head, 0);
    Header h(head);
    std::vector<char> rec(h.recordLength);
    std::mt19937 random(1);
    timeEach(state, [&] {
        uint32_t r = uint32_t(random() % h.rows);
        ::pread(fd, rec.data(), rec.size(), off_t(h.headerLength + uint64_t(r) * h.recordLength));
        double sum = 0;
        std::string texts;
        for (const auto& c : h.columns) {
            if (c.type == 'N')
                sum += FieldNumber(rec.data() + c.offset, c.width);
            else
                texts += cp.text(rec.data() + c.offset, c.width);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(texts.data());
    });
    ::close(fd);
}
BENCHMARK(BM_FloorLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

// A scratch copy of the table's header and first rows for the write floors.
struct Scratch {
    std::string path;
    int fd;
    Header header;
    std::string row;
    explicit Scratch(const std::string& name)
        : path(database().folder + "/" + name), fd(-1), header(headerOf(database().file))
    {
        std::filesystem::copy_file(database().file, path, std::filesystem::copy_options::overwrite_existing);
        fd = ::open(path.c_str(), O_RDWR);
        row.resize(header.recordLength);
        ::pread(fd, row.data(), row.size(), header.headerLength);
    }
    ~Scratch()
    {
        ::close(fd);
        std::filesystem::remove(path);
    }
    static const unsigned char* headerOf(const std::string& file)
    {
        static unsigned char head[8192];
        int fd = ::open(file.c_str(), O_RDONLY);
        ::pread(fd, head, sizeof head, 0);
        ::close(fd);
        return head;
    }
};

void BM_FloorInsert(benchmark::State& state)
{
    Scratch s("floor-insert.dbf");
    uint32_t rows = s.header.rows;
    std::string bytes = s.row + char(0x1A);
    timeEach(state, [&] {
        ::pwrite(s.fd, bytes.data(), bytes.size(), off_t(s.header.headerLength + uint64_t(rows) * s.header.recordLength));
        ++rows;
        unsigned char count[4] = {uint8_t(rows), uint8_t(rows >> 8), uint8_t(rows >> 16), uint8_t(rows >> 24)};
        ::pwrite(s.fd, count, 4, 4);
    });
}
BENCHMARK(BM_FloorInsert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

// The same two writes as a program sharing the file with others must make
// them: under an exclusive lock, with the row count read from the header
// after the lock and the file's size checked, so that another writer's rows
// are neither overwritten nor uncounted.
void BM_FloorInsertLocked(benchmark::State& state)
{
    Scratch s("floor-insert-locked.dbf");
    std::string bytes = s.row + char(0x1A);
    timeEach(state, [&] {
        ::flock(s.fd, LOCK_EX);
        struct stat st {};
        ::fstat(s.fd, &st);
        unsigned char head[32];
        ::pread(s.fd, head, sizeof head, 0);
        uint32_t rows = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
        ::pwrite(s.fd, bytes.data(), bytes.size(), off_t(s.header.headerLength + uint64_t(rows) * s.header.recordLength));
        ++rows;
        unsigned char count[4] = {uint8_t(rows), uint8_t(rows >> 8), uint8_t(rows >> 16), uint8_t(rows >> 24)};
        ::pwrite(s.fd, count, 4, 4);
        ::flock(s.fd, LOCK_UN);
    });
}
BENCHMARK(BM_FloorInsertLocked)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

void BM_FloorRewrite(benchmark::State& state)
{
    Scratch s("floor-rewrite.dbf");
    std::string journal = s.path + "-journal";
    std::mt19937 random(2);
    std::string old(s.header.recordLength, ' ');
    timeEach(state, [&] {
        uint32_t r = uint32_t(random() % s.header.rows);
        off_t at = off_t(s.header.headerLength + uint64_t(r) * s.header.recordLength);
        ::pread(s.fd, old.data(), old.size(), at);
        int j = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ::write(j, old.data(), old.size());
        ::close(j);
        ::pwrite(s.fd, s.row.data(), s.row.size(), at);
        unsigned char counter[4] = {1, 2, 3, 4};
        ::pwrite(s.fd, counter, 4, 16);
        ::unlink(journal.c_str());
    });
}
BENCHMARK(BM_FloorRewrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv,
                           {{"list fill / floor", "BM_ListFill", "BM_FloorListFill"},
                            {"list fill after opening / floor", "BM_ListFillAfterOpen", "BM_FloorListFill"},
                            {"Load / floor", "BM_Load", "BM_FloorLoad"},
                            {"first Load after the list / floor", "BM_FirstLoadAfterList", "BM_FloorLoad"},
                            {"Insert / floor", "BM_Insert", "BM_FloorInsert"},
                            {"Insert / floor under a lock", "BM_Insert", "BM_FloorInsertLocked"},
                            {"Update / floor", "BM_Update", "BM_FloorRewrite"},
                            {"Delete / floor", "BM_Delete", "BM_FloorRewrite"}});
}
