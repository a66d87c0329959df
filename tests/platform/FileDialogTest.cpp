/*
 * Tests how a FileDialog filter of the form "name|patterns|name|patterns" becomes Qt's "name
 * (patterns);;name (patterns)" notation. Also tests that execute hands its settings to a responder
 * installed in place of a real dialog. The responder records every request and answers with the
 * fixture's answer, so each test sets answer before calling execute.
 */
#include <gtest/gtest.h>

#include "platform/ui/FileDialog.h"

namespace {

struct FilterCase {
    const char* filter;
    const char* qt;
};

TEST(FileDialog, FilterTurnsIntoQtNotation)
{
    // Several patterns joined by ";" become space-separated inside one pair of parentheses, and an
    // empty filter stays empty.
    const FilterCase cases[] = {
        {"dBase files|*.dbf|All files|*.*", "dBase files (*.dbf);;All files (*.*)"},
        {"XML|*.xml;*.XML", "XML (*.xml *.XML)"},
        {"", ""},
        // A name without its pattern is dropped.
        {"Tables|*.dbf|Dangling", "Tables (*.dbf)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::qtFileFilter(c.filter), c.qt) << c.filter;
}

class FileDialogScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::setFileDialogResponder([this](QWidget*, const plat::FileDialogRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    // An empty responder is installed again, so no later test reaches this fixture's captured
    // this.
    void TearDown() override { plat::setFileDialogResponder({}); }

    std::vector<plat::FileDialogRequest> requests;
    std::optional<std::string> answer;
};

TEST_F(FileDialogScript, ExecuteHandsTheSettingsOverAndKeepsTheChosenName)
{
    plat::FileDialog dialog(plat::FileDialogKind::Save);
    dialog.defaultExt = "dbf";
    dialog.filter = "dBase files|*.dbf";
    dialog.initialDir = "Database/";
    answer = "/data/Database/survey.dbf";

    ASSERT_TRUE(dialog.execute(nullptr));
    EXPECT_EQ(dialog.fileName, "/data/Database/survey.dbf");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, plat::FileDialogKind::Save);
    EXPECT_EQ(requests[0].defaultExt, "dbf");
    EXPECT_EQ(requests[0].filter, "dBase files|*.dbf");
    EXPECT_EQ(requests[0].initialDir, "Database/");

    // The next use starts from the name chosen before.
    answer = std::nullopt;
    // An empty answer makes execute return false.
    EXPECT_FALSE(dialog.execute(nullptr));
    ASSERT_EQ(requests.size(), 2u);
    // The second request carries the fileName stored by the first execute.
    EXPECT_EQ(requests[1].fileName, "/data/Database/survey.dbf");
    EXPECT_EQ(dialog.fileName, "/data/Database/survey.dbf") << "a cancelled dialog keeps the last name";
}

} // namespace
