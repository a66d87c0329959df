/*
 * Sums a nutrient's daily intake over the questionnaire's foods by reading one column of the
 * nutrient table through a single query. getValue and CalcGroupValues set the re-query flag, so
 * the next CalcValueRange reopens the select for that field and then clears the flag; the calls
 * after it reuse the open result. content caches the column row by row, so each row is read once
 * per opened statement.
 */
#include "Snchemistry2.h"

#include "Definitions.h"
#include "ISNAnkety.h"
#include "SNFoodAnswer.h"
#include "SNModule.h"
#include "platform/dbase/Database.h"

namespace {
// The nearest extended-precision values of 0.01 and 1/365.
constexpr long double kPercent = 0.01L;
constexpr long double kPerDay = 1.0L / 365.0L;
} // namespace

TSNChemistry2::TSNChemistry2() : m_pQuery(std::make_unique<plat::DbQuery>(g_pConnection)) {}

TSNChemistry2::~TSNChemistry2() = default;

void TSNChemistry2::setFolder(std::string folder)
{
    m_strFolder = std::move(folder);
}

void TSNChemistry2::setTable(std::string table)
{
    m_strTable = std::move(table);
}

void TSNChemistry2::setAnkety(ISNAnkety* ankety)
{
    m_pAnkety = ankety;
}

bool TSNChemistry2::CalcValueRange(std::string field, int first, int last, float& value)
{
    // Indexes run from 0, so last may equal g_ProductCount. A range with first at or above last
    // passes this check and sums to 0.
    if (!m_pAnkety || first < 0 || last > g_ProductCount)
        return false;
    if (m_bRequery) {
        m_pQuery->close();
        m_pQuery->clearSql();
        m_pQuery->addSql("select ");
        m_pQuery->addSql(field);
        m_pQuery->addSql(" from ");
        m_pQuery->addSql(m_strTable);
        m_pQuery->open();
        m_pQuery->first();
        // An empty result skips the loop, so every sum over it is 0 instead of content's error.
        m_bEmpty = m_pQuery->eof();
        m_strReadField = field;
        m_Contents.clear();
    }
    float sum = 0.0f;
    if (!m_bEmpty) {
        for (int food = first; food < last; ++food) {
            SNFoodAnswer answer = readFoodAnswer(m_pAnkety, food);
            // A 150 g portion, 2.0 per 100 g and 73 times a year give (150 x 0.01) x 2.0 x
            // (73/365) = 1.5 x 2.0 x 0.2 = 0.6.
            long double term = ((answer.portion * kPercent) * content(field, food)) * (answer.timesPerYear * kPerDay);
            // Rounding to float after each food makes the total depend on the order of the foods.
            sum = static_cast<float>(sum + term);
        }
    }
    m_bRequery = false;
    value = sum;
    return true;
}

long double TSNChemistry2::content(const std::string& field, int food)
{
    if (field != m_strReadField) {
        // Another field of the same result: read from its first row again.
        m_pQuery->first();
        m_strReadField = field;
        m_Contents.clear();
    }
    // Rows are read forward only as far as the food asked for: with two rows cached, food 5 reads
    // rows 2 to 5 and leaves the cursor on row 6 for later foods.
    if (m_Contents.size() <= static_cast<size_t>(food) && !m_pQuery->eof()) {
        const plat::DbField column = m_pQuery->fieldByName(field);
        do {
            m_Contents.push_back(column.asFloat());
            m_pQuery->next();
        } while (m_Contents.size() <= static_cast<size_t>(food) && !m_pQuery->eof());
    }
    // The result ran out before this food's row, so a short table is an error rather than a zero
    // content.
    if (m_Contents.size() <= static_cast<size_t>(food))
        throw plat::DbError("В таблице состава продуктов «" + m_strTable + "» нет строки для продукта "
                                + std::to_string(food + 1) + ": в ней должна быть строка для каждого из "
                                "72 продуктов.",
                            m_strTable + " has no row for food " + std::to_string(food + 1) +
                                ": the nutrient table needs a row for each of the 72 foods.");
    return m_Contents[static_cast<size_t>(food)];
}

bool TSNChemistry2::CalcValue(std::string field, float& value)
{
    return CalcValueRange(std::move(field), 0, g_ProductCount, value);
}

bool TSNChemistry2::CalcProductValue(std::string field, int food, float& value)
{
    return CalcValueRange(std::move(field), food, food + 1, value);
}

float TSNChemistry2::getValue(std::string field)
{
    m_bRequery = true;
    float value = 0.0f;
    if (!CalcValue(std::move(field), value))
        return -1.0f;
    return value;
}

bool TSNChemistry2::CalcGroupValue(std::string field, int group, float& value)
{
    if (!m_pAnkety || group < 0 || group >= g_ReportGroupCount)
        return false;
    // list[0] holds the group's length; the entries after it are food numbers counted from 1,
    // turned into indexes by subtracting 1.
    const int32_t* list = g_ReportGroupLists[group];
    float sum = 0.0f;
    for (int32_t k = 1; k <= list[0]; ++k) {
        float food = 0.0f;
        if (!CalcProductValue(field, list[k] - 1, food))
            return false;
        sum = static_cast<float>(static_cast<long double>(sum) + food);
    }
    value = sum;
    return true;
}

bool TSNChemistry2::CalcGroupValues(std::string field, float values[10])
{
    // Set before the null check. Only the first food summed rebuilds the select; all later ones
    // reuse its cached column.
    m_bRequery = true;
    if (!values)
        return false;
    for (int group = 0; group < g_ReportGroupCount; ++group) {
        float sum = 0.0f;
        if (!CalcGroupValue(field, group, sum))
            return false;
        values[group] = sum;
    }
    return true;
}
