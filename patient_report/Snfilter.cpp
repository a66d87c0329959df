/*
 * Compares the questionnaire's daily energy intake with the weekly mean of its estimated
 * expenditure band. isUnderestimated runs CalcEnergPotr and then CalcCalories, and the object
 * keeps only the questionnaire and the folder between calls.
 */
#include "Snfilter.h"

#include <cstdint>

#include "Definitions.h"
#include "ISNAnkety.h"
#include "Snchemistry2.h"
#include "Snosnobmen.h"
#include "snPatientValues.h"

namespace {
constexpr long double kOneSeventh = 1.0L / 7.0L;
}

TSNFilter::TSNFilter(ISNAnkety* ankety, std::string folder) : m_pAnkety(ankety), m_strFolder(std::move(folder)) {}

void TSNFilter::CalcEnergPotr(int& down, int& up)
{
    if (!m_pAnkety)
        return;
    float coef[2] = {0.0f, 0.0f};
    m_pAnkety->getPhisicActivity()->CalcCoefficients(coef);
    float weight = m_pAnkety->getAntropometry()->getWeight();
    ISNPersonalData* personal = m_pAnkety->getPersonalData();
    std::string sex = personal->getSex();
    plat::TDateTime birthDate = personal->getBirthDate();
    float bandDown = 0.0f, bandUp = 0.0f;
    TSNOsnObmen(birthDate, sex, weight).getOsnObmen(bandDown, bandUp);
    // Each day's need rounded to a float before the weekly mean.
    float a = static_cast<float>(static_cast<long double>(coef[0]) * bandDown);
    float b = static_cast<float>(static_cast<long double>(coef[1]) * bandDown);
    float c = static_cast<float>(static_cast<long double>(coef[0]) * bandUp);
    float e = static_cast<float>(static_cast<long double>(coef[1]) * bandUp);
    // Five days at coef[0] and two at coef[1], times one seventh. For example, bandDown 1500 with
    // coefficients 1.6 and 1.4 gives 2400 and 2100, and (12000 + 4200) / 7 = 2314.28, truncated to
    // 2314.
    down = SNTrunc((static_cast<long double>(a) * 5 + static_cast<long double>(b) * 2) * kOneSeventh);
    up = SNTrunc((static_cast<long double>(c) * 5 + static_cast<long double>(e) * 2) * kOneSeventh);
}

void TSNFilter::CalcCalories(int& calories)
{
    TSNChemistry2 chem;
    chem.setFolder(m_strFolder);
    chem.setTable(g_ChemBaseTable);
    chem.setAnkety(m_pAnkety);
    calories = SNTrunc(chem.getValue("CALORIES"));
}

bool TSNFilter::isUnderestimated()
{
    if (!m_pAnkety)
        return false;
    int down = 0, up = 0, calories = 0;
    CalcEnergPotr(down, up);
    CalcCalories(calories);
    // The sum is taken in 64 bits so that two large ints cannot overflow, and the division
    // truncates. Down 2314 and up 2800 give 2557, so an intake of 2556 counts as under-reported.
    int mean = static_cast<int>((static_cast<int64_t>(down) + up) / 2);
    return calories < mean;
}
