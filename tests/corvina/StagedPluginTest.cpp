// The staged Corvina library, loaded as the host loads it, in a temporary
// copy of its installation: its exports, Install and Uninstall with the
// report server's registration, and a whole report through the program's
// report host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "CorvinaTestSupport.h"
#include "ISNExpansion.h"
#include "ISNLumeto.h"
#include "PdfText.h"
#include "ReportHost.h"
#include "ReportRecorder.h"
#include "SNExpansionList.h"
#include "ScopedEnv.h"
#include "ScopedPlatform.h"
#include "ScriptedMessageBoxes.h"
#include "Snankety.h"
#include "TempFolder.h"
#include "TempRegistry.h"
#include "platform/com/Com.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"

namespace fs = std::filesystem;
using namespace corvinatest;
using testsupport::TempFolder;

namespace {

// Value name looked up under the expansions key; the plug-in is expected to report the same text
// as its description.
const std::string kName = "Отчет пациента";

// Every staged file is read from the folder named by SONARIS_STAGE; an unset variable throws,
// failing the test before anything is copied.
fs::path stage()
{
    const char* path = std::getenv("SONARIS_STAGE");
    if (!path)
        throw std::runtime_error("SONARIS_STAGE is not set");
    return path;
}

// A copy of the installation's root and its Corvina folder. The platform
// library is linked, not copied: the process has it loaded already.
class Installation {
public:
    // The Corvina folder is made first because copy_file does not create parent folders; the
    // tables are copies, so tests may delete or overwrite them without touching the stage.
    Installation()
    {
        fs::create_directory(folder());
        for (const char* file : {"Corvina.so", "ChemBase.dbf", "standart.dbf"})
            fs::copy_file(stage() / "Corvina" / file, folder() / file);
        fs::create_symlink(stage() / "libsonaris_platform.so", root() / "libsonaris_platform.so");
    }
    fs::path root() const { return m_temp.path(); }
    fs::path folder() const { return root() / "Corvina"; }
    std::string library() const { return (folder() / "Corvina.so").string(); }

private:
    TempFolder m_temp{"sonaris-corvina"};
};

// The plug-in loaded and instantiated as the host does, freed at the end.
class LoadedPlugin {
public:
    // A load failure throws with the platform's error text; otherwise the exported _CreateInstance
    // writes the new object into m_object.
    explicit LoadedPlugin(const std::string& path) : m_library(path)
    {
        if (!m_library.isLoaded())
            throw std::runtime_error(plat::libraryErrorText());
        m_library.function<SNCreateInstanceFn>("_CreateInstance")(&m_object);
    }
    // The destructor body runs before the members are destroyed, so _FreeInstance is called while
    // m_library still holds the library loaded.
    ~LoadedPlugin() { m_library.function<SNFreeInstanceFn>("_FreeInstance")(m_object); }

    ISNUnknown* object() const { return m_object; }
    template <class I>
    I* as(const char* name) const
    {
        void* out = nullptr;
        return m_object->QueryInterface(name, &out) == 0 ? static_cast<I*>(out) : nullptr;
    }

private:
    plat::Library m_library;
    ISNUnknown* m_object = nullptr;
};

// Gives nullopt both when the expansions key can't be opened and when the value is absent, so an
// uninstalled plug-in compares equal to std::nullopt.
std::optional<std::string> registeredPlugin(const std::string& name)
{
    plat::Registry registry;
    if (!registry.openKey(g_ExpansionsKey, false) || !registry.valueExists(name))
        return std::nullopt;
    return registry.readString(name);
}

// Reads the default value of the class's InprocServer32 key, the path that the tests compare with
// Lumeto.so after regsvr32 has run.
std::optional<std::string> registeredServer(const plat::CLSID& clsid)
{
    plat::Registry registry;
    if (!registry.openKey("\\Software\\Classes\\CLSID\\" + plat::guidToString(clsid) + "\\InprocServer32", false))
        return std::nullopt;
    return registry.readString("");
}

// Waits for a condition that a detached process brings about.
bool eventually(const std::function<bool()>& condition)
{
    // 200 tries 25 ms apart, about five seconds, then one last check after the final sleep.
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return condition();
}

} // namespace

// The plug-in is expected to load and name itself with ChemBase.dbf gone, to answer ISNReportEx
// with its own object, to refuse the dialog and export interfaces, and to leave COM initialised
// exactly one level deep while loaded.
TEST(StagedCorvina, ExportsAndNamesBeforeAnyDatabaseWork)
{
    Installation installation;
    fs::remove(installation.folder() / "ChemBase.dbf");  // not read before a report
    LoadedPlugin plugin(installation.library());
    ASSERT_NE(plugin.object(), nullptr);
    auto* expansion = plugin.as<ISNExpansion>("ISNExpansion");
    ASSERT_NE(expansion, nullptr);
    EXPECT_STREQ(expansion->getDescription(), "Отчет пациента");
    EXPECT_STREQ(expansion->getVersion(), "1.0");
    EXPECT_NE(plugin.as<ISNReport>("ISNReport"), nullptr);
    EXPECT_EQ(plugin.as<void>("ISNReportEx"), static_cast<void*>(plugin.object()));
    EXPECT_EQ(plugin.as<void>("ISNReportDialog"), nullptr);
    EXPECT_EQ(plugin.as<void>("ISNExport"), nullptr);
    EXPECT_EQ(plat::comInitializationDepth(), 1);
}

TEST(StagedCorvina, InstallRegistersThePluginAndStartsRegSvr32WithoutWaiting)
{
    testsupport::TempRegistry registry;
    Installation installation;
    // regsvr32 of the installation, replaced by a script that waits for the
    // test's go-ahead (so a caller that waited for it would time out) and
    // then writes down its folder and arguments.
    const fs::path log = installation.root() / "regsvr32.log";
    const fs::path go = installation.root() / "go";
    // Each run appends one line of the form folder|arguments, such as the Corvina folder followed
    // by |/s Lumeto.so, recording both where regsvr32 was started and with what.
    writeFile((installation.root() / "regsvr32").string(),
              "#!/bin/sh\n"
              "n=0\n"
              "while [ ! -e '" + go.string() + "' ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n"
              "[ -e '" + go.string() + "' ] || echo 'the caller waited' >> '" + log.string() + "'\n"
              "echo \"$(pwd)|$*\" >> '" + log.string() + "'\n");
    // owner_all sets read, write and execute for the owner only, so the script can be run as a
    // program.
    fs::permissions(installation.root() / "regsvr32", fs::perms::owner_all);

    struct Case {
        const char* what;
        bool damagedRegistry;
        bool install;
        std::optional<std::string> value;  // the plug-in's registry value afterwards
        std::string arguments;
    };
    // The cases run in order on one registry: install's value is the library path and the
    // following uninstall must remove it; the damaged cases then check that both calls still
    // return 0 and still start regsvr32.
    const Case cases[] = {
        {"install", false, true, installation.library(), "/s Lumeto.so"},
        {"uninstall", false, false, std::nullopt, "/u /s Lumeto.so"},
        {"install without a registry", true, true, std::nullopt, "/s Lumeto.so"},
        {"uninstall without a registry", true, false, std::nullopt, "/u /s Lumeto.so"},
    };
    for (const Case& c : cases) {
        // Removing the log and the go-ahead keeps one round's output and signal from satisfying
        // the next.
        fs::remove(log);
        fs::remove(go);
        if (c.damagedRegistry)
            registry.setText("this is no registry file\n");
        {
            // The plug-in is freed at the end of this block, before the go-ahead exists, so
            // Install or Uninstall has already returned while the script is still waiting.
            LoadedPlugin plugin(installation.library());
            auto* expansion = plugin.as<ISNExpansion>("ISNExpansion");
            ASSERT_NE(expansion, nullptr);
            EXPECT_EQ(c.install ? expansion->Install() : expansion->Uninstall(), 0) << c.what;
        }
        writeFile(go.string(), "");
        // First the file must appear, then a whole line, since the script may still be writing
        // when the file is first seen.
        ASSERT_TRUE(eventually([&] { return fs::exists(log); })) << c.what;
        EXPECT_TRUE(eventually([&] { return readFile(log.string()).find('\n') != std::string::npos; }));
        // An exact match also rules out the 'the caller waited' line that the script adds when no
        // go-ahead came within its 200 polls of 50 ms.
        EXPECT_EQ(readFile(log.string()), installation.folder().string() + "|" + c.arguments + "\n") << c.what;
        if (!c.damagedRegistry)
            EXPECT_EQ(registeredPlugin(kName), c.value) << c.what;
        else {
            // A damaged registry is expected to be left as it was; it is then replaced by a bare
            // REGEDIT4 header so the next case starts from a readable registry.
            EXPECT_EQ(registry.text(), "this is no registry file\n") << c.what;
            registry.setText("REGEDIT4\n\n");
        }
    }
}

namespace {

// The installation with the recording server in place of Lumeto.so and
// the real regsvr32; the plug-in installed through its own Install.
class InstalledCorvina : public ::testing::Test {
protected:
    // Members are built in declaration order, so work exists before current makes it the current
    // folder, and the registry and installation exist before Install runs in the body.
    InstalledCorvina() : current(work.path())
    {
        // The recorder's library takes the place of Lumeto.so, so the calls the report makes to
        // its server can be read back from recorder.
        fs::copy_file(testsupport::ReportRecorder::libraryPath(), installation.folder() / "Lumeto.so");
        fs::copy_file(stage() / "regsvr32", installation.root() / "regsvr32");
        fs::create_directory(work.file("Out"));
        // The output attribute points at Out/, where the report's xml is expected as r_1_ followed
        // by the patient's GUID.
        writeFile(work.file("velmar.exe.con"),
                  "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<exchange input=\"\" output=\"" + work.file("Out/") +
                      "\" sysguid=\"\"/>");
        {
            LoadedPlugin plugin(installation.library());
            plugin.as<ISNExpansion>("ISNExpansion")->Install();
        }
        lumeto = (installation.folder() / "Lumeto.so").string();
        // regsvr32 runs detached, so the registration is polled for; the result is kept because a
        // constructor can't use ASSERT, and each test asserts it first.
        registered = eventually([this] { return registeredServer(CLSID_Lumeto) == lumeto; });

        ISNPersonalData* personal = ankety.getPersonalData();
        personal->setNum("12");
        personal->setFIO("Сидоров Пётр");
        personal->setSex("М");
        personal->setBirthDate("15.06.1980");
        personal->setDateOpr("01.02.2024");
        personal->setGD("{8F14E45F-CEEA-467F-A0E6-6C4B7A1D2E3F}");
        ankety.getAntropometry()->setHeight("180");
        ankety.getAntropometry()->setWeight("82,5");
        // Answers 0 to 71 get portions 51 to 122 and frequencies cycling through food % 8, so food
        // 8 gets frequency 0 and food 9 frequency 1.
        for (int food = 1; food <= 72; ++food) {
            ankety.getAnswer(food - 1)->setPortion(50 + food);
            ankety.getAnswer(food - 1)->setFrequency(food % 8);
        }
    }

    testsupport::TempRegistry registry;
    testsupport::ReportRecorder recorder;
    Installation installation;
    TempFolder work;
    ScopedCurrentFolder current;
    testsupport::ScriptedMessageBoxes boxes;
    TSNAnkety ankety;
    std::string lumeto;
    bool registered = false;
};

} // namespace

TEST_F(InstalledCorvina, TheHostRunsTheWholeReportAndUnloadsTheLibrary)
{
    ASSERT_TRUE(registered) << "regsvr32 did not register " << lumeto;
    EXPECT_EQ(registeredPlugin(kName), installation.library());
    // Cleared so that only the calls made during RunReport are compared.
    recorder.clear();

    RunReport(kName, &ankety);

    std::vector<testsupport::ReportCall> calls = recorder.calls("Lumeto");
    std::vector<std::string> operations;
    for (const auto& c : calls)
        operations.push_back(c.operation);
    // Expected order: creation, filter, the patient's fields, the graphic count and eleven values,
    // the eight risks in the order of the rules, then Preview and destroy.
    std::vector<std::string> expected = {"create", "setFilter", "setNum", "setFIO", "setDateOpr", "setAge", "setImt",
                                         "setActivityCoef", "setGraphicCount"};
    expected.insert(expected.end(), 11, "setGraphicValue");
    for (const char* risk : {"setObesityRisk", "setDiabetesRisk", "setCardioRisk", "setOsteoporosisRisk",
                             "setHypovitCRisk", "setHypovitBRisk", "setPolyhypovitRisk", "setMalnutritionRisk"})
        expected.push_back(risk);
    expected.push_back("Preview");
    expected.push_back("destroy");
    EXPECT_EQ(operations, expected);
    // The size is asserted before calls[3] and calls[4] are indexed; by the expected order these
    // are setFIO and setDateOpr.
    ASSERT_EQ(calls.size(), expected.size());
    EXPECT_EQ(calls[3].textArg(0), "Сидоров Пётр");
    EXPECT_EQ(calls[4].textArg(0), "01.02.2024");
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(fs::exists(work.file("Out/r_1_{8F14E45F-CEEA-467F-A0E6-6C4B7A1D2E3F}.xml")));
    // After RunReport returns, the host is expected to have unloaded the plug-in library.
    EXPECT_FALSE(plat::isLibraryLoaded(installation.library()));
}

TEST_F(InstalledCorvina, UninstallRemovesThePluginAndTheServer)
{
    ASSERT_TRUE(registered);
    {
        LoadedPlugin plugin(installation.library());
        plugin.as<ISNExpansion>("ISNExpansion")->Uninstall();
    }
    EXPECT_EQ(registeredPlugin(kName), std::nullopt);
    // The server's key is removed by the detached regsvr32 /u, hence the polling, while the
    // plug-in value is checked at once after Uninstall returns.
    EXPECT_TRUE(eventually([] { return !registeredServer(CLSID_Lumeto); }));
}

namespace {

// The installation with the real report server, installed through the
// plug-in's own Install, and tables whose figures make the report known
// (the patient of the in-process report tests: a woman of 45 eating 700 g
// of bread a day and nothing else).
class CorvinaWithLumeto : public ::testing::Test {
protected:
    // work and pdfFolder are declared before current and pdf, so both folders exist when they
    // become the current folder and the value of SONARIS_REPORT_PDF.
    CorvinaWithLumeto() : current(work.path()), pdf("SONARIS_REPORT_PDF", pdfFolder.path())
    {
        fs::copy_file(stage() / "Corvina" / "Lumeto.so", installation.folder() / "Lumeto.so");
        fs::copy_file(stage() / "regsvr32", installation.root() / "regsvr32");
        // With output and sysguid empty, the report's xml is expected in the current folder as
        // r_1_.xml.
        writeFile(work.file("velmar.exe.con"), "<exchange input=\"\" output=\"\" sysguid=\"\"/>");
        {
            testsupport::PluginFolder tables;
            // A standard of two foods at 100 and 200; the report prints intake minus standard, 700
            // − 100 = 600 for bread and 0 − 200 = −100 for fruit.
            writeStandards(tables, {{"Стандарт на 2100 ккал", {{1, 100.0}, {27, 200.0}}}});
            setDailyIntakes(tables, ankety,
                            {{"CALORIES", 1899.9}, {"FAT", 70.0}, {"SFA", 20.0}, {"ADSUG", 50.0}, {"CALCIUM", 800.0},
                             {"CHOL", 250.0}, {"VITAM_C", 50.0}, {"VITAM_B1", 1.0}, {"VITAM_B2", 1.5},
                             {"NIACIN", 15.0}, {"VITAM_A", 0.5}, {"BETACARO", 1.8}});
            // overwrite_existing because Installation has already copied the staged tables there.
            for (const char* table : {"ChemBase.dbf", "standart.dbf"})
                fs::copy_file(tables.path() / table, installation.folder() / table,
                              fs::copy_options::overwrite_existing);
        }
        // With the clock at 5 March 2010 the printed age is 45, and 60 kg over 1.70 m squared is
        // 20.76, printed as 20,8.
        ankety.setPerson("Ж", "01.01.1965", "60", "170", 1.5f, 1.2f);
        ankety.getPersonalData()->setNum("4711");
        ankety.getPersonalData()->setFIO("Петрова Анна Ивановна");
        ankety.getPersonalData()->setDateOpr("04.03.2010");
        {
            LoadedPlugin plugin(installation.library());
            plugin.as<ISNExpansion>("ISNExpansion")->Install();
        }
        lumeto = (installation.folder() / "Lumeto.so").string();
        registered = eventually([this] { return registeredServer(CLSID_Lumeto) == lumeto; });
    }

    // Only .pdf files count, so other files left in the folder are ignored.
    std::vector<fs::path> pdfs() const
    {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(pdfFolder.path()))
            if (entry.path().extension() == ".pdf")
                out.push_back(entry.path());
        return out;
    }

    testsupport::TempRegistry registry;
    Installation installation;
    TempFolder work;
    TempFolder pdfFolder;
    ScopedCurrentFolder current;
    testsupport::ScopedEnv pdf;
    // A fixed date, so the printed age does not depend on the day the test runs.
    testsupport::ScopedClock clock{date(2010, 3, 5)};
    testsupport::ScriptedMessageBoxes boxes;
    TestAnkety ankety;
    std::string lumeto;
    bool registered = false;
};

} // namespace

TEST_F(CorvinaWithLumeto, PrintWritesTheReportWithItsValuesAsPdf)
{
    ASSERT_TRUE(registered) << "regsvr32 did not register " << lumeto;
    // The intake is below the expenditure: the question is answered "Нет"
    // (the dialog's class lives in the library, so its button is found by
    // name) and the warning "No", so the report notes the under-reporting.
    bool asked = false;
    // A zero-delay timer fires at the next event processing, expected while the question is modal;
    // it clicks the button named Button2 and records that the question was shown.
    QTimer::singleShot(0, [&asked] {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* no = modal->findChild<QPushButton*>("Button2")) {
                asked = true;
                no->click();
            }
    });
    // The one scripted box, the under-reporting warning, is answered No.
    boxes.answer(plat::IDNO);
    int32_t result = -1;
    {
        // The plug-in is freed in this block, before its outputs are checked.
        LoadedPlugin plugin(installation.library());
        auto* report = plugin.as<ISNReport>("ISNReport");
        ASSERT_NE(report, nullptr);
        report->loadAnkety(&ankety);
        result = report->Print();
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(asked);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Sonaris");

    std::vector<fs::path> files = pdfs();
    ASSERT_EQ(files.size(), 1u);
    // Runs of blanks are collapsed so the phrases match whatever spacing the PDF layout leaves.
    const std::string text = testsupport::collapseBlanks(testsupport::pdfText(files[0].string()));
    for (const char* expected :
         {"Отчет пациента", "Номер истории болезни: 4711", "Фамилия, имя, отчество: Петрова Анна Ивановна",
          "Дата опроса: 04.03.2010", "Возраст, лет: 45", "Индекс массы тела, кг/м²: 20,8",
          "Средний коэффициент физической активности: 1,41", "потребление энергии ниже расчетных энерготрат",
          "Ожирение средний", "Сердечно-сосудистые заболевания высокий", "Остеопороз низкий",
          "Недостаточность витаминов группы B низкий", "Полигиповитаминоз средний", "Недостаточность питания средний"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // Bread 700 g against 100 g; fruit none against 200 g.
    EXPECT_NE(text.find("Хлеб 600"), std::string::npos) << text;
    EXPECT_NE(text.find("Фрукты −100"), std::string::npos) << text;  // with a minus sign
    EXPECT_TRUE(fs::exists(work.file("r_1_.xml")));
}
