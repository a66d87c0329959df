/*
 * Tests the platform loader on its own. A failed load or symbol lookup returns null and leaves a
 * text for libraryErrorText. The library is unloaded only when its last reference is freed. A
 * relative path is resolved against the current folder. moduleFileName maps an address back to the
 * full name of the file that holds it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PluginTestSupport.h"
#include "TempRegistry.h"
#include "platform/dynlib/DynamicLibrary.h"

using namespace plugintest;

// Three loads fail, each returning null with an expected fragment in the error text: an empty
// path, a file that does not exist, and a file of plain text under a .so name. For the text file
// only its name is looked for in the text.
TEST(DynamicLibrary, FailuresLeaveTheSystemsTextForTheLastError)
{
    testsupport::TempRegistry temp; // a scratch folder
    const std::string notElf = temp.folder() + "/text.so";
    std::ofstream(notElf) << "not a library";
    struct Case {
        std::string path;
        std::string expectedInText;
    };
    // The missing file is expected to be named in full inside the quotes, so the text carries the
    // path exactly as it was passed.
    const Case cases[] = {
        {"", "Не указан файл библиотеки."},
        {temp.folder() + "/missing.so", "Библиотека «" + temp.folder() + "/missing.so» не найдена."},
        {notElf, "text.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(plat::loadLibrary(c.path), nullptr);
        EXPECT_NE(plat::libraryErrorText().find(c.expectedInText), std::string::npos) << plat::libraryErrorText();
    }

    // A symbol lookup on a loaded library fails and succeeds by name: the plain CreateInstance is
    // not exported and the error text names it, while _CreateInstance resolves. freeLibrary then
    // returns true for the one reference taken here.
    plat::HMODULE handle = plat::loadLibrary(module("TestFull"));
    ASSERT_NE(handle, nullptr) << plat::libraryErrorText();
    EXPECT_EQ(plat::getProcAddress(handle, "CreateInstance"), nullptr);
    EXPECT_NE(plat::libraryErrorText().find("CreateInstance"), std::string::npos) << plat::libraryErrorText();
    EXPECT_NE(plat::getProcAddress(handle, "_CreateInstance"), nullptr);
    EXPECT_TRUE(plat::freeLibrary(handle));
}

// Both a plat::Library object and a raw handle hold references to the same path. Freeing the raw
// handle leaves the library loaded, because the object still holds one. The library is unloaded
// only once the object is destroyed at the end of the block. The first ASSERT requires that no
// earlier test left TestPreview loaded.
TEST(DynamicLibrary, FreeingTheLastReferenceUnloadsTheLibrary)
{
    const std::string path = module("TestPreview");
    ASSERT_FALSE(plat::isLibraryLoaded(path));
    {
        plat::Library first(path);
        ASSERT_TRUE(first.isLoaded()) << plat::libraryErrorText();
        plat::HMODULE second = plat::loadLibrary(path);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(plat::freeLibrary(second));
        EXPECT_TRUE(plat::isLibraryLoaded(path)) << "one reference is left";
    }
    EXPECT_FALSE(plat::isLibraryLoaded(path));
}

TEST(DynamicLibrary, ARelativePathIsTakenFromTheCurrentFolderAndTheModuleKnowsItsFullName)
{
    const std::filesystem::path folder = moduleFolder();
    // The current folder moves to the parent of the module folder, so
    // "<subfolder>/TestNoReport.so" is a path relative to it.
    ScopedFolder cwd(folder.parent_path().string());
    plat::Library library(folder.filename().string() + "/TestNoReport.so");
    ASSERT_TRUE(library.isLoaded()) << plat::libraryErrorText();
    // Looking up the address of a symbol inside the library gives back the absolute name that
    // module() builds, not the relative one used to load it. isLibraryLoaded accepts that absolute
    // name.
    EXPECT_EQ(plat::moduleFileName(library.symbol("_CreateInstance")), module("TestNoReport"));
    EXPECT_TRUE(plat::isLibraryLoaded(module("TestNoReport")));
}

TEST(DynamicLibrary, TheProgramsOwnFileName)
{
    // The address of module(), a function in the test program itself, resolves to the executable's
    // canonical path. A null address gives an empty string.
    const std::string self = plat::moduleFileName(reinterpret_cast<const void*>(&module));
    EXPECT_EQ(self, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(plat::moduleFileName(nullptr), "");
}
