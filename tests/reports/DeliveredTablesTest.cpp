// A realistic questionnaire against the delivered reference tables: the
// daily totals a dietitian expects, and the five work tables as another
// dBase reader (GDAL's ogrinfo) sees them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>

#include "PluginFolder.h"
#include "Snankety.h"
#include "Snbrandel.h"
#include "Snchemistry2.h"
#include "Snreport.h"
#include "platform/core/Convert.h"
#include "platform/dbase/Database.h"

using namespace testsupport;

namespace {

// A man's ordinary week: bread and porridge, potatoes, soup every day,
// some vegetables and fruit, meat and fish a few times a week, milk
// products, tea and coffee with sugar, a beer now and then.
const std::vector<Answer> kOrdinaryDiet = {
    {6, 100, 5},  {8, 100, 5},  {10, 200, 4}, {12, 200, 5}, {16, 100, 3}, {18, 300, 5},
    {23, 100, 3}, {27, 150, 4}, {36, 25, 2},  {38, 15, 5},  {41, 10, 5},  {45, 50, 3},
    {46, 120, 3}, {50, 150, 3}, {54, 150, 2}, {56, 200, 4}, {58, 200, 4}, {62, 150, 2},
    {64, 100, 3}, {65, 200, 5}, {66, 250, 6}, {67, 10, 6},  {69, 500, 1},
};

class DeliveredTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyDeliveredTables();
        setAnswers(ankety, kOrdinaryDiet);
    }
    PluginFolder folder;
    TSNAnkety ankety;
};

// Features of a dBase file as ogrinfo prints them: one map per feature.
std::vector<Row> readWithOgrinfo(const std::filesystem::path& file)
{
    std::string command = "ogrinfo -ro -q -al '" + file.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        throw std::runtime_error("cannot run ogrinfo");
    std::string output;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), n);
    std::vector<Row> features;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            features.emplace_back();
            continue;
        }
        // "  NAME (String) = value"
        auto type = line.find(" (String) = ");
        if (features.empty() || line.rfind("  ", 0) != 0 || type == std::string::npos)
            continue;
        std::string value = line.substr(type + 12);
        features.back()[line.substr(2, type - 2)] = value == "(null)" ? "" : value;
    }
    return features;
}

} // namespace

TEST_F(DeliveredTables, AnOrdinaryDietGivesPlausibleDailyTotals)
{
    TSNReport report;
    report.BuildChemTable(&ankety);
    auto rows = folder.rows("chemrpt");
    ASSERT_EQ(rows.size(), 25u);
    // Worked out by hand from the figures of ChemBase.csv for this diet.
    EXPECT_EQ(rows[0]["ALL_GR"], "2451,18");   // kcal
    EXPECT_EQ(rows[1]["ALL_GR"], "86,72");     // protein, g: 14 % of the energy
    EXPECT_EQ(rows[2]["ALL_GR"], "95,44");     // fat, g: 35 %
    EXPECT_EQ(rows[11]["ALL_GR"], "310,60");   // carbohydrate, g: 51 %
    EXPECT_EQ(rows[19]["ALL_GR"], "812,06");   // vitamin A, µg retinol equivalent
    EXPECT_EQ(rows[24]["ALL_GR"], "0,96");     // alcohol, g
    EXPECT_EQ(rows[0]["TITLE"], "Энергетическая ценность, ккал");
    // Every nutrient's shares stay within 100 %.
    for (auto& row : rows) {
        double sum = 0;
        for (int g = 1; g <= 10; ++g)
            sum += plat::strToFloat(row["GR" + std::to_string(g)]);
        EXPECT_LE(sum, 100.05) << row["TITLE"];
    }
}

TEST_F(DeliveredTables, TheAnalysisOfAnOrdinaryDiet)
{
    TSNBrandel brandel;
    brandel.Generate(&ankety);
    auto rows = folder.rows("AnlsRpt");
    ASSERT_EQ(rows.size(), 21u);
    struct Expected {
        std::size_t row;
        const char* title;
        const char* value;
        const char* deficiency;
        const char* excess;
    };
    const Expected expected[] = {
        {0, "Белки, % энергии", "9", "менее 3%", "н/о"},            // 14.2 % against 13
        {1, "Жиры, % энергии", "17", "н/о", "50%"},                  // 35.0 % against 30
        {5, "Омега-3 жирные кислоты, % энергии", "-70", "более 98%", "н/о"},
        {12, "Кальций, мг", "-32", " 95%", "н/о"},                   // 678 mg
        {19, "Ниацин (витамин PP), мг", "0", "  4%", "н/о"},         // 19.9 mg: -0.5 %
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(rows[e.row]["R_INDEX"], std::to_string(e.row + 1));
        EXPECT_EQ(rows[e.row]["R_TITLE"], e.title);
        EXPECT_EQ(rows[e.row]["R_VALUE"], e.value) << e.title;
        EXPECT_EQ(rows[e.row]["R_RISK_NED"], e.deficiency) << e.title;
        EXPECT_EQ(rows[e.row]["R_RISK_IZB"], e.excess) << e.title;
    }
}

TEST_F(DeliveredTables, AnotherDbaseReaderReadsTheFiveWorkTables)
{
    TSNReport report;
    report.setStandard("Стандарт на 2100 ккал");
    report.Build(&ankety);
    TSNBrandel brandel;
    brandel.Generate(&ankety);
    const std::pair<const char*, std::size_t> tables[] = {
        {"report", 72}, {"chemrpt", 25}, {"brFreq", 10}, {"AnlsRpt", 21}, {"AnlsRptG", 4}};
    for (const auto& [table, count] : tables) {
        SCOPED_TRACE(table);
        std::string file = plat::findTableFile(folder.path().string(), std::string(table) + ".dbf");
        ASSERT_FALSE(file.empty());
        auto ours = folder.rows(table);
        auto theirs = readWithOgrinfo(folder.path() / std::filesystem::path(file).filename());
        ASSERT_EQ(ours.size(), count);
        ASSERT_EQ(theirs.size(), count);
        // GDAL drops the leading blanks of a text (" 74%" reads "74%").
        for (auto& row : ours)
            for (auto& [name, value] : row)
                value.erase(0, value.find_first_not_of(' ') == std::string::npos ? value.size() : value.find_first_not_of(' '));
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(theirs[i], ours[i]) << "row " << i + 1;
    }
}
