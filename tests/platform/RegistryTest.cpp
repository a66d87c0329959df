#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <optional>
#include <cstdlib>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TempRegistry.h"
#include "platform/core/AtomicFile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"

using plat::Registry;
using plat::RegistryError;
using testsupport::TempRegistry;

namespace {

const std::string kSettings = "\\Software\\Вирмель\\Сонарис\\Settings";
const std::string kExpansions = "\\Software\\Вирмель\\Сонарис\\Components\\Expansions";

} // namespace

TEST(Registry, WritesTheRegedit4TextWithFullKeyPathsAndEscapes)
{
    TempRegistry temp;
    Registry reg;
    ASSERT_TRUE(reg.openKey(kExpansions, true));
    reg.writeString("Базовый отчет", "/opt/sonaris/Tesmar/Tesmar.so");
    reg.writeString("say \"hi\"", "C:\\path\\x");
    reg.writeString("", "default");
    ASSERT_TRUE(reg.openKey(kSettings, true));
    reg.writeInteger("MenuViewToolBar", 1);
    reg.writeInteger("Minus", -2);
    reg.writeBool("MenuGoToPic", false);

    EXPECT_EQ(temp.text(),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Вирмель\\Сонарис\\Components\\Expansions]\n"
              "\"Базовый отчет\"=\"/opt/sonaris/Tesmar/Tesmar.so\"\n"
              "\"say \\\"hi\\\"\"=\"C:\\\\path\\\\x\"\n"
              "@=\"default\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Вирмель\\Сонарис\\Settings]\n"
              "\"MenuViewToolBar\"=dword:00000001\n"
              "\"Minus\"=dword:fffffffe\n"
              "\"MenuGoToPic\"=dword:00000000\n"
              "\n");

    // A second object reads back what the first wrote, types included.
    Registry other;
    ASSERT_TRUE(other.openKey(kSettings, false));
    EXPECT_EQ(other.readInteger("MenuViewToolBar"), 1);
    EXPECT_EQ(other.readInteger("Minus"), -2);
    EXPECT_FALSE(other.readBool("MenuGoToPic"));
    EXPECT_TRUE(other.readBool("MenuViewToolBar"));
    ASSERT_TRUE(other.openKey(kExpansions, false));
    EXPECT_EQ(other.readString("say \"hi\""), "C:\\path\\x");
    EXPECT_EQ(other.readString(""), "default");
}

TEST(Registry, KeyAndValueNamesMatchWithoutRegardToCase)
{
    TempRegistry temp;
    Registry reg;
    ASSERT_TRUE(reg.openKey(kSettings, true));
    reg.writeInteger("MenuViewHint", 1);

    Registry lower;
    ASSERT_TRUE(lower.openKey("\\SOFTWARE\\вирмель\\СОНАРИС\\settings", false));
    EXPECT_EQ(lower.readInteger("menuviewhint"), 1);
    EXPECT_TRUE(lower.valueExists("MENUVIEWHINT"));
    // Writing under another spelling replaces the value and keeps the
    // stored spelling and place.
    lower.writeInteger("MENUVIEWHINT", 0);
    EXPECT_EQ(lower.getValueNames(), std::vector<std::string>{"MenuViewHint"});
    EXPECT_EQ(reg.readInteger("MenuViewHint"), 0);
    EXPECT_EQ(temp.text().find("[HKEY_CURRENT_USER\\SOFTWARE"), std::string::npos);
}

TEST(Registry, ReadingAValueOfTheWrongTypeOrAMissingIntegerIsAnError)
{
    TempRegistry temp;
    Registry reg;
    ASSERT_TRUE(reg.openKey(kSettings, true));
    reg.writeString("Text", "1");
    reg.writeInteger("Number", 1);

    EXPECT_THROW(reg.readInteger("Text"), RegistryError);
    EXPECT_THROW(reg.readBool("Text"), RegistryError);
    EXPECT_THROW(reg.readString("Number"), RegistryError);
    EXPECT_THROW(reg.readInteger("Missing"), RegistryError);
    EXPECT_EQ(reg.readString("Missing"), "");
    try {
        reg.readInteger("Text");
    } catch (const RegistryError& e) {
        EXPECT_NE(std::string(e.what()).find("'Text'"), std::string::npos) << e.what();
    }
    // Rewriting a value with another type changes its type.
    reg.writeInteger("Text", 5);
    EXPECT_EQ(reg.readInteger("Text"), 5);
    EXPECT_THROW(reg.readString("Text"), RegistryError);
}

TEST(Registry, OpeningAMissingKeyCreatesItOnlyWhenAllowed)
{
    TempRegistry temp;
    Registry reg;
    EXPECT_FALSE(reg.openKey(kExpansions, false));
    EXPECT_FALSE(reg.hasOpenKey());
    EXPECT_FALSE(reg.lastError().empty());
    EXPECT_EQ(temp.text(), "") << "a failed open must not create the file";

    ASSERT_TRUE(reg.openKey(kExpansions, true));
    EXPECT_TRUE(reg.getValueNames().empty());
    EXPECT_EQ(reg.currentPath(), "Software\\Вирмель\\Сонарис\\Components\\Expansions");
    // The parents exist through their child.
    Registry other;
    EXPECT_TRUE(other.keyExists("\\Software\\Вирмель"));
    EXPECT_TRUE(other.openKey("\\Software\\Вирмель\\Сонарис", false));
    // A path without a leading "\" goes on from the open key.
    EXPECT_TRUE(other.openKey("Components\\Expansions\\", false));
    EXPECT_EQ(other.currentPath(), reg.currentPath());
    EXPECT_FALSE(other.openKey("\\Software\\\\Вирмель", true)) << "a path with an empty part";
    EXPECT_EQ(other.currentPath(), reg.currentPath()) << "a failed open keeps the open key";
}

TEST(Registry, ValueNamesComeInStoredOrderAndDeletingRemovesOne)
{
    TempRegistry temp;
    Registry reg;
    ASSERT_TRUE(reg.openKey(kExpansions, true));
    for (const char* name : {"Базовый отчет", "Отчет пациента", "Анализ результатов"})
        reg.writeString(name, std::string("/lib/") + name);
    reg.writeString("Базовый отчет", "/new/Tesmar.so"); // keeps its place
    EXPECT_EQ(reg.getValueNames(),
              (std::vector<std::string>{"Базовый отчет", "Отчет пациента", "Анализ результатов"}));
    EXPECT_EQ(reg.readString("базовый ОТЧЕТ"), "/new/Tesmar.so");

    EXPECT_TRUE(reg.deleteValue("отчет пациента"));
    EXPECT_FALSE(reg.deleteValue("Отчет пациента"));
    EXPECT_EQ(reg.getValueNames(), (std::vector<std::string>{"Базовый отчет", "Анализ результатов"}));
    EXPECT_FALSE(reg.valueExists("Отчет пациента"));
}

TEST(Registry, DeletingAKeyRemovesItsSubkeysAndKeepsItsParent)
{
    TempRegistry temp;
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\Software\\Classes\\CLSID\\{X}\\InprocServer32", true));
    reg.writeString("", "/srv/Lumeto.so");
    ASSERT_TRUE(reg.openKey("\\Software\\Other", true));
    reg.writeInteger("Keep", 7);

    EXPECT_TRUE(reg.deleteKey("\\software\\classes\\clsid\\{x}"));
    EXPECT_FALSE(reg.keyExists("\\Software\\Classes\\CLSID\\{X}\\InprocServer32"));
    EXPECT_FALSE(reg.keyExists("\\Software\\Classes\\CLSID\\{X}"));
    EXPECT_TRUE(reg.keyExists("\\Software\\Classes\\CLSID"));
    EXPECT_FALSE(reg.deleteKey("\\Software\\Classes\\CLSID\\{X}"));
    EXPECT_EQ(reg.readInteger("Keep"), 7);
}

TEST(Registry, ReadsHandWrittenFilesAndKeepsWhatItDoesNotInterpret)
{
    TempRegistry temp;
    temp.setText("\xEF\xBB\xBFREGEDIT4\r\n"
                 "\r\n"
                 "; a comment\r\n"
                 "[hkey_current_user\\Software\\A]\r\n"
                 "\"Multi\"=\"first line\r\nsecond \\\"line\\\"\"\r\n"
                 "\"Bin\"=hex:01,02,\\\r\n"
                 "  03,04\r\n"
                 "\"N\"=DWORD:0000000A\r\n"
                 "\"Dup\"=\"old\"\r\n"
                 "\"Dup\"=\"new\"\r\n");
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\Software\\A", false)) << reg.lastError();
    EXPECT_EQ(reg.readString("Multi"), "first line\r\nsecond \"line\"");
    EXPECT_EQ(reg.readInteger("N"), 10);
    EXPECT_EQ(reg.readString("Dup"), "new");
    EXPECT_THROW(reg.readString("Bin"), RegistryError);
    EXPECT_THROW(reg.readInteger("Bin"), RegistryError);

    // A write rewrites the file: the binary value and the multi-line text
    // survive it unchanged.
    reg.writeInteger("Added", 3);
    Registry again;
    ASSERT_TRUE(again.openKey("\\Software\\A", false));
    EXPECT_EQ(again.getValueNames(), (std::vector<std::string>{"Multi", "Bin", "N", "Dup", "Added"}));
    EXPECT_EQ(again.readString("Multi"), "first line\r\nsecond \"line\"");
    EXPECT_NE(temp.text().find("\"Bin\"=hex:01,02,\\\n  03,04\n"), std::string::npos) << temp.text();
}

TEST(Registry, ADamagedFileIsReportedAndNeverOverwritten)
{
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"Windows Registry Editor\n", 1},
        {"REGEDIT4\n\"x\"=\"value before any key\"\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A\n", 2},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"never closed\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:123456789\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:12g4\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"\"y\"\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"a\" trailing\n", 3},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\nstray text\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempRegistry temp;
        temp.setText(c.text);
        Registry reg;
        EXPECT_FALSE(reg.openKey("\\A", true));
        EXPECT_NE(reg.lastError().find(temp.file()), std::string::npos) << reg.lastError();
        EXPECT_NE(reg.lastError().find("line " + std::to_string(c.line)), std::string::npos) << reg.lastError();
        EXPECT_EQ(temp.text(), c.text);
    }
}

TEST(Registry, AFileThatCannotBeWrittenMakesCreationFailAndWritesThrow)
{
    TempRegistry temp;
    temp.setText("REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n");
    // A registry file whose folder is a plain file can be neither created
    // nor replaced, whatever the user's rights.
    ::setenv("SONARIS_REGISTRY", (temp.file() + "/sub/HKEY_CURRENT_USER.reg").c_str(), 1);
    Registry reg;
    EXPECT_FALSE(reg.openKey("\\A", true));
    EXPECT_NE(reg.lastError().find("cannot be written"), std::string::npos) << reg.lastError();

    ::setenv("SONARIS_REGISTRY", temp.file().c_str(), 1);
    ASSERT_TRUE(reg.openKey("\\A", false));
    ::setenv("SONARIS_REGISTRY", (temp.file() + "/sub/HKEY_CURRENT_USER.reg").c_str(), 1);
    EXPECT_THROW(reg.writeString("x", "y"), RegistryError);
}

TEST(Registry, FilePathComesFromTheEnvironment)
{
    struct Case {
        const char* registry;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/r/HKCU.reg", "/x", "/h", "/tmp/r/HKCU.reg"},
        {nullptr, "/xdg", "/h", "/xdg/sonaris/HKEY_CURRENT_USER.reg"},
        {"", "", "/home/u", "/home/u/.config/sonaris/HKEY_CURRENT_USER.reg"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/sonaris/HKEY_CURRENT_USER.reg"},
        {nullptr, "relative", "/home/u", "/home/u/.config/sonaris/HKEY_CURRENT_USER.reg"},
    };
    auto save = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    auto savedRegistry = save("SONARIS_REGISTRY"), savedXdg = save("XDG_CONFIG_HOME"), savedHome = save("HOME");
    for (const auto& c : cases) {
        put("SONARIS_REGISTRY", c.registry);
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(plat::registryFilePath(), c.expected);
    }
    put("SONARIS_REGISTRY", savedRegistry ? savedRegistry->c_str() : nullptr);
    put("XDG_CONFIG_HOME", savedXdg ? savedXdg->c_str() : nullptr);
    put("HOME", savedHome ? savedHome->c_str() : nullptr);
}

TEST(Registry, ConcurrentProgramsKeepEachOthersWrites)
{
    TempRegistry temp;
    constexpr int kWriters = 6;
    constexpr int kValues = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                Registry reg;
                if (!reg.openKey(kExpansions, true))
                    ::_exit(2);
                for (int i = 0; i < kValues; ++i)
                    reg.writeString("w" + std::to_string(w) + "_" + std::to_string(i), std::to_string(i));
            } catch (...) {
                status = 3;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    // Threads of this process write at the same time.
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([t] {
            Registry reg;
            if (reg.openKey(kSettings, true))
                for (int i = 0; i < kValues; ++i)
                    reg.writeInteger("t" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    for (auto& t : threads)
        t.join();
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    Registry reg;
    ASSERT_TRUE(reg.openKey(kExpansions, false));
    EXPECT_EQ(reg.getValueNames().size(), size_t(kWriters * kValues));
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i)
            ASSERT_EQ(reg.readString("w" + std::to_string(w) + "_" + std::to_string(i)), std::to_string(i));
    ASSERT_TRUE(reg.openKey(kSettings, false));
    EXPECT_EQ(reg.getValueNames().size(), size_t(2 * kValues));
    EXPECT_EQ(reg.readInteger("t1_39"), 39);
}

TEST(Registry, AWriterKilledWhileWritingLeavesTheOldOrTheNewContent)
{
    TempRegistry temp;
    // The file is kept small: every write reads the file and checks its new
    // text before the temporary file exists, so with a large file (and in
    // a sanitizer build most of all) that reading takes nearly all of a
    // write and the kill rarely lands while the temporary file is there.
    const int valueCount = 10;
    const std::string filler(4000, 'x');
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Big]\n";
    for (int i = 0; i < valueCount; ++i)
        text += "\"v" + std::to_string(i) + "\"=\"" + filler + "\"\n";
    temp.setText(text + "\"Counter\"=dword:00000000\n");
    std::mt19937 random(12345);
    int lastSeen = 0;
    int killedMidWrite = 0; // rounds that left a temporary file behind
    size_t leftOverBefore = 0;
    for (int round = 0; round < 200 && (killedMidWrite < 3 || lastSeen < 3); ++round) {
        // The writer reports its first two finished writes through a pipe, so
        // the kill lands among its writes however slow the start-up of the
        // child is (sanitizer builds take many times longer).
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            Registry reg;
            if (!reg.openKey("\\Big", false))
                ::_exit(2);
            // Counts up from the value it finds, writing for ever.
            int n = reg.readInteger("Counter") + 1;
            for (int first = 0; first < 2; ++first) {
                reg.writeInteger("Counter", n++);
                const char written = 1;
                if (::write(ready[1], &written, 1) != 1)
                    ::_exit(3);
            }
            ::close(ready[1]);
            for (;; ++n)
                reg.writeInteger("Counter", n);
        }
        ::close(ready[1]);
        // The time between the first two writes is how long one write
        // takes here; the kill falls anywhere within the next two.
        char written = 0;
        bool started = ::read(ready[0], &written, 1) == 1;
        const auto first = std::chrono::steady_clock::now();
        started = started && ::read(ready[0], &written, 1) == 1;
        const auto oneWrite = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - first).count();
        ::close(ready[0]);
        if (started)
            ::usleep(useconds_t(random() % std::max<long long>(1, 2 * oneWrite)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        // A write killed before its rename leaves its temporary file.
        size_t leftOver = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp.folder()))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                ++leftOver;
        if (leftOver > leftOverBefore)
            ++killedMidWrite;
        leftOverBefore = leftOver;

        plat::regfile::Tree tree = plat::regfile::load(temp.file());
        const plat::regfile::Key* key = tree.findKey("Big");
        ASSERT_TRUE(key);
        ASSERT_EQ(key->values.size(), size_t(valueCount) + 1);
        for (int i = 0; i < valueCount; ++i)
            ASSERT_EQ(key->values[size_t(i)].text, filler);
        const plat::regfile::Value* counter = key->findValue("Counter");
        ASSERT_TRUE(counter && counter->kind == plat::regfile::Value::Kind::Dword);
        EXPECT_GE(int(counter->dword), lastSeen);
        lastSeen = int(counter->dword);
    }
    EXPECT_GT(killedMidWrite, 0) << "no kill landed inside a write";
    // The writers got somewhere, and a left-over temporary file does not
    // stop the next write.
    EXPECT_GT(lastSeen, 0);
    Registry reg;
    ASSERT_TRUE(reg.openKey("\\Big", false));
    reg.writeInteger("Counter", -1);
    EXPECT_EQ(reg.readInteger("Counter"), -1);
}

// A key name is one line of the file: a name with a line break (or another
// control character) is refused, and the file stays readable.
TEST(Registry, AKeyNameWithALineBreakIsRefusedAndTheFileStaysReadable)
{
    TempRegistry temp;
    Registry reg;
    ASSERT_TRUE(reg.openKey(kSettings, true));
    reg.writeString("Вид", "1");
    for (const std::string& name : {std::string("Отчет\nвторой"), std::string("Отчет\r"), std::string("a\x01")}) {
        SCOPED_TRACE(name);
        Registry other;
        EXPECT_FALSE(other.openKey(kExpansions + "\\" + name, true));
        EXPECT_NE(other.lastError().find("control character"), std::string::npos) << other.lastError();
        EXPECT_FALSE(other.hasOpenKey());
    }
    // The layer below refuses a change the file could not give back.
    EXPECT_THROW(plat::regfile::modify(temp.file(), [](plat::regfile::Tree& tree) {
        tree.ensureKey("Software\\a\nb");
        return true;
    }), RegistryError);
    Registry again;
    ASSERT_TRUE(again.openKey(kSettings, false));
    EXPECT_EQ(again.readString("Вид"), "1");
    EXPECT_EQ(temp.text().find("a\nb"), std::string::npos);
    // Nor is a value name with a line break written.
    EXPECT_THROW(again.writeString("две\nстроки", "1"), RegistryError);
    EXPECT_FALSE(again.valueExists("две\nстроки"));
}

// Whatever a text value holds, the file keeps one entry per line (a text
// with a line break or another control character goes as its bytes,
// "hex(1):"), so line-oriented readers of the format read it, and every
// value reads back as written without taking in the one after it.
TEST(Registry, EveryValueIsOneLineAndReadsBackWithoutTakingInTheNext)
{
    const std::string texts[] = {
        "C:\\Program Files\\Сонарис\\",  // ends in "\"
        "\\",
        "\\\"",
        "первая\nвторая",
        "конец строки\r\n",
        "\\\nпосле",
        "табуляция\tи\x01",
        "\"в кавычках\"",
        "",
    };
    TempRegistry temp;
    Registry reg;
    ASSERT_TRUE(reg.openKey(kExpansions, true));
    int n = 0;
    for (const std::string& text : texts) {
        reg.writeString("Отчет " + std::to_string(n), text);
        reg.writeString("после " + std::to_string(n), "/opt/plugins/" + std::to_string(n) + ".so");
        ++n;
    }

    // One entry per line: the header, blank lines, key lines, and value
    // lines that are whole ("name"=value with nothing running over).
    std::istringstream lines(temp.text());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "REGEDIT4");
    int values = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || (line.front() == '[' && line.back() == ']'))
            continue;
        ++values;
        EXPECT_EQ(line.front(), '"') << line;
        EXPECT_NE(line.back(), '\\') << line;
        const bool quoted = line.back() == '"';
        EXPECT_TRUE(quoted || line.find("\"=hex(1):") != std::string::npos) << line;
        for (unsigned char c : line)
            EXPECT_GE(c, 0x20) << line;
    }
    EXPECT_EQ(values, 2 * n);

    Registry other;
    ASSERT_TRUE(other.openKey(kExpansions, false));
    n = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(n);
        EXPECT_EQ(other.readString("Отчет " + std::to_string(n)), text);
        EXPECT_EQ(other.readString("после " + std::to_string(n)), "/opt/plugins/" + std::to_string(n) + ".so");
        ++n;
    }

    // A change is written only when the new file reads back as the same
    // keys and values: the file is left as it was otherwise.
    const std::string before = temp.text();
    using plat::regfile::Value;
    for (const Value& odd : {Value{"x", Value::Kind::Other, "dword:zz", 0},
                             Value{"x", Value::Kind::Other, "hex(1):41,00", 0},
                             Value{"x", Value::Kind::Other, "hex:01,\\", 0}}) {
        SCOPED_TRACE(odd.text);
        EXPECT_THROW(plat::regfile::modify(temp.file(), [&](plat::regfile::Tree& tree) {
            tree.ensureKey("Software\\X").values.push_back(odd);
            // Would be taken in by a value continued on the next line.
            tree.ensureKey("Software\\X").values.push_back(Value{"y", Value::Kind::String, "z", 0});
            return true;
        }), RegistryError);
        EXPECT_EQ(temp.text(), before);
    }

    // A file an earlier version wrote with a text across two lines reads,
    // and the next write leaves it one line.
    std::ofstream(temp.file(), std::ios::trunc) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"one\ntwo\"\n\"b\"=\"c\"\n";
    Registry old;
    ASSERT_TRUE(old.openKey("\\Software\\X", false));
    EXPECT_EQ(old.readString("a"), "one\ntwo");
    old.writeString("c", "d");
    EXPECT_EQ(temp.text(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=hex(1):6f,6e,65,0a,74,77,6f,00\n"
                           "\"b\"=\"c\"\n\"c\"=\"d\"\n\n");
}

// The registry file is read only when it is a regular file of bounded
// size: a pipe does not block, a device is not read without end, and the
// error names the file.
TEST(Registry, OnlyARegularFileOfBoundedSizeIsRead)
{
    TempRegistry temp;
    const std::string pipe = temp.folder() + "/pipe.reg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string zero = temp.folder() + "/zero.reg";
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string big = temp.folder() + "/big.reg";
    std::filesystem::resize_file((std::ofstream(big) << "REGEDIT4\n", big), plat::TextFileSizeLimit + 1);
    for (const std::string& file : {pipe, zero, big}) {
        SCOPED_TRACE(file);
        try {
            plat::regfile::load(file);
            ADD_FAILURE() << "read";
        } catch (const RegistryError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            EXPECT_NE(e.operatorText().find("«" + file + "»"), std::string::npos) << e.operatorText();
        }
    }
}
