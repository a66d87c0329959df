// One patient report's preparation (the under-reporting check, the header,
// the food groups, the eight risks with their nutrient queries, the result
// file) over the delivered tables, copied into a temporary plug-in folder,
// feeding a server that keeps nothing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "ISNLumeto.h"
#include "SNModule.h"
#include "Sncorvina.h"
#include "Snankety.h"
#include "platform/core/FormatSettings.h"
#include "platform/dbase/Database.h"

namespace {

// A report server that accepts every value and returns 0 from each call, so the benchmark times
// only the report's preparation. AddRef and Release always return 1 and count nothing, since the
// object lives on the stack.
class NullLumeto final : public ISNLumeto {
public:
    // Every interface request is refused.
    HRESULT QueryInterface(const plat::GUID&, void**) override { return plat::E_NOINTERFACE; }
    plat::ULONG AddRef() override { return 1; }
    plat::ULONG Release() override { return 1; }
    HRESULT Preview() override { return 0; }
    HRESULT Print() override { return 0; }
    HRESULT Reserved5() override { return 0; }
    HRESULT setNum(int32_t) override { return 0; }
    HRESULT Reserved7() override { return 0; }
    HRESULT setFIO(const char16_t*) override { return 0; }
    HRESULT Reserved9() override { return 0; }
    HRESULT setDateOpr(const char16_t*) override { return 0; }
    HRESULT Reserved11() override { return 0; }
    HRESULT setAge(int32_t) override { return 0; }
    HRESULT Reserved13() override { return 0; }
    HRESULT setImt(float) override { return 0; }
    HRESULT Reserved15() override { return 0; }
    HRESULT setActivityCoef(float) override { return 0; }
    HRESULT Reserved17() override { return 0; }
    HRESULT setObesityRisk(uint8_t) override { return 0; }
    HRESULT Reserved19() override { return 0; }
    HRESULT setDiabetesRisk(uint8_t) override { return 0; }
    HRESULT Reserved21() override { return 0; }
    HRESULT setCardioRisk(uint8_t) override { return 0; }
    HRESULT Reserved23() override { return 0; }
    HRESULT setOsteoporosisRisk(uint8_t) override { return 0; }
    HRESULT Reserved25() override { return 0; }
    HRESULT setHypovitCRisk(uint8_t) override { return 0; }
    HRESULT Reserved27() override { return 0; }
    HRESULT setHypovitBRisk(uint8_t) override { return 0; }
    HRESULT Reserved29() override { return 0; }
    HRESULT setPolyhypovitRisk(uint8_t) override { return 0; }
    HRESULT Reserved31() override { return 0; }
    HRESULT setMalnutritionRisk(uint8_t) override { return 0; }
    HRESULT Reserved33() override { return 0; }
    HRESULT setGraphicCount(int32_t) override { return 0; }
    HRESULT Reserved35() override { return 0; }
    HRESULT setGraphicValue(int32_t, int32_t) override { return 0; }
    HRESULT Reserved37() override { return 0; }
    HRESULT setFilter(int32_t) override { return 0; }
};

// Builds a scratch plug-in folder for one benchmark run: a unique temporary folder with the two
// delivered tables and an exchange file with empty attributes, made the working directory before
// the module opens on it. The destructor undoes these steps in reverse order.
class BenchFolder {
public:
    BenchFolder() : m_old(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sonaris-bench-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so pattern holds the created path afterwards; a
        // null result means failure.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
        for (const char* name : {"ChemBase.dbf", "standart.dbf"})
            std::filesystem::copy_file(std::filesystem::path(SONARIS_STAGE_DIR) / "Corvina" / name, m_path / name);
        std::ofstream(m_path / "velmar.exe.con") << "<exchange input=\"\" output=\"\" sysguid=\"\"/>";
        std::filesystem::current_path(m_path);
        SNOpenModule(m_path.string());
        // The format settings are set here, before the questionnaire's day.month.year birth date
        // is filled in.
        plat::useRussianFormatSettings();
    }
    ~BenchFolder()
    {
        // The module is closed before the folder it was opened on is deleted.
        SNCloseModule();
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_path);
    }

private:
    std::filesystem::path m_old;
    std::filesystem::path m_path;
};

void BM_PreparePatientReport(benchmark::State& state)
{
    // Declared first, so the folder outlives the questionnaire and patient destroyed before it.
    BenchFolder folder;
    TSNAnkety ankety;
    // A man of 40 without activity hours (no expenditure band, so the
    // diet question never comes up), every food answered.
    ankety.getPersonalData()->setSex("М");
    ankety.getPersonalData()->setBirthDate("01.01.1984");
    ankety.getPersonalData()->setGD("BENCH");
    ankety.getAntropometry()->setHeight("178");
    ankety.getAntropometry()->setWeight("81");
    // Seventy-two answers with portions from 50 to 299 and frequencies cycling 1 to 7: food 7 gets
    // 50 + 259 % 250 = 59 and frequency 1.
    for (int food = 0; food < 72; ++food) {
        ankety.getAnswer(food)->setPortion(50 + (food * 37) % 250);
        ankety.getAnswer(food)->setFrequency(1 + food % 7);
    }
    TSNPatient patient;
    // Loading happens once, outside the timed loop, so each iteration times only Prepare.
    patient.loadAnkety(&ankety);
    NullLumeto server;
    for (auto _ : state)
        benchmark::DoNotOptimize(patient.Prepare(&server));
}
BENCHMARK(BM_PreparePatientReport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
