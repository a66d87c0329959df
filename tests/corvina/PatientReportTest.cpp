// The patient report plug-in object in process: its answers to the
// contract, and what it sends to the patient report server (the recording
// server, registered under the real class identifier in a test registry).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "CorvinaTestSupport.h"
#include "ISNLumeto.h"
#include "RegionalSettings.h"
#include "ReportRecorder.h"
#include "ScopedPlatform.h"
#include "ScriptedMessageBoxes.h"
#include "Sncorvina.h"
#include "TempFolder.h"
#include "TempRegistry.h"
#include "VtableSlots.h"
#include "platform/com/Com.h"
#include "platform/core/Codepage.h"
#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"
#include "ufmDietQuestion.h"

using namespace corvinatest;
using testsupport::ReportCall;
using testsupport::ScopedClock;
using testsupport::ScriptedMessageBoxes;
using testsupport::TempFolder;

namespace {

// The fixture writes this standards row with 100 g for bread (food 1) and 200 g for food 27.
const char* const kStandard2100 = "Стандарт на 2100 ккал";
// These texts are compared in full with the message boxes, spacing included.
const char* const kServerMissing =
    "Произошла ошибка при попытке обратиться к отчету.Возможно, библиотека отчета установлена не правильно. Для "
    "устранения этойошибки требуется переустановка библиотеки отчета пациента.";
const char* const kUnderestimated =
    "ВЫ НЕДООЦЕНИВАЕТЕ СВОЕ ПИТАНИЕ ИЛИ ПЕРЕОЦЕНИВАЕТЕ УРОВЕНЬ ФИЗИЧЕСКОЙ АКТИВНОСТИ!\r\nПРОВЕРЬТЕ РЕЗУЛЬТАТЫ "
    "ОТВЕТОВ В РАЗДЕЛАХ ФИЗИЧЕСКАЯ АКТИВНОСТЬ И ПОТРЕБЛЕНИЕ ПИЩИ.\r\n\r\nХОТИТЕ ПРОВЕРИТЬ?";

// Declared after the registry and before the recorder, so COM starts after the registry and ends
// before it.
struct ComScope {
    ComScope() { plat::CoInitialize(nullptr); }
    ~ComScope() { plat::CoUninitialize(); }
};

// Keeps only calls with a slot number; create and destroy drop out, as the Preview test's counts
// show.
std::vector<int> slotList(const std::vector<ReportCall>& calls)
{
    std::vector<int> out;
    for (const ReportCall& c : calls)
        if (c.slot >= 0)
            out.push_back(c.slot);
    return out;
}

// The recorder's text for each call, used in failure messages and to compare whole sequences.
std::vector<std::string> events(const std::vector<ReportCall>& calls)
{
    std::vector<std::string> out;
    for (const ReportCall& c : calls)
        out.push_back(c.str());
    return out;
}

// The slots of one whole report, ending in Preview (3) or Print (4).
std::vector<int> fullReport(int last)
{
    // Order: slot 38 (setFilter), then 6 to 16 by twos (number, name, survey date, age, index,
    // activity coefficient) and 34 (group count), eleven 36s (one per group), 18 to 32 by twos
    // (the eight risk levels), and finally Preview or Print: 28 slots in all.
    std::vector<int> s = {38, 6, 8, 10, 12, 14, 16, 34};
    for (int i = 0; i < 11; ++i)
        s.push_back(36);
    for (int slot = 18; slot <= 32; slot += 2)
        s.push_back(slot);
    s.push_back(last);
    return s;
}

// A patient whose intakes and groups are known: a woman of 45, 60 kg,
// 170 cm, coefficients 1.5 and 1.2 (mean expenditure 1900 kcal); she eats
// 700 g of food 1 (bread) a day and nothing else.
class PatientReport : public ::testing::Test {
protected:
    // work is declared before current, so its folder exists when current switches into it; the
    // clock at 5 March 2010 gives the age of 45.
    PatientReport()
        : clock(plat::composeDateTime(date(2010, 3, 5), plat::encodeTime(9, 7, 3, 0))), current(work.path())
    {
        // The exchange settings name Out/ as the output folder, where the result file appears; the
        // folder must exist, as the "output folder missing" case shows.
        std::filesystem::create_directory(work.file("Out"));
        writeFile(work.file("velmar.exe.con"),
                  "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<exchange input=\"\" output=\"" + work.file("Out/") +
                      "\" sysguid=\"S-1\"/>");
        ankety.setPerson("Ж", "01.01.1965", "60", "170", 1.5f, 1.2f);
        ankety.getPersonalData()->setNum("4711");
        ankety.getPersonalData()->setFIO("Петрова Анна Ивановна");
        ankety.getPersonalData()->setDateOpr("04.03.2010");
        ankety.getPersonalData()->setGD("VISIT-1");
        // 700 g of bread against 100 g gives the +600 deviation; 2100 kcal is above the 1900 mean,
        // so by default the patient is not under-reported.
        writeStandards(folder, {{kStandard2100, {{1, 100.0}, {27, 200.0}}}});
        setIntakes(2100.0);
        patient.loadAnkety(&ankety);
    }

    void setIntakes(double calories)
    {
        // Every nutrient sits on food 1, so each value given is also that nutrient's daily intake.
        setDailyIntakes(folder, ankety,
                        {{"CALORIES", calories}, {"FAT", 70.0}, {"SFA", 20.0}, {"ADSUG", 50.0}, {"CALCIUM", 800.0},
                         {"CHOL", 250.0}, {"VITAM_C", 50.0}, {"VITAM_B1", 1.0}, {"VITAM_B2", 1.5}, {"NIACIN", 15.0},
                         {"VITAM_A", 0.5}, {"BETACARO", 1.8}});
    }

    std::vector<ReportCall> lumeto() const { return recorder.calls("Lumeto"); }

    // Answers the diet question, if it is asked, by 'answer'.
    void whenAsked(std::function<void(TFilterFrm&)> answer)
    {
        // Reset before each Preview so a case sees only its own question; the timer fires inside
        // the modal loop Preview opens, and asked stays false if no diet form is modal by then.
        asked = false;
        QTimer::singleShot(0, [this, answer] {
            if (auto* form = qobject_cast<TFilterFrm*>(QApplication::activeModalWidget())) {
                asked = true;
                answer(*form);
            }
        });
    }

    // Members are built in declaration order and destroyed in reverse, so the registry and COM
    // exist before the recorder registers its server and outlive it.
    testsupport::TempRegistry registry;
    ComScope com;
    testsupport::ReportRecorder recorder;
    testsupport::PluginFolder folder;
    TempFolder work;
    ScopedClock clock;
    ScopedCurrentFolder current;
    ScriptedMessageBoxes boxes;
    TestAnkety ankety;
    TSNPatient patient;
    bool asked = false;
};

} // namespace

// The survey date goes to the server as a text that reads back as the
// same day under each region's settings; the age comes from the birth day.
TEST_F(PatientReport, TheSurveyDateKeepsItsDayUnderEveryRegionalSetting)
{
    // Each regional case types the survey date its own way; the text sent must be the typed text
    // and must read back as 12 March 2024.
    for (const testsupport::RegionalCase& c : testsupport::regionalCases()) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedFormatSettings scoped(c.settings);
        // setDateOpr returns 1 when the typed date is accepted.
        ASSERT_EQ(ankety.getPersonalData()->setDateOpr(c.surveyDateTyped), 1);
        recorder.clear();
        EXPECT_EQ(patient.Preview(), 0);
        std::vector<ReportCall> calls = lumeto();
        // At least six calls are needed to reach the age at index 5.
        ASSERT_GT(calls.size(), 5u) << ::testing::PrintToString(events(calls));
        EXPECT_EQ(calls[4].operation, "setDateOpr");
        EXPECT_EQ(calls[4].textArg(0), c.surveyDateTyped);
        EXPECT_EQ(plat::strToDate(calls[4].textArg(0)), plat::encodeDate(2024, 3, 12));
        EXPECT_EQ(calls[5].intArg(0), 45);   // setAge
    }
    // No box appears: the intake is above the mean and the server is registered.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PatientReport, PreviewSendsEverythingInOrderThenShowsTheReport)
{
    EXPECT_EQ(patient.Preview(), 0);
    std::vector<ReportCall> calls = lumeto();
    // Two calls more than the slots: create at the front and destroy at the back.
    ASSERT_EQ(calls.size(), fullReport(3).size() + 2) << ::testing::PrintToString(events(calls));
    EXPECT_EQ(calls.front().operation, "create");
    EXPECT_EQ(calls.back().operation, "destroy");
    EXPECT_EQ(slotList(calls), fullReport(3));
    EXPECT_TRUE(boxes.boxes().empty());

    EXPECT_EQ(calls[1].intArg(0), 0);                          // setFilter: not under-reported
    EXPECT_EQ(calls[2].intArg(0), 4711);                       // setNum
    EXPECT_EQ(calls[3].textArg(0), "Петрова Анна Ивановна");   // setFIO
    EXPECT_EQ(calls[4].textArg(0), "04.03.2010");              // setDateOpr
    EXPECT_EQ(calls[5].intArg(0), 45);                         // setAge
    EXPECT_FLOAT_EQ(calls[6].floatArg(0), 20.761246f);         // setImt: 60 / 1.7²
    EXPECT_FLOAT_EQ(calls[7].floatArg(0), 1.4142857f);         // (1.5 x 5 + 1.2 x 2) / 7
    EXPECT_EQ(calls[8].intArg(0), 11);                         // setGraphicCount
    // 700 g of bread against 100 g; no fruit against 200 g; no standard elsewhere.
    const int deviations[11] = {600, 0, 0, 0, -100, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 11; ++i) {
        // Each setGraphicValue call carries its group index first, so the groups go out in order
        // from 0 to 10.
        EXPECT_EQ(calls[9 + i].intArg(0), i);
        EXPECT_EQ(calls[9 + i].intArg(1), deviations[i]) << "group " << i;
    }
    // Excess 10 %, fat 30 %, saturated fat 8 %, added sugar 9 %; no
    // vegetables, fruit or milk; bread far above the standard; every
    // vitamin in its middle band; index 20.76.
    const int levels[8] = {SN_RISK_MEDIUM, SN_RISK_MEDIUM, SN_RISK_HIGH,   SN_RISK_LOW,
                           SN_RISK_MEDIUM, SN_RISK_LOW,    SN_RISK_MEDIUM, SN_RISK_MEDIUM};
    // calls[20] to calls[27] are slots 18 to 32, one risk level each.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(calls[20 + i].intArg(0), levels[i]) << calls[20 + i].str();

    // The same levels in the result file.
    std::string file = readFile(work.file("Out/r_1_VISIT-1.xml"));
    const char* codes[8] = {"III", "III", "V", "I", "III", "I", "III", "III"};
    size_t at = 0;
    for (const char* code : codes) {
        // The opening tag and the closing '<' make each match exact ("I" cannot match inside
        // "III"); moving one past each match makes the codes appear in this order.
        at = file.find(std::string("<ZaklESADTypeValue_Code>") + code + "<", at);
        ASSERT_NE(at, std::string::npos) << code;
        ++at;
    }
}

TEST_F(PatientReport, PrintEndsWithPrint)
{
    EXPECT_EQ(patient.Print(), 0);
    // Print sends the same sequence as Preview but ends with slot 4 instead of 3.
    EXPECT_EQ(slotList(lumeto()), fullReport(4));
}

TEST_F(PatientReport, HeaderValuesAtTheirEdges)
{
    struct Case {
        const char* what;
        std::function<void(TestAnkety&)> change;
        int index;           // of the call among the Lumeto events
        std::string expect;  // the call as the recorder writes it
    };
    // Clear empties the personal data, so the name goes out empty and the survey date as shown;
    // the coefficients give (1.4 x 5 + 1.1 x 2) / 7 = 9.2 / 7, written as the float 1.3142858.
    const Case cases[] = {
        {"born today", [](TestAnkety& a) { a.getPersonalData()->setBirthDate("05.03.2010"); }, 5, "setAge(65535)"},
        {"no name", [](TestAnkety& a) { a.getPersonalData()->Clear(); }, 3, "setFIO(\"\")"},
        {"no survey date", [](TestAnkety& a) { a.getPersonalData()->Clear(); }, 4, "setDateOpr(\"30.12.1899\")"},
        {"coefficients 1.4 and 1.1",
         [](TestAnkety& a) {
             a.activity.work = 1.4f;
             a.activity.weekend = 1.1f;
         },
         7, "setActivityCoef(1.3142858)"},
    };
    for (const Case& c : cases) {
        TestAnkety changed;
        changed.setPerson("", "01.01.1965", "60", "170", 1.5f, 1.2f);  // no band: never under-reported
        c.change(changed);
        setIntakes(2100.0);
        // loadAnkety points the patient at this case's questionnaire for the next Preview.
        patient.loadAnkety(&changed);
        recorder.clear();
        EXPECT_EQ(patient.Preview(), 0) << c.what;
        std::vector<ReportCall> calls = lumeto();
        ASSERT_GT(calls.size(), static_cast<size_t>(c.index)) << c.what;
        EXPECT_EQ(calls[c.index].str(), c.expect) << c.what;
    }
}

TEST_F(PatientReport, UnderReportedAnswersAndTheDietQuestion)
{
    struct Case {
        const char* what;
        std::function<void(TFilterFrm&)> answer;
        int warningAnswer;   // 0: no warning expected
        int32_t result;
        int filter;          // -1: nothing sent
    };
    // Да (a weight-loss diet) accepts the low intake with no warning and filter 0. Нет or closing
    // brings the warning: IDNO reports with filter 1, while IDYES stops before anything is sent
    // and returns E_FAIL.
    const Case cases[] = {
        {"a weight-loss diet", [](TFilterFrm& f) { f.FilterFrm->click(); }, 0, 0, 0},
        {"no diet, report all the same", [](TFilterFrm& f) { f.Button2->click(); }, plat::IDNO, 0, 1},
        {"window closed, report all the same", [](TFilterFrm& f) { f.close(); }, plat::IDNO, 0, 1},
        {"no diet, go back and check", [](TFilterFrm& f) { f.Button2->click(); }, plat::IDYES, E_FAIL, -1},
    };
    setIntakes(1899.9);  // below the mean of 1900
    for (const Case& c : cases) {
        recorder.clear();
        boxes.clear();
        // The scripted boxes give this answer to the next message box.
        if (c.warningAnswer)
            boxes.answer(c.warningAnswer);
        whenAsked(c.answer);
        EXPECT_EQ(patient.Preview(), c.result) << c.what;
        EXPECT_TRUE(asked) << c.what;
        if (c.warningAnswer) {
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.what;
            EXPECT_EQ(boxes.boxes()[0].text, kUnderestimated);
            EXPECT_EQ(boxes.boxes()[0].caption, "Sonaris");
            EXPECT_EQ(boxes.boxes()[0].flags, 0x44);
        } else {
            EXPECT_TRUE(boxes.boxes().empty()) << c.what;
        }
        std::vector<ReportCall> calls = lumeto();
        if (c.filter < 0) {
            // The server was made and released without a value.
            EXPECT_EQ(events(calls), (std::vector<std::string>{"create()", "destroy()"})) << c.what;
        } else {
            EXPECT_EQ(slotList(calls), fullReport(3)) << c.what;
            EXPECT_EQ(calls[1].str(), "setFilter(" + std::to_string(c.filter) + ")") << c.what;
        }
    }
}

TEST_F(PatientReport, WithoutTheServerTheOperatorIsTold)
{
    // With the registration gone, the server cannot be created, so no Lumeto call is recorded at
    // all and the operator gets one error box.
    ASSERT_EQ(testsupport::ReportRecorder::unregisterServer(), 0);
    EXPECT_EQ(patient.Preview(), E_FAIL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, kServerMissing);
    EXPECT_EQ(boxes.boxes()[0].caption, "Отчет пациента");
    EXPECT_EQ(boxes.boxes()[0].flags, 0x10);
    EXPECT_TRUE(lumeto().empty());
    // Nothing is written to the output folder either.
    EXPECT_FALSE(std::filesystem::exists(work.file("Out/r_1_VISIT-1.xml")));
}

TEST_F(PatientReport, AnErrorOfThePreparationReleasesTheServerAndPassesOn)
{
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        size_t slotsSent;  // how much of the report went out before the error
    };
    // slotsSent locates each failing stage. Without ChemBase nothing is sent. Without standards
    // only the seven header values after setFilter go out. Without exchange settings the header,
    // the group count and the eleven groups go out. Without the output folder every slot goes out
    // except the final Preview.
    const Case cases[] = {
        {"no exchange settings", [this] { std::filesystem::remove(work.file("velmar.exe.con")); }, 19},
        {"output folder missing", [this] { std::filesystem::remove_all(work.file("Out")); }, 27},
        {"no standards table", [this] { std::filesystem::remove(folder.path() / "standart.dbf"); }, 7},
        {"no nutrient table", [this] { std::filesystem::remove(folder.path() / "ChemBase.dbf"); }, 0},
    };
    for (const Case& c : cases) {
        recorder.clear();
        c.breakIt();
        // Each failing Preview throws plat::Error, yet the server is still destroyed last.
        EXPECT_THROW(patient.Preview(), plat::Error) << c.what;
        std::vector<ReportCall> calls = lumeto();
        std::vector<int> expected = fullReport(3);
        expected.resize(c.slotsSent);
        EXPECT_EQ(slotList(calls), expected) << c.what;
        ASSERT_FALSE(calls.empty()) << c.what;
        EXPECT_EQ(calls.back().operation, "destroy") << c.what;
        EXPECT_FALSE(std::filesystem::exists(work.file("Out/r_1_VISIT-1.xml"))) << c.what;
        // Whole again for the next case.
        std::filesystem::create_directories(work.file("Out"));
        // The settings are rewritten holding only the output folder and an empty sysguid, which is
        // enough for the next cases.
        writeFile(work.file("velmar.exe.con"), "<x output=\"" + work.file("Out/") + "\" sysguid=\"\"/>");
        writeStandards(folder, {{kStandard2100, {{1, 100.0}, {27, 200.0}}}});
        setIntakes(2100.0);
    }
}

TEST_F(PatientReport, WithoutAQuestionnaireThereIsNoReport)
{
    // A patient with no questionnaire still creates and destroys the server but sends nothing,
    // shows no box and returns E_FAIL.
    TSNPatient empty;
    EXPECT_EQ(empty.Preview(), E_FAIL);
    EXPECT_EQ(events(lumeto()), (std::vector<std::string>{"create()", "destroy()"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PatientReport, RepeatedPreviewsBuildEverythingAgainOnANewServer)
{
    EXPECT_EQ(patient.Preview(), 0);
    // The recorder numbers each server it creates; the second Preview must use a different one.
    int firstInstance = lumeto().front().instance;
    // Bread's standard becomes 350 g and food 27 loses its standard: 700 / 350 gives +100 for
    // group 0, and group 4 goes to 0.
    writeStandards(folder, {{kStandard2100, {{1, 350.0}}}});
    recorder.clear();
    EXPECT_EQ(patient.Preview(), 0);
    std::vector<ReportCall> calls = lumeto();
    ASSERT_EQ(slotList(calls), fullReport(3));
    EXPECT_EQ(calls[9].str(), "setGraphicValue(0, 100)");   // 700 g against 350 g
    EXPECT_EQ(calls[13].str(), "setGraphicValue(4, 0)");    // no fruit standard any more
    EXPECT_NE(calls.front().instance, firstInstance);
    EXPECT_EQ(calls.back().operation, "destroy");
}

// ---- The contract ----

TEST(PatientPlugin, AnswersItsThreeNames)
{
    TSNPatient patient;
    // Every name is asked through the ISNReportEx base, so "ISNReportEx" must return this same
    // pointer.
    ISNUnknown* self = static_cast<ISNReportEx*>(&patient);
    struct Case {
        const char* name;
        void* pointer;  // null: refused
    };
    // Matching is exact: other interfaces, the root interface's own name, a different case, a
    // trailing space and the empty name are all refused.
    const Case cases[] = {
        {"ISNExpansion", static_cast<ISNExpansion*>(&patient)},
        {"ISNReport", static_cast<ISNReport*>(&patient)},
        {"ISNReportEx", self},
        {"ISNReportDialog", nullptr},
        {"ISNExport", nullptr},
        {"ISNUnknown", nullptr},
        {"isnreport", nullptr},
        {"ISNReport ", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // out starts at the patient's address, so a refusal can be seen to leave it unchanged.
        void* out = &patient;  // left as it is on refusal
        int32_t result = self->QueryInterface(c.name, &out);
        if (c.pointer) {
            EXPECT_EQ(result, S_OK) << c.name;
            EXPECT_EQ(out, c.pointer) << c.name;
        } else {
            EXPECT_EQ(result, E_NOINTERFACE) << c.name;
            EXPECT_EQ(out, &patient) << c.name;
        }
    }
    EXPECT_STREQ(patient.getDescription(), "Отчет пациента");
    EXPECT_STREQ(patient.getVersion(), "1.0");
    EXPECT_EQ(patient.getReport(), 0);
}

TEST(PatientPlugin, ThePrimaryTableHoldsTheWholeContract)
{
    // slotOf gives a method's position in the ISNReportEx table, which fixes the order a caller by
    // position depends on.
    EXPECT_EQ(vtable::slotOf(&ISNReportEx::QueryInterface), 0);
    EXPECT_EQ(vtable::slotOf(&ISNReportEx::Install), 1);
    EXPECT_EQ(vtable::slotOf(&ISNReportEx::Uninstall), 2);
    EXPECT_EQ(vtable::slotOf(&ISNReportEx::getDescription), 3);
    EXPECT_EQ(vtable::slotOf(&ISNReportEx::getVersion), 4);
    EXPECT_EQ(vtable::slotOf(&ISNReportEx::loadAnkety), 5);
    EXPECT_EQ(vtable::slotOf(&ISNReportEx::Preview), 6);
    EXPECT_EQ(vtable::slotOf(&ISNReportEx::Print), 7);
    EXPECT_EQ(vtable::slotOf(&ISNReportEx::getReport), 8);
    TSNPatient patient;
    void* primary = nullptr;
    ASSERT_EQ(static_cast<ISNReportEx*>(&patient)->QueryInterface("ISNReportEx", &primary), S_OK);
    // Called by position, as a module built apart would.
    EXPECT_STREQ(vtable::call<const char*>(static_cast<ISNUnknown*>(primary), 3), "Отчет пациента");
    // getReport, at position 8, returns 0 here as it does when called by name.
    EXPECT_EQ(vtable::call<int32_t>(static_cast<ISNUnknown*>(primary), 8), 0);
}
