// The report plug-ins of the stage feeding the real report servers: the
// base report (Tesmar.so into SNBaseReport.so) and the patient report
// (Corvina.so into Lumeto.so), each run on one questionnaire with the
// delivered tables and written as a PDF into the SONARIS_REPORT_PDF folder.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "Definitions.h"
#include "ISNExpansion.h"
#include "PdfText.h"
#include "ScopedPlatform.h"
#include "ScriptedMessageBoxes.h"
#include "ServerTestSupport.h"
#include "Snankety.h"
#include "platform/core/DateTime.h"
#include "platform/dynlib/DynamicLibrary.h"

namespace fs = std::filesystem;
using namespace servertest;

namespace {

// A copy of a plug-in's staged folder (the library, its tables and, for
// the patient report, its report server). The platform library is not
// copied: the process has it loaded already.
struct PluginCopy {
    testsupport::TempFolder folder {"sonaris-plugin"};
    explicit PluginCopy(const std::string& name)
    {
        for (const auto& entry : fs::directory_iterator(fs::path(stage()) / name))
            fs::copy_file(entry.path(), fs::path(folder.path()) / entry.path().filename());
    }
};

// Runs the plug-in's report on the questionnaire as the host does:
// create, loadAnkety, Preview, free.
int32_t preview(const std::string& library, ISNAnkety* ankety)
{
    plat::Library lib(library);
    if (!lib.isLoaded())
        throw std::runtime_error(plat::libraryErrorText());
    auto create = lib.function<SNCreateInstanceFn>(SN_CREATE_INSTANCE);
    auto release = lib.function<SNFreeInstanceFn>(SN_FREE_INSTANCE);
    ISNUnknown* object = nullptr;
    create(&object);
    void* out = nullptr;
    int32_t result = -1;
    if (object->QueryInterface(IID_ISNReport, &out) == S_OK) {
        auto* report = static_cast<ISNReport*>(out);
        report->loadAnkety(ankety);
        result = report->Preview();
    }
    release(object);
    return result;
}

void fillQuestionnaire(TSNAnkety& ankety)
{
    ISNPersonalData* personal = ankety.getPersonalData();
    personal->setNum("12");
    personal->setFIO("Сидоров Пётр");
    personal->setSex("М");
    personal->setBirthDate("15.06.1980");
    personal->setDateOpr("01.02.2024");
    ankety.getAntropometry()->setHeight("180");
    ankety.getAntropometry()->setWeight("82,5");
    ankety.getAntropometry()->setTalia("90");
    ankety.getAntropometry()->setBedro("100");
    for (int food = 1; food <= 72; ++food) {
        ankety.getAnswer(food - 1)->setPortion(50 + food);
        ankety.getAnswer(food - 1)->setFrequency(food % 8);
    }
}

bool has(const std::string& text, const std::string& what)
{
    std::string a = text, b = what;
    for (std::string* s : {&a, &b}) // pdftotext may or may not see the narrow blank before "%"
        for (size_t at; (at = s->find(" %")) != std::string::npos;)
            s->erase(at, 1);
    return a.find(b) != std::string::npos;
}

class PluginToServer : public ::testing::Test {
protected:
    PluginToServer() { fillQuestionnaire(ankety); }

    ServerScope scope;
    testsupport::ScriptedMessageBoxes boxes;
    testsupport::ScopedClock clock {plat::encodeDate(2024, 2, 1)};
    TSNAnkety ankety;
};

} // namespace

TEST_F(PluginToServer, TheBaseReportOfAQuestionnaire)
{
    ASSERT_EQ(regsvr32("SNBaseReport", "SNBaseReport.so"), 0);
    PluginCopy tesmar("Tesmar");
    preview(tesmar.folder.file("Tesmar.so"), &ankety);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

    const std::string text = scope.nextPdfText("SNBaseReport");
    for (const std::string& expected : {
             std::string("Базовый отчет"), std::string("Номер истории болезни: 12"),
             std::string("Фамилия, имя, отчество: Сидоров Пётр"), std::string("Дата рождения: 15.06.1980"),
             std::string("Пол: мужской"), std::string("Дата опроса: 01.02.2024"), std::string("Рост, см: 180"),
             std::string("Вес, кг: 82,5"), std::string("Окружность талии, см: 90"),
             std::string("Обхват бедер, см: 100"), std::string("Основной обмен, ккал/сут:"),
             // Food 2 eaten 52 g 42 times a year: 5,98 g a day.
             "2 " + g_ProductNames[1] + " 5,98", g_ReportGroupNames[9], std::string("Энергетическая ценность, ккал"),
             std::string("Белки, г"), std::string("Анализ рациона"), std::string("Белки, % энергии")})
        EXPECT_TRUE(has(text, expected)) << expected << "\n" << text;
}

TEST_F(PluginToServer, TheBaseReportOfAQuestionnaireWithNothingButItsNamePrintsDashes)
{
    ASSERT_EQ(regsvr32("SNBaseReport", "SNBaseReport.so"), 0);
    PluginCopy tesmar("Tesmar");
    TSNAnkety empty;
    empty.getPersonalData()->setNum("7");
    empty.getPersonalData()->setFIO("Безымянный");
    preview(tesmar.folder.file("Tesmar.so"), &empty);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

    const std::string text = scope.nextPdfText("SNBaseReport");
    for (const char* expected : {"Номер истории болезни: 7", "Дата рождения: —", "Пол: —", "Дата опроса: —",
                                 "Рост, см: —", "Вес, кг: —", "Основной обмен, ккал/сут: —"})
        EXPECT_TRUE(has(text, expected)) << expected << "\n" << text;
    for (const char* unexpected : {"1899", "женский", "Рост, см: 0"})
        EXPECT_FALSE(has(text, unexpected)) << unexpected << "\n" << text;
}

namespace {

// How a questionnaire of the test differs from the filled one.
struct Variant {
    const char* what;
    void (*change)(TSNAnkety&);
    std::vector<std::string> printed;
    std::vector<std::string> notPrinted;
};

void setHours(TSNAnkety& a, std::array<float, 6> work, std::array<float, 6> other, std::array<float, 6> weekend)
{
    a.getPhisicActivity()->setWork(work.data());
    a.getPhisicActivity()->setOther(other.data());
    a.getPhisicActivity()->setWeekend(weekend.data());
}

// An eight-hour working day of light work, an hour's travel, the rest at
// rest, and a day off of daytime rest and sleep: coefficients 1,30 and 1,20.
void activeDays(TSNAnkety& a)
{
    setHours(a, {8, 0, 0, 0, 8, 0}, {1, 0, 0, 0, 0, 15}, {0, 0, 0, 0, 16, 8});
}

// A woman of 60 kg.
void woman(TSNAnkety& a)
{
    a.getPersonalData()->setSex("Ж");
    a.getAntropometry()->setWeight("60");
}

// Checks the first page of a report for what a variant prints and leaves out.
void expectFirstPage(const std::string& file, const Variant& v)
{
    ASSERT_FALSE(file.empty());
    const std::string first = testsupport::collapseBlanks(testsupport::pdfText(file, 1, 1));
    for (const std::string& expected : v.printed)
        EXPECT_TRUE(has(first, expected)) << expected << "\n" << first;
    for (const std::string& unexpected : v.notPrinted)
        EXPECT_FALSE(has(first, unexpected)) << unexpected << "\n" << first;
}

} // namespace

TEST_F(PluginToServer, TheBaseReportPrintsTheSexAndOnlyFiguresOfValuesThatWereEntered)
{
    // On 1 February 2024 a child born on 10 May 2013 is 10; a woman born on
    // 15 June 1980 of 60 kg has the basal metabolism 1232 – 1456.
    ASSERT_EQ(regsvr32("SNBaseReport", "SNBaseReport.so"), 0);
    PluginCopy tesmar("Tesmar");
    const Variant variants[] = {
        {"a girl of 10",
         [](TSNAnkety& a) {
             a.getPersonalData()->setSex("Ж");
             a.getPersonalData()->setBirthDate("10.05.2013");
             activeDays(a);
         },
         {"Пол: женский", "Основной обмен, ккал/сут: —", "рабочий день: 1,30", "выходной день: 1,20"},
         {"Пол: —"}},
        {"a boy of 10",
         [](TSNAnkety& a) {
             a.getPersonalData()->setBirthDate("10.05.2013");
             activeDays(a);
         },
         {"Пол: мужской", "Основной обмен, ккал/сут: —"},
         {"Пол: —", "женский"}},
        {"an adult without sex (imported)",
         [](TSNAnkety& a) {
             a.getPersonalData()->Clear();
             a.getPersonalData()->setNum("12");
             a.getPersonalData()->setBirthDate("15.06.1980");
             a.getPersonalData()->setDateOpr("01.02.2024");
             activeDays(a);
         },
         {"Пол: —", "Основной обмен, ккал/сут: —", "рабочий день, ккал/сут: —", "выходной день, ккал/сут: —"},
         {"женский", "мужской"}},
        {"a woman with her weight and activity",
         [](TSNAnkety& a) {
             a.getPersonalData()->setSex("Ж");
             a.getAntropometry()->setWeight("60");
             activeDays(a);
         },
         // 1,3 x 1232 is 1601,6 and 1,3 x 1456 is 1892,8 (as 32-bit floats
         // of the coefficients, truncated); 1,2 x 1232 = 1478,4, 1,2 x 1456 = 1747,2.
         {"Пол: женский", "Основной обмен, ккал/сут: 1232 – 1456", "рабочий день: 1,30", "выходной день: 1,20",
          "рабочий день, ккал/сут: 1601 – 1892", "выходной день, ккал/сут: 1478 – 1747"},
         {"ккал/сут: —", "день: —", "Пол: —"}},
        {"a woman without her weight",
         [](TSNAnkety& a) {
             a.getPersonalData()->setSex("Ж");
             a.getAntropometry()->Clear();
             activeDays(a);
         },
         // The band of a weight of 0 would be 734 – 958.
         {"Вес, кг: —", "Основной обмен, ккал/сут: —", "рабочий день, ккал/сут: —", "выходной день, ккал/сут: —",
          "рабочий день: 1,30"},
         {"734", "958"}},
        {"a woman without activity",
         [](TSNAnkety& a) {
             a.getPersonalData()->setSex("Ж");
             a.getAntropometry()->setWeight("60");
         },
         {"Основной обмен, ккал/сут: 1232 – 1456", "активности в рабочий день: —", "активности в выходной день: —",
          "рабочий день, ккал/сут: —", "выходной день, ккал/сут: —"},
         {"день: 0,00"}},
        {"a woman with a day off but no working day",
         [](TSNAnkety& a) {
             woman(a);
             setHours(a, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 16, 8});
         },
         {"активности в рабочий день: —", "выходной день: 1,20", "рабочий день, ккал/сут: —",
          "выходной день, ккал/сут: 1478 – 1747"},
         {"день: 0,00"}},
        {"a woman without her birth date (imported)",
         [](TSNAnkety& a) {
             woman(a);
             a.getPersonalData()->setBirthDate("30.12.1899");
             activeDays(a);
         },
         {"Дата рождения: —", "Пол: женский", "Основной обмен, ккал/сут: —", "рабочий день, ккал/сут: —"},
         {"1899"}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        TSNAnkety a;
        fillQuestionnaire(a);
        v.change(a);
        preview(tesmar.folder.file("Tesmar.so"), &a);
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
        expectFirstPage(scope.nextPdf("SNBaseReport"), v);
    }
}

namespace {

// The patient report plug-in of a copy of its staged folder, its server
// registered from there as its installer does, run with the exchange
// settings of a temporary current folder (where the result file goes).
struct PatientReportRun {
    PluginCopy corvina {"Corvina"};
    testsupport::TempFolder work {"sonaris-work"};

    PatientReportRun()
    {
        EXPECT_TRUE(fs::exists(corvina.folder.file("Lumeto.so")));
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(corvina.folder.path()));
        p.start(QString::fromStdString(stage() + "/regsvr32"), {"/s", "Lumeto.so"});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        fs::create_directory(work.file("Out"));
        std::ofstream(work.file("velmar.exe.con"))
            << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<exchange input=\"\" output=\""
            << work.file("Out/") << "\" sysguid=\"\"/>";
    }

    int32_t preview(ISNAnkety* ankety)
    {
        const fs::path old = fs::current_path();
        fs::current_path(work.path());
        const int32_t result = ::preview(corvina.folder.file("Corvina.so"), ankety);
        fs::current_path(old);
        return result;
    }
};

} // namespace

TEST_F(PluginToServer, ThePatientReportOfAQuestionnaire)
{
    PatientReportRun run;
    EXPECT_EQ(run.preview(&ankety), S_OK);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

    const std::string text = scope.nextPdfText("Lumeto");
    for (const char* expected : {"Отчет пациента", "Номер истории болезни: 12", "Фамилия, имя, отчество: Сидоров Пётр",
                                 "Дата опроса: 01.02.2024", "Возраст, лет: 43", "Хлеб", "Сахар и конд. изд",
                                 "Риск заболеваний, связанных с питанием", "Недостаточность питания"})
        EXPECT_TRUE(has(text, expected)) << expected << "\n" << text;
}

TEST_F(PluginToServer, ThePatientReportPrintsNoAgeWithoutABirthDateAndNoCoefficientWithoutActivity)
{
    PatientReportRun run;
    const Variant variants[] = {
        {"as filled, with activity", [](TSNAnkety& a) { activeDays(a); },
         // (1,3 x 5 + 1,2 x 2) / 7
         {"Возраст, лет: 43", "Средний коэффициент физической активности: 1,27"}, {"лет: —", "активности: —"}},
        // An imported questionnaire without a birth date holds day 0: the
        // age rule gives 124 in 2024.
        {"no birth date", [](TSNAnkety& a) { a.getPersonalData()->setBirthDate("30.12.1899"); },
         {"Возраст, лет: —"}, {"124", "лет: 12"}},
        {"no activity", [](TSNAnkety&) {}, {"Средний коэффициент физической активности: —"}, {"0,00"}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        TSNAnkety a;
        fillQuestionnaire(a);
        v.change(a);
        EXPECT_EQ(run.preview(&a), S_OK);
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
        expectFirstPage(scope.nextPdf("Lumeto"), v);
    }
}
