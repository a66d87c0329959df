#pragma once
// Questionnaires and plug-in folders for the patient report's tests.
#include <map>
#include <string>

#include "FixedActivity.h"
#include "ISNAnkety.h"
#include "PluginFolder.h"
#include "Snankety.h"
#include "platform/core/DateTime.h"

namespace corvinatest {

using testsupport::FixedActivity;

// The program's questionnaire with fixed activity coefficients.
class TestAnkety : public TSNAnkety {
public:
    FixedActivity activity;

    ISNPhisicActivity* getPhisicActivity() override { return &activity; }

    // Sex letter, birth date, weight and height as the operator types them
    // (Russian settings), and the two coefficients.
    void setPerson(const std::string& sex, const std::string& birthDate, const std::string& weight,
                   const std::string& height, float work, float weekend);
};

// Writes ChemBase so that the questionnaire's daily intake of each column
// is the value given: food 1 is answered 100 g seven times a day (class
// 7) and holds value / 7 per 100 g; every other food is not eaten.
void setDailyIntakes(testsupport::PluginFolder& folder, TestAnkety& ankety,
                     const std::map<std::string, double>& intakes);

plat::TDateTime date(int year, int month, int day);

// Writes the standards table with one row per title; each row gives the
// standard grams a day of some foods (by food number), the rest are 0.
void writeStandards(testsupport::PluginFolder& folder, const std::map<std::string, std::map<int, double>>& rows);

// Changes the current folder for the object's lifetime.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder);
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::string m_old;
};

// Writes a file (bytes as given) / reads a whole file ("" when missing).
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

} // namespace corvinatest
