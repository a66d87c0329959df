// Loading the portion hints from WeightHints.ini in the current folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Definitions.h"
#include "platform/core/Codepage.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own empty root under the system temp folder, and the current folder and the
// global hints are put back afterwards, so one test's load never shows in another.
class WeightHints : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = fs::current_path();
        // The process ID in the name keeps test processes running at the same time apart, and
        // remove_all first clears whatever an earlier run with the same ID left behind.
        m_root = fs::temp_directory_path() / ("sonaris-hints-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override
    {
        // The current folder must be restored before the root is removed, since a test may leave
        // it inside the root or even deleted.
        fs::current_path(m_saved);
        fs::remove_all(m_root);
        // Resetting the global hints lets each test see only what its own load produced, which is
        // what the non-null checks rely on.
        g_WeightHints.reset();
    }

    fs::path folder(const std::string& name)
    {
        const fs::path dir = m_root / name;
        fs::create_directories(dir);
        return dir;
    }
    static void write(const fs::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Food numbers count from 1 and the container from 0, so hint(1) reads index 0; it assumes a
    // load has already created g_WeightHints.
    static const std::string& hint(int food) { return (*g_WeightHints)[food - 1]; }

    fs::path m_saved;
    fs::path m_root;
};

} // namespace

TEST_F(WeightHints, WithoutTheFileEveryHintIsEmptyAndLoadingSucceeds)
{
    fs::current_path(folder("empty"));
    ASSERT_TRUE(LoadConstants());
    ASSERT_NE(g_WeightHints, nullptr);
    for (int food = 1; food <= g_ProductCount; ++food)
        EXPECT_EQ(hint(food), "") << food;
}

TEST_F(WeightHints, KeysAreWHAndTheFoodNumberWithoutLeadingZeros)
{
    const fs::path dir = folder("hints");
    // Only the [WeightHints] section counts. Keys match without regard to case (wh12), a leading
    // zero makes a key unread (WH05), and WH2 under another section is ignored.
    write(dir / "WeightHints.ini",
          "[WeightHints]\n"
          "WH1=1 булочка = 60 г\n"
          "WH05=не читается\n"
          "WH6=1 ломтик хлеба = 30 г\n"
          "wh12=1 картофелина = 100 г\n"
          "WH72=1 рюмка = 50 г\n"
          "WH73=лишний ключ\n"
          "[Other]\n"
          "WH2=из другой секции\n");
    fs::current_path(dir);
    ASSERT_TRUE(LoadWeightHints());
    EXPECT_EQ(hint(1), "1 булочка = 60 г");
    EXPECT_EQ(hint(5), "");
    EXPECT_EQ(hint(6), "1 ломтик хлеба = 30 г");
    EXPECT_EQ(hint(12), "1 картофелина = 100 г");
    EXPECT_EQ(hint(72), "1 рюмка = 50 г");
    EXPECT_EQ(hint(2), "");
}

TEST_F(WeightHints, ReadFromTheFolderCurrentAtTheCall)
{
    const fs::path withFile = folder("with");
    const fs::path without = folder("without");
    write(withFile / "WeightHints.ini", "[WeightHints]\nWH3=2 пирожка = 150 г\n");

    // The load with no file comes first, so an empty hint 3 there can't be left over from the
    // file.
    fs::current_path(without);
    ASSERT_TRUE(LoadConstants());
    EXPECT_EQ(hint(3), "");

    fs::current_path(withFile);
    ASSERT_TRUE(LoadConstants());
    EXPECT_EQ(hint(3), "2 пирожка = 150 г");

    // A later load starts from a fresh set of hints.
    fs::current_path(without);
    ASSERT_TRUE(LoadConstants());
    EXPECT_EQ(hint(3), "");
}

TEST_F(WeightHints, WindowsCyrillicFileIsRead)
{
    const fs::path dir = folder("cp1251");
    // The file is saved in the Windows Cyrillic code page with CRLF line ends, and the hint must
    // come back as the same UTF-8 text, so the loader converts it and drops the CR.
    write(dir / "WeightHints.ini", plat::utf8ToCp1251("[WeightHints]\r\nWH8=1 кусок = 40 г\r\n"));
    fs::current_path(dir);
    ASSERT_TRUE(LoadConstants());
    EXPECT_EQ(hint(8), "1 кусок = 40 г");
}

TEST_F(WeightHints, AVanishedCurrentFolderFailsTheLoad)
{
    const fs::path dir = folder("gone");
    fs::current_path(dir);
    // The folder is removed while it is still current, so the loader can't read anything relative
    // to it; LoadConstants then returns false.
    fs::remove(dir);
    EXPECT_FALSE(LoadConstants());
    // The hints exist all the same, empty.
    ASSERT_NE(g_WeightHints, nullptr);
    EXPECT_EQ(hint(1), "");
}
