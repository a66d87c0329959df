// The export record: personal data, anthropometry, the four energy-need
// bounds and the 25 daily nutrient totals of one questionnaire.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <functional>

#include "ISNExpansion.h"
#include "Snbasereport.h"
#include "TesmarTestSupport.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"

using namespace tesmartest;

namespace {

class ExportRecord : public ::testing::Test {
protected:
    ExportRecord() : ankety(1.5f, 1.25f)
    {
        fill(ankety, kWoman);
        answerWomansFoods(ankety);
    }

    // The record's 25 nutrient fields in the order of the reported rows.
    static std::vector<float> nutrients(const REPORT_EXPORT& r)
    {
        return {r.CALORIES, r.PROTEIN,  r.FAT,      r.SFA,      r.PUFA,     r.N6_PUFA,  r.N3_PUFA,
                r.CHOL,     r.SUGAR,    r.ADSUG,    r.STARCH,   r.CARBOHYD, r.CELLULOS, r.SODIUM,
                r.POTASSM,  r.CALCIUM,  r.MAGNESM,  r.PHOSFATZ, r.IRON,     r.RETINOL,  r.VITAM_B1,
                r.VITAM_B2, r.NIACIN,   r.VITAM_C,  r.ETHANOL};
    }

    // A record whose every field holds something, to see what Export changes.
    static REPORT_EXPORT filledRecord()
    {
        REPORT_EXPORT r;
        r.NUMBER = 9;
        r.FIO = "Прежний";
        r.BIRTHDATE = 1000;
        r.SEX = "М";
        r.HEIGHT = r.TALIA = r.BEDRO = 1;
        r.WEIGHT = 1.0f;
        r.EnergPotrWorkDown = r.EnergPotrWorkUp = r.EnergPotrWeekendDown = r.EnergPotrWeekendUp = 1;
        r.CALORIES = r.ETHANOL = 1.0f;
        return r;
    }

    PluginScope scope;
    TestAnkety ankety;
    TSNBaseReport report;
};

bool sameRecord(const REPORT_EXPORT& a, const REPORT_EXPORT& b)
{
    return a.NUMBER == b.NUMBER && a.FIO == b.FIO && a.BIRTHDATE == b.BIRTHDATE && a.SEX == b.SEX
        && a.HEIGHT == b.HEIGHT && a.WEIGHT == b.WEIGHT && a.TALIA == b.TALIA && a.BEDRO == b.BEDRO
        && a.EnergPotrWorkDown == b.EnergPotrWorkDown && a.EnergPotrWorkUp == b.EnergPotrWorkUp
        && a.EnergPotrWeekendDown == b.EnergPotrWeekendDown && a.EnergPotrWeekendUp == b.EnergPotrWeekendUp
        && a.CALORIES == b.CALORIES && a.ETHANOL == b.ETHANOL;
}

} // namespace

TEST_F(ExportRecord, HoldsTheQuestionnairesFiguresAndTheNutrientTotalsOfChemrpt)
{
    REPORT_EXPORT record;
    EXPECT_EQ(report.Export(&ankety, &record), 0);

    EXPECT_EQ(record.NUMBER, 305);
    EXPECT_EQ(record.FIO, "Смирнова Ольга Петровна");
    EXPECT_EQ(record.BIRTHDATE, plat::encodeDate(1968, 3, 10));
    EXPECT_EQ(record.SEX, "Ж");
    EXPECT_EQ(record.HEIGHT, 170);
    EXPECT_EQ(record.WEIGHT, 65.0f);
    EXPECT_EQ(record.TALIA, 80);
    EXPECT_EQ(record.BEDRO, 104);
    // 1.5 and 1.25 times 1273.5 and 1497.5, truncated.
    EXPECT_EQ(record.EnergPotrWorkDown, 1910);
    EXPECT_EQ(record.EnergPotrWorkUp, 2246);
    EXPECT_EQ(record.EnergPotrWeekendDown, 1591);
    EXPECT_EQ(record.EnergPotrWeekendUp, 1871);

    auto rows = scope.folder.rows("chemrpt");
    ASSERT_EQ(rows.size(), 25u);
    const auto values = nutrients(record);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]["TITLE"]);
        EXPECT_EQ(values[i], tableFloat(rows[i]["ALL_GR"]));
    }
    EXPECT_GT(record.CALORIES, 0.0f);
    // Only CHEMRPT is built; the object's state is not touched.
    EXPECT_FALSE(scope.folder.hasTableFile("report.dbf"));
    EXPECT_FALSE(scope.folder.hasTableFile("brFreq.dbf"));
    EXPECT_FALSE(report.m_bTablesBuilt);
    EXPECT_TRUE(baseCalls(*scope.recorder).empty());
}

TEST_F(ExportRecord, TheTextsStayWhenTheQuestionnaireGoes)
{
    REPORT_EXPORT record;
    {
        TestAnkety temporary(1.0f, 1.0f);
        fill(temporary, kWoman);
        report.Export(&temporary, &record);
        temporary.getPersonalData()->setFIO("Другая");
    }
    EXPECT_EQ(record.FIO, "Смирнова Ольга Петровна");
    EXPECT_EQ(record.SEX, "Ж");
}

TEST_F(ExportRecord, ANullQuestionnaireGivesAnEmptyRecordWithoutTouchingTheTables)
{
    std::filesystem::remove(scope.folder.path() / "ChemBase.dbf");
    std::filesystem::remove(scope.folder.path() / "Base.dbf");
    REPORT_EXPORT record = filledRecord();
    EXPECT_EQ(report.Export(nullptr, &record), 0);
    EXPECT_TRUE(sameRecord(record, REPORT_EXPORT()));
    EXPECT_FALSE(scope.folder.hasTableFile("chemrpt.dbf"));
}

TEST_F(ExportRecord, EnergyNeedsAreTheExactProductsTruncated)
{
    // A coefficient whose exact product with the upper bound 1497.5 lies
    // just below a whole number that the float rounding would reach: the
    // export truncates the exact product, the report the rounded one.
    int32_t whole = 0;
    const float coefficient = coefficientJustBelowWhole(1497.5f, whole);
    const struct {
        float work;
        float weekend;
        const char* sex;
        int32_t workUp, workDown, weekendUp, weekendDown;
    } cases[] = {
        {coefficient, 1.0f, "Ж", whole - 1, int32_t(coefficient * 1273.5L), 1497, 1273},
        {0.0f, 2.0f, "Ж", 0, 0, 2995, 2547},
        // Neither sex letter: no basal metabolism, so no energy need.
        {1.5f, 1.25f, "", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        TestAnkety other(c.work, c.weekend);
        Person person = kWoman;
        person.sex = c.sex;
        fill(other, person);
        REPORT_EXPORT record;
        report.Export(&other, &record);
        EXPECT_EQ(record.EnergPotrWorkUp, c.workUp);
        EXPECT_EQ(record.EnergPotrWorkDown, c.workDown);
        EXPECT_EQ(record.EnergPotrWeekendUp, c.weekendUp);
        EXPECT_EQ(record.EnergPotrWeekendDown, c.weekendDown);
    }
}

TEST_F(ExportRecord, ABaseTableWithAnotherNumberOfReportedRowsLeavesTheRecordAsItWas)
{
    // Base without its last reported row (ETHANOL).
    std::string csv = "BASE_R:NUMBER,FIELD_NAME:CHAR(10),TITLE:CHAR(40),FACTOR:NUMBER\n";
    const char* fields[] = {"CALORIES", "PROTEIN", "FAT",      "SFA",     "PUFA",     "N6_PUFA",  "N3_PUFA",  "CHOL",
                            "SUGAR",    "ADSUG",   "STARCH",   "CARBOHYD", "CELLULOS", "SODIUM",  "POTASSM",  "CALCIUM",
                            "MAGNESM",  "PHOSFATZ", "IRON",    "RETINOL", "VITAM_B1", "VITAM_B2", "NIACIN",   "VITAM_C"};
    for (const char* field : fields)
        csv += std::string("1,") + field + "," + field + ",1\n";
    std::filesystem::remove(scope.folder.path() / "Base.dbf");
    scope.folder.writeTable("Base", csv);

    REPORT_EXPORT record = filledRecord();
    EXPECT_EQ(report.Export(&ankety, &record), 0);
    EXPECT_TRUE(sameRecord(record, filledRecord()));
    ASSERT_EQ(scope.boxes.boxes().size(), 1u);
    EXPECT_EQ(scope.boxes.boxes()[0].text, "Ошибка при экспорте!!! 24");
    EXPECT_EQ(scope.boxes.boxes()[0].flags & 0xF, plat::MB_OK);
}

TEST_F(ExportRecord, ADatabaseErrorGoesToTheCallerAndLeavesTheRecord)
{
    std::filesystem::remove(scope.folder.path() / "ChemBase.dbf");
    REPORT_EXPORT record = filledRecord();
    EXPECT_THROW(report.Export(&ankety, &record), plat::Error);
    EXPECT_TRUE(sameRecord(record, filledRecord()));
}

namespace {

// The daily totals of the reported nutrients worked out here from the
// nutrient table as it is delivered: for each food its term
// ((portion x 0.01) x content) x (times a year x 1/365) in extended
// precision, the sum rounded to a float after each food, the factor of
// the nutrient's row applied, the total written with two decimals and
// read back as a float.
std::vector<float> expectedTotals(testsupport::PluginFolder& folder, ISNAnkety& ankety)
{
    static constexpr long double kTimesPerYear[8] = {0, 18, 42, 130, 260, 547, 1277, 2555};
    const auto chem = folder.rows("ChemBase.dbf");
    std::vector<float> totals;
    for (const auto& row : folder.rows("Base")) {
        if (row.at("BASE_R") == "0")
            continue;
        const std::string field = row.at("FIELD_NAME");
        const float factor = tableFloat(row.at("FACTOR"));
        float sum = 0.0f;
        for (int food = 0; food < 72; ++food) {
            const long double content = static_cast<double>(tableFloat(chem.at(size_t(food)).at(field)));
            ISNAnswer* answer = ankety.getAnswer(food);
            const long double term = ((answer->getPortion() * 0.01L) * content)
                * (kTimesPerYear[answer->getFrequency()] * (1.0L / 365.0L));
            sum = static_cast<float>(sum + term);
        }
        if (factor != 1.0f)
            sum = static_cast<float>(static_cast<long double>(factor) * sum);
        totals.push_back(tableFloat(plat::fixed7(sum, 2)));
    }
    return totals;
}

} // namespace

// The nutrient totals of questionnaires of every kind, bit for bit: the
// woman of the worked examples, every food answered with portions and
// classes of all sizes, large portions eaten daily (totals of seven digits), the
// one food of no report group alone, nothing eaten. Exported in one
// order and then in the other, each questionnaire gets the same record:
// nothing of one questionnaire's sums stays for the next.
TEST_F(ExportRecord, NutrientTotalsOfVariedQuestionnairesAreTheSumsOfTheNutrientTable)
{
    struct Questionnaire {
        const char* what;
        std::function<void(ISNAnkety&)> answers;
    };
    const Questionnaire questionnaires[] = {
        {"worked example", answerWomansFoods},
        {"every food, mixed",
         [](ISNAnkety& a) {
             for (int food = 0; food < 72; ++food) {
                 a.getAnswer(food)->setPortion(5 + (food * 37) % 400);
                 a.getAnswer(food)->setFrequency((food * 5 + 3) % 8);
             }
         }},
        {"large portions, daily",
         [](ISNAnkety& a) {
             for (int food = 0; food < 72; ++food) {
                 a.getAnswer(food)->setPortion(800 + food);
                 a.getAnswer(food)->setFrequency(7);
             }
         }},
        {"food 64 alone",
         [](ISNAnkety& a) {
             a.getAnswer(63)->setPortion(250);
             a.getAnswer(63)->setFrequency(6);
         }},
        {"nothing eaten", [](ISNAnkety&) {}},
    };
    std::vector<std::unique_ptr<TestAnkety>> people;
    std::vector<std::vector<float>> expected;
    for (const Questionnaire& q : questionnaires) {
        people.push_back(std::make_unique<TestAnkety>(1.5f, 1.25f));
        fill(*people.back(), kWoman);
        q.answers(*people.back());
        expected.push_back(expectedTotals(scope.folder, *people.back()));
        ASSERT_EQ(expected.back().size(), 25u);
    }
    auto bits = [](const std::vector<float>& values) {
        std::vector<uint32_t> out;
        for (float v : values)
            out.push_back(std::bit_cast<uint32_t>(v));
        return out;
    };
    for (bool reversed : {false, true}) {
        for (size_t k = 0; k < people.size(); ++k) {
            const size_t i = reversed ? people.size() - 1 - k : k;
            SCOPED_TRACE(std::string(questionnaires[i].what) + (reversed ? ", second pass" : ""));
            REPORT_EXPORT record;
            report.Export(people[i].get(), &record);
            EXPECT_EQ(bits(nutrients(record)), bits(expected[i]));
        }
    }
    EXPECT_GT(expected[2][0], 1e5f); // more digits than the seven kept
    EXPECT_EQ(expected[4], std::vector<float>(25, 0.0f));
    EXPECT_TRUE(scope.boxes.boxes().empty());
}
