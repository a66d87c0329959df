// The report plug-ins of the stage feeding the real report servers: the
// base report (Tesmar.so into SNBaseReport.so) and the patient report
// (Corvina.so into Lumeto.so), each run on one questionnaire with the
// delivered tables and written as a PDF into the SONARIS_REPORT_PDF folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Definitions.h"
#include "ISNExpansion.h"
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

TEST_F(PluginToServer, ThePatientReportOfAQuestionnaire)
{
    PluginCopy corvina("Corvina");
    ASSERT_TRUE(fs::exists(corvina.folder.file("Lumeto.so")));
    {
        // regsvr32 from the plug-in's folder, as its installer runs it.
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(corvina.folder.path()));
        p.start(QString::fromStdString(stage() + "/regsvr32"), {"/s", "Lumeto.so"});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0);
    }
    // The result file goes where the exchange settings of the current
    // folder say.
    testsupport::TempFolder work {"sonaris-work"};
    fs::create_directory(work.file("Out"));
    std::ofstream(work.file("velmar.exe.con")) << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<exchange input=\"\" output=\""
                                               << work.file("Out/") << "\" sysguid=\"\"/>";
    const fs::path old = fs::current_path();
    fs::current_path(work.path());
    const int32_t result = preview(corvina.folder.file("Corvina.so"), &ankety);
    fs::current_path(old);
    EXPECT_EQ(result, S_OK);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

    const std::string text = scope.nextPdfText("Lumeto");
    for (const char* expected : {"Отчет пациента", "Номер истории болезни: 12", "Фамилия, имя, отчество: Сидоров Пётр",
                                 "Дата опроса: 01.02.2024", "Возраст, лет: 43", "Хлеб", "Сахар и конд. изд",
                                 "Риск заболеваний, связанных с питанием", "Недостаточность питания"})
        EXPECT_TRUE(has(text, expected)) << expected << "\n" << text;
}
