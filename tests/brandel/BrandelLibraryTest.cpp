// The delivered library Brandel.so, loaded from a copy of its staged
// folder: the plug-in contract, its registration, the report written as a
// PDF, the work tables dropped when the instance is freed, and the whole
// run through the program's report host.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "BrandelTestSupport.h"
#include "ISNExpansion.h"
#include "PluginFolder.h"
#include "ReportHost.h"
#include "SNExpansionList.h"
#include "ScriptedMessageBoxes.h"
#include "Snanalys.h"
#include "Snankety.h"
#include "Snbrandel.h"
#include "TempFolder.h"
#include "TempRegistry.h"
#include "VtableSlots.h"
#include "platform/com/Com.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/registry/Registry.h"

using namespace brandeltest;
namespace fs = std::filesystem;

namespace {

// The display name is also the name of the library's value under the expansions key.
const std::string kName = "Анализ результатов";

// File names only, so folder contents can be compared before and after.
std::set<std::string> fileNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The registered library of a display name, "" when none.
std::string registeredPath(const std::string& name)
{
    // Opened without creating the key (false). An absent key or value gives "".
    plat::Registry registry;
    if (!registry.openKey(g_ExpansionsKey, false) || !registry.valueExists(name))
        return {};
    return registry.readString(name);
}

class BrandelLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The library and both tables are copied into one temporary folder before each test.
        for (const char* name : {"Brandel.so", "ChemBase.dbf", "Analys.dbf"})
            fs::copy_file(stagedFolder() + "/" + name, fs::path(folder.path()) / name);
        fillKnownQuestionnaire(ankety);
    }

    void TearDown() override
    {
        // Each test must free its instance through free(), which unloads the library and leaves
        // COM initialization back at depth 0.
        EXPECT_FALSE(plat::isLibraryLoaded(library)) << "the library stayed loaded";
        EXPECT_EQ(plat::comInitializationDepth(), 0);
    }

    // The instance of a freshly loaded library.
    ISNUnknown* create()
    {
        // Kept in a member so that free() can look up the free export and then unload the library.
        lib = std::make_unique<plat::Library>(library);
        EXPECT_TRUE(lib->isLoaded()) << plat::libraryErrorText();
        auto createInstance = lib->function<SNCreateInstanceFn>(SN_CREATE_INSTANCE);
        EXPECT_NE(createInstance, nullptr);
        ISNUnknown* instance = nullptr;
        // The instance stays null when the export is missing; callers ASSERT on that.
        if (createInstance)
            createInstance(&instance);
        return instance;
    }

    void free(ISNUnknown* instance)
    {
        auto freeInstance = lib->function<SNFreeInstanceFn>(SN_FREE_INSTANCE);
        ASSERT_NE(freeInstance, nullptr);
        // The instance is freed by the library's own export before the library is unloaded on the
        // next line.
        freeInstance(instance);
        lib.reset();
    }

    template <class I> I* ask(ISNUnknown* instance, const char* name)
    {
        void* out = nullptr;
        // On failure the result is null, and the callers' ASSERTs stop the test.
        EXPECT_EQ(instance->QueryInterface(name, &out), S_OK) << name;
        return static_cast<I*>(out);
    }

    // The analysis tables the questionnaire gives with the delivered tables,
    // built apart from the library.
    void expectedTables(std::vector<testsupport::Row>& nutrients, std::vector<testsupport::Row>& groups)
    {
        // A separate folder, so the in-process reference tables never touch the library's folder.
        testsupport::PluginFolder reference;
        for (const char* name : {"ChemBase.dbf", "Analys.dbf"})
            fs::copy_file(stagedFolder() + "/" + name, reference.path() / name);
        TSNBrandel().Generate(&ankety);
        nutrients = reference.rows("AnlsRpt");
        groups = reference.rows("AnlsRptG");
    }

    testsupport::TempRegistry registry;
    testsupport::TempFolder folder {"sonaris-brandel"};
    // Relies on `folder` being declared before `library`, because members are initialized in
    // declaration order.
    const std::string library = folder.file("Brandel.so");
    std::unique_ptr<plat::Library> lib;
    TSNAnkety ankety;
};

} // namespace

TEST(AnalysisPlugInObject, ItsPrimaryTableHoldsTheOperationsInContractOrder)
{
    const struct {
        const char* operation;
        std::ptrdiff_t slot;
    } rows[] = {
        {"QueryInterface", vtable::slotOf(&TSNAnalys::QueryInterface)}, {"Install", vtable::slotOf(&TSNAnalys::Install)},
        {"Uninstall", vtable::slotOf(&TSNAnalys::Uninstall)},
        {"getDescription", vtable::slotOf(&TSNAnalys::getDescription)},
        {"getVersion", vtable::slotOf(&TSNAnalys::getVersion)}, {"loadAnkety", vtable::slotOf(&TSNAnalys::loadAnkety)},
        {"Preview", vtable::slotOf(&TSNAnalys::Preview)}, {"Print", vtable::slotOf(&TSNAnalys::Print)},
        {"getReport", vtable::slotOf(&TSNAnalys::getReport)},
    };
    // The i-th operation of the contract must sit in vtable slot i.
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(std::size(rows)); ++i)
        EXPECT_EQ(rows[i].slot, i) << rows[i].operation;
}

TEST_F(BrandelLibrary, AnswersItsTwoInterfacesAndNoOther)
{
    ISNUnknown* instance = create();
    ASSERT_NE(instance, nullptr);
    // Interface names must match exactly: other interfaces, a different case, a trailing blank and
    // an empty name are all refused.
    const struct {
        const char* name;
        int32_t result;
    } cases[] = {
        {"ISNExpansion", S_OK},
        {"ISNReport", S_OK},
        {"ISNReportDialog", E_NOINTERFACE},
        {"ISNExport", E_NOINTERFACE},
        {"ISNUnknown", E_NOINTERFACE},
        {"ISNReportEx", E_NOINTERFACE},
        {"isnreport", E_NOINTERFACE},
        {"ISNReport ", E_NOINTERFACE},
        {"", E_NOINTERFACE},
    };
    int untouched = 0;
    for (const auto& c : cases) {
        // `out` starts at a sentinel. A refusal must leave it unchanged, and a success must
        // overwrite it.
        void* out = &untouched;
        EXPECT_EQ(instance->QueryInterface(c.name, &out), c.result) << c.name;
        if (c.result != S_OK)
            EXPECT_EQ(out, &untouched) << c.name;
        else
            EXPECT_NE(out, &untouched) << c.name;
    }
    // The texts answer before any questionnaire or table work.
    auto* expansion = ask<ISNExpansion>(instance, "ISNExpansion");
    ASSERT_NE(expansion, nullptr);
    EXPECT_STREQ(expansion->getDescription(), "Анализ результатов");
    EXPECT_STREQ(expansion->getVersion(), "1.1");
    auto* report = ask<ISNReport>(instance, "ISNReport");
    ASSERT_NE(report, nullptr);
    // getReport answers 0 even before any questionnaire is loaded.
    EXPECT_EQ(report->getReport(), 0);
    free(instance);
}

TEST_F(BrandelLibrary, InstallRegistersTheLibraryUnderItsDisplayNameAndUninstallRemovesIt)
{
    ISNUnknown* instance = create();
    ASSERT_NE(instance, nullptr);
    auto* expansion = ask<ISNExpansion>(instance, "ISNExpansion");
    ASSERT_NE(expansion, nullptr);
    EXPECT_EQ(expansion->Install(), 0);
    EXPECT_EQ(registeredPath(kName), library);
    EXPECT_EQ(expansion->Uninstall(), 0);
    EXPECT_EQ(registeredPath(kName), "");
    // Uninstalling again, with nothing registered, still answers 0.
    EXPECT_EQ(expansion->Uninstall(), 0);
    free(instance);
}

TEST_F(BrandelLibrary, WithoutAQuestionnaireNothingIsBuiltAndFreeingDropsNothing)
{
    ReportPdfFolder pdf;
    // Snapshot of the folder before the library is loaded.
    const std::set<std::string> before = fileNames(folder.path());
    ISNUnknown* instance = create();
    ASSERT_NE(instance, nullptr);
    auto* report = ask<ISNReport>(instance, "ISNReport");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Preview(), 0);
    EXPECT_EQ(report->Print(), 0);
    EXPECT_EQ(fileNames(folder.path()), before);
    free(instance);
    EXPECT_EQ(fileNames(folder.path()), before);
    EXPECT_TRUE(pdf.files().empty());
}

TEST_F(BrandelLibrary, PreviewAndPrintWriteTheReportAndTheWorkTablesStayUntilTheInstanceIsFreed)
{
    ReportPdfFolder pdf;
    ISNUnknown* instance = create();
    ASSERT_NE(instance, nullptr);
    auto* report = ask<ISNReport>(instance, "ISNReport");
    ASSERT_NE(report, nullptr);
    report->loadAnkety(&ankety);
    // Print and Preview each add one PDF.
    EXPECT_EQ(report->Print(), 0);
    EXPECT_EQ(pdf.files().size(), 1u);
    EXPECT_EQ(report->Preview(), 0);
    ASSERT_EQ(pdf.files().size(), 2u);
    // Named as the other reports' files: the library's name, then the time.
    for (const std::string& file : pdf.files())
        EXPECT_EQ(fs::path(file).filename().string().rfind("Brandel-", 0), 0u) << file;
    // While the instance lives, the two work tables sit beside the library under upper-case names.
    const std::set<std::string> tables{"ANLSRPT.dbf", "ANLSRPTG.dbf", "Analys.dbf", "Brandel.so", "ChemBase.dbf"};
    EXPECT_EQ(fileNames(folder.path()), tables);
    // Both outputs are the same report.
    EXPECT_EQ(pdfPages(pdf.files()[0]), pdfPages(pdf.files()[1]));
    free(instance);
    // Freeing the instance drops exactly the two work tables.
    EXPECT_EQ(fileNames(folder.path()), (std::set<std::string>{"Analys.dbf", "Brandel.so", "ChemBase.dbf"}));
}

TEST_F(BrandelLibrary, TheProgramShowsTheReportThroughPreviewWithTheAnalysisFigures)
{
    std::vector<testsupport::Row> nutrients, groups;
    // The expected rows are built in process before the library runs.
    expectedTables(nutrients, groups);
    ASSERT_GE(nutrients.size(), 20u);
    ASSERT_EQ(groups.size(), 4u);

    testsupport::ScriptedMessageBoxes boxes;
    ReportPdfFolder pdf;
    // The program finds the library by its display name in the registration.
    ASSERT_TRUE(RegisterExpansion(kName, library));
    RunReport(kName, &ankety);
    EXPECT_TRUE(boxes.boxes().empty());
    // The work tables are already gone when RunReport returns.
    EXPECT_EQ(fileNames(folder.path()), (std::set<std::string>{"Analys.dbf", "Brandel.so", "ChemBase.dbf"}));

    ASSERT_EQ(pdf.files().size(), 1u);
    const std::vector<std::string> pages = pdfPages(pdf.files()[0]);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_NE(pages[0].find("Петрова Анна Сергеевна"), std::string::npos);
    EXPECT_NE(pages[2].find("Петрова Анна Сергеевна"), std::string::npos);
    expectSectionShowsRows(pages[1], nutrients);
    expectSectionShowsRows(pages[3], groups);
}

TEST_F(BrandelLibrary, AMissingTableReachesTheProgramAndNoWorkTableIsLeft)
{
    // Without Analys.dbf, the library cannot build its tables.
    fs::remove(folder.file("Analys.dbf"));
    testsupport::ScriptedMessageBoxes boxes;
    ReportPdfFolder pdf;
    ASSERT_TRUE(RegisterExpansion(kName, library));
    try {
        RunReport(kName, &ankety);
        ADD_FAILURE() << "the error was swallowed";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Analys"), std::string::npos) << e.what();
    }
    // Only the library and ChemBase.dbf remain; no work table is left behind.
    EXPECT_EQ(fileNames(folder.path()), (std::set<std::string>{"Brandel.so", "ChemBase.dbf"}));
    EXPECT_TRUE(pdf.files().empty());
}
