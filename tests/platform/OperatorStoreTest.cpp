// The operator's own copies of what is written under the installation, the
// table reads that fall back to the installed folder, and the error log.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FileText.h"
#include "OperatorFolders.h"
#include "ScopedEnv.h"
#include "platform/core/Clock.h"
#include "platform/core/Errors.h"
#include "platform/core/OperatorStore.h"
#include "platform/dbase/Database.h"

using namespace plat;
using testsupport::ScopedEnv;
using testsupport::OperatorFolders;
using testsupport::readText;
using testsupport::writeText;

namespace {

// An installation with a plug-in folder and an operator's home, both
// temporary; the current folder is the installation's.
class OperatorStoreTest : public ::testing::Test, protected OperatorFolders {
protected:
    OperatorStoreTest() : OperatorFolders("sonaris-store") {}
    // Each test starts with the plug-in subfolder present under the installation, which several
    // cases map paths into.
    void SetUp() override { ASSERT_EQ(::mkdir(m_root.file("inst/Tesmar").c_str(), 0755), 0); }
};

TEST_F(OperatorStoreTest, PathsUnderTheInstallationMapToTheOperatorsStoreOfTheirKind)
{
    ASSERT_EQ(::symlink(inst().c_str(), m_root.file("current").c_str()), 0);
    struct Case {
        std::string path;
        StoreKind kind;
        std::string copy;
        std::string installed; // what the copy is a copy of ("" for no copy)
    };
    // Each kind has its own folder under the home (config, state, data); relative paths are taken
    // against the current folder, which is the installation, "." and ".." parts are folded, and a
    // trailing slash marks a folder and is kept.
    const Case cases[] = {
        {inst() + "/velmar.ini", StoreKind::Config, home("config/sonaris/velmar.ini"), inst() + "/velmar.ini"},
        {"velmar.exe.con", StoreKind::Config, home("config/sonaris/velmar.exe.con"), inst() + "/velmar.exe.con"},
        {"Error.log", StoreKind::State, home("state/sonaris/Error.log"), inst() + "/Error.log"},
        {"Database/", StoreKind::Data, home("data/sonaris/Database/"), inst() + "/Database/"},
        {inst() + "/Tesmar/", StoreKind::Data, home("data/sonaris/Tesmar/"), inst() + "/Tesmar/"},
        {inst() + "/Tesmar/REPORT.dbf", StoreKind::Data, home("data/sonaris/Tesmar/REPORT.dbf"),
         inst() + "/Tesmar/REPORT.dbf"},
        {"./Tesmar/../Tesmar/REPORT.dbf", StoreKind::Data, home("data/sonaris/Tesmar/REPORT.dbf"),
         inst() + "/Tesmar/REPORT.dbf"},
        // The installation named through a link to it.
        {m_root.file("current/velmar.ini"), StoreKind::Config, home("config/sonaris/velmar.ini"),
         inst() + "/velmar.ini"},
        // Outside the installation: used as they are.
        {m_root.file("inst2/velmar.ini"), StoreKind::Config, m_root.file("inst2/velmar.ini"), ""},
        {"/srv/share/base/anketa.dbf", StoreKind::Data, "/srv/share/base/anketa.dbf", ""},
        {"../Exchange/Out/", StoreKind::Data, "../Exchange/Out/", ""},
        {"", StoreKind::Data, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The two calls are checked as a pair: installedPathOf turns a copy back into the absolute
        // installed path, and gives "" for a path outside the store.
        EXPECT_EQ(operatorCopyPath(c.path, c.kind), c.copy);
        EXPECT_EQ(installedPathOf(c.copy, c.kind), c.installed);
    }
    // A path under the temporary root but in neither the installation nor the store has no
    // installed counterpart.
    EXPECT_EQ(installedPathOf(m_root.file("elsewhere/x.dbf"), StoreKind::Data), "");
    // A relative XDG folder does not count: the home's usual folder does.
    const ScopedEnv relative("XDG_STATE_HOME", "state");
    const ScopedEnv homeFolder("HOME", home("h"));
    EXPECT_EQ(operatorCopyPath("Error.log", StoreKind::State), home("h/.local/state/sonaris/Error.log"));
}

TEST_F(OperatorStoreTest, ReadsTakeTheCopyWhereOneExistsAndWritesMakeItFromTheInstalledFile)
{
    writeText(inst() + "/velmar.ini", "[AppView]\nShowHints=0\n");
    const auto before = installedFiles();

    // Before any write there is no copy, so the read path is the name as given.
    EXPECT_EQ(pathToRead("velmar.ini", StoreKind::Config), "velmar.ini");
    // The first write request creates the copy from the installed file and returns its path.
    const std::string copy = pathToWrite("velmar.ini", StoreKind::Config);
    EXPECT_EQ(copy, home("config/sonaris/velmar.ini"));
    // The copy starts with what the installed file held.
    EXPECT_EQ(readText(copy), "[AppView]\nShowHints=0\n");
    struct stat info {};
    ASSERT_EQ(::stat(home("config/sonaris").c_str(), &info), 0);
    // The store folder is made with mode 0700, open to its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(pathToRead("velmar.ini", StoreKind::Config), copy);

    // Once there is a copy, it is what is read and written.
    writeText(copy, "mine");
    writeText(inst() + "/velmar.ini", "installed anew");
    // An existing copy is never refreshed from the installed file, even after that file changed.
    EXPECT_EQ(pathToWrite("velmar.ini", StoreKind::Config), copy);
    EXPECT_EQ(readText(copy), "mine");
    // Restores the installed file so the snapshot comparison below sees it as it was.
    writeText(inst() + "/velmar.ini", "[AppView]\nShowHints=0\n");

    // A folder is made itself; a file missing from the installation has no
    // copy to start from.
    EXPECT_EQ(pathToWrite("Database/", StoreKind::Data), home("data/sonaris/Database/"));
    EXPECT_TRUE(std::filesystem::is_directory(home("data/sonaris/Database")));
    const std::string con = pathToWrite("velmar.exe.con", StoreKind::Config);
    EXPECT_FALSE(std::filesystem::exists(con));
    // Nothing under the installation was created or changed by making the copies.
    EXPECT_EQ(installedFiles(), before);
}

TEST_F(OperatorStoreTest, AStoreThatCannotBeMadeIsAnErrorNamingTheFolder)
{
    ASSERT_EQ(::mkdir(m_root.file("home").c_str(), 0700), 0);
    // A regular file where the config folder belongs makes creating the store impossible.
    writeText(home("config"), "a file where the folder should be");
    try {
        pathToWrite("velmar.ini", StoreKind::Config);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        // The operator text names the folder that could not be made, in «» quotes.
        EXPECT_NE(e.operatorText().find("«" + home("config/sonaris") + "»"), std::string::npos) << e.operatorText();
    }
}

// A plug-in's connection over its work folder makes its tables there and
// reads the delivered tables from the installed folder.
TEST_F(OperatorStoreTest, AConnectionOverACopyReadsInstalledTablesAndWritesOnlyItsOwn)
{
    {
        // The installed connection and its command live only in this block, so they are gone
        // before the installed files are listed.
        DbConnection installed("Data Source=" + inst() + "/Tesmar");
        DbCommand create(&installed);
        create.setCommandText("CREATE TABLE ChemBase (NAME CHAR(20), KCAL NUMBER)");
        create.execute();
        create.setCommandText("INSERT INTO ChemBase VALUES('хлеб', 242)");
        create.execute();
    }
    const auto before = installedFiles();
    // The operator's copy of the plug-in folder; the query below finding the row shows reads reach
    // the delivered table.
    const std::string work = pathToWrite(inst() + "/Tesmar/", StoreKind::Data);
    DbConnection connection("Data Source=" + work);
    DbQuery query(&connection);
    query.setSql("SELECT * FROM ChemBase");
    query.open();
    ASSERT_FALSE(query.eof());
    EXPECT_EQ(query.fieldByName("NAME").asString(), "хлеб");
    query.close();

    DbCommand command(&connection);
    command.setCommandText("CREATE TABLE REPORT (R_PRODUCT CHAR(60))");
    command.execute();
    command.setCommandText("INSERT INTO REPORT VALUES('хлеб')");
    command.execute();
    query.setSql("SELECT * FROM REPORT");
    query.open();
    EXPECT_EQ(query.fieldByName("R_PRODUCT").asString(), "хлеб");
    query.close();
    // The new table's file is found in the work folder; it is dropped before the installation is
    // compared with its snapshot.
    EXPECT_FALSE(findTableFile(work, "REPORT.dbf").empty());
    command.setCommandText("DROP TABLE REPORT");
    command.execute();
    EXPECT_EQ(installedFiles(), before);
}

TEST_F(OperatorStoreTest, TheErrorLogGoesToTheOperatorsStateFolderInUtf8OneLinePerText)
{
    const auto before = installedFiles();
    // A fixed clock makes the date line predictable; the empty function given afterwards ends the
    // fixing.
    setClock([] { return TDateTime(45363.5); });
    // The text mixes an HTML-style entity, newline, CR, tab, C0 and DEL bytes, UTF-8 line-break
    // characters, a backslash and a byte that is not valid UTF-8.
    const std::string name = "Иванов&#10;\necho owned >> ~/.bashrc\r\tX\x01\x7f\xc2\x85\xe2\x80\xa8\\ \xff end";
    writeErrorLog("Ошибка при записи информации о новой анкете", "detail " + name, {"Команда - insert '" + name + "'"});
    setClock({});
    EXPECT_EQ(installedFiles(), before);
    // Each control character becomes a backslash escape, a backslash is doubled, and the entity
    // stays literal.
    const std::string escaped = "Иванов&#10;\\necho owned >> ~/.bashrc\\r\\tX\\x01\\x7F\\x85\\u2028\\\\ \\xFF end";
    // A record is the title, a date line, the description, then each extra line, all ending in
    // CRLF.
    EXPECT_EQ(readText(home("state/sonaris/Error.log")),
              "Ошибка при записи информации о новой анкете\r\n"
              "Дата - " + dateTimeToStr(TDateTime(45363.5)) + "\r\n"
              "Описание - detail " + escaped + "\r\n"
              "Команда - insert '" + escaped + "'\r\n");
    // Started elsewhere, the program writes the log in its current folder.
    std::filesystem::current_path(m_root.path());
    writeErrorLog("Ошибка", "detail");
    // With the real clock the date varies, so only the start of the log is checked, as a prefix.
    EXPECT_EQ(readText(m_root.file("Error.log")).rfind("Ошибка\r\nДата - ", 0), 0u);
}

TEST(ErrorLogLine, ControlCharactersAreEscapedAndTheResultIsOneLineOfUtf8)
{
    const std::pair<std::string, std::string> cases[] = {
        {"обычный текст", "обычный текст"},
        {"a\nb", "a\\nb"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {"back\\slash\\n", "back\\\\slash\\\\n"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31m", "\\x1B[31m"},
        {"del\x7f", "del\\x7F"},
        {"nel\xc2\x85", "nel\\x85"},
        {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029"},
        {"cp1251 \xcf\xf0\xe8", "cp1251 \\xCF\\xF0\\xE8"},
        {"&#10;", "&#10;"},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(escapeLogLine(text), line);
    }
}

} // namespace
