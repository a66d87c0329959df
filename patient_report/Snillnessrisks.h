#pragma once
// The eight fixed rules that grade the risk of one illness for one patient
// as low, medium, high or undetermined. Each rule tries its steps in order
// and the first step whose condition holds gives the level; the rules keep
// nothing between calls and grade whatever numbers they are given.
//
// Whole-number inputs are compared as integers. Float inputs are compared
// in extended precision against thresholds held as 32-bit floats, except
// 0.9, 1.2, 1.8 and 13.2, which are held as doubles: a float intake equal
// to the float nearest 1.2 lies above the double 1.2, and one equal to the
// float nearest 1.8 lies below the double 1.8.
#include <cstdint>

#include "ISNLumeto.h" // SNRiskLevel

// Inputs, by kind: deviations of the food groups from the standard and
// shares of the energy intake in per cent; vegetables and fruit and milk in
// grams a day; body-mass index; cholesterol (mg), calcium and the vitamins
// as daily intakes.
class TSNIllnessRisks {
public:
    TSNIllnessRisks() = default;

    SNRiskLevel CalcObesityRisk(int32_t confectionery, int32_t fats, int32_t caloriesExcess, int32_t fatPercent,
                            int32_t sfaPercent);
    SNRiskLevel CalcDiabetesRisk(int32_t confectionery, int32_t fats, float imt, int32_t caloriesExcess,
                             int32_t fatPercent, int32_t sfaPercent, int32_t adsugPercent);
    SNRiskLevel CalcCardioRisk(int32_t vegetablesAndFruit, int32_t confectionery, int32_t fats, float imt,
                           int32_t caloriesExcess, int32_t fatPercent, int32_t sfaPercent, int32_t adsugPercent,
                           float chol);
    SNRiskLevel CalcOsteoporosisRisk(int32_t vegetablesAndFruit, int32_t milk, float calcium);
    SNRiskLevel CalcHypovitCRisk(int32_t vegetablesAndFruit, float vitamC);
    SNRiskLevel CalcHypovitBRisk(int32_t bread, float vitamB1, float vitamB2, float niacin);
    SNRiskLevel CalcPolyhypovitRisk(float vitamC, float vitamB1, float vitamB2, float niacin, float vitamA);
    SNRiskLevel CalcMalnutritionRisk(float imt);
};
