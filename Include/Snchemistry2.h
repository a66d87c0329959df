#pragma once
// Nutrient sums: how much of one nutrient a questionnaire's diet supplies a
// day, over all 72 foods, a range of foods, one food or one report group.
// The nutrient content per 100 g comes from the nutrient table (ChemBase.dbf
// in the plug-in folder; row k is food k), the portion and frequency class
// from the questionnaire.
//
// Arithmetic: each food's term is ((portion x 0.01) x content) x
// (times a year x 1/365) in extended precision; the sum is a float rounded
// after every addition.
//
// Use: construct, setFolder, setTable (g_ChemBaseTable), setAnkety, then
// getValue and CalcGroupValues for any field. CalcValue, CalcValueRange,
// CalcProductValue and CalcGroupValue reuse the statement the last sum
// opened (they do not rebuild it), so on their own they serve only right
// after a sum of the same field.
#include <memory>
#include <string>
#include <vector>

class ISNAnkety;

namespace plat {
class DbQuery;
}

class TSNChemistry2 {
public:
    // The query runs on the plug-in's connection g_pConnection.
    TSNChemistry2();
    ~TSNChemistry2();
    TSNChemistry2(const TSNChemistry2&) = delete;
    TSNChemistry2& operator=(const TSNChemistry2&) = delete;

    void setFolder(std::string folder);
    void setTable(std::string table);
    void setAnkety(ISNAnkety* ankety);

    // Daily intake of the field from food indexes first .. last - 1. False
    // without a questionnaire or for a range outside 0 .. 72 (value and the
    // re-query flag unchanged). Database errors propagate.
    bool CalcValueRange(std::string field, int first, int last, float& value);
    bool CalcValue(std::string field, float& value);                 // foods 0 .. 71
    bool CalcProductValue(std::string field, int food, float& value); // one food index
    // Rebuilds the statement for the field and sums all foods; -1 when the
    // sum cannot be computed (no questionnaire).
    float getValue(std::string field);
    // Daily intake from the foods of report group 0 .. 9 (food 64 is in
    // none). False without a questionnaire or for another group.
    bool CalcGroupValue(std::string field, int group, float& value);
    // Rebuilds the statement for the field and writes the ten group sums.
    bool CalcGroupValues(std::string field, float values[10]);

private:
    // The field's content for a food (its row of the open result), read
    // once per statement opened: the rows are read in order as far as the
    // foods asked for reach, and kept.
    long double content(const std::string& field, int food);

    std::unique_ptr<plat::DbQuery> m_pQuery;
    bool m_bRequery = true;
    std::string m_strFolder;
    std::string m_strTable;
    ISNAnkety* m_pAnkety = nullptr;
    // What content has read of the open result: the field, whether the
    // result has rows, and the contents of its first rows in order (the
    // query's cursor stands on the row after the last one read).
    std::string m_strReadField;
    bool m_bEmpty = false;
    std::vector<double> m_Contents;
};
