#pragma once
// The derived values of one patient that the patient report grades its
// illness risks on: the weekly mean energy expenditure band, the body-mass
// index, the energy intake and its excess over the expenditure, the shares
// of energy from fat, saturated fat and added sugar, and the daily intakes
// of the vitamins, calcium and cholesterol. Also the age rule of the
// report header.
//
// Every getter computes its value from the questionnaire and the nutrient
// sums when it is called; nothing is kept. Arithmetic runs in extended
// precision; a conversion to a whole number truncates toward zero.
// Compiled only into the patient report plug-in.
#include <cstdint>

#include "platform/core/DateTime.h"

class ISNAnkety;
class TSNChemistry2;

// Conversion of a value to a 32-bit whole number, dropping the fraction
// (toward zero). A value beyond the range of int32_t gives the nearest
// limit and NaN gives 0, so that no input makes the conversion undefined.
int32_t SNTrunc(long double value);

// Age in whole years for the report header: today minus the birth date,
// read as a date of the calendar whose day 0 is 30 December 1899, minus
// 1900 (the reports' age rule). A birth date of today or the day before
// gives -1; a later one a negative age.
int CalcAge(plat::TDateTime birthDate);

class TSNPatientValues {
public:
    // chem must already be bound to the nutrient table and to the same
    // questionnaire; neither is owned. Both must be present.
    TSNPatientValues(TSNChemistry2* chem, ISNAnkety* ankety);

    // The weekly mean of five working days and two days off of the
    // basal-metabolism band times the day's activity coefficient, kcal a
    // day: lower and upper bound, and their mean (integer halving).
    int getEnergPotrDown();
    int getEnergPotrUp();
    int getEnergPotr();
    // Body-mass index of the questionnaire's height and weight.
    float getImt();
    // Daily intake of "CALORIES" (kcal), -1 when it cannot be computed.
    float getCalories();
    // Energy intake above (negative: below) the mean expenditure, per
    // cent; 0 when the mean expenditure is 0.
    int getCaloriesExcess();
    float getFat();
    float getSfa();
    float getAdsug();
    // Shares of the energy intake (9 kcal a gram of fat, 4 of sugar), per
    // cent; 0 when the intake is below 1 kcal.
    int getFatPercent();
    int getSfaPercent();
    int getAdsugPercent();
    // Vitamin A from retinol and beta-carotene (one sixth), unrounded.
    long double getVitamA();
    float getVitamB1();
    float getVitamB2();
    float getVitamC();
    float getNiacin();
    float getCalcium();
    float getChol();

private:
    int energPotrBound(bool upper);
    // Share of the energy intake from one nutrient, per cent.
    int share(float (TSNPatientValues::*nutrient)(), long double kcalPerGramTimes100);

    ISNAnkety* m_pAnkety;
    TSNChemistry2* m_pChem;
};
