// scripts/stage.sh, which ./run uses to register the reports of the staged
// installation before starting it, run on copies of the stage as a second
// checkout of the project would have them: the reports go into a registry
// file of that staging, never into the account's, which the installation
// the operator works with relies on.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>

#include "FileText.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path fromEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

// The part of the stage the registration reads: the two tools, the
// platform library and the report folders.
void copyStage(const fs::path& to)
{
    const fs::path stage = fromEnv("SONARIS_STAGE");
    fs::create_directories(to);
    for (const char* file : {"sninstall", "regsvr32", "libsonaris_platform.so"})
        fs::copy_file(stage / file, to / file);
    for (const char* folder : {"Tesmar", "Corvina", "Brandel", "SNBaseReport"})
        fs::copy(stage / folder, to / folder, fs::copy_options::recursive);
}

struct Staged {
    int exitCode = -1;
    std::string printed;  // the registry file the script names
};

class StageScript : public ::testing::Test {
protected:
    fs::path home() const { return fs::path(m_temp.path()) / "home"; }
    fs::path xdgConfig() const { return fs::path(m_temp.path()) / "config"; }
    fs::path clone(const std::string& name) const { return fs::path(m_temp.path()) / name; }

    // The account's registry files: under XDG_CONFIG_HOME, and under
    // HOME/.config where that is not set.
    std::vector<fs::path> accountRegistries() const
    {
        return {xdgConfig() / "sonaris" / "HKEY_CURRENT_USER.reg",
                home() / ".config" / "sonaris" / "HKEY_CURRENT_USER.reg"};
    }

    // The script run on a checkout's stage, in an account whose home is a
    // temporary folder; `registry` is given as SONARIS_REGISTRY unless
    // empty.
    Staged stage(const fs::path& checkout, bool withXdg, const std::string& registry = {})
    {
        fs::create_directories(home());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("SONARIS_REGISTRY"));
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home().string()));
        if (withXdg)
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(xdgConfig().string()));
        else
            env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        if (!registry.empty())
            env.insert(QStringLiteral("SONARIS_REGISTRY"), QString::fromStdString(registry));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"),
                {QString::fromStdString((fromEnv("SONARIS_SOURCE") / "scripts" / "stage.sh").string()),
                 QString::fromStdString((checkout / "build" / "stage").string())});
        Staged result;
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = p.exitCode();
        result.printed = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString();
        return result;
    }

private:
    testsupport::TempFolder m_temp{"sonaris-stage"};
};

TEST_F(StageScript, RegistersTheStagedReportsInTheStagingsOwnRegistryNeverInTheAccounts)
{
    for (bool withXdg : {true, false}) {
        SCOPED_TRACE(withXdg ? "XDG_CONFIG_HOME set" : "XDG_CONFIG_HOME not set");
        const fs::path checkout = clone(withXdg ? "first" : "other");
        copyStage(checkout / "build" / "stage");
        const Staged s = stage(checkout, withXdg);
        ASSERT_EQ(s.exitCode, 0);
        const fs::path own = checkout / "build" / "run" / "HKEY_CURRENT_USER.reg";
        EXPECT_EQ(s.printed, own.string());
        ASSERT_TRUE(fs::is_regular_file(own));
        const std::string text = testsupport::readText(own);
        // The two report servers and the three plug-ins of this stage.
        const fs::path staged = checkout / "build" / "stage";
        for (const fs::path& lib : {staged / "SNBaseReport" / "SNBaseReport.so", staged / "Corvina" / "Lumeto.so",
                                    staged / "Tesmar" / "Tesmar.so", staged / "Corvina" / "Corvina.so",
                                    staged / "Brandel" / "Brandel.so"})
            EXPECT_NE(text.find("=\"" + lib.string() + "\""), std::string::npos) << lib;
        for (const fs::path& account : accountRegistries())
            EXPECT_FALSE(fs::exists(account)) << account;
    }
}

TEST_F(StageScript, ASecondCheckoutLeavesTheFirstOnesReportsAlone)
{
    const fs::path first = clone("first");
    const fs::path second = clone("second");
    copyStage(first / "build" / "stage");
    copyStage(second / "build" / "stage");
    const Staged a = stage(first, true);
    ASSERT_EQ(a.exitCode, 0);
    const std::string before = testsupport::readText(a.printed);
    ASSERT_NE(before.find((first / "build" / "stage" / "Tesmar" / "Tesmar.so").string()), std::string::npos);

    const Staged b = stage(second, true);
    ASSERT_EQ(b.exitCode, 0);
    EXPECT_NE(b.printed, a.printed);
    EXPECT_EQ(testsupport::readText(a.printed), before) << "the first checkout's registrations are untouched";
    const std::string secondText = testsupport::readText(b.printed);
    EXPECT_NE(secondText.find((second / "build" / "stage" / "Tesmar" / "Tesmar.so").string()), std::string::npos);
    EXPECT_EQ(secondText.find((first / "build").string()), std::string::npos);
}

TEST_F(StageScript, ARegistryNamedBySonarisRegistryIsTheOneWritten)
{
    const fs::path checkout = clone("named");
    copyStage(checkout / "build" / "stage");
    const fs::path named = fs::path(clone("elsewhere")) / "test.reg";
    fs::create_directories(named.parent_path());
    const Staged s = stage(checkout, true, named.string());
    ASSERT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.printed, named.string());
    EXPECT_NE(testsupport::readText(named).find((checkout / "build" / "stage" / "Brandel" / "Brandel.so").string()),
              std::string::npos);
    EXPECT_FALSE(fs::exists(checkout / "build" / "run"));
    for (const fs::path& account : accountRegistries())
        EXPECT_FALSE(fs::exists(account)) << account;
}

} // namespace
