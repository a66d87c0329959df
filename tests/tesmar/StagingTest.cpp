// The staging script registers the report servers before the plug-ins,
// whatever the names of their folders: the base report plug-in creates its
// server when it is loaded to be installed.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>

#include "ISNBaseReport.h"
#include "SNExpansionList.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "TempRegistry.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;

namespace {

std::string registryValue(const std::string& key, const std::string& name)
{
    plat::Registry registry;
    if (!registry.openKey(key, false) || !registry.valueExists(name))
        return {};
    return registry.readString(name);
}

} // namespace

TEST(Staging, RegistersTheServersBeforeThePlugIns)
{
    testsupport::TempRegistry registry;
    testsupport::TempFolder root {"sonaris-staging"};
    const fs::path stage = fs::path(std::getenv("SONARIS_STAGE"));
    const fs::path copy = fs::path(root.path()) / "build" / "stage";
    fs::create_directories(copy);
    fs::create_directories(fs::path(root.path()) / "scripts");
    for (const char* script : {"stage.sh", "register-reports.sh"})
        fs::copy_file(fs::path(std::getenv("SONARIS_SOURCE")) / "scripts" / script,
                      fs::path(root.path()) / "scripts" / script);
    for (const char* file : {"libsonaris_platform.so", "regsvr32", "sninstall"})
        fs::copy_file(stage / file, copy / file);
    fs::copy(stage / "Tesmar", copy / "Tesmar");
    // The server's folder sorts after the plug-in's.
    fs::create_directory(copy / "ZBaseReport");
    fs::copy_file(stage / "SNBaseReport" / "SNBaseReport.so", copy / "ZBaseReport" / "SNBaseReport.so");

    testsupport::ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
    testsupport::ScopedEnv display("DISPLAY", "");
    // A locale the machine has not generated makes bash warn on standard
    // error; the script's own output is what is checked here.
    testsupport::ScopedEnv language("LC_ALL", "C.UTF-8");
    QProcess process;
    process.start("timeout", {"-k", "5", "60", "bash", QString::fromStdString(root.file("scripts/stage.sh"))});
    ASSERT_TRUE(process.waitForFinished(90000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "");

    EXPECT_EQ(registryValue("\\Software\\Classes\\CLSID\\" + plat::guidToString(CLSID_SNBaseReport)
                                + "\\InprocServer32",
                            ""),
              (copy / "ZBaseReport" / "SNBaseReport.so").string());
    EXPECT_EQ(registryValue(g_ExpansionsKey, "Базовый отчет"), (copy / "Tesmar" / "Tesmar.so").string());
}
