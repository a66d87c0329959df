// The module's own file name and folder, and its one connection. Linked
// into the program, the shared sources name the program; the plug-in
// libraries are covered by their Install tests (the registered file name
// is the library's own).
#include <gtest/gtest.h>

#include <filesystem>

#include "SNModule.h"
#include "platform/dbase/Database.h"

namespace fs = std::filesystem;

TEST(Module, LinkedIntoTheProgramItsFileNameAndFolderAreThePrograms)
{
    const fs::path program = fs::canonical("/proc/self/exe");
    EXPECT_EQ(SNModuleFileName(), program.string());
    EXPECT_EQ(SNModuleFolder(), program.parent_path().string());
}

TEST(Module, OpeningAgainReplacesTheConnectionAndClosingDropsIt)
{
    const fs::path first = fs::temp_directory_path();
    const fs::path second = fs::canonical("/proc/self/exe").parent_path();
    for (const fs::path& folder : {first, second}) {
        SCOPED_TRACE(folder.string());
        SNOpenModule(folder.string());
        EXPECT_EQ(g_szFolder, folder.string());
        ASSERT_NE(g_pConnection, nullptr);
        EXPECT_TRUE(g_pConnection->connected());
        EXPECT_EQ(fs::path(g_pConnection->dataSource()), folder);
    }
    SNCloseModule();
    EXPECT_EQ(g_pConnection, nullptr);
    SNCloseModule();
    EXPECT_EQ(g_pConnection, nullptr);
    g_szFolder.clear();
}

TEST(Module, AMissingFolderIsAnErrorOfTheConnection)
{
    const fs::path missing = fs::temp_directory_path() / "sonaris-no-such-plugin-folder";
    fs::remove_all(missing);
    EXPECT_THROW(SNOpenModule(missing.string()), plat::DbFileError);
    ASSERT_NE(g_pConnection, nullptr);
    EXPECT_FALSE(g_pConnection->connected());
    SNCloseModule();
    g_szFolder.clear();
}
