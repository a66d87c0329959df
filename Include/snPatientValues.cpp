/*
 * Computes each report value when asked: energy bounds from the day's activity coefficients and
 * the basal-metabolism band, intakes through TSNChemistry2::getValue, which reopens its query for
 * each field, and per-cent figures from those intakes. The constructor checks both pointers and
 * energPotrBound checks the questionnaire again; the other getters use the pointers directly.
 */
#include "snPatientValues.h"

#include <climits>
#include <cmath>
#include <string>

#include "ISNAnkety.h"
#include "Snchemistry2.h"
#include "Snimtevaluate.h"
#include "Snosnobmen.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"

namespace {

// 1/7 and 1/6 as the nearest extended-precision values.
constexpr long double kOneSeventh = 1.0L / 7.0L;
constexpr long double kOneSixth = 1.0L / 6.0L;

// A missing questionnaire or nutrient-sum object is a programming error of
// the caller; it is reported rather than followed through a null pointer.
void assertPresent(const void* pointer, const char* name)
{
    if (!pointer)
        throw plat::Error(std::string("Assertion failed: ") + name + " is not set (patient values).");
}

} // namespace

int32_t SNTrunc(long double value)
{
    return plat::truncToInt32(value);
}

int CalcAge(plat::TDateTime birthDate)
{
    return SNAgeInYears(birthDate);
}

TSNPatientValues::TSNPatientValues(TSNChemistry2* chem, ISNAnkety* ankety) : m_pAnkety(ankety), m_pChem(chem)
{
    assertPresent(m_pAnkety, "m_pAnkety");
    assertPresent(m_pChem, "m_pChem");
}

int TSNPatientValues::energPotrBound(bool upper)
{
    assertPresent(m_pAnkety, "m_pAnkety");
    float coef[2] = {0.0f, 0.0f};
    m_pAnkety->getPhisicActivity()->CalcCoefficients(coef);
    float weight = m_pAnkety->getAntropometry()->getWeight();
    ISNPersonalData* personal = m_pAnkety->getPersonalData();
    std::string sex = personal->getSex();
    plat::TDateTime birthDate = personal->getBirthDate();
    float down = 0.0f, up = 0.0f;
    TSNOsnObmen(birthDate, sex, weight).getOsnObmen(down, up);
    // Kept in extended precision so the products below are not rounded to float.
    long double band = upper ? up : down;
    // Five working days and two days off, unrounded products.
    return SNTrunc((coef[0] * band * 5 + coef[1] * band * 2) * kOneSeventh);
}

int TSNPatientValues::getEnergPotrDown()
{
    return energPotrBound(false);
}

int TSNPatientValues::getEnergPotrUp()
{
    return energPotrBound(true);
}

int TSNPatientValues::getEnergPotr()
{
    // Two 32-bit halves of at most INT32_MAX each: the sum is taken in 64
    // bits so that it cannot overflow; the quotient fits again.
    return static_cast<int>((static_cast<int64_t>(getEnergPotrDown()) + getEnergPotrUp()) / 2);
}

float TSNPatientValues::getImt()
{
    ISNAntropometry* antropometry = m_pAnkety->getAntropometry();
    float weight = antropometry->getWeight();
    return TSNImtEvaluate(antropometry->getHeight(), weight).getImt();
}

float TSNPatientValues::getCalories()
{
    return m_pChem->getValue("CALORIES");
}

int TSNPatientValues::getCaloriesExcess()
{
    int mean = getEnergPotr();
    // For a patient under 18, or with another sex letter, the basal band is 0 and so is the mean.
    // This check keeps it out of the division.
    if (mean == 0)
        return 0;
    long double calories = getCalories();
    // An intake of 2500 kcal against a mean of 2000 gives 2500 x 100 / 2000 - 100 = 25.
    return SNTrunc(calories * 100 / mean - 100);
}

float TSNPatientValues::getFat()
{
    return m_pChem->getValue("FAT");
}

float TSNPatientValues::getSfa()
{
    return m_pChem->getValue("SFA");
}

float TSNPatientValues::getAdsug()
{
    return m_pChem->getValue("ADSUG");
}

int TSNPatientValues::share(float (TSNPatientValues::*nutrient)(), long double kcalPerGramTimes100)
{
    long double calories = getCalories();
    // An intake that truncates to 0, strictly between -1 and 1 kcal, gives 0 rather than a
    // division by it.
    if (SNTrunc(calories) == 0)
        return 0;
    // 80 g of fat in 2400 kcal: 80 x 900 / 2400 = 30 per cent.
    return SNTrunc((this->*nutrient)() * kcalPerGramTimes100 / calories);
}

int TSNPatientValues::getFatPercent()
{
    return share(&TSNPatientValues::getFat, 900);
}

int TSNPatientValues::getSfaPercent()
{
    return share(&TSNPatientValues::getSfa, 900);
}

int TSNPatientValues::getAdsugPercent()
{
    return share(&TSNPatientValues::getAdsug, 400);
}

long double TSNPatientValues::getVitamA()
{
    // Two sums, each reopening the query for its own field.
    long double retinol = m_pChem->getValue("VITAM_A");
    long double betaCarotene = m_pChem->getValue("BETACARO");
    // Retinol 0.6 and beta-carotene 1.2 give (1.2 / 6 + 0.6) x 1000 = 800.
    return (betaCarotene * kOneSixth + retinol) * 1000;
}

float TSNPatientValues::getVitamB1()
{
    return m_pChem->getValue("VITAM_B1");
}

float TSNPatientValues::getVitamB2()
{
    return m_pChem->getValue("VITAM_B2");
}

float TSNPatientValues::getVitamC()
{
    return m_pChem->getValue("VITAM_C");
}

float TSNPatientValues::getNiacin()
{
    return m_pChem->getValue("NIACIN");
}

float TSNPatientValues::getCalcium()
{
    return m_pChem->getValue("CALCIUM");
}

float TSNPatientValues::getChol()
{
    return m_pChem->getValue("CHOL");
}
