#pragma once
// What several benchmarks share: a questionnaire table filled with
// generated rows, and a benchmark main with a QApplication.
#include <string>

// Creates the questionnaire table `table` in `folder` (ending in "/") and
// appends `count` generated questionnaires with IDs 1 to count. Rows go
// straight through the table access: the store's Insert looks for the
// highest ID first, which is not what the benchmarks measure.
void FillQuestionnaireTable(const std::string& folder, const std::string& table, int count);

// Runs the benchmarks of the program on Qt's offscreen platform with the
// Russian format settings.
int RunQtBenchmarks(int argc, char** argv);
