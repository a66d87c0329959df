// Cost of the conversions the export and the report tables run for every
// questionnaire (26 number texts a row), and of reading the 72 portion
// hints from an INI file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/IniFile.h"

namespace {

// Seed 1 gives every run and every benchmark below the same 1024 values in [0, 5000), so timings
// compare on equal input.
std::vector<float> sampleValues()
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> values(0.0f, 5000.0f);
    std::vector<float> out(1024);
    for (float& v : out)
        v = values(random);
    return out;
}

void BM_Fixed7(benchmark::State& state)
{
    const std::vector<float> values = sampleValues();
    // The index wraps with the modulo, so after value 1023 it goes back to 0 and any number of
    // iterations stays in range.
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::fixed7(values[i++ % values.size()], 2, ','));
}
BENCHMARK(BM_Fixed7);

void BM_FloatToStr7(benchmark::State& state)
{
    const std::vector<float> values = sampleValues();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::floatToStr7(values[i++ % values.size()], ','));
}
BENCHMARK(BM_FloatToStr7);

void BM_FloatToStr15(benchmark::State& state)
{
    const std::vector<float> values = sampleValues();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::floatToStr(values[i++ % values.size()], ','));
}
BENCHMARK(BM_FloatToStr15);

void BM_FormatC_2_2f(benchmark::State& state)
{
    const std::vector<float> values = sampleValues();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::formatC("%2.2f", static_cast<double>(values[i++ % values.size()])));
}
BENCHMARK(BM_FormatC_2_2f);

void BM_StrToFloat(benchmark::State& state)
{
    long double value = 0;
    // The same text is parsed on every iteration and the returned success flag is ignored; only
    // the parsed value is kept alive.
    for (auto _ : state) {
        plat::tryStrToFloat("1234,56", value, ',');
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_StrToFloat);

void BM_FormatDateTime(benchmark::State& state)
{
    const plat::TDateTime value = plat::encodeDate(2024, 3, 12) + plat::encodeTime(18, 5, 9, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::formatDateTime("dd/mm/yyyy", value));
}
BENCHMARK(BM_FormatDateTime);

void BM_StrToDateTime(benchmark::State& state)
{
    plat::TDateTime value = 0;
    for (auto _ : state) {
        plat::tryStrToDateTime("12.03.2024 18:05:09", value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_StrToDateTime);

// All 72 hints, each a lookup that reads the file as it is on disk.
void BM_IniRead72Hints(benchmark::State& state)
{
    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array; if no folder can
    // be made, the benchmark is skipped.
    char folder[] = "/tmp/sonaris-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/WeightHints.ini";
    {
        std::ofstream out(path);
        out << "[WeightHints]\n";
        for (int n = 1; n <= 72; ++n)
            out << "WH" << n << "=Порция " << n << ": 1 стакан - 200 г, 1 ломтик - 30 г\n";
    }
    plat::IniFile ini(path);
    // Each iteration makes 72 lookups, WH1 to WH72, so the time covers building each key string as
    // well as the read.
    for (auto _ : state)
        for (int n = 1; n <= 72; ++n)
            benchmark::DoNotOptimize(ini.readString("WeightHints", "WH" + std::to_string(n), ""));
    // The file goes first because rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_IniRead72Hints)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, which runs every benchmark registered above.
BENCHMARK_MAIN();
