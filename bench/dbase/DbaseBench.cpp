// The questionnaire store on a table of many questionnaires (100,000 by
// default; SONARIS_BENCH_ROWS sets another number):
//   ListFill            SelectAll, First, Next over every row, with the
//                       growth of the resident memory while it runs
//   ListFillOgr2ogrCsv  ogr2ogr writing the same seven columns as CSV
//   Load, Insert, Update, Delete of one questionnaire, each with the
//                       median and the 90th percentile of single calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Snankety.h"
#include "Snanketybase.h"
#include "platform/core/FormatSettings.h"

namespace {

int rowCount()
{
    const char* text = std::getenv("SONARIS_BENCH_ROWS");
    return text ? std::max(1, std::atoi(text)) : 100000;
}

void fill(TSNAnkety& a, int n)
{
    ISNPersonalData* p = a.getPersonalData();
    p->setNum(std::to_string(100000 + n));
    p->setFIO("Пациентова Анна Сергеевна " + std::to_string(n));
    p->setBirthDate("0" + std::to_string(1 + n % 9) + ".02.19" + std::to_string(40 + n % 60));
    p->setGD("{6F9619FF-8B86-D011-B42D-" + std::to_string(100000000000 + n) + "}");
    p->setSex(n % 2 ? "Ж" : "М");
    p->setDateOpr("12.03.2024");
    p->setTimeOpr("10:15");
    ISNAntropometry* b = a.getAntropometry();
    b->setHeight(std::to_string(150 + n % 50));
    b->setWeight(std::to_string(50 + n % 80) + ",7");
    b->setTalia(std::to_string(60 + n % 40));
    b->setBedro(std::to_string(80 + n % 40));
    const float work[6] = {8.0f, 0.5f, 1.25f, 2.0f, 3.0f, 1.25f};
    const float other[6] = {1.5f, 0.0f, 0.25f, 1.0f, 2.0f, 11.25f};
    const float weekend[6] = {0.5f, 1.0f, 2.0f, 3.0f, 9.5f, 8.0f};
    a.getPhisicActivity()->setWork(work);
    a.getPhisicActivity()->setOther(other);
    a.getPhisicActivity()->setWeekend(weekend);
    for (int i = 0; i < 72; ++i) {
        a.getAnswer(i)->setPortion(10 * ((n + i) % 30));
        a.getAnswer(i)->setFrequency((n + i) % 8);
    }
}

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One database for the whole run, filled through the store.
struct Database {
    std::string folder;
    std::string file;
    int rows;
    TSNAnketyBase base;

    Database() : rows(rowCount())
    {
        plat::useRussianFormatSettings();
        std::string pattern = (std::filesystem::temp_directory_path() / "sonaris-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        file = folder + "/anketa.dbf";
        base.setFolder(folder + "/");
        base.CreateTable("anketa");
        base.Open(file);
        auto start = std::chrono::steady_clock::now();
        TSNAnkety a;
        for (int n = 1; n <= rows; ++n) {
            fill(a, n);
            base.Insert(&a);
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "%d questionnaires inserted in %.1f s (%.0f MB)\n", rows, seconds,
                     double(std::filesystem::file_size(file)) / 1e6);
    }
    ~Database() { std::filesystem::remove_all(folder); }
};

Database& database()
{
    static Database db;
    return db;
}

// Single calls timed one by one; the median and the 90th percentile go
// into the report.
template <class Call>
void timeEach(benchmark::State& state, Call call)
{
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        call();
        auto end = std::chrono::steady_clock::now();
        double elapsed = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}

void BM_ListFill(benchmark::State& state)
{
    Database& db = database();
    TSNAnkety a;
    ISNAnkety* p = &a;
    long growth = 0;
    int count = 0;
    for (auto _ : state) {
        long start = residentKb();
        count = 0;
        db.base.SelectAll();
        for (bool more = db.base.First(p); more; more = db.base.Next(p))
            if (++count % 4096 == 0)
                growth = std::max(growth, residentKb() - start);
        growth = std::max(growth, residentKb() - start);
    }
    state.counters["rows"] = count;
    state.counters["rss_growth_kB"] = double(growth);
}
BENCHMARK(BM_ListFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ListFillOgr2ogrCsv(benchmark::State& state)
{
    Database& db = database();
    std::string command = "ogr2ogr -f CSV /vsistdout/ '" + db.file
        + "' -select ID,NUM,FIO,BIRTHDATE,SEX,DATE_OPR,TIME_OPR > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ogr2ogr failed");
}
BENCHMARK(BM_ListFillOgr2ogrCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Load(benchmark::State& state)
{
    Database& db = database();
    std::mt19937 random(1);
    TSNAnkety a;
    ISNAnkety* p = &a;
    timeEach(state, [&] {
        if (!db.base.Load(1 + int(random() % unsigned(db.rows)), p))
            state.SkipWithError("questionnaire not found");
    });
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

void BM_Update(benchmark::State& state)
{
    Database& db = database();
    std::mt19937 random(2);
    TSNAnkety a;
    timeEach(state, [&] {
        int id = 1 + int(random() % unsigned(db.rows));
        fill(a, id + 7);
        a.setID(id);
        if (!db.base.Update(&a))
            state.SkipWithError("update failed");
    });
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

void BM_Insert(benchmark::State& state)
{
    Database& db = database();
    TSNAnkety a;
    fill(a, 3);
    timeEach(state, [&] {
        if (!db.base.Insert(&a))
            state.SkipWithError("insert failed");
    });
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

void BM_Delete(benchmark::State& state)
{
    Database& db = database();
    int id = db.rows;
    timeEach(state, [&] { db.base.Delete(id--); });
}
BENCHMARK(BM_Delete)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2000);

} // namespace

BENCHMARK_MAIN();
