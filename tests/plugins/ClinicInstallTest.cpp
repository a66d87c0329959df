// Installing for a clinic: cmake --install puts the staged installation
// under a prefix, and register-reports makes its reports available to the
// account that runs it (each account keeps its own registry file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "ISNBaseReport.h"
#include "ISNLumeto.h"
#include "PluginTestSupport.h"
#include "ScopedEnv.h"
#include "Snexpansions.h"
#include "TempFolder.h"
#include "TempRegistry.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;
using namespace plugintest;

namespace {

std::string serverPath(const plat::CLSID& clsid)
{
    plat::Registry registry;
    const std::string key = "\\Software\\Classes\\CLSID\\" + plat::guidToString(clsid) + "\\InprocServer32";
    if (!registry.openKey(key, false))
        return {};
    return registry.readString("");
}

} // namespace

TEST(ClinicInstall, TheInstalledLayoutServesEveryAccountThatRegistersItsReports)
{
    const fs::path build = fs::path(std::getenv("SONARIS_STAGE")).parent_path();
    testsupport::TempFolder prefix {"sonaris-prefix"};
    ProcessResult r = runProgram("cmake", {"--install", build.string(), "--prefix", prefix.path()}, build.string());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* file : {"velmar", "register-reports", "regsvr32", "sninstall", "libsonaris_platform.so",
                             "Tesmar/Tesmar.so", "SNBaseReport/SNBaseReport.so", "Corvina/Corvina.so",
                             "Corvina/Lumeto.so", "Brandel/Brandel.so", "Help", "Album", "WeightHints.ini"})
        EXPECT_TRUE(fs::exists(fs::path(prefix.path()) / file)) << file;

    // Two operator accounts, each with its own registry file: before
    // registering, an account has no reports; afterwards every report of
    // the installation, each library found under the prefix.
    for (const char* account : {"first", "second"}) {
        SCOPED_TRACE(account);
        testsupport::TempRegistry registry;
        std::vector<std::string> names;
        EXPECT_FALSE(GetExpansionNames(names) && !names.empty());
        for (int run = 0; run < 2; ++run) { // a second run changes nothing
            r = runProgram(prefix.file("register-reports"), {}, "/");
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
            names.clear();
            ASSERT_TRUE(GetExpansionNames(names));
            EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
            for (const std::string& name : names)
                EXPECT_EQ(GetExpansionPath(name).rfind(prefix.path() + "/", 0), 0u) << name << " " << GetExpansionPath(name);
            EXPECT_EQ(GetExpansionPath("Базовый отчет"), prefix.file("Tesmar/Tesmar.so"));
            EXPECT_EQ(GetExpansionPath("Анализ результатов"), prefix.file("Brandel/Brandel.so"));
            EXPECT_EQ(serverPath(CLSID_SNBaseReport), prefix.file("SNBaseReport/SNBaseReport.so"));
            EXPECT_EQ(serverPath(CLSID_Lumeto), prefix.file("Corvina/Lumeto.so"));
        }
    }
}

TEST(ClinicInstall, RegisterReportsRefusesAFolderWithoutAnInstallation)
{
    testsupport::TempRegistry registry;
    testsupport::TempFolder empty {"sonaris-empty"};
    const std::string script = std::string(std::getenv("SONARIS_SOURCE")) + "/scripts/register-reports.sh";
    ProcessResult r = runProgram(script, {empty.path()}, empty.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no installation"), std::string::npos) << r.err;
    EXPECT_TRUE(registry.text().empty()) << registry.text();
}

// The installed tree is root's and read-only to operators: an operator
// account registers the reports and the plug-ins make their work folders
// in the operator's own data folder; nothing in the installation changes.
TEST(ClinicInstall, AnOperatorRegistersFromAnInstallationTheOperatorCannotWrite)
{
    const fs::path build = fs::path(std::getenv("SONARIS_STAGE")).parent_path();
    testsupport::TempFolder prefix {"sonaris-prefix"};
    ProcessResult r = runProgram("cmake", {"--install", build.string(), "--prefix", prefix.path()}, build.string());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto tree = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(prefix.path())) {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            files[entry.path().string()] = std::to_string(info.st_mode) + ":" + std::to_string(info.st_size) + ":"
                + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        }
        return files;
    };
    // Nobody but the owner writes anything in the tree.
    for (const auto& entry : fs::recursive_directory_iterator(prefix.path())) {
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 022, 0u) << entry.path();
    }
    ASSERT_EQ(::chmod(prefix.path().c_str(), 0755), 0);
    const auto before = tree();

    // The operator: another account where the tests run as the superuser.
    testsupport::TempFolder home {"sonaris-operator"};
    const bool root = ::geteuid() == 0;
    constexpr uid_t kOperator = 47120;
    if (root) {
        ASSERT_EQ(::chmod(home.path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(home.path().c_str(), kOperator, kOperator), 0);
    }
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
    testsupport::ScopedEnv data("XDG_DATA_HOME", home.file("data"));
    testsupport::ScopedEnv state("XDG_STATE_HOME", home.file("state"));
    testsupport::ScopedEnv registryFile("SONARIS_REGISTRY", home.file("config/sonaris/HKEY_CURRENT_USER.reg"));
    if (root)
        r = runProgram("/usr/bin/setpriv",
                       {"--reuid=" + std::to_string(kOperator), "--regid=" + std::to_string(kOperator), "--clear-groups",
                        prefix.file("register-reports")},
                       "/");
    else
        r = runProgram(prefix.file("register-reports"), {}, "/");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    std::vector<std::string> names;
    ASSERT_TRUE(GetExpansionNames(names));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
    for (const char* folder : {"Tesmar", "Corvina", "Brandel"})
        EXPECT_TRUE(fs::is_directory(home.file(std::string("data/sonaris/") + folder))) << folder;
    EXPECT_EQ(tree(), before);
}
