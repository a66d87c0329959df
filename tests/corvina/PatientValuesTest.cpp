// The patient values: age, expenditure band, energy excess and shares,
// vitamin A and the daily intakes, over a nutrient table in a temporary
// plug-in folder.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CorvinaTestSupport.h"
#include "Definitions.h"
#include "ScopedPlatform.h"
#include "Snchemistry2.h"
#include "platform/core/Errors.h"
#include "snPatientValues.h"

using namespace corvinatest;
using testsupport::ScopedClock;

// The clock is set to each case's today before CalcAge runs. A birth on 15 June 1980 counts 29 on
// 16 June 2010 and 30 only from 17 June. A birth 366 days back counts 0 and one 367 days back
// counts 1. A birth today, yesterday or in the future gives -1.
TEST(CalcAge, WholeYearsAsTheReportsCountThem)
{
    struct Case {
        plat::TDateTime today, birth;
        int age;
    };
    const Case cases[] = {
        {date(2010, 6, 16), date(2010, 6, 16), -1},             // born today
        {date(2010, 6, 16), date(2010, 6, 15), -1},
        {date(2010, 6, 16), date(2010, 6, 16) - 366, 0},
        {date(2010, 6, 16), date(2010, 6, 16) - 367, 1},
        {date(2010, 6, 16), date(1980, 6, 15), 29},
        {date(2010, 6, 17), date(1980, 6, 15), 30},
        {date(2010, 6, 16), date(2011, 1, 1), -1},              // in the future
    };
    for (const Case& c : cases) {
        // Pins the time CalcAge reads to c.today for this iteration only.
        ScopedClock clock(c.today);
        EXPECT_EQ(CalcAge(c.birth), c.age) << c.birth << " on " << c.today;
    }
}

// Truncation is toward zero, so -18.56 gives -18 and -0.9 gives 0. Values beyond the int32 range
// clamp to INT32_MAX or INT32_MIN, and NaN gives 0.
TEST(SNTrunc, DropsTheFractionTowardZeroWithinTheIntegerRange)
{
    struct Case {
        long double value;
        int32_t result;
    };
    const Case cases[] = {
        {2121.43L, 2121}, {-18.56L, -18}, {-0.9L, 0}, {0.6L, 0}, {2147483647.9L, 2147483647},
        {1e30L, INT32_MAX}, {-1e30L, INT32_MIN}, {-2147483648.5L, INT32_MIN}, {NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SNTrunc(c.value), c.result) << static_cast<double>(c.value);
}

namespace {

// Members are built in declaration order: folder, ankety, clock, chem. So the folder and
// questionnaire exist before the constructor body hands them to chem. The clock is fixed at 1 June
// 2010, which makes a 1965 birth 45 years old and a 1995 birth under 18.
class PatientValues : public ::testing::Test {
protected:
    PatientValues() : clock(date(2010, 6, 1))
    {
        // The nutrient table is read from the temporary plug-in folder, so each test's intakes
        // stay inside that folder.
        chem.setFolder(folder.path().string());
        chem.setTable(g_ChemBaseTable);
        chem.setAnkety(&ankety);
    }

    testsupport::PluginFolder folder;
    TestAnkety ankety;
    ScopedClock clock;
    TSNChemistry2 chem;
};

} // namespace

// Each band edge is the weekly mean of work-day and weekend needs, truncated. The mean is the
// truncated midpoint of the already truncated edges: (2373 + 2940) / 2 = 2656.5 gives 2656, while
// the unrounded edges would give 2657. For 1730, 1.9f is slightly below 1.9, so (1.9f x 1730 x 5 +
// 1.2f x 1730 x 2) / 7 comes out just under 2941 and truncates to 2940.
TEST_F(PatientValues, ExpenditureBandIsTheWeeklyMeanOfTheUnroundedDailyNeeds)
{
    struct Case {
        const char* sex;
        const char* birth;
        const char* weight;
        float work, weekend;
        int down, up, mean;
    };
    const Case cases[] = {
        // Band 1232 / 1456: (1.5 x 1232 x 5 + 1.2 x 1232 x 2) / 7 = 1742.4.
        {"Ж", "01.01.1965", "60", 1.5f, 1.2f, 1742, 2059, 1900},
        // Band 1396 / 1730: the daily needs kept unrounded give 2940 (the
        // filter's float-rounded needs give 2941).
        {"М", "01.01.1965", "60", 1.9f, 1.2f, 2373, 2940, 2656},
        // Band 1593 / 1905.
        {"М", "01.01.1985", "70", 1.4f, 1.1f, 2093, 2503, 2298},
        // No band: under 18, or no sex letter.
        {"М", "01.01.1995", "70", 1.5f, 1.2f, 0, 0, 0},
        {"", "01.01.1965", "70", 1.5f, 1.2f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestAnkety person;
        person.setPerson(c.sex, c.birth, c.weight, "170", c.work, c.weekend);
        // The person passed here, not the fixture's questionnaire bound to chem, supplies the sex,
        // age, weight and activity factors for the band.
        TSNPatientValues values(&chem, &person);
        EXPECT_EQ(values.getEnergPotrDown(), c.down) << c.sex << " " << c.birth << " " << c.weight;
        EXPECT_EQ(values.getEnergPotrUp(), c.up) << c.sex << " " << c.birth << " " << c.weight;
        EXPECT_EQ(values.getEnergPotr(), c.mean) << c.sex << " " << c.birth << " " << c.weight;
    }
}

// The excess is the intake as a percentage of the band mean, minus 100, truncated toward zero.
// With no band the mean is 0 and the excess is reported as 0, not a division result.
TEST_F(PatientValues, EnergyExcessTruncatesTowardZero)
{
    struct Case {
        const char* sex;
        double calories;
        int excess;
    };
    const Case cases[] = {
        {"Ж", 1547.0, -18},   // mean 1900: 81.42 - 100 = -18.58
        {"Ж", 2300.0, 21},    // 121.05 - 100
        {"Ж", 1900.0, 0},
        {"Ж", 0.0, -100},
        {"", 2300.0, 0},      // no band, mean 0
    };
    for (const Case& c : cases) {
        TestAnkety person;
        person.setPerson(c.sex, "01.01.1965", "60", "170", 1.5f, 1.2f);
        // Binds the chemistry to the same questionnaire the intakes are written for, so the
        // calorie sum comes from this case's values.
        chem.setAnkety(&person);
        setDailyIntakes(folder, person, {{"CALORIES", c.calories}});
        TSNPatientValues values(&chem, &person);
        EXPECT_EQ(values.getCaloriesExcess(), c.excess) << c.calories;
    }
}

// The shares count 9 kcal per gram of fat and saturated fat and 4 kcal per gram of added sugar,
// truncated. For example, 20 g x 9 / 2100 kcal = 8.57 % gives 8. Below 1 kcal every share is 0, so
// 0.6 kcal yields no shares. At exactly 1 kcal, 0.5 g of fat gives 450 %.
TEST_F(PatientValues, SharesOfTheEnergyIntake)
{
    struct Case {
        double calories, fat, sfa, adsug;
        int fatShare, sfaShare, adsugShare;
    };
    const Case cases[] = {
        {2100.0, 70.0, 20.0, 50.0, 30, 8, 9},   // 30.0, 8.57, 9.52
        {1000.0, 50.0, 15.0, 40.0, 45, 13, 16}, // 45.0, 13.5, 16.0
        {0.6, 70.0, 20.0, 50.0, 0, 0, 0},       // under 1 kcal: no shares
        {1.0, 0.5, 0.0, 0.25, 450, 0, 100},     // 1 kcal is enough
    };
    for (const Case& c : cases) {
        setDailyIntakes(folder, ankety, {{"CALORIES", c.calories}, {"FAT", c.fat}, {"SFA", c.sfa}, {"ADSUG", c.adsug}});
        TSNPatientValues values(&chem, &ankety);
        EXPECT_EQ(values.getFatPercent(), c.fatShare) << c.calories;
        EXPECT_EQ(values.getSfaPercent(), c.sfaShare) << c.calories;
        EXPECT_EQ(values.getAdsugPercent(), c.adsugShare) << c.calories;
    }
}

// Each column gets a distinct value, so a getter reading a neighbour's column would fail.
TEST_F(PatientValues, EachIntakeReadsItsOwnColumn)
{
    const std::map<std::string, double> intakes = {
        {"CALORIES", 2200.0}, {"FAT", 71.0}, {"SFA", 22.0}, {"ADSUG", 40.0}, {"VITAM_B1", 1.25},
        {"VITAM_B2", 1.5}, {"VITAM_C", 64.0}, {"NIACIN", 17.0}, {"CALCIUM", 820.0}, {"CHOL", 310.0},
        {"VITAM_A", 0.5}, {"BETACARO", 2.0},
    };
    setDailyIntakes(folder, ankety, intakes);
    TSNPatientValues values(&chem, &ankety);
    const std::pair<const char*, std::function<float()>> getters[] = {
        {"CALORIES", [&] { return values.getCalories(); }}, {"FAT", [&] { return values.getFat(); }},
        {"SFA", [&] { return values.getSfa(); }},           {"ADSUG", [&] { return values.getAdsug(); }},
        {"VITAM_B1", [&] { return values.getVitamB1(); }},  {"VITAM_B2", [&] { return values.getVitamB2(); }},
        {"VITAM_C", [&] { return values.getVitamC(); }},    {"NIACIN", [&] { return values.getNiacin(); }},
        {"CALCIUM", [&] { return values.getCalcium(); }},   {"CHOL", [&] { return values.getChol(); }},
    };
    // Exact float equality holds because each getter returns the stored intake converted to float
    // once.
    for (const auto& [column, getter] : getters)
        EXPECT_EQ(getter(), static_cast<float>(intakes.at(column))) << column;
    // (2 / 6 + 0.5) x 1000
    EXPECT_NEAR(static_cast<double>(values.getVitamA()), 833.3333333333, 1e-9);
}

// 1000 / 6 has no exact float value. The long double result differing from its float rounding
// shows the getter keeps more precision than a float.
TEST_F(PatientValues, VitaminAIsNotRoundedToAFloat)
{
    setDailyIntakes(folder, ankety, {{"VITAM_A", 0.0}, {"BETACARO", 1.0}});
    TSNPatientValues values(&chem, &ankety);
    long double vitamA = values.getVitamA();
    EXPECT_NEAR(static_cast<double>(vitamA), 1000.0 / 6.0, 1e-11);
    EXPECT_NE(vitamA, static_cast<long double>(static_cast<float>(vitamA)));
}

TEST_F(PatientValues, AnIntakeThatCannotBeComputedEntersAsMinusOne)
{
    setDailyIntakes(folder, ankety, {{"CALORIES", 2100.0}});
    // Without a questionnaire every nutrient sum comes back as -1, and the getters pass that value
    // on as the intake.
    TSNChemistry2 unbound;  // no questionnaire: every sum is -1
    unbound.setTable(g_ChemBaseTable);
    TSNPatientValues values(&unbound, &ankety);
    // Calories and cholesterol both read -1.
    EXPECT_EQ(values.getCalories(), -1.0f);
    EXPECT_EQ(values.getChol(), -1.0f);
    // -1 kcal is not below 1 kcal after truncation: shares of -1 g over -1 kcal.
    EXPECT_EQ(values.getFatPercent(), 900);
}

// 65 / 1.70² = 22.49135. An empty height gives an index of 0 rather than a division by zero.
TEST_F(PatientValues, BodyMassIndexOfHeightAndWeight)
{
    ankety.setPerson("Ж", "01.01.1965", "65", "170", 1.0f, 1.0f);
    EXPECT_EQ(TSNPatientValues(&chem, &ankety).getImt(), 22.49135f);
    TestAnkety noHeight;
    noHeight.setPerson("Ж", "01.01.1965", "65", "", 1.0f, 1.0f);
    EXPECT_EQ(TSNPatientValues(&chem, &noHeight).getImt(), 0.0f);
}

// Construction with a null questionnaire or chemistry throws plat::Error. The message names the
// member that is missing.
TEST_F(PatientValues, AMissingQuestionnaireOrNutrientSumIsReported)
{
    try {
        TSNPatientValues values(&chem, nullptr);
        FAIL() << "no error";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("m_pAnkety"), std::string::npos) << e.what();
    }
    try {
        TSNPatientValues values(nullptr, &ankety);
        FAIL() << "no error";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("m_pChem"), std::string::npos) << e.what();
    }
}
