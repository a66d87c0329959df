// The chart's food groups: grams eaten, standard grams and deviations.
#include <gtest/gtest.h>

#include "CorvinaTestSupport.h"
#include "Sncorvina.h"
#include "platform/core/Errors.h"

using namespace corvinatest;

namespace {

const char* const kStandard2100 = "Стандарт на 2100 ккал";

class FoodGroups : public ::testing::Test {
protected:
    FoodGroups() { patient.loadAnkety(&ankety); }

    testsupport::PluginFolder folder;
    TestAnkety ankety;
    TSNPatient patient;
};

} // namespace

TEST_F(FoodGroups, EachGroupSumsTheStandardsOfItsFoods)
{
    // Each food's standard is its own number, so a group's standard is the
    // sum of its food numbers. Other standards in the table are not read.
    std::map<int, double> byNumber;
    for (int food = 1; food <= 72; ++food)
        byNumber[food] = food;
    writeStandards(folder, {{"Стандарт на 1800 ккал", {{1, 999.0}}}, {kStandard2100, byNumber}});
    patient.CalcGroups();
    const std::vector<float> standards = {36, 30, 25, 260, 210, 426, 528, 109, 64, 261, 408};
    EXPECT_EQ(patient.m_vStandard, standards);
    EXPECT_EQ(patient.m_vConsumed, std::vector<float>(11, 0.0f));
    EXPECT_EQ(patient.m_vDeviation, std::vector<int32_t>(11, -100));  // nothing eaten
}

TEST_F(FoodGroups, GramsEatenAndDeviations)
{
    writeStandards(folder, {{kStandard2100, {{1, 150.0}, {54, 20.0}, {55, 30.0}, {64, 0.5}, {12, 100.0}}}});
    testsupport::setAnswers(ankety, {
                                        {54, 2, 4},     // fish: 2 g 260 times a year
                                        {55, 21, 6},    // and 21 g 1277 times a year: 74.895889 g a day
                                        {64, 3, 6},     // eggs: 3 g 1277 times a year
                                        {11, 200, 5},   // milk porridge: cereals and milk alike
                                        {12, 300, 0},   // potatoes, never eaten
                                        {70, 500, 7},   // in no group
                                    });
    patient.CalcGroups();
    EXPECT_EQ(patient.m_vConsumed[7], 74.89588928222656f);
    EXPECT_EQ(patient.m_vDeviation[7], 49);        // trunc(149.79 - 100)
    // 1277 / 365 rounded to a float first, then times 3 (not 3 x 1277 / 365 = 10.4958906).
    EXPECT_EQ(patient.m_vConsumed[8], 10.495889663696289f);
    EXPECT_EQ(patient.m_vStandard[8], 0.5f);
    EXPECT_EQ(patient.m_vDeviation[8], 0);          // a standard under 1 g counts as none
    EXPECT_EQ(patient.m_vConsumed[1], 299.7260437011719f);  // 200 x 1.4986302
    EXPECT_EQ(patient.m_vConsumed[5], 299.7260437011719f);
    EXPECT_EQ(patient.m_vDeviation[1], 0);          // no standard
    EXPECT_EQ(patient.m_vConsumed[2], 0.0f);
    EXPECT_EQ(patient.m_vStandard[2], 100.0f);
    EXPECT_EQ(patient.m_vDeviation[2], -100);
    EXPECT_EQ(patient.m_vStandard[0], 150.0f);
    EXPECT_EQ(patient.m_vDeviation[0], -100);
    float total = 0.0f;
    for (float grams : patient.m_vConsumed)
        total += grams;
    EXPECT_FLOAT_EQ(total, 74.89588928222656f + 10.495889663696289f + 2 * 299.7260437011719f);
}

TEST_F(FoodGroups, WithoutTheStandardRowEveryDeviationIsZero)
{
    writeStandards(folder, {{"Стандарт на 1800 ккал", {{54, 20.0}}}});
    testsupport::setAnswers(ankety, {{54, 100, 7}});
    patient.CalcGroups();
    EXPECT_EQ(patient.m_vStandard, std::vector<float>(11, 0.0f));
    EXPECT_EQ(patient.m_vDeviation, std::vector<int32_t>(11, 0));
    EXPECT_EQ(patient.m_vConsumed[7], 700.0f);
}

TEST_F(FoodGroups, ARecalculationStartsAfresh)
{
    writeStandards(folder, {{kStandard2100, {{54, 50.0}}}});
    testsupport::setAnswers(ankety, {{54, 100, 7}});
    patient.CalcGroups();
    EXPECT_EQ(patient.m_vDeviation[7], 1300);
    ankety.getAnswer(53)->setFrequency(0);
    patient.CalcGroups();
    EXPECT_EQ(patient.m_vConsumed.size(), 11u);
    EXPECT_EQ(patient.m_vConsumed[7], 0.0f);
    EXPECT_EQ(patient.m_vDeviation[7], -100);
}

TEST_F(FoodGroups, AMissingStandardsTableIsAnError)
{
    EXPECT_THROW(patient.CalcGroups(), plat::Error);
}
