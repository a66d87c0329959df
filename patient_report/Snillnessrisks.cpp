/*
 * Implements the risk rules with small comparison helpers. The integer within leaves the lower
 * bound out and takes the upper bound in. The float helpers widen both the intake and the
 * threshold to long double, so the threshold's own precision, float or double, decides a tie. Each
 * rule tries its steps in order and returns at the first that holds, and a rule whose last step is
 * a condition can fall through to undetermined.
 */
#include "Snillnessrisks.h"

namespace {

// a < x <= b, for whole numbers.
bool within(int32_t x, int32_t a, int32_t b)
{
    // Boundary values go to the lower band: within(15, 10, 15) holds, and within(10, 10, 15) does
    // not.
    return a < x && x <= b;
}

// A float input against thresholds held as 32-bit floats, in extended
// precision.
bool above(float x, float threshold)
{
    return static_cast<long double>(x) > static_cast<long double>(threshold);
}
bool atMost(float x, float threshold)
{
    return static_cast<long double>(x) <= static_cast<long double>(threshold);
}
bool below(float x, float threshold)
{
    return static_cast<long double>(x) < static_cast<long double>(threshold);
}
bool within(float x, float a, float b)
{
    return above(x, a) && atMost(x, b);
}

// The same against thresholds held as doubles.
bool aboveD(float x, double threshold)
{
    return static_cast<long double>(x) > static_cast<long double>(threshold);
}
bool atMostD(float x, double threshold)
{
    return static_cast<long double>(x) <= static_cast<long double>(threshold);
}

// Thresholds of the vitamin rules.
constexpr float kB1High = 1.5f;   // vitamin B1 above: low risk
constexpr double kB1Low = 0.9;    // vitamin B1 at most: high risk
// Each High/Low pair bounds one vitamin's medium band: above High counts towards low, above Low
// and at most High towards medium, and at most Low towards high.
constexpr double kB2High = 1.8;
constexpr double kB2Low = 1.2;
constexpr float kNiacinHigh = 20.0f;
constexpr double kNiacinLow = 13.2;
constexpr float kVitamCHigh = 70.0f;
constexpr float kVitamCLow = 40.0f;
constexpr float kVitamAHigh = 1000.0f;
constexpr float kVitamALow = 600.0f;

} // namespace

SNRiskLevel TSNIllnessRisks::CalcObesityRisk(int32_t confectionery, int32_t fats, int32_t caloriesExcess,
                                         int32_t fatPercent, int32_t sfaPercent)
{
    // A high condition wins over any medium one because it is tested first. Confectionery 10, fats
    // 10, calorie excess 3, fat 30 % and SFA 10 % meet no step, since every band leaves out its
    // lower end, and the result is undetermined.
    if (confectionery > 10 || caloriesExcess > 15 || fatPercent > 35 || sfaPercent > 13)
        return SN_RISK_HIGH;
    if (confectionery < 10 || fats < 10 || within(caloriesExcess, 10, 15) || within(fatPercent, 30, 35)
        || within(sfaPercent, 10, 13))
        return SN_RISK_MEDIUM;
    if (within(caloriesExcess, 5, 10) || fatPercent < 30 || sfaPercent < 10)
        return SN_RISK_LOW;
    return SN_RISK_UNDETERMINED;
}

SNRiskLevel TSNIllnessRisks::CalcDiabetesRisk(int32_t confectionery, int32_t fats, float imt, int32_t caloriesExcess,
                                          int32_t fatPercent, int32_t sfaPercent, int32_t adsugPercent)
{
    if (confectionery > 15 || fats > 10 || above(imt, 29.0f) || caloriesExcess > 15 || fatPercent > 35
        || sfaPercent > 13 || adsugPercent > 15)
        return SN_RISK_HIGH;
    if (within(confectionery, 10, 15) || fats < 10 || within(imt, 25.0f, 28.0f) || within(caloriesExcess, 10, 15)
        || within(fatPercent, 30, 35) || within(sfaPercent, 10, 13) || within(adsugPercent, 12, 15))
        return SN_RISK_MEDIUM;
    if (confectionery < 10 || below(imt, 25.0f) || within(caloriesExcess, 5, 10) || fatPercent < 30
        || sfaPercent < 10 || within(adsugPercent, 10, 12))
        return SN_RISK_LOW;
    return SN_RISK_UNDETERMINED;
}

SNRiskLevel TSNIllnessRisks::CalcCardioRisk(int32_t vegetablesAndFruit, int32_t confectionery, int32_t fats, float imt,
                                        int32_t caloriesExcess, int32_t fatPercent, int32_t sfaPercent,
                                        int32_t adsugPercent, float chol)
{
    // Vegetables and fruit at exactly 300 g already count as high, and 301 g falls in the medium
    // band.
    if (vegetablesAndFruit <= 300 || confectionery > 15 || fats > 10 || above(imt, 29.0f) || caloriesExcess > 15
        || fatPercent > 35 || sfaPercent > 13 || adsugPercent > 15 || above(chol, 350.0f))
        return SN_RISK_HIGH;
    if (within(vegetablesAndFruit, 300, 400) || within(confectionery, 10, 15) || fats < 10
        || within(imt, 25.0f, 28.0f) || within(caloriesExcess, 10, 15) || within(fatPercent, 30, 35)
        || within(sfaPercent, 10, 13) || within(adsugPercent, 12, 15) || within(chol, 300.0f, 350.0f))
        return SN_RISK_MEDIUM;
    // Vegetables and fruit above 400 a day, which counts towards low.
    return SN_RISK_LOW;
}

SNRiskLevel TSNIllnessRisks::CalcOsteoporosisRisk(int32_t vegetablesAndFruit, int32_t milk, float calcium)
{
    // A calcium intake above 900 does not count towards low.
    if (vegetablesAndFruit > 400 || milk > 500 || within(calcium, 700.0f, 900.0f))
        return SN_RISK_LOW;
    // Calcium above 900 counts neither here nor in the low step, so with vegetables 100 and milk
    // 100 the result is high.
    if (within(vegetablesAndFruit, 300, 400) || within(milk, 300, 500) || within(calcium, 600.0f, 700.0f))
        return SN_RISK_MEDIUM;
    return SN_RISK_HIGH;
}

SNRiskLevel TSNIllnessRisks::CalcHypovitCRisk(int32_t vegetablesAndFruit, float vitamC)
{
    if (vegetablesAndFruit > 400 || above(vitamC, kVitamCHigh))
        return SN_RISK_LOW;
    if (within(vegetablesAndFruit, 300, 400) || within(vitamC, kVitamCLow, kVitamCHigh))
        return SN_RISK_MEDIUM;
    return SN_RISK_HIGH;
}

SNRiskLevel TSNIllnessRisks::CalcHypovitBRisk(int32_t bread, float vitamB1, float vitamB2, float niacin)
{
    if (bread > -10 || above(vitamB1, kB1High) || aboveD(vitamB2, kB2High) || above(niacin, kNiacinHigh))
        return SN_RISK_LOW;
    // Each vitamin can set medium by itself. An intake at or below its Low threshold adds nothing,
    // and the rule returns high only when no vitamin reaches low or medium.
    if ((aboveD(vitamB1, kB1Low) && atMost(vitamB1, kB1High)) || (aboveD(vitamB2, kB2Low) && atMostD(vitamB2, kB2High))
        || (aboveD(niacin, kNiacinLow) && atMost(niacin, kNiacinHigh)))
        return SN_RISK_MEDIUM;
    return SN_RISK_HIGH;
}

SNRiskLevel TSNIllnessRisks::CalcPolyhypovitRisk(float vitamC, float vitamB1, float vitamB2, float niacin, float vitamA)
{
    // Each step needs all five vitamins in the same band. Vitamin C of 80 with the other four at
    // or below their Low thresholds meets no step and gives undetermined.
    if (above(vitamC, kVitamCHigh) && above(vitamB1, kB1High) && aboveD(vitamB2, kB2High)
        && above(niacin, kNiacinHigh) && above(vitamA, kVitamAHigh))
        return SN_RISK_LOW;
    if (within(vitamC, kVitamCLow, kVitamCHigh) && aboveD(vitamB1, kB1Low) && atMost(vitamB1, kB1High)
        && aboveD(vitamB2, kB2Low) && atMostD(vitamB2, kB2High) && aboveD(niacin, kNiacinLow)
        && atMost(niacin, kNiacinHigh) && within(vitamA, kVitamALow, kVitamAHigh))
        return SN_RISK_MEDIUM;
    if (atMost(vitamC, kVitamCLow) && atMostD(vitamB1, kB1Low) && atMostD(vitamB2, kB2Low)
        && atMostD(niacin, kNiacinLow) && atMost(vitamA, kVitamALow))
        return SN_RISK_HIGH;
    return SN_RISK_UNDETERMINED;
}

SNRiskLevel TSNIllnessRisks::CalcMalnutritionRisk(float imt)
{
    if (above(imt, 21.0f))
        return SN_RISK_LOW;
    // An index of exactly 21.0 is medium and exactly 18.5 is high, since the band leaves out its
    // lower end.
    if (within(imt, 18.5f, 21.0f))
        return SN_RISK_MEDIUM;
    return SN_RISK_HIGH;
}
