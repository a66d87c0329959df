// The settings files under the installation (view settings, exchange
// settings) are read from the operator's own copy where one exists and
// written only there: the installed tree is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "SNExchangeSettings.h"
#include "FileText.h"
#include "OperatorFolders.h"
#include "Snapplication.h"
#include "platform/core/OperatorStore.h"

namespace {

using testsupport::readText;
using testsupport::writeText;

// Each test gets the folders that testsupport::OperatorFolders prepares under the name
// "sonaris-copies": inst() is the installed tree, installedFiles() its listing and m_root the
// place where the operator's copy appears.
class OperatorCopies : public ::testing::Test, protected testsupport::OperatorFolders {
protected:
    OperatorCopies() : OperatorFolders("sonaris-copies") {}
};

TEST_F(OperatorCopies, ViewSettingsStartFromTheInstalledFileAndAreSavedToTheOperatorsCopy)
{
    // The [Other] section is there so the saved copy can show that sections the settings class
    // does not handle are carried over unchanged.
    writeText(inst() + "/velmar.ini", "[AppView]\r\nShowHints=0\r\nGoToBigPicture=1\r\n[Other]\r\nKept=1\r\n");
    const auto before = installedFiles();
    TSNApplication settings(inst() + "/velmar.ini");
    settings.Load();
    EXPECT_FALSE(settings.ShowHints);
    EXPECT_TRUE(settings.GoToBigPicture);
    settings.ShowHintPicture = true;
    settings.Save();
    // Comparing the listing taken before Load with the one after Save shows that saving wrote
    // nothing into the installed tree.
    EXPECT_EQ(installedFiles(), before);
    const std::string copy = m_root.file("home/config/sonaris/velmar.ini");
    // ShowHintPicture is added at the end of [AppView], before [Other], and the CRLF line ends of
    // the installed file are kept.
    EXPECT_EQ(readText(copy),
              "[AppView]\r\nShowHints=0\r\nGoToBigPicture=1\r\nShowHintPicture=1\r\n[Other]\r\nKept=1\r\n");
    EXPECT_EQ(settings.IniFile().fileName(), copy);

    // The next start reads the operator's copy.
    TSNApplication next(inst() + "/velmar.ini");
    // This instance is also given the installed path, yet it reads ShowHintPicture as true, which
    // only the operator's copy holds.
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
    // Only the output setting changes, so after the reload the input value must still be the one
    // that came from the installed file.
    WriteExchangeSetting(document, g_ExchangeOutput, "/srv/exchange/out/");
    SaveExchangeSettings(document);
    EXPECT_EQ(installedFiles(), before);

    // A fresh document proves the saved value is read back from disk (the operator's copy), not
    // kept in memory.
    plat::XmlDocument again;
    LoadExchangeSettings(again);
    EXPECT_EQ(ReadExchangeSetting(again, g_ExchangeOutput), "/srv/exchange/out/");
    EXPECT_EQ(ReadExchangeSetting(again, g_ExchangeInput), "Exchange/In/");
    EXPECT_NE(readText(m_root.file("home/config/sonaris/velmar.exe.con")).find("/srv/exchange/out/"),
              std::string::npos);
}

} // namespace
