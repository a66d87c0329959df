// Nutrient sums over a nutrient table in a temporary plug-in folder.
#include <gtest/gtest.h>

#include "Definitions.h"
#include "PluginFolder.h"
#include "Snankety.h"
#include "Snchemistry2.h"
#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"

using namespace testsupport;

namespace {

class Chemistry : public ::testing::Test {
protected:
    // All three setters come before any sum; the test that sets only the table shows getValue then
    // gives -1.
    void bind(TSNChemistry2& chem)
    {
        chem.setFolder(folder.path().string());
        chem.setTable(g_ChemBaseTable);
        chem.setAnkety(&ankety);
    }
    PluginFolder folder;
    TSNAnkety ankety;
};

} // namespace

TEST_F(Chemistry, OneFoodTwoHundredGramsFourToSixTimesAWeek)
{
    folder.writeChemBase({{"CALORIES", {{1, 10.0}}}});
    // Class 4 counts as 260 times a year and a table figure is per 100 g, hence the factor 0.01.
    setAnswers(ankety, {{1, 200, 4}});
    TSNChemistry2 chem;
    bind(chem);
    // 200 x 0.01 x 10 x 260 / 365, rounded to a float.
    EXPECT_EQ(chem.getValue("CALORIES"), 14.246575f);
}

TEST_F(Chemistry, TheSumIsRoundedToAFloatAfterEveryFood)
{
    // Every food eaten, with contents that make the rounding after each
    // addition differ from a sum kept in double precision (3416.6025).
    std::map<int, double> content;
    std::vector<Answer> answers;
    for (int food = 1; food <= 72; ++food) {
        // Contents 1.50, 2.63, … rise per food while portions (30 to 100 g) and classes (1 to 7)
        // vary, so float rounding over 72 additions drifts from the double sum.
        content[food] = (37 + 113 * food) / 100.0;
        answers.push_back({food, 30 + 7 * (food % 11), food % 7 + 1});
    }
    folder.writeChemBase({{"PROTEIN", content}});
    setAnswers(ankety, answers);
    TSNChemistry2 chem;
    bind(chem);
    // The expected value is the float-accumulated result, not the float nearest 3416.6025.
    EXPECT_EQ(chem.getValue("PROTEIN"), 3416.601806640625f);
}

TEST_F(Chemistry, NothingEatenGivesZeroForEveryFieldAndGroup)
{
    folder.writeChemBase({{"CALORIES", {{1, 250.0}, {64, 157.0}}}, {"FAT", {{5, 12.0}}}});
    // Class 0 means not eaten, so every sum is 0 whatever the portion or content.
    setAnswers(ankety, {{1, 100, 0}, {5, 50, 0}, {64, 60, 0}});
    TSNChemistry2 chem;
    bind(chem);
    EXPECT_EQ(chem.getValue("CALORIES"), 0.0f);
    EXPECT_EQ(chem.getValue("FAT"), 0.0f);
    float groups[10];
    // Prefilling with -5 proves that CalcGroupValues writes all ten entries.
    std::fill(std::begin(groups), std::end(groups), -5.0f);
    ASSERT_TRUE(chem.CalcGroupValues("CALORIES", groups));
    for (float g : groups)
        EXPECT_EQ(g, 0.0f);
}

TEST_F(Chemistry, AnEmptyNutrientTableGivesZeroAndSuccess)
{
    // A header with no rows gives 0 and success, unlike the three-row table further down, which is
    // an error.
    folder.writeTable("ChemBase", "CALORIES:NUMBER\n");
    setAnswers(ankety, {{1, 100, 7}});
    TSNChemistry2 chem;
    bind(chem);
    EXPECT_EQ(chem.getValue("CALORIES"), 0.0f);
    float groups[10];
    ASSERT_TRUE(chem.CalcGroupValues("CALORIES", groups));
    EXPECT_EQ(groups[0], 0.0f);
}

TEST_F(Chemistry, EachFieldGetsItsOwnSumWhenAskedInARow)
{
    folder.writeChemBase({{"CALORIES", {{2, 200.0}}}, {"PROTEIN", {{2, 6.0}}}});
    setAnswers(ankety, {{2, 100, 6}});  // 100 g 1277 times a year
    TSNChemistry2 chem;
    bind(chem);
    float calories = chem.getValue("CALORIES");
    float protein = chem.getValue("PROTEIN");
    EXPECT_NEAR(calories, 100 * 2.0 * 1277 / 365, 1e-3);
    EXPECT_NEAR(protein, 100 * 0.06 * 1277 / 365, 1e-4);
    // The PROTEIN sum in between must leave no trace in a second CALORIES sum.
    EXPECT_EQ(chem.getValue("CALORIES"), calories);
}

TEST_F(Chemistry, GroupSumsLeaveOutFoodSixtyFourOnly)
{
    std::map<int, double> content;
    std::vector<Answer> answers;
    for (int food = 1; food <= 72; ++food) {
        content[food] = food;
        // Every food has content equal to its number and is eaten 50 g at class 3, 130 times a
        // year.
        answers.push_back({food, 50, 3});
    }
    folder.writeChemBase({{"IRON", content}});
    setAnswers(ankety, answers);
    TSNChemistry2 chem;
    bind(chem);
    float groups[10];
    ASSERT_TRUE(chem.CalcGroupValues("IRON", groups));
    float total = chem.getValue("IRON");
    double groupSum = 0;
    for (float g : groups)
        groupSum += g;
    // Food 64's share is 50 × 0.01 × 64 × 130 / 365 ≈ 11.40, the only gap between the ten groups
    // and the total.
    const double food64 = 50 * 0.01 * 64 * 130 / 365.0;
    EXPECT_NEAR(groupSum, total - food64, 1e-3);
    // Group 2 (potatoes) is foods 12 and 13; group 10 (alcohol) 69 to 72.
    EXPECT_NEAR(groups[1], 50 * 0.01 * (12 + 13) * 130 / 365.0, 1e-4);
    EXPECT_NEAR(groups[9], 50 * 0.01 * (69 + 70 + 71 + 72) * 130 / 365.0, 1e-4);
}

TEST_F(Chemistry, WithoutAQuestionnaireNothingIsComputed)
{
    folder.writeChemBase({{"CALORIES", {{1, 10.0}}}});
    TSNChemistry2 chem;
    chem.setTable(g_ChemBaseTable);
    // With no folder or questionnaire bound, getValue returns -1 and the Calc methods return
    // false, leaving their outputs untouched.
    EXPECT_EQ(chem.getValue("CALORIES"), -1.0f);
    float groups[10] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(chem.CalcGroupValues("CALORIES", groups));
    EXPECT_EQ(groups[0], 7.0f);
    float value = 3.0f;
    EXPECT_FALSE(chem.CalcValue("CALORIES", value));
    EXPECT_EQ(value, 3.0f);
}

TEST_F(Chemistry, RangeAndProductSumsReuseTheLastStatement)
{
    folder.writeChemBase({{"CALORIES", {{1, 100.0}, {2, 200.0}, {3, 300.0}}}, {"FAT", {{1, 1.0}, {2, 2.0}, {3, 3.0}}}});
    setAnswers(ankety, {{1, 100, 5}, {2, 100, 5}, {3, 100, 5}});
    TSNChemistry2 chem;
    bind(chem);
    chem.getValue("CALORIES");
    float value = 0;
    // Food indices are 0-based and a range is half-open: product 1 is food 2 (200), range 0 to 2
    // is foods 1 and 2 (100 + 200), and an end of 73 or a negative start is refused.
    ASSERT_TRUE(chem.CalcProductValue("CALORIES", 1, value));
    EXPECT_NEAR(value, 200 * 547 / 365.0, 1e-3);
    ASSERT_TRUE(chem.CalcValueRange("CALORIES", 0, 2, value));
    EXPECT_NEAR(value, 300 * 547 / 365.0, 1e-3);
    // Without a sum of FAT first, the open statement still reads CALORIES.
    ASSERT_TRUE(chem.CalcProductValue("CALORIES", 2, value));
    EXPECT_NEAR(value, 300 * 547 / 365.0, 1e-3);
    EXPECT_FALSE(chem.CalcValueRange("CALORIES", 0, 73, value)) << "past the 72 foods";
    EXPECT_FALSE(chem.CalcValueRange("CALORIES", -1, 2, value));
    // The open statement has no other column: another field is not read
    // from what the sums of CALORIES read.
    EXPECT_THROW(chem.CalcProductValue("FAT", 1, value), plat::DbError);
    // A sum of FAT reopens the statement for FAT, after which CALORIES can no longer be read from
    // it.
    EXPECT_NEAR(chem.getValue("FAT"), 6 * 547 / 365.0, 1e-4);
    ASSERT_TRUE(chem.CalcProductValue("FAT", 2, value));
    EXPECT_NEAR(value, 3 * 547 / 365.0, 1e-4);
    EXPECT_THROW(chem.CalcProductValue("CALORIES", 0, value), plat::DbError);
}

TEST_F(Chemistry, DatabaseErrorsReachTheCallerAndTheNextSumRetries)
{
    folder.writeChemBase({{"CALORIES", {{1, 100.0}}}});
    setAnswers(ankety, {{1, 100, 7}});
    TSNChemistry2 chem;
    bind(chem);
    EXPECT_THROW(chem.getValue("NO_SUCH"), plat::DbError);
    // The failed reopen left the re-query flag set, so even CalcValue builds
    // the statement for its own field.
    float value = 0;
    ASSERT_TRUE(chem.CalcValue("CALORIES", value));
    // Class 7 is 2555 times a year: 100 g × 0.01 × 100 × 2555 / 365 = 700.
    EXPECT_NEAR(value, 100 * 2555 / 365.0, 1e-2);
}

TEST_F(Chemistry, ATableShorterThanTheFoodListIsAnErrorNamingTheFood)
{
    // Three data rows, so the sum over the food list fails at food 4, the first food without a
    // row.
    folder.writeTable("ChemBase", "CALORIES:NUMBER\n1\n2\n3\n");
    setAnswers(ankety, {{1, 100, 7}});
    TSNChemistry2 chem;
    bind(chem);
    try {
        chem.getValue("CALORIES");
        FAIL() << "a sum over four foods of a three-row table";
    } catch (const plat::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("food 4"), std::string::npos) << e.what();
    }
}

TEST_F(Chemistry, AFrequencyClassOutsideTheTableIsRefused)
{
    folder.writeChemBase({{"CALORIES", {{1, 100.0}}}});
    // getAnswer takes a 0-based index, so index 5 is food 6, the food the error names; class 8 has
    // no entry in the frequency table.
    ankety.getAnswer(5)->setFrequency(8);
    TSNChemistry2 chem;
    bind(chem);
    try {
        chem.getValue("CALORIES");
        FAIL() << "class 8 has no times a year";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("food 6"), std::string::npos) << e.what();
    }
}
