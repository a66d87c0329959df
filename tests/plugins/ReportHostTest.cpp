/*
 * Tests the report host against test plug-in libraries whose behaviour is chosen through
 * environment variables. The host is RunReport, RunReportOnChoice, BuildReportMenu,
 * GetExpansionPath and ReportNameForTag. Each test gets a temporary registry, a call log the
 * plug-ins write to, and scripted message boxes. A test registers a library under a display name,
 * runs the report, then compares the logged calls and the boxes shown. TearDown checks that no
 * test library is left loaded and that COM initialisation is back to depth zero.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include "ISNExpansion.h"
#include "PluginTestSupport.h"
#include "ReportHost.h"
#include "SNExpansionList.h"
#include "ScriptedMessageBoxes.h"
#include "Snankety.h"
#include "Snexpansions.h"
#include "TempRegistry.h"
#include "platform/com/Com.h"
#include "platform/core/Errors.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/ui/ErrorBox.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"

using namespace plugintest;
using testsupport::ScriptedMessageBoxes;
using testsupport::TempRegistry;
using Lines = std::vector<std::string>;

namespace {

// What the operator reads when a plug-in's own error type stops it.
const std::string kModuleFailed =
    "Модуль отчета \"Отчет\" прервал работу из-за ошибки. Подробности записаны в файл Error.log.";

// These are the libraries TearDown checks. A variant left out of this list would go unchecked for
// staying loaded.
const char* const kVariants[] = {"TestFull", "TestPreview", "TestNoReport", "TestNoCreate", "TestNoFree", "TestTwin"};

class ReportHost : public ::testing::Test {
protected:
    // The questionnaire id 17 and this name come back in the plug-ins' log lines as "17|Петрова
    // Анна|0g x0".
    void SetUp() override
    {
        plat::setApplicationTitle("Сонарис");
        m_ankety.setID(17);
        m_ankety.getPersonalData()->setFIO("Петрова Анна");
    }

    void TearDown() override
    {
        // Whatever happened, no test library stays loaded and COM is balanced.
        for (const char* v : kVariants)
            EXPECT_FALSE(plat::isLibraryLoaded(module(v))) << v << " left loaded";
        EXPECT_EQ(plat::comInitializationDepth(), 0);
    }

    // A fatal ASSERT inside this helper returns only from the helper. The calling test goes on
    // after a failed registration.
    void registerAs(const std::string& name, const std::string& variant)
    {
        ASSERT_TRUE(RegisterExpansion(name, module(variant)));
    }

    TempRegistry m_registry;
    // Members are initialised in declaration order, so m_registry must stay declared above m_log,
    // which takes its folder from it.
    CallLog m_log {m_registry.folder()};
    // This collects every box shown, with text, caption and flags, for the tests to read back
    // through boxes().
    ScriptedMessageBoxes m_boxes;
    TSNAnkety m_ankety;
};

} // namespace

// Each case registers one variant as "Отчет" and sets SONARIS_TESTPLUGIN_DIALOG. The expected
// lines give the host's order of calls. It creates the instance, asks for ISNReport and loads the
// questionnaire. It then asks for ISNReportDialog. With a dialog it calls Open, checks
// isDialogOpen, and calls Close only while the dialog is still open. Without a dialog it calls
// Preview. It ends with _FreeInstance. A plug-in refusing ISNReport gets only create and free.
TEST_F(ReportHost, DrivesEachPlugInByTheInterfacesItAnswers)
{
    struct Case {
        const char* variant;
        const char* dialogMode;
        Lines calls;
    };
    const Case cases[] = {
        {"TestFull", "stays", {
            "full|_CreateInstance|com=1",
            "full|QueryInterface|ISNReport|0",
            "full|loadAnkety|17|Петрова Анна|0g x0",
            "full|QueryInterface|ISNReportDialog|0",
            "full|Open|application|17|Петрова Анна|0g x0",
            "full|isDialogOpen|true",
            "full|Close",
            "full|_FreeInstance",
            "full|dialog destroyed",
        }},
        {"TestFull", "closes", {
            "full|_CreateInstance|com=1",
            "full|QueryInterface|ISNReport|0",
            "full|loadAnkety|17|Петрова Анна|0g x0",
            "full|QueryInterface|ISNReportDialog|0",
            "full|Open|application|17|Петрова Анна|0g x0",
            "full|isDialogOpen|false",
            "full|_FreeInstance",
            "full|dialog destroyed",
        }},
        {"TestPreview", "stays", {
            "preview|_CreateInstance|com=1",
            "preview|QueryInterface|ISNReport|0",
            "preview|loadAnkety|17|Петрова Анна|0g x0",
            "preview|QueryInterface|ISNReportDialog|E_NOINTERFACE",
            "preview|Preview|17|Петрова Анна|0g x0",
            "preview|_FreeInstance",
        }},
        {"TestNoReport", "stays", {
            "noreport|_CreateInstance|com=1",
            "noreport|QueryInterface|ISNReport|E_NOINTERFACE",
            "noreport|_FreeInstance",
        }},
        // Without _FreeInstance the instance is not freed, yet the library
        // is unloaded (the test's tear-down checks it).
        {"TestNoFree", "stays", {
            "nofree|_CreateInstance|com=1",
            "nofree|QueryInterface|ISNReport|0",
            "nofree|loadAnkety|17|Петрова Анна|0g x0",
            "nofree|QueryInterface|ISNReportDialog|E_NOINTERFACE",
            "nofree|Preview|17|Петрова Анна|0g x0",
        }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + c.dialogMode);
        // Removing the log before each case keeps lines() to this run's calls alone.
        std::remove(m_log.file().c_str());
        ScopedEnv dialog("SONARIS_TESTPLUGIN_DIALOG", c.dialogMode);
        registerAs("Отчет", c.variant);
        RunReport("Отчет", &m_ankety);
        EXPECT_EQ(m_log.lines(), c.calls);
        EXPECT_TRUE(m_boxes.boxes().empty());
        // Checked per case, and true even for TestNoFree, which never frees its instance.
        EXPECT_FALSE(plat::isLibraryLoaded(module(c.variant)));
    }
    // The plug-in without _FreeInstance left COM initialised once.
    plat::CoUninitialize();
}

// Three failures each show exactly one box and make no plug-in call: a library without the
// creating export, a registered file that does not exist, and a name never registered. Caption and
// icon differ by case.
TEST_F(ReportHost, ALibraryThatCannotBeRunIsReportedAndNotLeftLoaded)
{
    registerAs("Без CreateInstance", "TestNoCreate");
    // The file is never created, so loading fails with the not-found text. The registration's
    // result is not checked.
    RegisterExpansion("Пропавший", m_registry.folder() + "/Пропавший.so");
    struct Case {
        const char* name;
        const char* text;    // part of the box's text
        const char* caption;
        int flags;
    };
    const Case cases[] = {
        {"Без CreateInstance", "Библиотека не содержит функцию CreateInstance!", "Сонарис", plat::MB_OK},
        {"Пропавший", "Пропавший.so» не найдена.", "GetLastError",
         plat::MB_OK | plat::MB_ICONINFORMATION},
        // Not installed for this account: the operator is sent to the administrator.
        {"Не зарегистрирован",
         "Отчет \"Не зарегистрирован\" не установлен для этой учетной записи. Обратитесь к администратору",
         "Сонарис", plat::MB_OK | plat::MB_ICONWARNING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        RunReport(c.name, &m_ankety);
        ASSERT_EQ(m_boxes.boxes().size(), 1u);
        EXPECT_NE(m_boxes.boxes()[0].text.find(c.text), std::string::npos) << m_boxes.boxes()[0].text;
        EXPECT_EQ(m_boxes.boxes()[0].caption, c.caption);
        EXPECT_EQ(m_boxes.boxes()[0].flags, c.flags);
    }
    // TestNoCreate gets loaded but logs nothing, since no instance is ever created in it.
    EXPECT_TRUE(m_log.lines().empty());
}

// SONARIS_TESTPLUGIN_THROW names the call in which the plug-in throws. RunReport must let a
// plat::Error out, whose what() is the plug-in's text and whose operatorText is kModuleFailed. The
// instance must be freed, the library unloaded and COM depth back to zero. Only the log's tail,
// from the failing call on, is compared.
TEST_F(ReportHost, AnErrorInsideThePlugInFreesAndUnloadsItThenReachesTheProgram)
{
    struct Case {
        const char* variant;
        const char* throwsIn;
        Lines lastCalls; // the calls from the error on
    };
    const Case cases[] = {
        {"TestFull", "_CreateInstance", {"full|_CreateInstance|throws", "full|_FreeInstance"}},
        {"TestFull", "loadAnkety", {"full|loadAnkety|throws", "full|_FreeInstance"}},
        // The dialog that is still up is closed before the instance goes.
        {"TestFull", "Open", {"full|Open|throws", "full|isDialogOpen|true", "full|Close", "full|_FreeInstance",
                              "full|dialog destroyed"}},
        // A dialog whose Close keeps failing goes with the instance.
        {"TestFull", "Close", {"full|Close|throws", "full|isDialogOpen|true", "full|Close", "full|Close|throws",
                               "full|_FreeInstance", "full|dialog destroyed"}},
        {"TestPreview", "Preview", {"preview|Preview|throws", "preview|_FreeInstance"}},
        {"TestPreview", "_FreeInstance", {"preview|_FreeInstance", "preview|_FreeInstance|throws"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " throws in " + c.throwsIn);
        std::remove(m_log.file().c_str());
        ScopedEnv fail("SONARIS_TESTPLUGIN_THROW", c.throwsIn);
        registerAs("Отчет", c.variant);
        try {
            RunReport("Отчет", &m_ankety);
            ADD_FAILURE() << "the plug-in's error was swallowed";
        } catch (const plat::Error& e) {
            // The program's own error type: the plug-in's text for the log,
            // the operator told which module failed.
            EXPECT_EQ(std::string(e.what()), std::string("Ошибка модуля в ") + c.throwsIn);
            EXPECT_EQ(e.operatorText(), kModuleFailed);
        }
        Lines calls = m_log.lines();
        ASSERT_GE(calls.size(), c.lastCalls.size());
        // The last lastCalls.size() lines are compared, e.g. the last 5 for the Open case. The
        // ASSERT_GE above keeps the subtraction inside the vector.
        EXPECT_EQ(Lines(calls.end() - std::ptrdiff_t(c.lastCalls.size()), calls.end()), c.lastCalls);
        EXPECT_FALSE(plat::isLibraryLoaded(module(c.variant)));
        EXPECT_EQ(plat::comInitializationDepth(), 0);
    }
    // The Close that failed left the dialog object to the plug-in; it is
    // destroyed by nobody, which is the plug-in's leak, not a crash.
}

// deliverShowingErrors returns false here and one stop box carries only the operator's text. So
// the plug-in's error left RunReport and was turned into a box titled with the application title.
TEST_F(ReportHost, ThePlugInsErrorIsShownByTheApplicationsErrorBox)
{
    ScopedEnv fail("SONARIS_TESTPLUGIN_THROW", "Preview");
    registerAs("Отчет", "TestPreview");
    // What the application's notify does with an error leaving a handler.
    EXPECT_FALSE(plat::deliverShowingErrors([&] {
        RunReport("Отчет", &m_ankety);
        return true;
    }));
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, kModuleFailed);
    EXPECT_EQ(m_boxes.boxes()[0].caption, "Сонарис");
    EXPECT_EQ(m_boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONSTOP);
}

// The same name is registered twice. The log starts with full's first call and ends with twin's
// _FreeInstance, so the second run loaded TestTwin. The lookup with other letter case also finds
// it.
TEST_F(ReportHost, EveryRunLoadsTheLibraryAfreshAndTheLastInstalledOfOneNameWins)
{
    registerAs("Тестовый отчет", "TestFull");
    RunReport("Тестовый отчет", &m_ankety);
    registerAs("Тестовый отчет", "TestTwin");
    RunReport("Тестовый отчет", &m_ankety);
    Lines calls = m_log.lines();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "full|_CreateInstance|com=1");
    EXPECT_EQ(calls.back(), "twin|_FreeInstance");
    EXPECT_EQ(GetExpansionPath("тестовый ОТЧЕТ"), module("TestTwin"));
}

// A name that is not registered and a registry file that cannot be read both give an empty path. A
// value of the wrong type under the name throws RegistryError instead.
TEST_F(ReportHost, ExpansionPathIsEmptyWhenNotRegisteredOrTheKeyCannotBeOpened)
{
    EXPECT_EQ(GetExpansionPath("Базовый отчет"), "");
    registerAs("Базовый отчет", "TestFull");
    EXPECT_EQ(GetExpansionPath("Базовый отчет"), module("TestFull"));
    EXPECT_EQ(GetExpansionPath("Анализ результатов"), "");

    m_registry.setText("damaged");
    EXPECT_EQ(GetExpansionPath("Базовый отчет"), "");
    // The file is well formed, but the entry is a dword instead of a string path.
    m_registry.setText("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Вирмель\\Сонарис\\Components\\Expansions]\n"
                       "\"Базовый отчет\"=dword:00000001\n");
    EXPECT_THROW(GetExpansionPath("Базовый отчет"), plat::RegistryError);
}

// BuildReportMenu adds one action per registered name, in registration order. Each action is
// parented to the window, and triggering one passes it to the callback.
TEST_F(ReportHost, ReportMenuListsTheInstalledPlugInsInRegistryOrder)
{
    QWidget window;
    QMenu menu;
    std::vector<QString> clicked;
    auto onClick = [&](QAction* item) { clicked.push_back(item->text()); };

    BuildReportMenu(&menu, &window, onClick);
    EXPECT_TRUE(menu.actions().isEmpty()) << "an empty list gives no items";
    // Building the menu creates the Expansions key even when no report is registered.
    EXPECT_NE(m_registry.text().find("Components\\Expansions]"), std::string::npos) << "the key is created";

    for (const char* name : {"Базовый отчет", "Отчет пациента", "Анализ результатов"})
        RegisterExpansion(name, std::string("/opt/") + name);
    BuildReportMenu(&menu, &window, onClick);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->text(), "Базовый отчет");
    EXPECT_EQ(menu.actions()[1]->text(), "Отчет пациента");
    EXPECT_EQ(menu.actions()[2]->text(), "Анализ результатов");
    for (QAction* a : menu.actions())
        EXPECT_EQ(a->parent(), &window);
    menu.actions()[1]->trigger();
    EXPECT_EQ(clicked, std::vector<QString>{"Отчет пациента"});

    // Building again replaces the items instead of adding to them.
    UnregisterExpansion("Отчет пациента");
    BuildReportMenu(&menu, &window, onClick);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[1]->text(), "Анализ результатов");
    // The window holds only two QAction children, so the rebuild deleted the old actions as well
    // as removing them from the menu.
    EXPECT_EQ(window.findChildren<QAction*>().size(), 2);

    // A key that cannot be opened leaves the menu as it was.
    m_registry.setText("damaged");
    // An unreadable registry leaves the two items built before in the menu.
    BuildReportMenu(&menu, &window, onClick);
    EXPECT_EQ(menu.actions().size(), 2);
}

TEST_F(ReportHost, OnlyTagOneNamesAReport)
{
    // Only tag 1 gives a name. Tags 0, 2, 3 and -1 all give an empty string.
    const std::pair<int, const char*> cases[] = {{1, "Базовый отчет"}, {2, ""}, {0, ""}, {3, ""}, {-1, ""}};
    for (const auto& [tag, name] : cases)
        EXPECT_EQ(ReportNameForTag(tag), name) << tag;
}

// In edit mode the report runs on the given questionnaire, and the store is never asked for one.
// Outside edit mode the selected id is loaded into a fresh temporary through the callback, and id
// 0 means nothing is selected. The load happens even when the name is empty, as the no-name list
// case shows. An empty name then loads no library.
TEST_F(ReportHost, TheReportRunsOnTheEditorsOrTheSelectedQuestionnaire)
{
    registerAs("Базовый отчет", "TestPreview");
    struct Case {
        const char* what;
        const char* name;
        bool editMode;
        int32_t selectedId;
        std::vector<int32_t> loads;  // ids the store is asked for
        Lines calls;                 // the plug-in's loadAnkety and Preview lines
    };
    const Case cases[] = {
        {"editor", "Базовый отчет", true, 5, {}, {"preview|loadAnkety|17|Петрова Анна|0g x0", "preview|Preview|17|Петрова Анна|0g x0"}},
        {"editor, no name", "", true, 5, {}, {}},
        {"list, selection", "Базовый отчет", false, 42, {42},
         {"preview|loadAnkety|42|Загружена 42|0g x0", "preview|Preview|42|Загружена 42|0g x0"}},
        {"list, selection, no name", "", false, 42, {42}, {}},
        {"list, no selection", "Базовый отчет", false, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(m_log.file().c_str());
        std::vector<int32_t> loads;
        // The callback stands in for the store. It checks that the temporary starts with id 0,
        // records the id and fills in an id and name the log can show.
        RunReportOnChoice(c.name, c.editMode, m_ankety, c.selectedId, [&](int32_t id, TSNAnkety& into) {
            EXPECT_EQ(into.getID(), 0) << "the temporary starts empty";
            loads.push_back(id);
            into.setID(id);
            into.getPersonalData()->setFIO("Загружена " + std::to_string(id));
        });
        EXPECT_EQ(loads, c.loads);
        Lines calls;
        for (const auto& line : m_log.lines())
            if (line.find("|loadAnkety|") != std::string::npos || line.find("|Preview|") != std::string::npos)
                calls.push_back(line);
        EXPECT_EQ(calls, c.calls);
        // When no report call is expected, the log must be empty, so no library was loaded at all.
        if (c.calls.empty()) {
            EXPECT_TRUE(m_log.lines().empty()) << "no library was loaded";
        }
    }
}
