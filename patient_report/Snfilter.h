#pragma once
// The under-reporting check of the patient report: is the reported energy
// intake below the estimated weekly mean energy expenditure?
#include <string>

class ISNAnkety;

class TSNFilter {
public:
    // ankety is not owned; folder is the plug-in folder, handed on to the
    // nutrient sums.
    TSNFilter(ISNAnkety* ankety, std::string folder);

    // The weekly mean expenditure band, kcal a day: the basal-metabolism
    // band times each day's activity coefficient (products rounded to
    // float), five working days and two days off. Without a questionnaire
    // down and up are left as they are.
    void CalcEnergPotr(int& down, int& up);
    // The daily energy intake, whole kcal (truncated).
    void CalcCalories(int& calories);
    // Intake strictly below the mean of the band. False without a
    // questionnaire: there is nothing to check.
    bool isUnderestimated();

private:
    ISNAnkety* m_pAnkety;
    std::string m_strFolder;
};
