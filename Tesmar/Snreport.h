#pragma once
// The base report's work tables, built from one questionnaire in the
// plug-in folder on the plug-in's connection:
//   REPORT  (report.dbf)  grams a day of each food, optionally against a
//                         standard of the table standart;
//   CHEMRPT (chemrpt.dbf) daily intake of each reported nutrient of the
//                         table Base, in total and as per-cent shares of
//                         the ten report groups;
//   BRFREQ  (brFreq.dbf)  times a day the foods of each report group are
//                         eaten.
// Every column holds text; numbers are written rounded to 7 significant
// digits with two (one) decimals and the settings' decimal separator, and
// read back through the same separator. Each build drops the table and
// creates it anew; the tables stay until the next build or until the
// plug-in instance is freed.
#include <string>

class ISNAnkety;
class TSNChemistry2;

namespace plat {
class DbQuery;
}

class TSNReport {
public:
    // Takes the plug-in folder g_szFolder.
    TSNReport();
    ~TSNReport();

    // The title of the standard to compare with; "" = no standard.
    void setStandard(std::string title);
    // REPORT with the standard, CHEMRPT, BRFREQ for the questionnaire.
    bool Build(ISNAnkety* ankety);
    void BuildChemTable(ISNAnkety* ankety);
    void BuildReportTable(std::string standard);
    bool BuildFreqTable();
    void CalcChemRow(plat::DbQuery* query, std::string title, TSNChemistry2* chem, std::string field, float factor);
    void InsertChemRow(plat::DbQuery* query, std::string title, float total, const float groups[10]);

private:
    ISNAnkety* m_pAnkety = nullptr;
    std::string m_strStandard;
    std::string m_strFolder;
};
