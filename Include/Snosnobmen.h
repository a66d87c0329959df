#pragma once
// Basal metabolism: a band of kilocalories a day from birth date, sex and
// weight, for adults (18 and over) of either sex letter; 0 and 0 otherwise.
#include <string>

class TSNOsnObmen {
public:
    // birthDate: day count from 30 December 1899; sex: "М" or "Ж"; weight in kg.
    TSNOsnObmen(double birthDate, std::string sex, float weight);

    // The band for the arguments (the constructor's work).
    void CalcOsnObmen(double birthDate, std::string sex, float weight, float& down, float& up);
    void getOsnObmen(float& down, float& up);

private:
    float m_fDown = 0.0f;
    float m_fUp = 0.0f;
};

// Age in whole years as the reports count it: today minus the birth date,
// read as a date of the calendar whose day 0 is 30 December 1899, minus
// 1900. It steps up one or two days after the birthday; a birth date less
// than two days before today gives a negative age.
int SNAgeInYears(double birthDate);
