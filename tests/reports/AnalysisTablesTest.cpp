// The analysis tables ANLSRPT and ANLSRPTG.
#include <gtest/gtest.h>

#include "PluginFolder.h"
#include "Snankety.h"
#include "Snbrandel.h"
#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"

using namespace testsupport;

namespace {

const char* kAnalysHeader =
    "ANALYS_R:NUMBER,FIELD_NAME:CHAR(10),TITLE:CHAR(40),FACTOR:NUMBER,PROIZV:NUMBER,OPT:NUMBER,"
    "RNED_98:NUMBER,RNED_50:NUMBER,RNED_3:NUMBER,RIZB_50:NUMBER\n";

class AnalysisTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Food 1: 700 kcal, 35 g protein, 70 mg vitamin C, 10.5 mg iron a
        // day when eaten 100 g five times a day or more (2555 times a year).
        folder.writeChemBase({{"CALORIES", {{1, 100}}}, {"PROTEIN", {{1, 5}}}, {"VITAM_C", {{1, 10}}}, {"IRON", {{1, 1.5}}}});
        folder.writeTable("Analys", std::string(kAnalysHeader) +
                                        "1,PROTEIN,\"Белки, % энергии\",1,4,13,8,10,12,-1\n"
                                        "0,FAT,\"Жиры, % энергии\",1,9,30,-1,-1,-1,30\n"
                                        "1,VITAM_C,\"Витамин C, мг\",1,0,100.7,60,75,90,2000\n"
                                        "1,IRON,\"Железо 'Fe', мкг/10\",10,0,99.9,-1,-1,-1,100\n");
    }
    PluginFolder folder;
    TSNAnkety ankety;
};

} // namespace

TEST(DeficiencyRisk, FallsLinearlyFromTheNinetyEightToTheThreePerCentLimit)
{
    struct Case {
        float value, r98, r50, r3;
        const char* text;
    };
    const Case cases[] = {
        {5, 10, 20, 40, "более 98%"},
        {10, 10, 20, 40, "более 98%"},
        {15, 10, 20, 40, " 74%"},
        {20, 10, 20, 40, " 50%"},
        {25, 10, 20, 40, " 38%"},  // 38.25
        {35, 10, 20, 40, " 15%"},  // 14.75
        {40, 10, 20, 40, "менее 3%"},
        {45, 10, 20, 40, "менее 3%"},
        {0, -1, 20, 40, "н/о"},
        {50, 10, 20, -1, "н/о"},
        {15, 10, -1, 40, " 32%"},  // a -1 in RNED_50 alone is a limit like any other
    };
    for (const Case& c : cases)
        EXPECT_EQ(SNDeficiencyRisk(c.value, c.r98, c.r50, c.r3), c.text)
            << c.value << " against " << c.r98 << "/" << c.r50 << "/" << c.r3;
}

TEST(ExcessRisk, OneStepAtTheFiftyPerCentLimit)
{
    EXPECT_EQ(SNExcessRisk(100.0f, 100.0f), "50%");
    EXPECT_EQ(SNExcessRisk(250.0f, 100.0f), "50%");
    EXPECT_EQ(SNExcessRisk(99.9f, 100.0f), "н/о");
    EXPECT_EQ(SNExcessRisk(5000.0f, -1.0f), "н/о");
}

TEST_F(AnalysisTables, OneRowPerAnalysedLineWithDeviationAndRisks)
{
    setAnswers(ankety, {{1, 100, 7}});
    TSNBrandel brandel;
    brandel.Generate(&ankety);
    auto rows = folder.rows("AnlsRpt");
    ASSERT_EQ(rows.size(), 3u);
    // Protein: 35 g x 4 kcal of 700 kcal = 20 % of the energy; 20 / 13 - 1.
    EXPECT_EQ(rows[0], (Row{{"R_INDEX", "1"}, {"R_TITLE", "Белки, % энергии"}, {"R_VALUE", "54"},
                            {"R_RISK_NED", "менее 3%"}, {"R_RISK_IZB", "н/о"}}));
    // Vitamin C: an optimum from 100 up to 101 shows no deviation; 70 mg
    // lies between the 98 % and 50 % limits: 98 - 10 x 48/15 = 66.
    EXPECT_EQ(rows[1], (Row{{"R_INDEX", "2"}, {"R_TITLE", "Витамин C, мг"}, {"R_VALUE", "0"},
                            {"R_RISK_NED", " 66%"}, {"R_RISK_IZB", "н/о"}}));
    // Iron x 10 = 105 against the optimum 99.9: +5 %, at the excess limit.
    EXPECT_EQ(rows[2], (Row{{"R_INDEX", "3"}, {"R_TITLE", "Железо 'Fe', мкг/10"}, {"R_VALUE", "5"},
                            {"R_RISK_NED", "н/о"}, {"R_RISK_IZB", "50%"}}));
}

TEST_F(AnalysisTables, WithoutEnergyEveryShareOfEnergyIsZero)
{
    folder.writeTable("Analys", std::string(kAnalysHeader) +
                                    "1,PROTEIN,\"Белки, % энергии\",1,4,13,8,10,12,-1\n"
                                    "1,PROTEIN,\"Белки, % энергии\",1,4,100.5,8,10,12,-1\n");
    TSNBrandel brandel;
    brandel.Generate(&ankety);
    auto rows = folder.rows("ANLSRPT");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["R_VALUE"], "-100");
    EXPECT_EQ(rows[0]["R_RISK_NED"], "более 98%");
    EXPECT_EQ(rows[1]["R_VALUE"], "0");
}

// Calories beyond the range of a 32-bit whole number (a portion of
// 2147483647 g) are compared with zero without overflow, and the shares of
// energy stay what they are for any portion.
TEST_F(AnalysisTables, HugeCaloriesAreGuardedAndTheSharesStay)
{
    setAnswers(ankety, {{1, 2147483647, 7}});
    TSNBrandel brandel;
    brandel.Generate(&ankety);
    auto rows = folder.rows("AnlsRpt");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["R_TITLE"], "Белки, % энергии");
    EXPECT_EQ(rows[0]["R_VALUE"], "54");
}

TEST_F(AnalysisTables, AZeroOptimumIsReportedNotDividedBy)
{
    folder.writeTable("Analys", std::string(kAnalysHeader) + "1,PROTEIN,\"Белки, г\",1,0,0,-1,-1,-1,-1\n");
    setAnswers(ankety, {{1, 100, 7}});
    TSNBrandel brandel;
    try {
        brandel.Generate(&ankety);
        FAIL() << "an optimum of 0";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Белки, г"), std::string::npos) << e.what();
    }
}

TEST_F(AnalysisTables, FoodGroupsAgainstTheirNorms)
{
    // Meat: 250 g 42 times a year = 28.77 g a day of 80; milk: 200 g 547
    // times a year = 299.73 g of 500; fish: 100 g 18 times a year plus
    // 50 g 130 times a year = 22.74 g of 40; no fruit or vegetables.
    setAnswers(ankety, {{46, 250, 2}, {58, 200, 5}, {64, 500, 7}, {54, 100, 1}, {55, 50, 3}});
    TSNBrandel brandel;
    brandel.Generate(&ankety);
    auto rows = folder.rows("AnlsRptG");
    ASSERT_EQ(rows.size(), 4u);
    const char* titles[] = {"Фрукты и овощи", "Молоко, кефир, творог", "Мясо", "Рыба"};
    const char* values[] = {"-100", "-40", "-64", "-43"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i]["R_INDEX"], std::to_string(i + 1));
        EXPECT_EQ(rows[i]["R_TITLE"], titles[i]);
        EXPECT_EQ(rows[i]["R_VALUE"], values[i]);
        EXPECT_EQ(rows[i]["R_RISK_NED"], "");
        EXPECT_EQ(rows[i]["R_RISK_IZB"], "");
    }
}

TEST_F(AnalysisTables, FruitAndVegetablesAreOneSumOverBothGroups)
{
    // 300 g of potatoes do not count; 250 g of cabbage and 250 g of apples
    // 547 times a year (374.66 g a day each) are 749.3 g of 400.
    setAnswers(ankety, {{12, 300, 5}, {16, 250, 5}, {27, 250, 5}});
    TSNBrandel brandel;
    brandel.Generate(&ankety);
    EXPECT_EQ(folder.rows("AnlsRptG").at(0)["R_VALUE"], "87");
}

TEST_F(AnalysisTables, EachGenerationReplacesBothTables)
{
    setAnswers(ankety, {{1, 100, 7}});
    TSNBrandel brandel;
    brandel.Generate(&ankety);
    brandel.Generate(&ankety);
    EXPECT_EQ(folder.rows("AnlsRpt").size(), 3u);
    EXPECT_EQ(folder.rows("AnlsRptG").size(), 4u);
}
