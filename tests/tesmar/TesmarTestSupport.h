#pragma once
// Helpers of the base report plug-in's tests: a questionnaire whose
// activity coefficients are set directly, the people of the tests, a
// plug-in folder with the delivered tables and the recording server in
// place of the base report server, and the calls the server received.
#include <memory>
#include <string>
#include <vector>

#include "FixedActivity.h"
#include "ISNAnkety.h"
#include "PluginFolder.h"
#include "ReportRecorder.h"
#include "ScopedPlatform.h"
#include "ScriptedMessageBoxes.h"
#include "Snankety.h"
#include "TempRegistry.h"

namespace tesmartest {

// The coefficients of the activity part are the ones given; personal data,
// anthropometry and answers are those of the program's questionnaire.
class TestAnkety final : public TSNAnkety {
public:
    explicit TestAnkety(float work = 0.0f, float weekend = 0.0f) { setCoefficients(work, weekend); }
    ISNPhisicActivity* getPhisicActivity() override { return &m_activity; }
    void setCoefficients(float work, float weekend)
    {
        m_activity.work = work;
        m_activity.weekend = weekend;
    }

private:
    testsupport::FixedActivity m_activity;
};

// A working-day coefficient whose exact product with bound lies just
// below a whole number that the product's rounding to a float reaches;
// whole is that number.
float coefficientJustBelowWhole(float bound, int32_t& whole);

// Personal data and anthropometry as the operator types them.
struct Person {
    const char* num;
    const char* fio;
    const char* birthDate;
    const char* sex;
    const char* height;
    const char* weight;
    const char* talia;
    const char* bedro;
    const char* dateOpr;
};
void fill(ISNAnkety& ankety, const Person& person);

// The day the tests run on: 20.06.2013.
double testToday();

// The woman of the worked examples: 45 years old on the test day, "Ж",
// 170 cm and 65 kg (body-mass index 22.49135; basal metabolism 1273.5 to
// 1497.5 kcal), waist 80, hip 104; biscuits 150 g 547 times a year
// (224,79 g a day) and beef 100 g 130 times a year (35,62 g a day).
extern const Person kWoman;
void answerWomansFoods(ISNAnkety& ankety);

// The shortest text of a float, as the recording server writes it.
std::string f(float value);
// A table's number text (the settings' decimal comma) read as the plug-in
// reads it: as a double, then narrowed to the float it sends.
float tableFloat(const std::string& text);
// A text argument as the recording server writes it.
std::string q(const std::string& text);

// The calls of the base report server as "operation(args)" texts, the
// server's own create and destroy events left out.
std::vector<std::string> baseCalls(const testsupport::ReportRecorder& recorder);
// The operations alone, in order.
std::vector<std::string> operations(const std::vector<std::string>& calls);

// A plug-in folder with the delivered tables in the test executable's
// module state, the recording server as the plug-in's server
// (g_cptrReport), the test day, scripted message boxes and a registry of
// its own.
class PluginScope {
public:
    PluginScope();
    ~PluginScope();
    PluginScope(const PluginScope&) = delete;
    PluginScope& operator=(const PluginScope&) = delete;

    testsupport::TempRegistry registry;
    testsupport::ScriptedMessageBoxes boxes;
    testsupport::ScopedClock clock;
    testsupport::PluginFolder folder;
    std::unique_ptr<testsupport::ReportRecorder> recorder;
};

} // namespace tesmartest
