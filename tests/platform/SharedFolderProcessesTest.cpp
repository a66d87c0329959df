// Two operators' programs, with different umasks (and, where the tests run
// as the superuser, different accounts), writing into one folder set up
// for their group: the settings, registry, log, database and result files
// each one makes are written again by the other, nothing is refused, and every file made there
// stays readable and writable by the group.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TempFolder.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"
#include "platform/dbase/Database.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"

using namespace plat;

namespace {

struct Operator {
    const char* name;
    mode_t umask;
    uid_t uid; // used when the tests run as the superuser
};

// The accounts and the group of the test when it runs as the superuser.
constexpr gid_t kGroup = 47110;
const Operator kOperators[] = {{"first", 022, 47111}, {"second", 077, 47112}};

// Runs the body in a child process as that operator; the child's standard
// error carries what failed. Returns the child's exit status (0: all done).
int runAs(const Operator& who, const std::string& folder, const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int status = 0;
        try {
            ::umask(who.umask);
            if (::geteuid() == 0) {
                const gid_t groups[] = {kGroup};
                if (::setgroups(1, groups) != 0 || ::setgid(kGroup) != 0 || ::setuid(who.uid) != 0)
                    throw std::runtime_error(std::string("cannot become the operator: ") + std::strerror(errno));
            }
            if (::chdir(folder.c_str()) != 0)
                throw std::runtime_error("cannot enter the folder");
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s (%s)\n", who.name, e.what(), operatorText(e).c_str());
            status = 1;
        }
        std::fflush(stderr);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void require(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}

void execute(DbConnection& connection, const std::string& statement)
{
    DbCommand command(&connection);
    command.setCommandText(statement);
    command.execute();
}

// Its row in the shared database (the first operator's program makes the
// table) and the other's row changed, which writes through a journal.
void saveIntoTheDatabase(const std::string& own, const std::string& other)
{
    DbConnection connection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=./;Extended Properties=dBASE 5.0");
    if (!std::filesystem::exists("anketa.dbf"))
        execute(connection, "create table anketa (NAME CHAR(20), SEEN CHAR(20))");
    execute(connection, "insert into anketa values ('" + own + "', '')");
    execute(connection, "update anketa set SEEN = '" + own + "' where NAME = '" + other + "'");
}

// What each operator's program writes into the shared folder, given its
// own name and the other's: its keys in the shared settings file and the
// registry file named into the folder, the error log, the exchange
// settings, its rows in the database, its result file and the other's.
void writeEverything(const std::string& own, const std::string& other)
{
    IniFile ini("velmar.ini");
    ini.writeString("AppView", own, "1");

    ::setenv("SONARIS_REGISTRY", "HKEY_CURRENT_USER.reg", 1);
    Registry registry;
    require(registry.openKey("\\Software\\Test\\" + own, true), "registry key");
    registry.writeString("Name", own);

    writeErrorLog("Ошибка " + own, "detail");

    XmlDocument settings;
    settings.loadFromText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><exchange input=\"In/\" output=\"Out/\" sysguid=\""
                          + own + "\"/>");
    settings.save("velmar.exe.con");

    saveIntoTheDatabase(own, other);

    require(replaceFile("r_1_" + own + ".xml", "<result by=\"" + own + "\"/>"), "own result file");
    require(replaceFile("r_1_" + other + ".xml", "<result by=\"" + own + "\"/>"), "the other's result file");
}

TEST(SharedFolderProcesses, TwoOperatorsReplaceEachOthersFilesAndTheGroupKeepsThemAll)
{
    testsupport::TempFolder base("sonaris-shared");
    const std::string folder = base.file("exchange");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const bool root = ::geteuid() == 0;
    gid_t group = ::getegid();
    if (root) {
        group = kGroup;
        ASSERT_EQ(::chmod(base.path().c_str(), 0711), 0);
        ASSERT_EQ(::chown(folder.c_str(), 0, kGroup), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 02770), 0);

    // First one, then the other, then the first again: each replaces what
    // the other made last.
    const std::pair<int, int> turns[] = {{0, 1}, {1, 0}, {0, 1}};
    for (const auto& [who, other] : turns) {
        SCOPED_TRACE(kOperators[who].name);
        const std::string own = kOperators[who].name;
        const std::string others = kOperators[other].name;
        testing::internal::CaptureStderr();
        const int status = runAs(kOperators[who], folder, [&] { writeEverything(own, others); });
        const std::string failure = testing::internal::GetCapturedStderr();
        ASSERT_EQ(status, 0) << failure;
    }

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0060, 0060u) << std::oct << (info.st_mode & 07777);
        EXPECT_EQ(info.st_gid, group);
        ++files;
    }
    // velmar.ini, the registry file and its lock, Error.log, velmar.exe.con,
    // the database and the two result files; no temporary file or journal
    // left behind.
    EXPECT_EQ(files, 8);
    IniFile ini(folder + "/velmar.ini");
    EXPECT_EQ(ini.readSection("AppView"), (std::vector<std::string>{"first", "second"}));
    // Every save went into the one database: each turn's row is there, and
    // the rows of the first two turns were changed by the other operator.
    DbConnection connection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder
                            + "/;Extended Properties=dBASE 5.0");
    DbQuery rows(&connection);
    rows.setSql("select * from anketa");
    rows.open();
    std::vector<std::string> saved;
    for (; !rows.eof(); rows.next())
        saved.push_back(rows.fieldByName("NAME").asString() + "/" + rows.fieldByName("SEEN").asString());
    EXPECT_EQ(saved, (std::vector<std::string>{"first/second", "second/first", "first/"}));
    if (root) {
        // The last turn's operator replaced the other's result file.
        struct stat info {};
        ASSERT_EQ(::stat((folder + "/r_1_second.xml").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kOperators[0].uid);
    }
}

} // namespace
