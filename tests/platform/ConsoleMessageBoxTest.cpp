// Boxes of a command-line tool run without a display: written to standard
// error and answered at once with the answer that stops the operation.
#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "platform/ui/MessageBox.h"

using namespace plat;

namespace {

struct ConsoleBoxes {
    ConsoleBoxes() { setConsoleMessageBoxes(true); }
    ~ConsoleBoxes() { setConsoleMessageBoxes(false); }
};

} // namespace

TEST(ConsoleMessageBoxes, AreWrittenToStandardErrorAndAnsweredToStop)
{
    ConsoleBoxes console;
    struct Case {
        int flags;
        int stopAnswer;
        int expected;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, 0, IDOK},
        {MB_OKCANCEL, 0, IDCANCEL},
        {MB_ABORTRETRYIGNORE, 0, IDABORT},
        {MB_YESNOCANCEL | MB_ICONQUESTION, 0, IDCANCEL},
        {MB_YESNO, 0, IDNO},
        {MB_RETRYCANCEL, 0, IDCANCEL},
        // A box whose stopping button is another names it.
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL, IDYES, IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        testing::internal::CaptureStderr();
        EXPECT_EQ(messageBox(nullptr, "Нарушено условие:\nстрока 2", "_ASSERTE: ", c.flags, c.stopAnswer), c.expected);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "_ASSERTE: : Нарушено условие:\nстрока 2\n");
        EXPECT_EQ(stoppingAnswer(c.flags), c.stopAnswer ? IDCANCEL : c.expected);
    }
}

TEST(ConsoleMessageBoxes, WithoutDisplayFollowsQtsPlatformAndTheDisplayVariables)
{
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool without;
    };
    const Case cases[] = {
        {"offscreen", ":0", "", true},
        {"minimal", "", "", true},
        {"xcb", "", "", false},
        {"", ":0", "", false},
        {"", "", "wayland-0", false},
        {"", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + "|" + c.display + "|" + c.wayland);
        testsupport::ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        testsupport::ScopedEnv display("DISPLAY", c.display);
        testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(withoutDisplay(), c.without);
    }
}
