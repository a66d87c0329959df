#pragma once
// A main window in a temporary base folder holding the export's template,
// with a base-report stand-in registered as "Базовый отчет" and the
// spreadsheet application saving shown workbooks into the folder's
// "Документы" and recording each file the desktop was asked to open.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../mainwin/MainWindowFixture.h"
#include "PluginTestSupport.h"
#include "SNExpansionList.h"
#include "TempRegistry.h"
#include "XlsxReader.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/ui/MessageBox.h"
#include "platform/xlsx/Spreadsheet.h"

namespace exporttest {

inline std::string stagedTemplate()
{
    return plugintest::stageTool("Expansions/CmnRpt.xltx");
}

// The cell of a named cell of the workbook, moved down by rows: the
// template decides where each value goes ("Лист1!$P$5", 2 -> "P7").
inline std::string cellOf(const xlsxtest::Book& book, const std::string& name, int rows = 0)
{
    const std::string& formula = book.names.at(name);
    std::string ref = formula.substr(formula.rfind('!') + 1);
    ref.erase(std::remove(ref.begin(), ref.end(), '$'), ref.end());
    const auto digits = ref.find_first_of("0123456789");
    return ref.substr(0, digits) + std::to_string(std::stoi(ref.substr(digits)) + rows);
}

// The text a spreadsheet shows in a named cell moved down by rows.
inline std::string valueOf(const xlsxtest::Book& book, const std::string& name, int rows = 0)
{
    return book.text(cellOf(book, name, rows));
}

class ExportFixture : public mainwin_test::MainWindowFixture {
public:
    void SetUp() override
    {
        // The window reads the list of plug-ins when it is created.
        m_registry = std::make_unique<testsupport::TempRegistry>();
        m_log = std::make_unique<plugintest::CallLog>(m_registry->folder());
        ASSERT_TRUE(RegisterExpansion("Базовый отчет", plugIn()));
        MainWindowFixture::SetUp();
        std::filesystem::create_directories(path("Expansions"));
        std::filesystem::copy_file(stagedTemplate(), path("Expansions/CmnRpt.xltx"));
        m_shown = path("Документы");
        plat::setApplicationTitle("Сонарис");
        installDesktop();
    }

    // The spreadsheet application saves shown workbooks into m_shown and
    // records what the desktop is asked to open.
    void installDesktop()
    {
        plat::setSpreadsheetStarter([this] {
            return std::make_unique<plat::SpreadsheetApplication>(plat::SpreadsheetDesktop{
                m_shown, [this](const std::string& file) {
                    m_opened.push_back(file);
                    return true;
                }});
        });
    }

    void TearDown() override
    {
        plat::setSpreadsheetStarter({});
        MainWindowFixture::TearDown();
        for (const char* m : {"TestExport", "TestExportNoExport", "TestExportNoCreate"})
            EXPECT_FALSE(plat::isLibraryLoaded(plugintest::module(m))) << m << " left loaded";
        m_log.reset();
        m_registry.reset();
    }

    // The library registered as the base report.
    virtual std::string plugIn() const { return plugintest::module("TestExport"); }

    // Saved and shown workbooks.
    std::vector<std::string> shownFiles() const
    {
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(m_shown, ec))
            files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // The one workbook the export showed.
    xlsxtest::Book shownBook()
    {
        EXPECT_EQ(m_opened.size(), 1u);
        EXPECT_EQ(shownFiles(), m_opened);
        return xlsxtest::readBook(m_opened.at(0));
    }

    // Questionnaires typed and saved, numbered from 101, then the list.
    void enterQuestionnaires(const std::vector<std::string>& weights)
    {
        createDatabase("anketa.dbf");
        for (size_t i = 0; i < weights.size(); ++i) {
            mainwin_test::Typed t;
            t.num = std::to_string(101 + i);
            t.weight = weights[i];
            t.man = i % 2 == 0;
            enterAndSave(t);
        }
        form->LVTB_AnketySelectClick();
        boxes.clear();
    }

    std::vector<std::string> calls() const { return m_log->lines(); }

    std::unique_ptr<testsupport::TempRegistry> m_registry;
    std::unique_ptr<plugintest::CallLog> m_log;
    std::string m_shown;
    std::vector<std::string> m_opened;
};

} // namespace exporttest
