// The report computations over the delivered tables of the staged Tesmar
// folder, copied into a temporary plug-in folder. The export rebuilds the
// nutrient table for every questionnaire of a database, so BuildChemTable
// sets the pace of an export; one base report runs Build and Generate.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "SNModule.h"
#include "Snankety.h"
#include "Snbasereport.h"
#include "Snbrandel.h"
#include "Snchemistry2.h"
#include "Snreport.h"
#include "platform/core/FormatSettings.h"
#include "platform/dbase/Database.h"

namespace {

class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sonaris-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
        for (const char* name : {"ChemBase.dbf", "standart.dbf", "Base.dbf", "Analys.dbf"})
            std::filesystem::copy_file(std::filesystem::path(SONARIS_STAGE_DIR) / "Tesmar" / name, m_path / name);
        SNOpenModule(m_path.string());
        plat::useRussianFormatSettings();
    }
    ~BenchFolder()
    {
        SNCloseModule();
        std::filesystem::remove_all(m_path);
    }

private:
    std::filesystem::path m_path;
};

// Every food answered: portions of 50 to 300 g, classes 1 to 7.
void fillAnkety(TSNAnkety& ankety)
{
    for (int food = 0; food < 72; ++food) {
        ankety.getAnswer(food)->setPortion(50 + 25 * (food % 11));
        ankety.getAnswer(food)->setFrequency(1 + food % 7);
    }
}

void BM_GetValue(benchmark::State& state)
{
    BenchFolder folder;
    TSNAnkety ankety;
    fillAnkety(ankety);
    TSNChemistry2 chem;
    chem.setTable("ChemBase.dbf");
    chem.setAnkety(&ankety);
    for (auto _ : state)
        benchmark::DoNotOptimize(chem.getValue("CALORIES"));
}
BENCHMARK(BM_GetValue)->Unit(benchmark::kMicrosecond);

void BM_BuildChemTable(benchmark::State& state)
{
    BenchFolder folder;
    TSNAnkety ankety;
    fillAnkety(ankety);
    for (auto _ : state) {
        TSNReport report;
        report.BuildChemTable(&ankety);
    }
}
BENCHMARK(BM_BuildChemTable)->Unit(benchmark::kMillisecond);

void BM_BaseReportTables(benchmark::State& state)
{
    BenchFolder folder;
    TSNAnkety ankety;
    fillAnkety(ankety);
    for (auto _ : state) {
        TSNReport report;
        report.setStandard("Стандарт на 2100 ккал");
        report.Build(&ankety);
        TSNBrandel brandel;
        brandel.Generate(&ankety);
    }
}
BENCHMARK(BM_BaseReportTables)->Unit(benchmark::kMillisecond);

// The base report plug-in's Export of one questionnaire: the figures,
// CHEMRPT rebuilt and read back (what the Excel export runs per row).
void BM_Export(benchmark::State& state)
{
    BenchFolder folder;
    TSNAnkety ankety;
    fillAnkety(ankety);
    ankety.getPersonalData()->setSex("Ж");
    ankety.getPersonalData()->setBirthDate("10.03.1968");
    ankety.getAntropometry()->setWeight("65");
    TSNBaseReport plugin;
    for (auto _ : state) {
        REPORT_EXPORT record;
        plugin.Export(&ankety, &record);
        benchmark::DoNotOptimize(record.CALORIES);
    }
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
