#pragma once
// The nutrient analysis of one questionnaire, written as two work tables
// in the plug-in folder on the plug-in's connection:
//   ANLSRPT  (AnlsRpt.dbf)  one row per analysed line of the table Analys:
//            deviation of the intake from its optimum in per cent and the
//            risks of deficiency and of excess as texts;
//   ANLSRPTG (AnlsRptG.dbf) four food groups (fruit and vegetables, milk
//            products, meat, fish): deviation of the grams a day from a
//            fixed norm in per cent.
// Every column holds text. The tables stay in the folder until the next
// build or until the plug-in instance is freed.
#include <string>

class ISNAnkety;

namespace plat {
class DbQuery;
}

class TSNBrandel {
public:
    // Takes the plug-in folder g_szFolder.
    TSNBrandel();
    ~TSNBrandel();

    // Rebuilds both tables for the questionnaire (not null).
    void Generate(ISNAnkety* ankety);
    void BuildAnalysTable();
    void BuildGroupsTable();
    // Inserts one row: number, title, deviation (a number text), the
    // deficiency-risk and excess-risk texts.
    void InsertRow(plat::DbQuery* query, std::string table, int number, std::string title, std::string value,
                   std::string riskDeficiency, std::string riskExcess);

private:
    ISNAnkety* m_pAnkety = nullptr;
    std::string m_strFolder;
};

// The texts of one analysed line: the risk of deficiency of a value
// against the limits of 98 %, 50 % and 3 % risk (-1: not assessed), and
// the risk of excess against the limit of 50 % risk (-1: not assessed).
std::string SNDeficiencyRisk(float value, float rned98, float rned50, float rned3);
std::string SNExcessRisk(float value, float rizb50);
