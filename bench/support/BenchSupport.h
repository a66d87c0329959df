#pragma once
// What several benchmarks share: a questionnaire table filled with
// generated rows, a benchmark main with a QApplication that prints how the
// project compares with its floor, the peak of the resident memory, the
// settings from the environment, timing and medians of rounds run in
// turns, and the columns of a table file as the floors read them.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Snanketybase.h"

// Creates the questionnaire table `table` in `folder` (ending in "/") and
// appends `count` generated questionnaires with IDs 1 to count. Rows go
// straight through the table access: the store's Insert looks for the
// highest ID first, which is not what the benchmarks measure.
void FillQuestionnaireTable(const std::string& folder, const std::string& table, int count);

class TSNAnkety;

// New values for a questionnaire, different for every n: its personal
// data, measures, activity hours and all 72 answers.
void FillQuestionnaire(TSNAnkety& a, int n);

// A questionnaire table "anketa.dbf" of `rows` generated questionnaires in
// a temporary folder of its own (`folder`, no trailing "/"), open in a
// store; the time the table took to fill is printed to stderr. The folder
// is removed when the object goes.
struct BenchDatabase {
    explicit BenchDatabase(int rows);
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    int rows;
    std::string folder;
    std::string file;
    TSNAnketyBase base;
};

// A comparison printed after the benchmarks ran: the mean time of the
// project's benchmark over that of the floor's, both named as Google
// Benchmark names them ("BM_Import/1000/min_time:2.000"; a name matches
// the first run it begins).
struct BenchRatio {
    std::string label;
    std::string project;
    std::string floor;
};

class QApplication;

// Qt's offscreen platform and the Russian format settings for the life of
// the object, which a benchmark's main makes first.
class BenchApplication {
public:
    BenchApplication(int& argc, char** argv);
    ~BenchApplication();
    BenchApplication(const BenchApplication&) = delete;
    BenchApplication& operator=(const BenchApplication&) = delete;

private:
    std::unique_ptr<QApplication> m_app;
};

// Runs the benchmarks of the program on Qt's offscreen platform with the
// Russian format settings, then prints the ratios of those that ran.
int RunQtBenchmarks(int argc, char** argv, const std::vector<BenchRatio>& ratios = {});

// The peak of the process's resident memory starts again from what is
// resident now (where the kernel allows it; otherwise the peak stays the
// process's lifetime peak).
void ResetPeakMemory();
// The peak of the resident memory since the last reset, and what is
// resident now, in MiB.
double PeakMemoryMb();
double ResidentMemoryMb();

// The positive whole number in the environment variable `name`
// (SONARIS_BENCH_ROWS, SONARIS_BENCH_ROUNDS), else `fallback`.
int BenchSetting(const char* name, int fallback);

// The seconds one run of `work` takes by the steady clock.
template <class Work>
double SecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The middle value (of an even count, the upper of the two middle ones).
double Median(std::vector<double> values);

// The layout of a dBase table file read from its header: the row count,
// where the rows start, their length, each column's offset in a row and
// width by name, and the columns in table order with their types. Throws
// std::runtime_error on a short header.
struct TableColumns {
    struct Column {
        std::string name;
        char type;
        uint32_t offset;
        uint32_t width;
    };
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    uint32_t rows = 0;
    std::map<std::string, std::pair<uint32_t, uint32_t>> at;
    std::vector<Column> columns;

    explicit TableColumns(int fd);
    // The bytes of a column in the row starting at `row`.
    std::string_view of(const char* row, const char* name) const
    {
        const auto& [offset, width] = at.at(name);
        return std::string_view(row + offset, width);
    }
};

// A field's bytes without the blanks and NULs around them.
std::string_view TrimmedField(std::string_view raw);

// The number a NUMBER field holds (0 when it holds none), read as a
// minimal program reads it.
double FieldNumber(const char* raw, uint32_t width);

// Windows-1251 text of a field, without its trailing blanks, turned into
// UTF-8 through a table of the 256 byte forms.
class Cp1251Text {
public:
    static const Cp1251Text& instance();
    std::string text(const char* raw, uint32_t width) const;

private:
    Cp1251Text();
    char m_forms[256][4];
    uint8_t m_lengths[256];
};
