/*
 * Build stores the questionnaire pointer, then fills REPORT, CHEMRPT and BRFREQ in that order.
 * BuildReportTable and BuildFreqTable read answers through the stored pointer, so either one
 * called alone needs an earlier Build; BuildChemTable takes the questionnaire as an argument. Each
 * builder recreates its table through SNRebuildWorkTable and then issues one insert per row. The
 * insert is put together piece by piece on one query, with every value quoted by valueLine. The
 * standard title comes from setStandard and is read only by Build.
 */
#include "Snreport.h"

#include <cmath>
#include <memory>

#include "Definitions.h"
#include "ISNAnkety.h"
#include "SNFoodAnswer.h"
#include "SNModule.h"
#include "SNWorkTable.h"
#include "Snchemistry2.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/dbase/Database.h"

namespace {

// One value line of an insert: the value between single quotes, followed
// by ", " unless it is the last.
std::string valueLine(const std::string& text, bool last = false)
{
    // The text goes through plat::sqlEscape before quoting. The last value of a row closes without
    // the separator, so the caller can append ")" right after it.
    return "'" + plat::sqlEscape(text) + (last ? "'" : "', ");
}

// Every numeric column except the CHEMRPT shares goes through this, so the width of its text
// decides whether a value fits a CHAR(10) column.
std::string twoDecimals(long double value)
{
    return plat::fixed7(value, 2);
}

// Times a day of a frequency class: times a year / 365, rounded to a float.
float timesPerDay(int32_t timesPerYear)
{
    // The division is done in long double, and the result is rounded to float only once. For
    // example, 730 times a year gives 2.0 and 52 gives about 0.142466.
    return static_cast<float>(timesPerYear / 365.0L);
}

} // namespace

// The folder is copied at construction, so each builder of this instance writes to the folder as
// it was then.
TSNReport::TSNReport() : m_strFolder(g_szFolder) {}

TSNReport::~TSNReport() = default;

void TSNReport::setStandard(std::string title)
{
    // Only stored: it takes effect at the next Build, not on tables already built.
    m_strStandard = std::move(title);
}

bool TSNReport::Build(ISNAnkety* ankety)
{
    // A null questionnaire leaves the stored pointer and all three tables as they were.
    if (!ankety)
        return false;
    m_pAnkety = ankety;
    // REPORT reads answers through m_pAnkety, which is why the pointer is stored before any build
    // call.
    BuildReportTable(m_strStandard);
    BuildChemTable(ankety);
    BuildFreqTable();
    return true;
}

void TSNReport::BuildReportTable(std::string standard)
{
    // An empty title selects the shorter row form: foods with a zero portion are skipped, and the
    // last two columns get empty strings.
    const bool withStandard = !standard.empty();
    plat::DbQuery query(g_pConnection);
    SNRebuildWorkTable(query, m_strFolder, "report.dbf", "REPORT",
                       "CREATE TABLE REPORT (R_PRODUCT CHAR(60), R_WEIGHT CHAR(10), R_FREQ CHAR(10), "
                       "R_AVG CHAR(10), R_STAND CHAR(10), R_SUB CHAR(10))");

    // The select also runs for an empty title. Only the row current after open is read, and a
    // title matching no row gives every food a norm of zero.
    plat::DbQuery standards(g_pConnection);
    standards.addSql("select * from standart where TITLE = '" + plat::sqlEscape(standard) + "'");
    standards.open();

    // Foods are numbered from zero here but the standard's columns from one, so food 0 reads
    // column Q1C.
    for (int food = 0; food < g_ProductCount; ++food) {
        SNFoodAnswer answer = readFoodAnswer(m_pAnkety, food);
        float perDay = timesPerDay(answer.timesPerYear);
        // With a standard every food is listed, so foods with a zero portion still show their norm
        // and difference.
        if (!withStandard && answer.portion == 0)
            continue;
        query.clearSql();
        query.addSql("insert into report values(");
        query.addSql(valueLine(g_ProductNames[food]));
        query.addSql(valueLine(plat::intToStr(answer.portion)));
        query.addSql(valueLine(twoDecimals(perDay)));
        if (withStandard) {
            // For example, a portion of 200 eaten 730 times a year gives perDay 2.0 and an average
            // of 400.00; against a norm of 350 the difference is 50.00.
            float average = static_cast<float>(answer.portion * static_cast<long double>(perDay));
            float norm = 0.0f;
            if (!standards.eof())
                norm = static_cast<float>(standards.fieldByName("Q" + std::to_string(food + 1) + "C").asInteger());
            float difference = static_cast<float>(static_cast<long double>(average) - norm);
            query.addSql(valueLine(twoDecimals(average)));
            query.addSql(valueLine(twoDecimals(norm)));
            query.addSql(valueLine(twoDecimals(difference), true));
        } else {
            // The average in extended precision, not rounded to a float.
            query.addSql(valueLine(twoDecimals(answer.portion * static_cast<long double>(perDay))));
            // These two empty values fill R_STAND and R_SUB; the second has no trailing comma
            // because it closes the row.
            query.addSql("'',");
            query.addSql("''");
        }
        query.addSql(")");
        // Each food is a separate statement, so an exception here leaves REPORT with the rows
        // inserted before it.
        query.execSql();
    }
    standards.close();
    query.close();
}

void TSNReport::BuildChemTable(ISNAnkety* ankety)
{
    if (!ankety)
        return;
    plat::DbQuery query(g_pConnection);
    SNRebuildWorkTable(query, m_strFolder, "chemrpt.dbf", "CHEMRPT",
                       "CREATE TABLE CHEMRPT (TITLE CHAR(40), ALL_GR CHAR(10), GR1 CHAR(10), GR2 CHAR(10), "
                       "GR3 CHAR(10), GR4 CHAR(10), GR5 CHAR(10), GR6 CHAR(10), GR7 CHAR(10), GR8 CHAR(10), "
                       "GR9 CHAR(10), GR10 CHAR(10))");

    TSNChemistry2 chem;
    chem.setFolder(m_strFolder);
    chem.setTable(g_ChemBaseTable);
    chem.setAnkety(ankety);

    plat::DbQuery base(g_pConnection);
    base.addSql("select * from Base");
    base.open();
    // Only rows of Base with a nonzero BASE_R become CHEMRPT rows, in the order the query returns
    // them. FIELD_NAME picks the nutrient, TITLE labels the row and FACTOR scales it.
    for (base.first(); !base.eof(); base.next()) {
        if (base.fieldByName("BASE_R").asInteger() == 0)
            continue;
        std::string field = base.fieldByName("FIELD_NAME").asString();
        std::string title = base.fieldByName("TITLE").asString();
        float factor = static_cast<float>(base.fieldByName("FACTOR").asFloat());
        CalcChemRow(&query, title, &chem, field, factor);
    }
    base.close();
    query.close();
}

void TSNReport::CalcChemRow(plat::DbQuery* query, std::string title, TSNChemistry2* chem, std::string field,
                            float factor)
{
    float groups[10] = {};
    chem->CalcGroupValues(field, groups);
    float total = chem->getValue(field);
    // A factor of exactly 1 leaves the values as they are. Any other factor scales the total and
    // all ten groups alike, so apart from float rounding only ALL_GR changes and the shares stay
    // the same.
    if (factor != 1.0f) {
        total = static_cast<float>(static_cast<long double>(factor) * total);
        for (float& group : groups)
            group = static_cast<float>(static_cast<long double>(factor) * group);
    }
    InsertChemRow(query, std::move(title), total, groups);
}

void TSNReport::InsertChemRow(plat::DbQuery* query, std::string title, float total, const float groups[10])
{
    // A share is only computed for a total above 2^-23; otherwise every
    // share is written as zero with one decimal. (The zero keeps the
    // settings' decimal separator, so that the readers, which parse with
    // that separator, can read it back under any settings.)
    const bool shares = static_cast<long double>(total) > std::ldexp(1.0L, -23);
    const std::string zeroShare = std::string("0") + plat::formatSettings().decimalSeparator + "0";
    // ALL_GR holds ten characters: a larger daily total comes from answers
    // no one eats (a portion of tonnes), which the operator corrects.
    const std::string totalText = twoDecimals(total);
    // A total whose text runs to eleven characters, such as 12345678.00, throws before any SQL is
    // built; CHEMRPT keeps only the rows inserted before it.
    if (totalText.size() > 10)
        throw plat::Error("Суточное потребление «" + title + "» (" + totalText
                              + ") слишком велико для расчета: проверьте порции и частоты в ответах анкеты.",
                          "The daily total " + totalText + " of '" + title + "' does not fit the column ALL_GR of CHEMRPT.");
    query->clearSql();
    query->addSql("insert into chemrpt values(");
    query->addSql(valueLine(title));
    query->addSql(valueLine(totalText));
    for (int group = 0; group < 10; ++group) {
        const bool last = group == 9;
        // Each share is the group's per cent of the total, with one decimal. For example, groups
        // of 30 and 10 in a total of 120 give 25.0 and 8.3.
        if (shares)
            query->addSql(valueLine(plat::fixed7(100.0L * groups[group] / total, 1), last));
        else
            query->addSql(valueLine(zeroShare, last));
    }
    query->addSql(")");
    query->execSql();
}

bool TSNReport::BuildFreqTable()
{
    plat::DbQuery query(g_pConnection);
    SNRebuildWorkTable(query, m_strFolder, "brFreq.dbf", "BRFREQ",
                       "CREATE TABLE BRFREQ (GROUP_NAME CHAR(40), FREQ CHAR(10))");
    // list[0] holds the number of foods in the group and list[1..n] their one-based food numbers,
    // hence the minus one below.
    for (int group = 0; group < g_ReportGroupCount; ++group) {
        const int32_t* list = g_ReportGroupLists[group];
        float sum = 0.0f;
        for (int32_t k = 1; k <= list[0]; ++k) {
            SNFoodAnswer answer = readFoodAnswer(m_pAnkety, list[k] - 1);
            // Each food adds times a year / 365 to a running float sum; foods eaten 365 and 730
            // times a year give 3.00.
            sum = static_cast<float>(sum + answer.timesPerYear / 365.0L);
        }
        query.clearSql();
        query.addSql("insert into brFreq values(");
        query.addSql(valueLine(g_ReportGroupNames[group]));
        query.addSql(valueLine(twoDecimals(sum), true));
        query.addSql(")");
        query.execSql();
    }
    query.close();
    // The result carries no information: it is always true.
    return true;
}
