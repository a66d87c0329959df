// The base report's work tables REPORT, CHEMRPT and BRFREQ.
#include <gtest/gtest.h>

#include "Definitions.h"
#include "PluginFolder.h"
#include "ScopedPlatform.h"
#include "Snankety.h"
#include "SNModule.h"
#include "Snreport.h"
#include "platform/dbase/Database.h"

using namespace testsupport;

namespace {

// A standart table: TITLE and Q1C .. Q72C, one row per (title, grams per food).
std::string standartCsv(const std::vector<std::pair<std::string, std::map<int, std::string>>>& rows)
{
    // The header is a list of NAME:TYPE columns: TITLE followed by the 72 numeric columns Q1C to
    // Q72C, one for each food in order.
    std::string csv = "TITLE:CHAR(40)";
    for (int food = 1; food <= 72; ++food)
        csv += ",Q" + std::to_string(food) + "C:NUMBER";
    csv += "\n";
    // Each pair is a standard's title and the gram values keyed by food number, so a title may
    // appear more than once and tests can control which row comes first.
    for (const auto& [title, grams] : rows) {
        // The title is quoted so that a comma inside it does not split the field.
        csv += "\"" + title + "\"";
        for (int food = 1; food <= 72; ++food) {
            auto it = grams.find(food);
            // Any food missing from the map is written as 0, so an empty map gives a row of zeros;
            // values are text so that non-whole figures like 100.5 reach the table unchanged.
            csv += "," + (it == grams.end() ? std::string("0") : it->second);
        }
        csv += "\n";
    }
    return csv;
}

// Every test starts from a plug-in folder with a three-nutrient chem base, a standart table with
// columns but no rows, and a Base that reports only energy.
class ReportTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nutrient values are per 100 g of food: calories for foods 1, 12 and 64, SFA for foods 1
        // and 12, and ETHANOL for no food, so its totals come out zero.
        folder.writeChemBase({{"CALORIES", {{1, 100}, {12, 200}, {64, 150}}}, {"SFA", {{1, 2}, {12, 4}}}, {"ETHANOL", {}}});
        // With no rows, any standard title set later matches nothing.
        folder.writeTable("standart", standartCsv({}));
        // BASE_R 1 marks the only row that reaches CHEMRPT.
        folder.writeTable("Base", "BASE_R:NUMBER,FIELD_NAME:CHAR(10),TITLE:CHAR(40),FACTOR:NUMBER\n"
                                  "1,CALORIES,\"Энергия, ккал\",1\n");
    }
    PluginFolder folder;
    TSNAnkety ankety;
};

} // namespace

TEST_F(ReportTables, WithoutAStandardOnlyFoodsWithAPortionAreListed)
{
    // Only two of the three answers give rows; the figures trace as 150 × 547 / 365 = 224.79 for
    // R_AVG and 547 / 365 ≈ 1.50 for R_FREQ, written with the default comma separator.
    setAnswers(ankety, {{5, 150, 5}, {10, 0, 3}, {20, 80, 0}});
    TSNReport report;
    // With an empty standard, R_STAND and R_SUB stay empty text rather than zero.
    report.setStandard("");
    ASSERT_TRUE(report.Build(&ankety));
    auto rows = folder.rows("report");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["R_PRODUCT"], "Печенье, пряники");
    EXPECT_EQ(rows[0]["R_WEIGHT"], "150");
    EXPECT_EQ(rows[0]["R_FREQ"], "1,50");
    EXPECT_EQ(rows[0]["R_AVG"], "224,79");
    EXPECT_EQ(rows[0]["R_STAND"], "");
    EXPECT_EQ(rows[0]["R_SUB"], "");
    EXPECT_EQ(rows[1]["R_PRODUCT"], "Свекла, винегрет");
    EXPECT_EQ(rows[1]["R_FREQ"], "0,00");
    EXPECT_EQ(rows[1]["R_AVG"], "0,00");
}

TEST_F(ReportTables, AStandardTitleNoRowCarriesListsEveryFoodAgainstZero)
{
    setAnswers(ankety, {{5, 150, 5}, {72, 50, 2}});
    TSNReport report;
    // This title has no row in the fixture's empty standart table, yet all 72 foods are still
    // listed against a standard of 0.
    report.setStandard("Стандарт на 9999 ккал");
    report.Build(&ankety);
    auto rows = folder.rows("REPORT");
    ASSERT_EQ(rows.size(), 72u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["R_PRODUCT"], g_ProductNames[i]);
        EXPECT_EQ(rows[i]["R_STAND"], "0,00");
        // R_SUB is the average minus the standard, so against zero it equals R_AVG.
        EXPECT_EQ(rows[i]["R_SUB"], rows[i]["R_AVG"]);
    }
    // Row i is food i + 1; food 1 was not answered, so its weight is 0.
    EXPECT_EQ(rows[0]["R_WEIGHT"], "0");
    EXPECT_EQ(rows[4]["R_AVG"], "224,79");
    EXPECT_EQ(rows[71]["R_AVG"], "5,75");  // 50 x 42 / 365
}

TEST_F(ReportTables, TheFirstRowOfTheChosenStandardIsReadInWholeGrams)
{
    // Two rows carry the chosen title; only the first is read, so the 999 in the second never
    // shows.
    folder.writeTable("standart", standartCsv({{"Стандарт на 1800 ккал", {{5, "10"}}},
                                               {"Стандарт на 2100 ккал", {{5, "100.5"}, {6, "2.5"}, {7, "3.5"}}},
                                               {"Стандарт на 2100 ккал", {{5, "999"}}}}));
    setAnswers(ankety, {{5, 150, 5}});
    TSNReport report;
    report.setStandard("Стандарт на 2100 ккал");
    report.Build(&ankety);
    auto rows = folder.rows("report");
    ASSERT_EQ(rows.size(), 72u);
    // 224.79 − 100 = 124.79 gives R_SUB.
    EXPECT_EQ(rows[4]["R_STAND"], "100,00");  // 100.5 read as a whole number: halves to even
    EXPECT_EQ(rows[4]["R_SUB"], "124,79");
    EXPECT_EQ(rows[5]["R_STAND"], "2,00");
    // Food 6 has no answer: 0 − 2 = −2.00.
    EXPECT_EQ(rows[5]["R_SUB"], "-2,00");
    // 3.5 rounds half to even, to 4, while 2.5 goes to 2.
    EXPECT_EQ(rows[6]["R_STAND"], "4,00");
}

TEST_F(ReportTables, TheAverageIsAFloatOnlyWhenComparedWithAStandard)
{
    // 814 g x 547/365 is 1219.88496 in extended precision and 1219.88501
    // as a float.
    setAnswers(ankety, {{9, 814, 5}});
    TSNReport report;
    report.setStandard("");
    report.Build(&ankety);
    // Without a standard only food 9 is listed, so it is row 0.
    EXPECT_EQ(folder.rows("report").at(0)["R_AVG"], "1219,88");
    // The same report object is built again; the second Build replaces the first one's table.
    report.setStandard("Стандарт на 2100 ккал");
    report.Build(&ankety);
    // With a standard all 72 foods are listed, so food 9 is row 8.
    EXPECT_EQ(folder.rows("report").at(8)["R_AVG"], "1219,89");
}

TEST_F(ReportTables, NutrientRowsFollowBaseWithTotalsAndGroupShares)
{
    // SFA is listed twice with factors 1 and 0.5, and a title with a quote character checks that
    // such text reaches the table intact.
    folder.writeTable("Base", "BASE_R:NUMBER,FIELD_NAME:CHAR(10),TITLE:CHAR(40),FACTOR:NUMBER\n"
                              "1,CALORIES,\"Энергия, ккал\",1\n"
                              "0,PROTEIN,\"Белки, г\",1\n"
                              "0.5,FAT,\"Жиры, г\",1\n"
                              "1.5,SFA,\"НЖК, г\",1\n"
                              "1,SFA,\"НЖК, половина\",0.5\n"
                              "1,ETHANOL,\"Алкоголь 'этанол', г\",1\n");
    // Traced per day: food 1 gives 100 × 547/365 = 149.86 g and 149.86 kcal, food 12 gives 71.23 g
    // and 142.47 kcal, food 64 gives 11.51 g and 17.26 kcal, which sum to 309.59.
    setAnswers(ankety, {{1, 100, 5}, {12, 200, 3}, {64, 100, 2}});
    TSNReport report;
    report.BuildChemTable(&ankety);
    auto rows = folder.rows("chemrpt");
    ASSERT_EQ(rows.size(), 4u) << "BASE_R 0 and 0.5 (read as 0) are not reported";
    // Gathers the GR1 to GR10 columns of a row as text, in group order.
    auto shares = [](Row& row) {
        std::vector<std::string> v;
        for (int g = 1; g <= 10; ++g)
            v.push_back(row["GR" + std::to_string(g)]);
        return v;
    };
    // Groups 3 to 10 get no energy from the answered foods.
    const std::vector<std::string> none(8, "0,0");
    EXPECT_EQ(rows[0]["TITLE"], "Энергия, ккал");
    EXPECT_EQ(rows[0]["ALL_GR"], "309,59");
    auto energy = shares(rows[0]);
    // 149.86 / 309.59 ≈ 48.4 % for the group of food 1; 142.47 / 309.59 ≈ 46.0 % for the group of
    // food 12.
    EXPECT_EQ(energy[0], "48,4");
    EXPECT_EQ(energy[1], "46,0");  // short of 100: food 64 is in no group
    EXPECT_EQ(std::vector<std::string>(energy.begin() + 2, energy.end()), none);
    EXPECT_EQ(rows[1]["TITLE"], "НЖК, г");
    // SFA: 149.86 × 2/100 + 71.23 × 4/100 = 3.00 + 2.85 = 5.85, and half of that is 2.92.
    EXPECT_EQ(rows[1]["ALL_GR"], "5,85");
    EXPECT_EQ(rows[2]["TITLE"], "НЖК, половина");
    EXPECT_EQ(rows[2]["ALL_GR"], "2,92");
    EXPECT_EQ(shares(rows[2]), shares(rows[1])) << "a factor scales the total and the groups alike";
    EXPECT_EQ(shares(rows[1])[0], "51,3");
    EXPECT_EQ(rows[3]["TITLE"], "Алкоголь 'этанол', г");
    // A nutrient with no values gives a total of 0,00 and a 0,0 share in every group.
    EXPECT_EQ(rows[3]["ALL_GR"], "0,00");
    EXPECT_EQ(shares(rows[3]), std::vector<std::string>(10, "0,0"));
}

TEST_F(ReportTables, ABaseWithoutReportedRowsGivesAnEmptyNutrientTable)
{
    folder.writeTable("Base", "BASE_R:NUMBER,FIELD_NAME:CHAR(10),TITLE:CHAR(40),FACTOR:NUMBER\n"
                              "0,CALORIES,\"Энергия, ккал\",1\n");
    setAnswers(ankety, {{1, 100, 5}});
    TSNReport report;
    report.BuildChemTable(&ankety);
    // CHEMRPT is still created when Base reports nothing; it just has no rows.
    EXPECT_TRUE(folder.hasTableFile("chemrpt.dbf"));
    EXPECT_TRUE(folder.rows("chemrpt").empty());
}

TEST_F(ReportTables, GroupFrequenciesAreTimesADaySummedPerReportGroup)
{
    // Food 64 has no report group and food 69 is answered with a zero portion.
    setAnswers(ankety, {{12, 100, 5}, {13, 100, 3}, {64, 100, 7}, {69, 0, 2}});
    TSNReport report;
    report.Build(&ankety);
    auto rows = folder.rows("brFreq");
    // BRFREQ always holds one row for each of the 10 report groups, in g_ReportGroupNames order.
    ASSERT_EQ(rows.size(), 10u);
    for (int g = 0; g < 10; ++g)
        EXPECT_EQ(rows[static_cast<std::size_t>(g)]["GROUP_NAME"], g_ReportGroupNames[g]);
    // The first group has no answered food.
    EXPECT_EQ(rows[0]["FREQ"], "0,00");
    EXPECT_EQ(rows[1]["FREQ"], "1,85");  // 547/365 + 130/365
    EXPECT_EQ(rows[9]["FREQ"], "0,12");  // 42/365, whatever the portion
    for (int g : {2, 3, 4, 5, 6, 7, 8})
        EXPECT_EQ(rows[static_cast<std::size_t>(g)]["FREQ"], "0,00") << "food 64 belongs to no group";
}

TEST_F(ReportTables, NumberTextsFollowTheDecimalSeparatorOfTheSettings)
{
    plat::FormatSettings pointSettings = plat::formatSettings();
    pointSettings.decimalSeparator = '.';
    // The separator override lasts only for this scope, so other tests keep the default comma.
    ScopedFormatSettings point(pointSettings);
    folder.writeTable("Base", "BASE_R:NUMBER,FIELD_NAME:CHAR(10),TITLE:CHAR(40),FACTOR:NUMBER\n"
                              "1,CALORIES,\"Энергия, ккал\",1\n"
                              "1,ETHANOL,\"Алкоголь, г\",1\n");
    setAnswers(ankety, {{1, 100, 5}, {12, 200, 3}, {64, 100, 2}});
    TSNReport report;
    report.Build(&ankety);
    // 547 / 365 written with a point.
    EXPECT_EQ(folder.rows("report").at(0)["R_FREQ"], "1.50");
    auto chem = folder.rows("chemrpt");
    EXPECT_EQ(chem.at(0)["ALL_GR"], "309.59");
    EXPECT_EQ(chem.at(0)["GR1"], "48.4");
    // A zero share is written with the same separator, so that the report
    // can read it back under these settings.
    EXPECT_EQ(chem.at(1)["GR1"], "0.0");
    // The global connection reads CHEMRPT back as numbers, which works only if each text uses the
    // separator of the current settings.
    plat::DbQuery query(g_pConnection);
    query.setSql("select * from chemrpt");
    query.open();
    query.next();
    // GR10 of the first row is zero, since food 64 is in no group.
    EXPECT_EQ(query.fieldByName("GR10").asFloat(), 0.0);
}

TEST_F(ReportTables, EachBuildReplacesTheTables)
{
    setAnswers(ankety, {{5, 150, 5}, {6, 100, 4}});
    TSNReport report;
    report.Build(&ankety);
    // Setting food 5's portion to 0 removes it from REPORT on the next Build.
    ankety.getAnswer(5)->setPortion(0);
    report.Build(&ankety);
    EXPECT_EQ(folder.rows("report").size(), 1u);
    // CHEMRPT keeps one row per reported Base row, and BRFREQ keeps 10 rows, however the answers
    // change.
    EXPECT_EQ(folder.rows("chemrpt").size(), 1u);
    EXPECT_EQ(folder.rows("brfreq").size(), 10u);
}

TEST_F(ReportTables, AMissingInputTableReachesTheCaller)
{
    // The error from the missing table is not caught inside Build; it reaches the test as
    // plat::DbError.
    std::filesystem::remove(folder.path() / "standart.dbf");
    setAnswers(ankety, {{5, 150, 5}});
    TSNReport report;
    EXPECT_THROW(report.Build(&ankety), plat::DbError);
    // BuildChemTable reads Base, so removing that file makes it fail in the same way.
    std::filesystem::remove(folder.path() / "Base.dbf");
    EXPECT_THROW(report.BuildChemTable(&ankety), plat::DbError);
}
