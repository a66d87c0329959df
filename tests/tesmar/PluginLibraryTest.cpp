// The real Tesmar.so, copied with its tables into a temporary plug-in
// folder and driven as the host drives it: registration, the names it
// answers, a report run through the host's RunReport with the recording
// server in place of the base report server, the work tables dropped when
// the instance is freed, and a server that cannot be created.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <set>

#include "Definitions.h"
#include "ISNExpansion.h"
#include "PdfText.h"
#include "ReportHost.h"
#include "SNExpansionList.h"
#include "ScopedEnv.h"
#include "Snexpansions.h"
#include "TempFolder.h"
#include "TesmarTestSupport.h"
#include "platform/com/Com.h"
#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"

using namespace tesmartest;
namespace fs = std::filesystem;

namespace {

// Work tables the plug-in builds in its folder; each must be gone once an instance is freed, while
// the source tables (ChemBase, standart, Base, Analys) stay.
const char* const kWorkTableFiles[] = {"report.dbf", "chemrpt.dbf", "brFreq.dbf", "AnlsRpt.dbf", "AnlsRptG.dbf"};

// Fixture: a copy of the staged plug-in in a fresh folder, with a temporary registry, scripted
// message boxes, a fixed clock and the recording report server. Members are built in declaration
// order before the constructor body copies files into the folder, and destroyed in reverse after
// the destructor's checks.
class PluginLibrary : public ::testing::Test {
protected:
    // The fixed clock keeps the determination date the plug-in sends the same on every run.
    PluginLibrary() : clock(testToday()), ankety(1.5f, 1.25f)
    {
        plat::setApplicationTitle("Сонарис");
        // SONARIS_STAGE must name the staged build; without it the fixture throws, and no test
        // body runs.
        const char* stage = std::getenv("SONARIS_STAGE");
        if (!stage)
            throw std::runtime_error("SONARIS_STAGE is not set");
        // Each file of the staged Tesmar folder goes into the fresh folder, so the plug-in builds
        // and drops its work tables there. copy_file throws on an existing target, which the fresh
        // folder rules out.
        for (const auto& entry : fs::directory_iterator(fs::path(stage) / "Tesmar"))
            fs::copy_file(entry.path(), fs::path(folder.path()) / entry.path().filename());
        library = folder.file("Tesmar.so");
        fill(ankety, kWoman);
        answerWomansFoods(ankety);
    }

    // These checks run after each test body, so every Instance (a local of the body) has already
    // released its object and unloaded the library.
    ~PluginLibrary() override
    {
        EXPECT_FALSE(plat::isLibraryLoaded(library)) << "Tesmar.so left loaded";
        EXPECT_EQ(plat::comInitializationDepth(), 0);
    }

    // The path registered under the name, or "" when the key or the value is absent, so "" means
    // not registered.
    std::string registered(const std::string& name)
    {
        plat::Registry registry;
        if (!registry.openKey(g_ExpansionsKey, false) || !registry.valueExists(name))
            return {};
        return registry.readString(name);
    }

    // An instance of the loaded library, freed and unloaded at the end.
    struct Instance {
        // Loads the library and fetches both exports; a failed load or a missing export throws
        // before any object exists.
        explicit Instance(const std::string& path) : library(path)
        {
            if (!library.isLoaded())
                throw std::runtime_error(plat::libraryErrorText());
            create = library.function<SNCreateInstanceFn>(SN_CREATE_INSTANCE);
            release = library.function<SNFreeInstanceFn>(SN_FREE_INSTANCE);
            if (!create || !release)
                throw std::runtime_error("the exports are missing");
        }
        // Releases only an object that create filled in. This body runs before the library member
        // is destroyed, so the object is freed while its code is still loaded.
        ~Instance()
        {
            if (object)
                release(object);
        }
        // Asks the object for one interface by name and returns null when it is refused.
        template <class I>
        I* as(const char* name)
        {
            void* out = nullptr;
            return object->QueryInterface(name, &out) == S_OK ? static_cast<I*>(out) : nullptr;
        }
        plat::Library library;
        SNCreateInstanceFn create = nullptr;
        SNFreeInstanceFn release = nullptr;
        ISNUnknown* object = nullptr;
    };

    testsupport::TempRegistry registry;
    testsupport::ScriptedMessageBoxes boxes;
    testsupport::ScopedClock clock;
    testsupport::TempFolder folder {"sonaris-tesmar"};
    testsupport::ReportRecorder recorder;
    std::string library;
    TestAnkety ankety;
};

} // namespace

TEST_F(PluginLibrary, TheInstallerRegistersItUnderItsDisplayName)
{
    // Runs the staged installer from the plug-in folder with the given arguments; "-s" registers
    // and "-u -s" unregisters. The exit code comes back to the caller.
    auto run = [&](std::vector<QString> args) {
        QProcess process;
        QStringList list;
        for (const auto& a : args)
            list << a;
        process.setWorkingDirectory(QString::fromStdString(folder.path()));
        process.start(QString::fromStdString(std::string(std::getenv("SONARIS_STAGE")) + "/sninstall"), list);
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitCode();
    };
    EXPECT_EQ(run({"-s", "Tesmar.so"}), 0);
    // The registered value is the full path of the copied library, and GetExpansionPath reads the
    // same value back.
    EXPECT_EQ(registered("Базовый отчет"), library);
    EXPECT_EQ(GetExpansionPath("Базовый отчет"), library);
    EXPECT_EQ(run({"-u", "-s", "Tesmar.so"}), 0);
    EXPECT_EQ(registered("Базовый отчет"), "");
}

TEST_F(PluginLibrary, WithoutItsServerAndWithoutADisplayTheInstallerStopsAndSaysWhy)
{
    // The plug-in creates its report server when it is loaded: with none
    // registered it asserts, and on a machine without a display that box
    // goes to standard error with the answer that stops the installation.
    ASSERT_EQ(testsupport::ReportRecorder::unregisterServer(), 0);
    // Offscreen platform and an empty DISPLAY, so the assert box has to be answered on standard
    // error.
    testsupport::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
    testsupport::ScopedEnv display("DISPLAY", "");
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.path()));
    process.start(QString::fromStdString(std::string(std::getenv("SONARIS_STAGE")) + "/sninstall"), {"Tesmar.so"});
    const bool finished = process.waitForFinished(30000);
    // On timeout the process is killed and reaped before the assertion fails, so the test cannot
    // hang.
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    ASSERT_TRUE(finished) << "sninstall waits on a box nobody can see";
    // Exit code 2 together with the three error texts on standard error; nothing is registered.
    EXPECT_EQ(process.exitCode(), 2);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("_ASSERTE: : Нарушено условие"), std::string::npos) << err;
    EXPECT_NE(err.find("sninstall: Tesmar.so: Нарушено условие"), std::string::npos) << err;
    EXPECT_NE(err.find("Ошибка загрузки библиотеки SNBaseReport!"), std::string::npos) << err;
    EXPECT_EQ(registered("Базовый отчет"), "");
}

TEST_F(PluginLibrary, AnswersItsFourNamesAndNoOther)
{
    Instance instance(library);
    instance.create(&instance.object);
    ASSERT_NE(instance.object, nullptr);
    // Creating the instance leaves COM initialised once; the fixture's destructor expects it back
    // at 0 after release.
    EXPECT_EQ(plat::comInitializationDepth(), 1);

    // Names are matched exactly: another case, a trailing blank, the empty name and ISNUnknown
    // itself are all refused.
    const struct {
        const char* name;
        int32_t result;
    } cases[] = {
        {"ISNExpansion", S_OK}, {"ISNReport", S_OK}, {"ISNReportDialog", S_OK}, {"ISNExport", S_OK},
        {"ISNUnknown", E_NOINTERFACE}, {"ISNReportEx", E_NOINTERFACE}, {"isnreport", E_NOINTERFACE},
        {"ISNReport ", E_NOINTERFACE}, {"", E_NOINTERFACE},
    };
    std::vector<void*> pointers;
    // The address of a local, used as a value no interface pointer can have, to show that a
    // refusal leaves the out pointer untouched.
    void* const untouched = &pointers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = untouched;
        EXPECT_EQ(instance.object->QueryInterface(c.name, &out), c.result);
        if (c.result == S_OK) {
            EXPECT_NE(out, untouched);
            pointers.push_back(out);
        } else {
            EXPECT_EQ(out, untouched);
        }
    }
    // Four interfaces of one object: four different pointers.
    std::sort(pointers.begin(), pointers.end());
    // After sorting, unique leaves one entry per distinct pointer; four accepted names must give
    // four different pointers.
    EXPECT_EQ(std::unique(pointers.begin(), pointers.end()) - pointers.begin(), 4);

    auto* expansion = instance.as<ISNExpansion>(IID_ISNExpansion);
    ASSERT_NE(expansion, nullptr);
    EXPECT_STREQ(expansion->getDescription(), "Базовый отчет");
    EXPECT_STREQ(expansion->getVersion(), "2.0");
    EXPECT_EQ(instance.as<ISNReport>(IID_ISNReport)->getReport(), 0);

    // Install writes the registration and Uninstall removes it, both without any message box.
    EXPECT_EQ(expansion->Install(), 0);
    EXPECT_EQ(registered("Базовый отчет"), library);
    EXPECT_EQ(expansion->Uninstall(), 0);
    EXPECT_EQ(registered("Базовый отчет"), "");
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PluginLibrary, AReportRunThroughTheHostSendsTheQuestionnaireAndDropsTheWorkTables)
{
    // The host finds the plug-in through the registry, so it must be registered before RunReport.
    ASSERT_TRUE(RegisterExpansion("Базовый отчет", library));
    // Starts the record empty, so only this run's calls are counted.
    recorder.clear();
    bool dialogSeen = false;
    // Runs inside the host's modal dialog: Preview sends the data, and Close ends the dialog
    // without sending more.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialogSeen = dialog->windowTitle() == "Базовый отчет";
        dialog->findChild<QPushButton*>("PreviewButton")->click();
        dialog->findChild<QPushButton*>("CloseButton")->click();
    });
    RunReport("Базовый отчет", &ankety);
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(boxes.boxes().empty());

    const auto calls = baseCalls(recorder);
    // The first calls in exact order. Only two foods were eaten, so setProductCount(2); product
    // indices 4 and 45 are the foods printed as numbers 5 and 46.
    const std::vector<std::string> personal = {
        "setNum(305)", "setBirthDate(\"10.03.1968\")", "setFIO(\"Смирнова Ольга Петровна\")",
        "setDateOpr(\"18.06.2013\")", "setMale(0)", "setHeight(170)", "setWeight(65)", "setBedro(104)",
        "setTalia(80)", "setImt(" + f(22.49135f) + ")", "setWorkCoef(1.5)", "setWeekendCoef(1.25)",
        "setOsnObmenDown(1273)", "setOsnObmenUp(1497)", "setEnergPotrWorkUp(2246)", "setEnergPotrWorkDown(1910)",
        "setEnergPotrWeekendUp(1871)", "setEnergPotrWeekendDown(1591)", "setProductCount(2)",
        "setProduct(0, " + q(g_ProductNames[4]) + ", " + f(224.79f) + ")",
        "setProduct(1, " + q(g_ProductNames[45]) + ", " + f(35.62f) + ")", "setFreqCount(10)"};
    // Long enough to hold both this prefix and the eight-call tail compared below.
    ASSERT_GT(calls.size(), personal.size() + 8);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + personal.size()), personal);
    const auto ops = operations(calls);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "setChemCount"), 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setChemCount(25)"), calls.end());
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "setChemGroup"), 250);
    // No standard was chosen, so setShowStandard(0); Preview is the last call because Close sends
    // nothing.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 8, calls.end()),
              (std::vector<std::string> {"setShowAntropometry(1)", "setShowEnergy(1)", "setShowFood(1)",
                                         "setShowFrequency(1)", "setShowChemistry(1)", "setShowAnalys(1)",
                                         "setShowStandard(0)", "Preview()"}));

    // The server instance was released with the plug-in instance.
    const auto all = recorder.calls("SNBaseReport");
    // The server was created and destroyed again, with destroy recorded last.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().operation, "create");
    EXPECT_EQ(all.back().operation, "destroy");
    // findTableFile gives "" when the folder holds no such table.
    for (const char* file : kWorkTableFiles)
        EXPECT_TRUE(plat::findTableFile(folder.path(), file).empty()) << file;
    for (const char* file : {"ChemBase.dbf", "standart.dbf", "Base.dbf", "Analys.dbf"})
        EXPECT_TRUE(fs::exists(folder.file(file))) << file;
}

TEST_F(PluginLibrary, FreeingTheInstanceDropsTheWorkTablesWhateverTheirLetterCase)
{
    // First with work tables present under other letter cases, then with none, to show that
    // freeing works either way.
    for (bool tablesThere : {true, false}) {
        SCOPED_TRACE(tablesThere);
        if (tablesThere)
            for (const char* name : {"REPORT.DBF", "ChemRpt.dbf", "brfreq.dbf", "anlsrpt.DBF", "ANLSRPTG.dbf"})
                fs::copy_file(folder.file("standart.dbf"), folder.file(name));
        {
            Instance instance(library);
            instance.create(&instance.object);
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        // Only the copied staged files remain.
        EXPECT_EQ(left, (std::vector<std::string> {"Analys.dbf", "Base.dbf", "ChemBase.dbf", "Tesmar.so",
                                                   "standart.dbf"}));
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PluginLibrary, AServerThatCannotBeCreatedIsAsserted)
{
    // With no server registered, creating it fails, and the plug-in asks through an assert box.
    ASSERT_EQ(testsupport::ReportRecorder::unregisterServer(), 0);
    struct Case {
        int answer;
        bool raises;
    };
    // The first queued answer goes to the assert box: IDNO carries on without a server, and IDYES
    // makes create throw.
    for (const Case c : {Case {plat::IDNO, false}, Case {plat::IDYES, true}}) {
        SCOPED_TRACE(c.answer);
        boxes.clear();
        boxes.answer(c.answer);
        // The second answer goes to the preview's own check of the missing server.
        boxes.answer(plat::IDNO); // the preview's check of the server
        Instance instance(library);
        std::string error;
        try {
            instance.create(&instance.object);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // The object is there either way, and answers.
        ASSERT_NE(instance.object, nullptr);
        ASSERT_GE(boxes.boxes().size(), 1u);
        const auto& box = boxes.boxes()[0];
        EXPECT_EQ(box.caption, "_ASSERTE: ");
        // The assert box offers yes/no/cancel, task-modal, and names the failed library and the
        // plug-in's source file.
        EXPECT_EQ(box.flags, plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION | plat::MB_TASKMODAL);
        EXPECT_NE(box.text.find("Ошибка загрузки библиотеки SNBaseReport!"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("Tesmar.cpp"), std::string::npos) << box.text;
        if (c.raises) {
            EXPECT_NE(error.find("Ошибка загрузки библиотеки SNBaseReport!"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        auto* report = instance.as<ISNReport>(IID_ISNReport);
        ASSERT_NE(report, nullptr);
        report->loadAnkety(&ankety);
        // Without a server Preview still returns 0, after a second box that names the server
        // pointer.
        EXPECT_EQ(report->Preview(), 0);
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_NE(boxes.boxes()[1].text.find("g_cptrReport"), std::string::npos);
    }
    // No server ever existed, so nothing was recorded.
    EXPECT_TRUE(baseCalls(recorder).empty());
}

TEST_F(PluginLibrary, PreviewAndPrintFromTheDialogWriteTheReportsOfTheRealServerAsPdfFiles)
{
    // The real base report server in place of the recorder.
    QProcess regsvr32;
    // Registers the real server from its staged folder, so this run writes real reports instead of
    // recording calls.
    regsvr32.setWorkingDirectory(QString::fromStdString(std::string(std::getenv("SONARIS_STAGE")) + "/SNBaseReport"));
    regsvr32.start(QString::fromStdString(std::string(std::getenv("SONARIS_STAGE")) + "/regsvr32"),
                   {"/s", "SNBaseReport.so"});
    ASSERT_TRUE(regsvr32.waitForFinished(30000));
    ASSERT_EQ(regsvr32.exitCode(), 0);
    testsupport::TempFolder pdf {"sonaris-pdf"};
    // The folder where the server writes its PDF files.
    testsupport::ScopedEnv pdfFolder {"SONARIS_REPORT_PDF", pdf.path()};
    ASSERT_TRUE(RegisterExpansion("Базовый отчет", library));

    // The PDF files written since the last call.
    std::set<std::string> seen;
    // Returns only the paths not seen before, so the files of Preview and of Print are told apart.
    auto newFiles = [&] {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(pdf.path()))
            if (seen.insert(entry.path().string()).second)
                files.push_back(entry.path().string());
        return files;
    };
    std::vector<std::string> previewed;
    std::vector<std::string> printed;
    bool openAfterPreview = false;
    bool closedAfterPrint = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton*>("PreviewButton")->click();
        previewed = newFiles();
        openAfterPreview = dialog->isVisible();
        // Index 0 is the first standard; the chemistry section is turned off for the print only.
        dialog->findChild<QComboBox*>("StandartComboBox")->setCurrentIndex(0);
        dialog->findChild<QCheckBox*>("ChemCheckBox")->setChecked(false);
        dialog->findChild<QPushButton*>("PrintButton")->click();
        printed = newFiles();
        closedAfterPrint = !dialog->isVisible();
    });
    RunReport("Базовый отчет", &ankety);
    EXPECT_TRUE(openAfterPreview);
    EXPECT_TRUE(closedAfterPrint);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    // One file per button press.
    ASSERT_EQ(previewed.size(), 1u);
    ASSERT_EQ(printed.size(), 1u);

    const std::vector<std::string> person = {"Смирнова Ольга Петровна", "Дата рождения: 10.03.1968",
                                             "Основной обмен, ккал/сут: 1273 – 1497", "Потребление продуктов"};
    // Every section, no standard: the eaten foods alone.
    const std::string preview = testsupport::collapseBlanks(testsupport::pdfText(previewed[0]));
    for (const std::string& expected : person)
        EXPECT_NE(preview.find(expected), std::string::npos) << expected << "\n" << preview;
    EXPECT_NE(preview.find("Нутриентный состав рациона"), std::string::npos) << preview;
    // No standard was chosen for the preview, and foods not eaten are not listed.
    EXPECT_EQ(preview.find("Стандарт на 2100"), std::string::npos) << preview;
    EXPECT_EQ(preview.find(g_ProductNames[0]), std::string::npos) << preview;

    // The first standard, without the nutrients: every food against the
    // standard's grams (biscuits 4 g a day, beef 20 g), under that
    // standard's own title.
    const std::string print = testsupport::collapseBlanks(testsupport::pdfText(printed[0]));
    for (const std::string& expected : person)
        EXPECT_NE(print.find(expected), std::string::npos) << expected << "\n" << print;
    for (const std::string& expected :
         {std::string("Стандарт на 1800"), std::string("5 Печенье, пряники 224,79 4,00"),
          "46 " + g_ProductNames[45] + " 35,62 20,00"})
        EXPECT_NE(print.find(expected), std::string::npos) << expected << "\n" << print;
    // Only the chosen standard's title appears, and the chemistry section is absent.
    EXPECT_EQ(print.find("Стандарт на 2100"), std::string::npos) << print;
    EXPECT_EQ(print.find("Нутриентный состав рациона"), std::string::npos) << print;

    // The work tables are dropped after the real server's run as well.
    for (const char* file : kWorkTableFiles)
        EXPECT_TRUE(plat::findTableFile(folder.path(), file).empty()) << file;
}
