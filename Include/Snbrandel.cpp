/*
 * Builds two work tables for the nutrition analysis report. ANLSRPT has one row per active line of
 * the Analys table: a chemistry value is scaled, compared with its optimum, and graded for
 * deficiency and excess risk. ANLSRPTG holds the deviation of four food groups' daily grams from
 * fixed norms. Generate stores the questionnaire and then rebuilds ANLSRPT and ANLSRPTG in that
 * order. The object copies g_szFolder when it is built, so it must be constructed after the
 * module's folder is set.
 */
#include "Snbrandel.h"

#include <cmath>

#include "Definitions.h"
#include "ISNAnkety.h"
#include "SNFoodAnswer.h"
#include "SNModule.h"
#include "SNWorkTable.h"
#include "Snchemistry2.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"

namespace {

// Shared by both tables. R_INDEX holds the row number and R_VALUE the formatted deviation.
const char* kColumns = " (R_INDEX CHAR(2), R_TITLE CHAR(40), R_VALUE CHAR(12), R_RISK_NED CHAR(15), R_RISK_IZB CHAR(15))";

// A per-cent figure as "%3.0f".
std::string wholePercent(double value)
{
    // Rounds to a whole number padded to three characters, e.g. 12.6 gives " 13" and -104.2 gives
    // "-104".
    return plat::formatC("%3.0f", value);
}

struct FoodGroupNorm {
    const char* title;
    int reportGroups[2];  // report groups (1-based) summed in this order; 0 = none
    float norm;           // grams a day
};

constexpr FoodGroupNorm kFoodGroups[] = {
    {"Фрукты и овощи", {3, 4}, 400.0f},        // foods 14 to 33
    {"Молоко, кефир, творог", {9, 0}, 500.0f}, // foods 56 to 63
    {"Мясо", {7, 0}, 80.0f},                   // foods 43 to 53
    {"Рыба", {8, 0}, 40.0f},                   // foods 54 and 55
};

} // namespace

// Interpolates linearly between three thresholds: rned98 maps to 98%, rned50 to 50% and rned3 to
// 3%. For example, with thresholds 10, 20 and 30, a value of 15 gives (15-10)×(-4.8)+98 = 74, so "
// 74%", and 24 gives (24-20)×(-4.7)+50 = 31.2, so " 31%".
std::string SNDeficiencyRisk(float value, float rned98, float rned50, float rned3)
{
    // -1 marks an outer threshold as undetermined, and the result is "н/о".
    if (rned98 == -1.0f || rned3 == -1.0f)
        return "н/о";
    // Values at or beyond either end are clamped to the end labels instead of being extrapolated.
    if (value <= rned98)
        return "более 98%";
    if (value >= rned3)
        return "менее 3%";
    float risk;
    if (value < rned50) {
        float slope = static_cast<float>(-48.0L / (static_cast<long double>(rned50) - rned98));
        risk = static_cast<float>((static_cast<long double>(value) - rned98) * slope + 98);
    } else {
        float slope = static_cast<float>(-47.0L / (static_cast<long double>(rned3) - rned50));
        risk = static_cast<float>((static_cast<long double>(value) - rned50) * slope + 50);
    }
    return wholePercent(risk) + "%";
}

std::string SNExcessRisk(float value, float rizb50)
{
    if (rizb50 == -1.0f)
        return "н/о";
    // Only one mark is given. A value below rizb50 gets the same "н/о" as an undetermined
    // threshold.
    return value >= rizb50 ? "50%" : "н/о";
}

TSNBrandel::TSNBrandel() : m_strFolder(g_szFolder) {}

TSNBrandel::~TSNBrandel() = default;

void TSNBrandel::Generate(ISNAnkety* ankety)
{
    // Must be set first, because both builds read the questionnaire through m_pAnkety.
    m_pAnkety = ankety;
    BuildAnalysTable();
    BuildGroupsTable();
}

void TSNBrandel::InsertRow(plat::DbQuery* query, std::string table, int number, std::string title, std::string value,
                           std::string riskDeficiency, std::string riskExcess)
{
    // The query is reused for every row, so its previous SQL is cleared. The number and the value
    // go in unquoted; the texts are escaped and quoted.
    query->close();
    query->clearSql();
    query->addSql("insert into " + table + " values(");
    query->addSql(plat::intToStr(number) + ", ");
    query->addSql("'" + plat::sqlEscape(title) + "', ");
    query->addSql(value + ", ");
    query->addSql("'" + plat::sqlEscape(riskDeficiency) + "', ");
    query->addSql("'" + plat::sqlEscape(riskExcess) + "'");
    query->addSql(")");
    query->execSql();
}

void TSNBrandel::BuildAnalysTable()
{
    plat::DbQuery query(g_pConnection);
    SNRebuildWorkTable(query, m_strFolder, "AnlsRpt.dbf", "ANLSRPT",
                       std::string("CREATE TABLE ANLSRPT") + kColumns);

    TSNChemistry2 chem;
    chem.setFolder(m_strFolder);
    chem.setTable(g_ChemBaseTable);
    chem.setAnkety(m_pAnkety);
    // Read once, because every PROIZV line divides by it.
    const float calories = chem.getValue("CALORIES");

    plat::DbQuery lines(g_pConnection);
    lines.addSql("select * from Analys");
    lines.open();
    int row = 0;
    for (lines.first(); !lines.eof(); lines.next()) {
        // Skipped lines do not use up a row number, so R_INDEX stays consecutive.
        if (lines.fieldByName("ANALYS_R").asInteger() == 0)
            continue;
        std::string field = lines.fieldByName("FIELD_NAME").asString();
        std::string title = lines.fieldByName("TITLE").asString();
        float factor = static_cast<float>(lines.fieldByName("FACTOR").asFloat());
        float value = static_cast<float>(static_cast<long double>(factor) * chem.getValue(field));
        int32_t proizv = lines.fieldByName("PROIZV").asInteger();
        // A nonzero PROIZV turns the value into a per cent of calories. For example, value 50,
        // PROIZV 4 and calories 2000 give 100×200/2000 = 10. Calories below 1 truncate to 0 and
        // give 0 instead of a division.
        if (proizv != 0) {
            value = static_cast<float>(static_cast<long double>(proizv) * value);
            if (plat::truncToInt32(calories) == 0)
                value = 0.0f;
            else
                value = static_cast<float>(100.0L * value / calories);
        }
        float optimum = static_cast<float>(lines.fieldByName("OPT").asFloat());
        float deviation = 0.0f;
        // An optimum whose whole part is 100 (such as 100.7) leaves the deviation at 0. Otherwise,
        // value 60 with optimum 80 gives -25.
        if (std::trunc(optimum) != 100.0f) {
            if (optimum == 0.0f)
                throw plat::Error("В таблице «Analys» у строки «" + title + "» оптимум (поле «OPT») равен 0, поэтому "
                                      "отклонение не вычисляется. Исправьте таблицу.",
                                  "Analys: the line \"" + title + "\" has the optimum 0, so its deviation "
                                  "cannot be computed; correct OPT in the table Analys.");
            deviation = static_cast<float>(100.0L * value / optimum - 100);
        }
        // The risks are graded on the value after any PROIZV conversion, in the same units as the
        // thresholds read from Analys.
        std::string deficiency = SNDeficiencyRisk(value, static_cast<float>(lines.fieldByName("RNED_98").asFloat()),
                                                  static_cast<float>(lines.fieldByName("RNED_50").asFloat()),
                                                  static_cast<float>(lines.fieldByName("RNED_3").asFloat()));
        std::string excess = SNExcessRisk(value, static_cast<float>(lines.fieldByName("RIZB_50").asFloat()));
        InsertRow(&query, "AnlsRpt", row + 1, title, wholePercent(deviation), deficiency, excess);
        ++row;
    }
    lines.close();
    query.close();
}

void TSNBrandel::BuildGroupsTable()
{
    plat::DbQuery query(g_pConnection);
    SNRebuildWorkTable(query, m_strFolder, "AnlsRptG.dbf", "ANLSRPTG",
                       std::string("CREATE TABLE ANLSRPTG") + kColumns);
    int number = 1;
    for (const FoodGroupNorm& group : kFoodGroups) {
        float grams = 0.0f;
        for (int reportGroup : group.reportGroups) {
            if (reportGroup == 0)
                continue;
            // list[0] holds the count and list[1..] hold 1-based food numbers, so each number is
            // reduced by 1 to make the index readFoodAnswer expects.
            const int32_t* list = g_ReportGroupLists[reportGroup - 1];
            for (int32_t k = 1; k <= list[0]; ++k) {
                SNFoodAnswer answer = readFoodAnswer(m_pAnkety, list[k] - 1);
                // The product is formed in 64 bits. For example, portion 200 eaten 52 times a year
                // gives 10400/365 ≈ 28.49 grams a day.
                int64_t yearly = static_cast<int64_t>(answer.portion) * answer.timesPerYear;
                grams = static_cast<float>(grams + yearly / 365.0L);
            }
        }
        // For example, 300 g of fruit and vegetables against the norm of 400 gives -25.
        long double deviation = 100.0L * grams / group.norm - 100;
        // Group rows carry no risk grades, so both risk texts are empty.
        InsertRow(&query, "AnlsRptG", number++, group.title, wholePercent(static_cast<double>(deviation)), "", "");
    }
    query.close();
}
