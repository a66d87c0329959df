// The export record: personal data, anthropometry, the four energy-need
// bounds and the 25 daily nutrient totals of one questionnaire.
#include <gtest/gtest.h>

#include <filesystem>

#include "ISNExpansion.h"
#include "Snbasereport.h"
#include "TesmarTestSupport.h"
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
