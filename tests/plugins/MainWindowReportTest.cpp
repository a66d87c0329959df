// The main window's report entries driving a real plug-in library: the
// tool button, the pop-up item and the "Отчеты" menu run the report on the
// questionnaire selected in the list, loaded from the table, or on the
// editor's questionnaire with the values it holds in memory.
#include <gtest/gtest.h>

#include <memory>

#include "../mainwin/MainWindowFixture.h"
#include "PluginTestSupport.h"
#include "SNExpansionList.h"
#include "TempRegistry.h"
#include "platform/dynlib/DynamicLibrary.h"

using namespace plugintest;
using Lines = std::vector<std::string>;

namespace {

class MainWindowReports : public mainwin_test::MainWindowFixture {
public:
    void SetUp() override
    {
        // The window reads the list of plug-ins when it is created.
        m_registry = std::make_unique<testsupport::TempRegistry>();
        m_log = std::make_unique<CallLog>(m_registry->folder());
        ASSERT_TRUE(RegisterExpansion("Базовый отчет", module("TestPreview")));
        MainWindowFixture::SetUp();
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        EXPECT_FALSE(plat::isLibraryLoaded(module("TestPreview")));
        m_log.reset();
        m_registry.reset();
    }

    // The questionnaire each run received, from the plug-in's call log.
    Lines reportedOn()
    {
        Lines out;
        for (const auto& line : m_log->lines())
            if (line.starts_with("preview|Preview|"))
                out.push_back(line.substr(16));
        std::remove(m_log->file().c_str());
        return out;
    }

    std::unique_ptr<testsupport::TempRegistry> m_registry;
    std::unique_ptr<CallLog> m_log;
};

} // namespace

TEST_F(MainWindowReports, EveryEntryRunsTheReportOnTheSelectedQuestionnaireFromTheTable)
{
    ASSERT_EQ(form->ReportMenu->actions().size(), 1);
    QAction* menuItem = form->ReportMenu->actions()[0];
    EXPECT_EQ(menuItem->text(), "Базовый отчет");

    createDatabase("a.dbf");
    mainwin_test::Typed first;
    enterAndSave(first);
    mainwin_test::Typed second;
    second.num = "102";
    second.fio = "Петров Петр Петрович";
    enterAndSave(second);
    form->LVTB_AnketySelectClick();
    boxes.clear();

    // Nothing selected: no entry loads the library.
    form->LVTB_BaseReport->click();
    form->N5->trigger();
    menuItem->trigger();
    EXPECT_TRUE(m_log->lines().empty());

    list()->selectRow(1);
    const int32_t id = list()->getSelectedID();
    ASSERT_NE(id, 0);
    std::string expected = std::to_string(id) + "|" + second.fio + "|0g x0";
    form->LVTB_BaseReport->click();
    form->N5->trigger();
    menuItem->trigger();
    EXPECT_EQ(reportedOn(), (Lines{expected, expected, expected}));

    // "Анализ результатов" names no report.
    form->MenuItem5->trigger();
    EXPECT_TRUE(m_log->lines().empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MainWindowReports, InTheEditorTheReportShowsWhatTheEditorHoldsInMemory)
{
    createDatabase("a.dbf");
    mainwin_test::Typed typed;
    enterAndSave(typed);
    const int32_t id = form->m_Ankety.getID();
    ASSERT_NE(id, 0);
    ASSERT_TRUE(form->m_bEditMode);

    // Frequencies and portions reach the questionnaire as they are entered;
    // a name typed without Next or a save does not.
    form->m_Ankety.getAnswer(0)->setPortion(150);
    form->m_Ankety.getAnswer(0)->setFrequency(3);
    form->CommonFrame->FIOEdit->setText(QStringLiteral("Сидоров"));
    form->LVTB_BaseReport->click();
    form->ReportMenu->actions()[0]->trigger();
    const std::string expected = std::to_string(id) + "|" + typed.fio + "|150g x3";
    EXPECT_EQ(reportedOn(), (Lines{expected, expected}));
    EXPECT_TRUE(boxes.boxes().empty());
}
