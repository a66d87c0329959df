// INI files with the Windows semantics the program relies on.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"

using namespace plat;

namespace {

// Fixture giving each test its own temporary folder; the helpers move raw bytes, so line endings
// and encodings are compared exactly as stored.
class IniFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }

    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out << content;
    }

    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Hidden entries are listed too, so a leftover temporary file with a dot name would still show
    // up.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_dir;
};

// Shared input with CRLF endings, a comment line, padded keys and values, a quoted value,
// hexadecimal numbers, an empty value, and keys that differ only by a leading zero (WH5, WH05), so
// lookups must match whole names.
const char* const kSettings =
    "; view settings\r\n"
    "[AppView]\r\n"
    "  ShowHints = 0  \r\n"
    "GoToBigPicture=1\r\n"
    "ShowHintPicture=yes\r\n"
    "Quoted=\"  два слова  \"\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$10\r\n"
    "Empty=\r\n"
    "Spaced= 7 \r\n"
    "\r\n"
    "[WeightHints]\r\n"
    "WH5=100 г - стакан\r\n"
    "WH05=not food 5\r\n"
    "WH72=ломтик\r\n";

TEST_F(IniFileTest, ReadsWithoutRegardToCaseAndBlanks)
{
    write("velmar.ini", kSettings);
    IniFile ini(path("velmar.ini"));
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"AppView", "ShowHints", "0"},
        {"appview", "SHOWHINTS", "0"},
        {"APPVIEW", "gotobigpicture", "1"},
        {"AppView", "Quoted", "  два слова  "},  // matching quotes dropped
        {"AppView", "Empty", ""},
        {"WeightHints", "WH5", "100 г - стакан"},
        {"weighthints", "wh72", "ломтик"},
        {"WeightHints", "WH05", "not food 5"},
        {"WeightHints", "WH1", "<default>"},     // missing key
        {"Other", "WH5", "<default>"},           // missing section
        {"AppView", "WH5", "<default>"},         // a key of another section
    };
    // Every case passes "<default>", so a missing key is told apart from the Empty key, which must
    // read as an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "<default>"), c.value) << c.section << "/" << c.key;
    EXPECT_TRUE(ini.sectionExists("weighthints"));
    EXPECT_FALSE(ini.sectionExists("Weight"));
    EXPECT_TRUE(ini.valueExists("AppView", "Empty"));
    EXPECT_FALSE(ini.valueExists("AppView", "Missing"));
    // readSection returns key names in file order with their stored spelling, whatever case is
    // used to name the section.
    EXPECT_EQ(ini.readSection("WEIGHTHINTS"), (std::vector<std::string>{"WH5", "WH05", "WH72"}));
    EXPECT_TRUE(ini.readSection("Missing").empty());
}

TEST_F(IniFileTest, IntegersAndFlagsFallBackToTheDefault)
{
    write("velmar.ini", kSettings);
    IniFile ini(path("velmar.ini"));
    const struct {
        const char* key;
        int32_t integer;   // read with the default -5
        bool flagIfTrue;   // read with the default true
        bool flagIfFalse;  // read with the default false
    } cases[] = {
        {"ShowHints", 0, false, false},
        {"GoToBigPicture", 1, true, true},
        {"ShowHintPicture", -5, true, false},  // "yes" is not a whole number
        {"Hex", 31, true, true},
        {"Dollar", 16, true, true},
        {"Empty", -5, true, false},
        {"Spaced", 7, true, true},
        {"Quoted", -5, true, false},
        {"Missing", -5, true, false},
    };
    // Each key is read three ways. A value that is not a whole number gives the integer default,
    // and readBool then returns whichever default it was passed; a number reads false only when it
    // is 0. So "Hex" reads 31 from 0x1F and "Dollar" 16 from $10, both prefixes taken as
    // hexadecimal, and "Spaced" reads 7 once its blanks are trimmed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.readInteger("AppView", c.key, -5), c.integer);
        EXPECT_EQ(ini.readBool("AppView", c.key, true), c.flagIfTrue);
        EXPECT_EQ(ini.readBool("AppView", c.key, false), c.flagIfFalse);
    }
}

TEST_F(IniFileTest, MissingFileGivesDefaults)
{
    // No file exists at this path, so every read must fall back to its default.
    IniFile ini(path("WeightHints.ini"));
    EXPECT_EQ(ini.readString("WeightHints", "WH1", ""), "");
    EXPECT_EQ(ini.readInteger("AppView", "ShowHints", 1), 1);
    EXPECT_FALSE(ini.sectionExists("WeightHints"));
    // Constructing and reading must leave the folder empty.
    EXPECT_TRUE(files().isEmpty()) << "reading creates nothing";
}

TEST_F(IniFileTest, ReadsAWindows1251File)
{
    // "[WeightHints]", "WH3=ломтик 30 г" in Windows-1251.
    write("WeightHints.ini", "[WeightHints]\r\nWH3=\xEB\xEE\xEC\xF2\xE8\xEA 30 \xE3\r\n");
    IniFile ini(path("WeightHints.ini"));
    EXPECT_EQ(ini.readString("WeightHints", "WH3", ""), "ломтик 30 г");

    // A write keeps the text and stores the whole file as UTF-8.
    ini.writeString("WeightHints", "WH4", "стакан");
    // The expected bytes show the rewritten file is all UTF-8, keeps the CRLF endings it had, and
    // gets the new key right after the section's last entry.
    EXPECT_EQ(read("WeightHints.ini"), "[WeightHints]\r\nWH3=ломтик 30 г\r\nWH4=стакан\r\n");
}

TEST_F(IniFileTest, WritesEachValueAtOnce)
{
    // The reader is made before the file exists and must still see later writes, so it does not
    // keep what the file held when it was made.
    IniFile writer(path("velmar.ini"));
    IniFile reader(path("velmar.ini"));
    writer.writeBool("AppView", "GoToBigPicture", false);
    EXPECT_EQ(reader.readBool("AppView", "GoToBigPicture", true), false);
    writer.writeBool("AppView", "ShowHints", true);
    writer.writeInteger("AppView", "Count", -12);
    writer.writeString("Other", "Name", "Сонарис");
    // A file created by these writes uses bare "\n" endings, and sections appear in the order they
    // were first written.
    EXPECT_EQ(read("velmar.ini"), "[AppView]\nGoToBigPicture=0\nShowHints=1\nCount=-12\n[Other]\nName=Сонарис\n");
    EXPECT_EQ(reader.readInteger("appview", "count", 0), -12);
    // Only the settings file remains, so whatever temporary file a write uses is gone afterwards.
    EXPECT_EQ(files(), QStringList{"velmar.ini"}) << "no temporary file is left";
}

TEST_F(IniFileTest, UpdatesInPlaceAndKeepsTheRest)
{
    write("velmar.ini", kSettings);
    IniFile ini(path("velmar.ini"));
    ini.writeString("appview", "SHOWHINTS", "1");              // replaced where it stands
    ini.writeString("AppView", "New", "x");                    // after the section's last entry
    ini.writeString("WeightHints", "WH5", "a = b");
    std::string expected = kSettings;
    // 17 is the length of "  ShowHints = 0  "; the rewritten line takes the key's spelling from
    // the write call and loses the padding.
    expected.replace(expected.find("  ShowHints = 0  "), 17, "SHOWHINTS=1");
    // 12 is the length of "Spaced= 7 \r\n", the last entry of AppView; the new key goes before the
    // blank line that ends the section, with CRLF to match the file.
    expected.replace(expected.find("Spaced= 7 \r\n"), 12, "Spaced= 7 \r\nNew=x\r\n");
    expected.replace(expected.find("WH5=100 г - стакан"), std::string("WH5=100 г - стакан").size(), "WH5=a = b");
    EXPECT_EQ(read("velmar.ini"), expected);
    // A value containing "=" reads back whole, so only the first "=" on a line splits key from
    // value.
    EXPECT_EQ(ini.readString("WeightHints", "WH5", ""), "a = b");
    EXPECT_EQ(ini.readString("WeightHints", "WH05", ""), "not food 5");
}

TEST_F(IniFileTest, AValueStaysOneLine)
{
    IniFile ini(path("velmar.ini"));
    ini.writeString("A", "Key", "one\n[B]\nKey=two");
    // Each line break in a written value becomes one space, so the value cannot start a new
    // section or key, as the failed sectionExists("B") confirms.
    EXPECT_EQ(ini.readString("A", "Key", ""), "one [B] Key=two");
    EXPECT_FALSE(ini.sectionExists("B"));
}

TEST_F(IniFileTest, DeletesAKey)
{
    write("velmar.ini", "[A]\nx=1\ny=2\n");
    IniFile ini(path("velmar.ini"));
    // Names match without regard to case; deleting a missing key or a key of a missing section
    // changes nothing and throws nothing.
    ini.deleteKey("a", "X");
    ini.deleteKey("A", "missing");
    ini.deleteKey("Missing", "y");
    EXPECT_EQ(read("velmar.ini"), "[A]\ny=2\n");
}

TEST_F(IniFileTest, UnwritableFileFailsWithItsPath)
{
    struct Target {
        std::string path;
        // Marks targets whose refusal comes only from permission bits, which the superuser is not
        // held to.
        bool needsNonRoot;
    };
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("locked"));
    write("readonly.ini", "[AppView]\nShowHints=1\n");
    ASSERT_EQ(::chmod(path("readonly.ini").c_str(), 0444), 0);
    write("writeonly.ini", "[AppView]\nShowHints=1\n");
    ASSERT_EQ(::chmod(path("writeonly.ini").c_str(), 0200), 0);
    // With mode 0555 the folder can be entered and listed but no new entry can be made in it.
    ASSERT_EQ(::chmod(path("locked").c_str(), 0555), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.ini"));
    const Target targets[] = {
        {path("missing/velmar.ini"), false},  // no such folder
        {path("folder.ini"), false},          // a folder, not a file
        {path("readonly.ini"), true},         // a file without write access
        {path("writeonly.ini"), true},        // a file that cannot be read is not replaced
        {path("locked/velmar.ini"), true},    // a folder without write access
    };
    const bool root = ::geteuid() == 0;
    for (const Target& t : targets) {
        if (t.needsNonRoot && root)
            continue;  // the superuser writes anyway
        SCOPED_TRACE(t.path);
        IniFile ini(t.path);
        try {
            ini.writeBool("AppView", "GoToBigPicture", true);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            // Every refusal is a FileError whose what() is "Unable to write to " followed by the
            // path exactly as given.
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + t.path);
        }
    }
    // Afterwards the refused files hold their old bytes; the write-only one is made readable first
    // so its bytes can be checked.
    EXPECT_EQ(read("readonly.ini"), "[AppView]\nShowHints=1\n");
    ::chmod(path("writeonly.ini").c_str(), 0600);
    EXPECT_EQ(read("writeonly.ini"), "[AppView]\nShowHints=1\n");
    // Counting hidden files too shows the refused write left no temporary file in the locked
    // folder.
    EXPECT_EQ(QDir(m_dir.path() + "/locked").entryList(QDir::Files | QDir::Hidden).size(), 0);
    ::chmod(path("locked").c_str(), 0755);
}

// The settings file's folder may be one other accounts write: a link put
// in the file's place is not written through, and the write says why.
TEST_F(IniFileTest, ALinkInTheFilesPlaceIsNotWrittenThrough)
{
    write("real.ini", "[A]\nx=1\n");
    // An unusual mode lets the final check show the refused write did not touch the target's
    // permissions.
    ASSERT_EQ(::chmod(path("real.ini").c_str(), 0640), 0);
    ASSERT_EQ(::symlink(path("real.ini").c_str(), path("link.ini").c_str()), 0);
    IniFile ini(path("link.ini"));
    // Reading follows the link; only the write is refused.
    EXPECT_EQ(ini.readString("A", "x", ""), "1");
    try {
        ini.writeString("A", "x", "2");
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        // The operator's message names the link's path and ends with the system text for ELOOP and
        // a full stop.
        EXPECT_EQ(e.operatorText(), "Не удалось записать файл настроек «" + path("link.ini") + "»: "
                      + systemErrorText(ELOOP) + ".");
    }
    EXPECT_EQ(read("real.ini"), "[A]\nx=1\n");
    struct stat info {};
    // lstat, unlike stat, looks at the link itself, proving it was not replaced by a regular file.
    ASSERT_EQ(::lstat(path("link.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(path("real.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Two programs writing the same file keep each other's keys: each write
// holds the file's lock from reading to replacing.
TEST_F(IniFileTest, TwoWritersKeepEachOthersKeys)
{
    constexpr int kWriters = 2;
    constexpr int kKeys = 200;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // Each writer runs in its own process with its own IniFile, so the file and its lock are
        // all they share.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                IniFile ini(path("shared.ini"));
                for (int i = 0; i < kKeys; ++i)
                    ini.writeInteger("W" + std::to_string(w), "k" + std::to_string(i), i);
            } catch (...) {
                // Any exception becomes exit status 3; _exit leaves at once without running the
                // child's copy of atexit handlers and the test framework's cleanup.
                status = 3;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Each child must have exited normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    IniFile ini(path("shared.ini"));
    for (int w = 0; w < kWriters; ++w) {
        const std::string section = "W" + std::to_string(w);
        // Each section must hold all 200 keys; a lost update shows as a section with fewer keys or
        // a missing value.
        EXPECT_EQ(ini.readSection(section).size(), size_t(kKeys)) << section;
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(ini.readInteger(section, "k" + std::to_string(i), -1), i) << section << i;
    }
}

// Only a regular file of bounded size is read: a pipe or a link to a
// device reads as an empty file at once, and a write is refused with an
// error naming the file.
TEST_F(IniFileTest, OnlyARegularFileOfBoundedSizeIsRead)
{
    // A FIFO with no writer; the test finishing at all shows reads do not wait on it.
    ASSERT_EQ(::mkfifo(path("pipe.ini").c_str(), 0600), 0);
    // /dev/zero never reaches end of file, so a read that accepted it would not stop.
    ASSERT_EQ(::symlink("/dev/zero", path("zero.ini").c_str()), 0);
    write("big.ini", "[A]\nx=1\n");
    // Extends the file to one byte past TextFileSizeLimit; the added tail reads as zero bytes.
    ASSERT_EQ(::truncate(path("big.ini").c_str(), off_t(plat::TextFileSizeLimit + 1)), 0);
    for (const char* name : {"pipe.ini", "zero.ini", "big.ini"}) {
        SCOPED_TRACE(name);
        IniFile ini(path(name));
        EXPECT_EQ(ini.readString("A", "x", "default"), "default");
        EXPECT_FALSE(ini.sectionExists("A"));
        try {
            ini.writeString("A", "y", "2");
            ADD_FAILURE() << "written";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + path(name));
            // rfind from position 0 returning 0 checks the operator text starts with the message
            // naming the file, leaving the system reason after it open.
            EXPECT_EQ(e.operatorText().rfind("Не удалось записать файл настроек «" + path(name) + "»: ", 0), 0u)
                << e.operatorText();
        }
    }
}

} // namespace
