#pragma once
// What several benchmarks share: a questionnaire table filled with
// generated rows, a benchmark main with a QApplication that prints how the
// project compares with its floor, and the peak of the resident memory.
#include <string>
#include <vector>

// Creates the questionnaire table `table` in `folder` (ending in "/") and
// appends `count` generated questionnaires with IDs 1 to count. Rows go
// straight through the table access: the store's Insert looks for the
// highest ID first, which is not what the benchmarks measure.
void FillQuestionnaireTable(const std::string& folder, const std::string& table, int count);

// A comparison printed after the benchmarks ran: the mean time of the
// project's benchmark over that of the floor's, both named as Google
// Benchmark names them ("BM_Import/1000/min_time:2.000"; a name matches
// the first run it begins).
struct BenchRatio {
    std::string label;
    std::string project;
    std::string floor;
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
