// The application's error box: the operator's text in the box, the
// technical detail in Error.log of the current folder.
#include <filesystem>
#include <new>

#include <gtest/gtest.h>

#include "FileText.h"
#include "ScriptedMessageBoxes.h"
#include "TempFolder.h"
#include "platform/core/Errors.h"
#include "platform/ui/ErrorBox.h"
#include "platform/ui/MessageBox.h"

namespace {

// Each test runs with the application title set to "Сонарис" and with a fresh temporary folder as
// the current folder, so that the Error.log written by deliverShowingErrors lands where log()
// reads it. TearDown restores both.
class ErrorBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_title = plat::applicationTitle();
        plat::setApplicationTitle("Сонарис");
        // The old folder is kept so that TearDown can switch back before the fixture, and m_folder
        // with it, is destroyed.
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_cwd);
        plat::setApplicationTitle(m_title);
    }
    // Error.log as UTF-8 text.
    std::string log() const { return testsupport::readText(m_folder.file("Error.log")); }

    testsupport::TempFolder m_folder{"sonaris-errorbox"};
    std::filesystem::path m_cwd;
    std::string m_title;
};

TEST_F(ErrorBox, TheBoxShowsTheOperatorsTextAndTheLogTheDetail)
{
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::string box;      // the box's text
        std::string detail;   // on the log's "Описание - " line
    };
    // This is the text a box shows for an error that brings no operator text of its own. Both the
    // "detail only" case and the "outside the family" case expect it.
    const std::string general = plat::operatorText(std::runtime_error("x"));
    // In each case the box shows the operator text when the error has one, and the general text
    // otherwise. The log's detail is the technical text when there is one, and the operator text
    // when that is all the error holds.
    const Case cases[] = {
        {"both texts", [] { throw plat::FileError("Не удалось записать файл настроек «/tmp/x.ini»: нет прав доступа.",
                                                  "Unable to write to /tmp/x.ini"); },
         "Не удалось записать файл настроек «/tmp/x.ini»: нет прав доступа.", "Unable to write to /tmp/x.ini"},
        {"operator text only", [] { throw plat::Error(plat::OperatorText{"Принтер не установлен."}); },
         "Принтер не установлен.", "Принтер не установлен."},
        {"detail only", [] { throw plat::Error("Internal: index 7 out of range"); }, general,
         "Internal: index 7 out of range"},
        {"outside the family", [] { throw std::out_of_range("vector::_M_range_check"); }, general,
         "vector::_M_range_check"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScriptedMessageBoxes boxes;
        // A throwing callable makes the delivery return false. It shows exactly one stop box with
        // an OK button and writes the log.
        EXPECT_FALSE(plat::deliverShowingErrors([&]() -> bool {
            c.raise();
            return true;
        }));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.box);
        EXPECT_TRUE(testsupport::isOperatorText(boxes.boxes()[0].text)) << boxes.boxes()[0].text;
        EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
        EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONSTOP);
        const std::string text = log();
        // rfind with position 0 checks that the log starts with the box's text, followed directly
        // by its "Дата - " line.
        EXPECT_EQ(text.rfind(c.box + "\r\nДата - ", 0), 0u) << text;
        EXPECT_NE(text.find("\r\nОписание - " + c.detail + "\r\n"), std::string::npos) << text;
    }
}

TEST_F(ErrorBox, ADeliveryWithoutErrorShowsNothingAndKeepsItsResult)
{
    testsupport::ScriptedMessageBoxes boxes;
    // When nothing is thrown, the callable's own result comes back unchanged. No box is shown and
    // no Error.log is created.
    EXPECT_TRUE(plat::deliverShowingErrors([] { return true; }));
    EXPECT_FALSE(plat::deliverShowingErrors([] { return false; }));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("Error.log")));
}

TEST_F(ErrorBox, AnErrorOutsideTheStandardFamilyIsShownToo)
{
    testsupport::ScriptedMessageBoxes boxes;
    // An int is thrown here, not a std::exception, and it still ends in one box with operator
    // text.
    EXPECT_FALSE(plat::deliverShowingErrors([]() -> bool { throw 42; }));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(testsupport::isOperatorText(boxes.boxes()[0].text)) << boxes.boxes()[0].text;
    EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
}

TEST_F(ErrorBox, SystemErrorsReadInRussian)
{
    // 12345 is not a named errno value, yet it too must read as operator text.
    for (int code : {ENOENT, EACCES, EPERM, EROFS, ENOSPC, EISDIR, ENOTDIR, EBUSY, EIO, 12345}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(testsupport::isOperatorText(plat::systemErrorText(code))) << plat::systemErrorText(code);
    }
    // Two different codes must not collapse into one generic sentence.
    EXPECT_NE(plat::systemErrorText(ENOSPC), plat::systemErrorText(EACCES));
}

} // namespace
