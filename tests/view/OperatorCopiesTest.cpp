// The settings files under the installation (view settings, exchange
// settings) are read from the operator's own copy where one exists and
// written only there: the installed tree is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "SNExchangeSettings.h"
#include "ScopedEnv.h"
#include "Snapplication.h"
#include "TempFolder.h"
#include "platform/core/OperatorStore.h"

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class OperatorCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(inst());
        plat::setInstallationFolder(inst());
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(inst());
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_cwd);
        plat::setInstallationFolder("");
    }
    std::string inst() const { return m_root.file("inst"); }
    std::map<std::string, std::string> installedFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(inst()))
            files[entry.path().string()] = readText(entry.path().string());
        return files;
    }

    testsupport::TempFolder m_root{"sonaris-copies"};
    testsupport::ScopedEnv m_config{"XDG_CONFIG_HOME", m_root.file("home/config")};
    testsupport::ScopedEnv m_data{"XDG_DATA_HOME", m_root.file("home/data")};
    testsupport::ScopedEnv m_state{"XDG_STATE_HOME", m_root.file("home/state")};
    std::filesystem::path m_cwd;
};

TEST_F(OperatorCopies, ViewSettingsStartFromTheInstalledFileAndAreSavedToTheOperatorsCopy)
{
    writeText(inst() + "/velmar.ini", "[AppView]\r\nShowHints=0\r\nGoToBigPicture=1\r\n[Other]\r\nKept=1\r\n");
    const auto before = installedFiles();
    TSNApplication settings(inst() + "/velmar.ini");
    settings.Load();
    EXPECT_FALSE(settings.ShowHints);
    EXPECT_TRUE(settings.GoToBigPicture);
    settings.ShowHintPicture = true;
    settings.Save();
    EXPECT_EQ(installedFiles(), before);
    const std::string copy = m_root.file("home/config/sonaris/velmar.ini");
    EXPECT_EQ(readText(copy),
              "[AppView]\r\nShowHints=0\r\nGoToBigPicture=1\r\nShowHintPicture=1\r\n[Other]\r\nKept=1\r\n");
    EXPECT_EQ(settings.IniFile().fileName(), copy);

    // The next start reads the operator's copy.
    TSNApplication next(inst() + "/velmar.ini");
    next.Load();
    EXPECT_TRUE(next.ShowHintPicture);
}

TEST_F(OperatorCopies, ExchangeSettingsAreSavedToTheOperatorsCopy)
{
    writeText(inst() + "/velmar.exe.con",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config input=\"Exchange/In/\" output=\"Exchange/Out/\" "
              "sysguid=\"A\"/>\n");
    const auto before = installedFiles();
    plat::XmlDocument document;
    LoadExchangeSettings(document);
    WriteExchangeSetting(document, g_ExchangeOutput, "/srv/exchange/out/");
    SaveExchangeSettings(document);
    EXPECT_EQ(installedFiles(), before);

    plat::XmlDocument again;
    LoadExchangeSettings(again);
    EXPECT_EQ(ReadExchangeSetting(again, g_ExchangeOutput), "/srv/exchange/out/");
    EXPECT_EQ(ReadExchangeSetting(again, g_ExchangeInput), "Exchange/In/");
    EXPECT_NE(readText(m_root.file("home/config/sonaris/velmar.exe.con")).find("/srv/exchange/out/"),
              std::string::npos);
}

} // namespace
