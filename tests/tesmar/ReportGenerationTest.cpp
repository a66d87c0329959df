// What the base report sends to its server for one questionnaire: the
// personal values, the rows of the work tables, the include flags and the
// preview or print request, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Definitions.h"
#include "RegionalSettings.h"
#include "SNModule.h"
#include "Snbasereport.h"
#include "TesmarModule.h"
#include "TesmarTestSupport.h"
#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"
#include "platform/ui/MessageBox.h"

using namespace tesmartest;
using Calls = std::vector<std::string>;

namespace {

// Each test gets a fresh PluginScope, a questionnaire with work coefficient 1.5 and weekend
// coefficient 1.25 holding kWoman and her two foods, and a report loaded with it. Members are
// built in declaration order, so the folder and the recording server exist before the
// questionnaire and the report, and are destroyed after them.
class ReportGeneration : public ::testing::Test {
protected:
    // These coefficients are the setWorkCoef(1.5) and setWeekendCoef(1.25) of
    // kWomansPersonalValues and the factors of its four energy needs.
    ReportGeneration() : ankety(1.5f, 1.25f)
    {
        fill(ankety, kWoman);
        answerWomansFoods(ankety);
        report.loadAnkety(&ankety);
    }

    // The calls that the rows of a work table must have produced, read
    // from the table the plug-in left in its folder.
    Calls frequencyCalls()
    {
        Calls calls;
        // The rows are read when this is called, so the expected calls follow whatever the plug-in
        // last wrote into brFreq.
        auto rows = scope.folder.rows("brFreq");
        // The count goes first, then one setFreq per row with its zero-based index in table order.
        // Each number passes through tableFloat and then f, so it matches the recording server's
        // text of the float the plug-in sends.
        calls.push_back("setFreqCount(" + std::to_string(rows.size()) + ")");
        for (size_t i = 0; i < rows.size(); ++i)
            calls.push_back("setFreq(" + std::to_string(i) + ", " + q(rows[i]["GROUP_NAME"]) + ", "
                            + f(tableFloat(rows[i]["FREQ"])) + ")");
        return calls;
    }
    // Each chemrpt row gives one setChem with ALL_GR and TITLE, followed by ten setChemGroup calls
    // for the columns GR1 to GR10 under the indices 0 to 9. For example, group index 3 is read
    // from GR4.
    Calls nutrientCalls()
    {
        Calls calls;
        auto rows = scope.folder.rows("chemrpt");
        calls.push_back("setChemCount(" + std::to_string(rows.size()) + ")");
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::string row = std::to_string(i);
            calls.push_back("setChem(" + row + ", " + f(tableFloat(rows[i]["ALL_GR"])) + ", " + q(rows[i]["TITLE"])
                            + ")");
            // Exactly ten group columns per row are expected, so a row yields 11 calls.
            for (int g = 0; g < 10; ++g)
                calls.push_back("setChemGroup(" + row + ", " + std::to_string(g) + ", "
                                + f(tableFloat(rows[i]["GR" + std::to_string(g + 1)])) + ")");
        }
        return calls;
    }
    // One setAnalys per AnlsRpt row, taking R_TITLE and R_VALUE, after the count.
    Calls analysisCalls()
    {
        Calls calls;
        auto rows = scope.folder.rows("AnlsRpt");
        calls.push_back("setAnalysCount(" + std::to_string(rows.size()) + ")");
        for (size_t i = 0; i < rows.size(); ++i)
            calls.push_back("setAnalys(" + std::to_string(i) + ", " + q(rows[i]["R_TITLE"]) + ", "
                            + f(tableFloat(rows[i]["R_VALUE"])) + ")");
        return calls;
    }

    // Declared first so it is built before, and destroyed after, the questionnaire and the report
    // that use its folder and server.
    PluginScope scope;
    TestAnkety ankety;
    TSNBaseReport report;
};

// The left operand is taken by value and extended, so sums such as kWomansPersonalValues + foods
// leave the named constants unchanged.
Calls operator+(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first 18 calls for kWoman, in the order sent. Later tests rely on index 4 being setMale and
// index 14 being setEnergPotrWorkUp. setImt is 65 / 1.7², which is 65 / 2.89 = 22.49135. setMale
// is 0 because her sex is "Ж".
const Calls kWomansPersonalValues = {
    "setNum(305)",
    "setBirthDate(\"10.03.1968\")",
    "setFIO(\"Смирнова Ольга Петровна\")",
    "setDateOpr(\"18.06.2013\")",
    "setMale(0)",
    "setHeight(170)",
    "setWeight(65)",
    "setBedro(104)",
    "setTalia(80)",
    "setImt(" + f(22.49135f) + ")",
    "setWorkCoef(1.5)",
    "setWeekendCoef(1.25)",
    // Basal metabolism 1273.5 to 1497.5, truncated.
    "setOsnObmenDown(1273)",
    "setOsnObmenUp(1497)",
    // 1.5 x 1497.5, 1.5 x 1273.5, 1.25 x 1497.5, 1.25 x 1273.5, truncated.
    "setEnergPotrWorkUp(2246)",
    "setEnergPotrWorkDown(1910)",
    "setEnergPotrWeekendUp(1871)",
    "setEnergPotrWeekendDown(1591)",
};

// Eight closing calls for the default object: every section shown except the standard, then the
// request. Index 6 (the standard flag) and index 7 (the request) are replaced where a test needs
// it.
const Calls kAllSectionsPreview = {
    "setShowAntropometry(1)", "setShowEnergy(1)", "setShowFood(1)",   "setShowFrequency(1)",
    "setShowChemistry(1)",    "setShowAnalys(1)", "setShowStandard(0)", "Preview()",
};

} // namespace

TEST_F(ReportGeneration, APreviewSendsTheQuestionnaireAndEveryTableRowInOrder)
{
    // Preview returns 0 when it succeeds.
    EXPECT_EQ(report.Preview(), 0);

    // With no standard chosen, only the answered foods are sent. Indices 4 and 45 are answers 5
    // and 46 of answerWomansFoods.
    const Calls foods = {
        "setProductCount(2)",
        "setProduct(0, " + q(g_ProductNames[4]) + ", " + f(224.79f) + ")",
        "setProduct(1, " + q(g_ProductNames[45]) + ", " + f(35.62f) + ")",
    };
    const Calls expected =
        kWomansPersonalValues + foods + frequencyCalls() + nutrientCalls() + analysisCalls() + kAllSectionsPreview;
    EXPECT_EQ(baseCalls(*scope.recorder), expected);
    // The delivered tables: ten report groups, the 25 reported nutrients,
    // analysed lines.
    EXPECT_EQ(scope.folder.rows("brFreq").size(), 10u);
    EXPECT_EQ(scope.folder.rows("chemrpt").size(), 25u);
    EXPECT_FALSE(scope.folder.rows("AnlsRpt").empty());
    EXPECT_TRUE(report.m_bTablesBuilt);
    // A successful run shows no message box.
    EXPECT_TRUE(scope.boxes.boxes().empty());
}

TEST_F(ReportGeneration, WithAStandardEveryFoodGoesWithTheStandardsGramsUnderThatStandardsTitle)
{
    report.m_strStandard = "Стандарт на 1800 ккал";
    // With a standard set, all 72 products go out, with zero grams for those not answered,
    // followed by the standard's title and its grams.
    EXPECT_EQ(report.Print(), 0);

    plat::DbQuery standard(g_pConnection);
    standard.setSql("select * from standart where TITLE = 'Стандарт на 1800 ккал'");
    standard.open();
    // The title must match exactly one row of standart for the expected grams to be read from it.
    ASSERT_EQ(standard.recordCount(), 1);

    Calls foods = {"setProductCount(72)"};
    for (int i = 0; i < 72; ++i) {
        const float avg = i == 4 ? 224.79f : i == 45 ? 35.62f : 0.0f;
        foods.push_back("setProduct(" + std::to_string(i) + ", " + q(g_ProductNames[i]) + ", " + f(avg) + ")");
    }
    foods.push_back("setStandardTitle(\"Стандарт на 1800 ккал\")");
    for (int i = 0; i < 72; ++i) {
        // Product i takes its grams from column "Q(i+1)C", so product 0 reads Q1C and product 71
        // reads Q72C. The integer is turned into a float so that f writes it as the server does.
        const int grams = standard.fieldByName("Q" + std::to_string(i + 1) + "C").asInteger();
        foods.push_back("setProductStandard(" + std::to_string(i) + ", " + f(static_cast<float>(grams)) + ")");
    }
    Calls ending = kAllSectionsPreview;
    // The standard flag becomes 1 and the request becomes Print(), at indices 6 and 7 of the
    // closing calls.
    ending[6] = "setShowStandard(1)";
    ending[7] = "Print()";
    EXPECT_EQ(baseCalls(*scope.recorder),
              kWomansPersonalValues + foods + frequencyCalls() + nutrientCalls() + analysisCalls() + ending);
}

TEST_F(ReportGeneration, TheIncludeFlagsGoOutAsTheObjectHoldsThem)
{
    report.m_bShowAntropometry = false;
    report.m_bShowFood = false;
    report.m_bShowAnalys = false;
    report.Preview();
    Calls calls = baseCalls(*scope.recorder);
    // Only the last eight calls are compared: the seven flags and the request.
    ASSERT_GE(calls.size(), 8u);
    EXPECT_EQ(Calls(calls.end() - 8, calls.end()),
              (Calls {"setShowAntropometry(0)", "setShowEnergy(1)", "setShowFood(0)", "setShowFrequency(1)",
                      "setShowChemistry(1)", "setShowAnalys(0)", "setShowStandard(0)", "Preview()"}));
}

TEST_F(ReportGeneration, OnlyTheSexLetterMGivesAMan)
{
    const struct {
        const char* sex;
        const char* male;
    } cases[] = {{"М", "setMale(1)"}, {"Ж", "setMale(0)"}, {"", "setMale(0)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sex);
        Person person = kWoman;
        person.sex = c.sex;
        TestAnkety other(1.5f, 1.25f);
        fill(other, person);
        report.loadAnkety(&other);
        // Clearing the recorder leaves only this iteration's Generate calls, so index 4 is this
        // person's setMale.
        scope.recorder->clear();
        report.Generate();
        Calls calls = baseCalls(*scope.recorder);
        ASSERT_GT(calls.size(), 5u);
        EXPECT_EQ(calls[4], c.male);
    }
}

TEST_F(ReportGeneration, AnEnergyNeedIsRoundedToAFloatBeforeItIsTruncated)
{
    // A working-day coefficient whose exact product with the upper bound
    // 1497.5 lies just below a whole number that its float rounding reaches.
    int32_t whole = 0;
    const float coefficient = coefficientJustBelowWhole(1497.5f, whole);
    // The weekend coefficient of 1.0 leaves only the working-day product under test.
    ankety.setCoefficients(coefficient, 1.0f);
    report.Generate();
    Calls calls = baseCalls(*scope.recorder);
    ASSERT_GT(calls.size(), 14u);
    // Index 14 is setEnergPotrWorkUp. Truncating the float product gives whole, while truncating
    // the exact product would give whole - 1.
    EXPECT_EQ(calls[14], "setEnergPotrWorkUp(" + std::to_string(whole) + ")");
}

TEST_F(ReportGeneration, ASecondPreviewRebuildsOnlyTheAnalysisUnlessTheTablesWereMarkedStale)
{
    report.Preview();
    const auto firstFoods = scope.folder.rows("report");
    const auto firstAnalysis = scope.folder.rows("AnlsRpt");

    // Meat every day: the foods and nutrients stay as built, the analysis follows.
    ankety.getAnswer(46 - 1)->setFrequency(7);
    scope.recorder->clear();
    report.Preview();
    const Calls second = baseCalls(*scope.recorder);
    EXPECT_EQ(scope.folder.rows("report"), firstFoods);
    EXPECT_NE(scope.folder.rows("AnlsRpt"), firstAnalysis);
    ASSERT_GT(second.size(), 20u);
    // Indices 18 to 20 are the three food calls that follow the 18 personal values. The second
    // product still shows its first-run grams because the food table was not rebuilt.
    EXPECT_EQ(second[18], "setProductCount(2)");
    EXPECT_EQ(second[20], "setProduct(1, " + q(g_ProductNames[45]) + ", " + f(35.62f) + ")");
    // The foods sent are spliced in as received; the frequency, nutrient and analysis calls are
    // recomputed from the tables as they stand after the second run.
    EXPECT_EQ(second, kWomansPersonalValues + Calls(second.begin() + 18, second.begin() + 21) + frequencyCalls()
                          + nutrientCalls() + analysisCalls() + kAllSectionsPreview);

    // Once marked stale (a new standard in the dialog) they are built again.
    report.m_bTablesBuilt = false;
    scope.recorder->clear();
    report.Preview();
    const Calls third = baseCalls(*scope.recorder);
    ASSERT_GT(third.size(), 20u);
    // Once the tables are marked stale, the beef row carries the grams for the new frequency.
    EXPECT_EQ(third[20], "setProduct(1, " + q(g_ProductNames[45]) + ", " + f(700.0f) + ")");
}

TEST_F(ReportGeneration, WithoutAQuestionnaireOnlyTheFlagsAndTheRequestAreSent)
{
    // No questionnaire is loaded into this report.
    TSNBaseReport empty;
    EXPECT_FALSE(empty.Generate());
    // Preview still sends the flags and the request. It writes neither report.dbf nor AnlsRpt.dbf
    // and leaves m_bTablesBuilt false.
    empty.Preview();
    EXPECT_EQ(baseCalls(*scope.recorder), kAllSectionsPreview);
    EXPECT_FALSE(scope.folder.hasTableFile("report.dbf"));
    EXPECT_FALSE(scope.folder.hasTableFile("AnlsRpt.dbf"));
    EXPECT_FALSE(empty.m_bTablesBuilt);
}

TEST_F(ReportGeneration, AMissingServerIsAssertedAndNeverCalled)
{
    // With the server released, the plug-in has no server to call.
    g_cptrReport.reset();
    struct Case {
        int answer;
        bool raises;
    };
    // On the assertion box, IDYES raises a plat::Error naming g_cptrReport and Snbasereport.cpp.
    // IDNO and IDCANCEL let Preview go on and return 0.
    for (const Case c : {Case {plat::IDNO, false}, Case {plat::IDYES, true}, Case {plat::IDCANCEL, false}}) {
        SCOPED_TRACE(c.answer);
        // The boxes are cleared on each pass, so each answer must produce exactly one box.
        scope.boxes.clear();
        scope.boxes.answer(c.answer);
        if (c.raises) {
            try {
                report.Preview();
                ADD_FAILURE() << "no error raised";
            } catch (const plat::Error& e) {
                EXPECT_NE(std::string(e.what()).find("g_cptrReport"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("Snbasereport.cpp"), std::string::npos) << e.what();
            }
        } else {
            EXPECT_EQ(report.Preview(), 0);
        }
        ASSERT_EQ(scope.boxes.boxes().size(), 1u);
        const auto& box = scope.boxes.boxes()[0];
        EXPECT_EQ(box.caption, "_ASSERTE: ");
        EXPECT_EQ(box.flags, plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION | plat::MB_TASKMODAL);
        EXPECT_NE(box.text.find("g_cptrReport"), std::string::npos);
        EXPECT_NE(box.text.find("Snbasereport.cpp"), std::string::npos);
    }
    // The tables are built all the same; the server's log stays empty.
    EXPECT_TRUE(scope.folder.hasTableFile("report.dbf"));
    EXPECT_TRUE(scope.folder.hasTableFile("AnlsRpt.dbf"));
    // Nothing reaches the recorder, because no server exists to receive the calls.
    EXPECT_TRUE(baseCalls(*scope.recorder).empty());
}

TEST_F(ReportGeneration, ADatabaseErrorEndsTheReportWithItsMessage)
{
    // Removing Base.dbf makes the report's database access fail during Preview.
    std::filesystem::remove(scope.folder.path() / "Base.dbf");
    try {
        report.Preview();
        FAIL() << "no error raised";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Base"), std::string::npos) << e.what();
    }
    // After the failure the tables are not marked built and the request is never sent.
    EXPECT_FALSE(report.m_bTablesBuilt);
    const Calls calls = baseCalls(*scope.recorder);
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "Preview()") == calls.end());
}

// The birth and survey dates go to the server day, month and year
// ("dd/mm/yy" with the year in full) with the region's date separator,
// whatever the region's order, and read back as the same days that way
// (on the test day a two-digit "50" would read as 2050).
TEST(ReportDates, TheServerGetsBothDatesDayMonthYearUnderEveryRegionalSetting)
{
    // Each case runs with its own PluginScope and regional format settings, which are restored at
    // the end of the iteration.
    for (const testsupport::RegionalCase& c : testsupport::regionalCases()) {
        SCOPED_TRACE(c.name);
        PluginScope scope;
        testsupport::ScopedFormatSettings settings(c.settings);
        Person person = kWoman;
        person.birthDate = c.birthDateTyped;
        person.dateOpr = c.surveyDateTyped;
        TestAnkety ankety(1.5f, 1.25f);
        fill(ankety, person);
        // Under each setting, the typed dates must first read as 31.05.1950 before the report's
        // text is checked.
        ASSERT_EQ(ankety.getPersonalData()->getBirthDate(), plat::encodeDate(1950, 5, 31));
        TSNBaseReport report;
        report.loadAnkety(&ankety);
        EXPECT_EQ(report.Preview(), 0);
        const Calls calls = baseCalls(*scope.recorder);
        ASSERT_GE(calls.size(), 4u);
        const std::string sep(1, c.settings.dateSeparator);
        // The expected texts use the region's separator and a four-digit year, whatever order the
        // region uses.
        const std::string birth = "31" + sep + "05" + sep + "1950", survey = "12" + sep + "03" + sep + "2024";
        EXPECT_EQ(calls[1], "setBirthDate(" + q(birth) + ")");
        EXPECT_EQ(calls[3], "setDateOpr(" + q(survey) + ")");
        plat::TDateTime day = 0;
        // Reading the sent birth text back as day, month, year must give the same day.
        EXPECT_TRUE(plat::tryStrToDate(birth, plat::DateOrder::DMY, day));
        EXPECT_EQ(day, plat::encodeDate(1950, 5, 31));
        EXPECT_TRUE(scope.boxes.boxes().empty());
    }
}
