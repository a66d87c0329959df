#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "PluginTestSupport.h"
#include "SNExpansionList.h"
#include "ScopedEnv.h"
#include "Snexpansions.h"
#include "TempRegistry.h"
#include "platform/registry/Registry.h"

using namespace plugintest;

namespace {

std::vector<std::string> installedNames()
{
    std::vector<std::string> names;
    GetExpansionNames(names);
    return names;
}

} // namespace

TEST(Installer, InstallsAndUninstallsPlugInsThroughTheirOwnOperations)
{
    testsupport::TempRegistry temp;
    CallLog log(temp.folder());
    const std::string parent = std::filesystem::path(moduleFolder()).parent_path().string();
    const std::string sub = std::filesystem::path(moduleFolder()).filename().string();

    // Relative names, from the folder above, as the staging script calls it.
    ProcessResult r = runProgram(stageTool("sninstall"), {"-s", sub + "/TestFull.so", sub + "/TestPreview.so"}, parent);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "") << "-s prints nothing on success";
    EXPECT_EQ(installedNames(), (std::vector<std::string>{"Тестовый отчет", "Тестовый просмотр"}));
    EXPECT_EQ(GetExpansionPath("Тестовый отчет"), module("TestFull"));
    EXPECT_EQ(GetExpansionPath("Тестовый просмотр"), module("TestPreview"));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "full|_CreateInstance|com=1", "full|QueryInterface|ISNExpansion|0", "full|Install",
                               "full|_FreeInstance", "preview|_CreateInstance|com=1",
                               "preview|QueryInterface|ISNExpansion|0", "preview|Install", "preview|_FreeInstance"}));

    // Same display name: the one installed last wins.
    r = runProgram(stageTool("sninstall"), {"TestTwin.so"}, moduleFolder());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Установлен модуль отчета \"Тестовый отчет\""), std::string::npos) << r.out;
    EXPECT_EQ(GetExpansionPath("Тестовый отчет"), module("TestTwin"));

    r = runProgram(stageTool("sninstall"), {"-u", "TestPreview.so"}, moduleFolder());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Удален модуль отчета \"Тестовый просмотр\""), std::string::npos) << r.out;
    EXPECT_EQ(installedNames(), std::vector<std::string>{"Тестовый отчет"});
}

TEST(Installer, FailuresAreReportedWithAStatus)
{
    testsupport::TempRegistry temp;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{}, 1, "Использование: sninstall"},
        {{"-x", "TestFull.so"}, 1, "Использование: sninstall"},
        {{"-s", "Missing.so"}, 2, "Missing.so: не удалось загрузить библиотеку"},
        // A library that is no report plug-in has a status of its own.
        {{"-s", "TestNoCreate.so"}, 3, "не содержит функцию _CreateInstance"},
        {{"-s", "TestComServer.so"}, 3, "не содержит функцию _CreateInstance"},
        // One bad library does not stop the others; a real failure wins.
        {{"-s", "TestComServer.so", "Missing.so", "TestPreview.so"}, 2, "Missing.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
        ProcessResult r = runProgram(stageTool("sninstall"), c.args, moduleFolder());
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(installedNames(), std::vector<std::string>{"Тестовый просмотр"});

    // A registry file that cannot be written: the plug-in's Install writes
    // nothing, and the installer notices.
    temp.setText("damaged");
    ProcessResult r = runProgram(stageTool("sninstall"), {"-s", "TestFull.so"}, moduleFolder());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("не записал себя в реестр"), std::string::npos) << r.err;
    EXPECT_EQ(temp.text(), "damaged");
}

// Run from an SSH or su session, DISPLAY may name an X server that cannot
// be reached from here: both tools work as without a display, so the
// reports are registered all the same.
TEST(Installer, ADisplayThatCannotBeReachedCountsAsNone)
{
    testsupport::TempRegistry temp;
    std::string display;
    for (int n = 4000 + ::getpid() % 1000; display.empty(); ++n)
        if (::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
            display = ":" + std::to_string(n);
    testsupport::ScopedEnv platform("QT_QPA_PLATFORM", "");
    testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", "");
    testsupport::ScopedEnv x("DISPLAY", display);

    ProcessResult r = runProgram(stageTool("sninstall"), {"-s", "TestFull.so"}, moduleFolder());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(installedNames(), std::vector<std::string>{"Тестовый отчет"});
    // regsvr32 without /s shows its outcome: on standard error here.
    r = runProgram(stageTool("regsvr32"), {"NoSuchServer.so"}, moduleFolder());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("NoSuchServer.so"), std::string::npos) << r.err;
}
