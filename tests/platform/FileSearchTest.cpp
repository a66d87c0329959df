// Wildcard file search in the Windows manner: the folder part of the
// pattern, names compared without regard to case, every kind of entry.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/core/FileSearch.h"

namespace {

// Sorts a copy, so comparisons do not depend on the order in which findFiles returns names.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FileSearchTest, WildcardsMatchWithoutRegardToCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // "*" must cover the whole name, so "a.xml.bak" fails "*.XML" while ".xml" matches because a
    // leading dot is not special. Case folding holds for Cyrillic too. "?" takes exactly one
    // character, "*" matches an empty name, and an empty pattern matches nothing.
    const Case cases[] = {
        {"a.xml", "*.XML", true},
        {"Визит.XmL", "*.XML", true},
        {".hidden.xml", "*.XML", true},
        {"a.xmlx", "*.XML", false},
        {"a.xml.bak", "*.XML", false},
        {"xml", "*.XML", false},
        {".xml", "*.XML", true},
        {"АНКЕТА1.xml", "анкета*.XML", true},
        {"in1.xml", "in*.XML", true},
        {"1in.xml", "in*.XML", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abbbc", "a*b*c", true},
        {"abbbd", "a*b*c", false},
        {"", "*", true},
        {"x", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(plat::matchesWildcard(c.name, c.pattern), c.matches);
    }
}

TEST(FileSearchTest, FindsEveryKindOfEntryInThePatternsFolder)
{
    testsupport::TempFolder dir("sonaris-find");
    // The names differ in case and include a hidden name and a ".bak" near miss.
    for (const char* name : {"b.xml", "A.XML", ".h.Xml", "c.txt", "d.xml.bak", "in1.xml"})
        std::ofstream(dir.file(name)) << "x";
    // A folder and a symlink named *.xml count as matches, as plain files do.
    std::filesystem::create_directory(dir.file("sub.xml"));
    std::filesystem::create_symlink(dir.file("b.xml"), dir.file("link.xml"));

    // Only bare names come back, without the folder, and "c.txt" and "d.xml.bak" are left out.
    EXPECT_EQ(sorted(plat::findFiles(dir.slash() + "*.XML")),
              (std::vector<std::string>{".h.Xml", "A.XML", "b.xml", "in1.xml", "link.xml", "sub.xml"}));
    // Without the trailing "/" the last folder name starts the pattern, in
    // the parent folder.
    const std::filesystem::path folder(dir.path());
    EXPECT_EQ(plat::findFiles(folder.parent_path().string() + "/" + folder.filename().string() + "*.NOPE"),
              std::vector<std::string>{});
    // Without a trailing "/" the pattern "<parent>/<folder name>*" searches the parent and yields
    // the folder's own name.
    const auto inParent = plat::findFiles(folder.parent_path().string() + "/" + folder.filename().string() + "*");
    EXPECT_EQ(inParent, std::vector<std::string>{folder.filename().string()});
    // A folder that does not exist yields an empty list rather than an error.
    EXPECT_EQ(plat::findFiles(dir.file("missing/*.XML")), std::vector<std::string>{});
    EXPECT_EQ(plat::findFiles(dir.slash() + "*.PDF"), std::vector<std::string>{});
}
