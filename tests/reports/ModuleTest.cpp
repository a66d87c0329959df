// The module's own file name and folder: linked into the program, the
// shared sources name the program; the plug-in libraries are covered by
// their Install tests (the registered file name is the library's own).
#include <gtest/gtest.h>

#include <filesystem>

#include "SNModule.h"

TEST(Module, LinkedIntoTheProgramItsFileNameAndFolderAreThePrograms)
{
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(SNModuleFileName(), program.string());
    EXPECT_EQ(SNModuleFolder(), program.parent_path().string());
}
