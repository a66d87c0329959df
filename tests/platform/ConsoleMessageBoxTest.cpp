// Boxes of a command-line tool run without a display: written to standard
// error and answered at once with the answer that stops the operation.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "TempFolder.h"
#include "platform/ui/MessageBox.h"

using namespace plat;

namespace {

// Switches console boxes on for one test and off again in the destructor, so a failed assertion
// does not leave them on for later tests.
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
    // With stopAnswer 0 the box answers with its own stopping button: Cancel where the box has
    // one, otherwise Abort, No or OK. A non-zero stopAnswer is returned in its place.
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
        // The line is caption, ": ", text and a newline, so a caption that already ends in ": "
        // gives the doubled colon.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "_ASSERTE: : Нарушено условие:\nстрока 2\n");
        // stoppingAnswer works from the flags alone, so the last case still yields IDCANCEL for a
        // Yes/No/Cancel box.
        EXPECT_EQ(stoppingAnswer(c.flags), c.stopAnswer ? IDCANCEL : c.expected);
    }
}

// A display nobody serves: no X socket of that number on this machine.
std::string unservedXDisplay()
{
    // Starting at 4000 plus the pid modulo 1000 keeps parallel runs apart. The first number with
    // no socket file in /tmp/.X11-unix is returned.
    for (int n = 4000 + ::getpid() % 1000;; ++n)
        if (::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
            return ":" + std::to_string(n);
}

// A TCP display whose port nobody listens on.
std::string closedTcpDisplay()
{
    // X display n listens on TCP port 6000 + n. A port that can still be bound has no listener,
    // and closing it at once keeps it that way.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int n = 90; n < 200; ++n) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            ::close(fd); // free again: nothing listens there
            return "127.0.0.1:" + std::to_string(n);
        }
    }
    ::close(fd);
    // If every port from 6090 to 6199 is taken, display 199 is returned anyway.
    return "127.0.0.1:199";
}

// A socket that accepts connections, as a Wayland compositor's does.
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path)
    {
        // The path is cut to fit sun_path. The socket listens with a backlog of 4, so connection
        // attempts to it succeed as they would to a running compositor.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
    }
    ~ListeningSocket() { ::close(m_fd); }

private:
    int m_fd = -1;
};

// Checks withoutDisplay: an offscreen or minimal Qt platform counts as no display even when
// DISPLAY is set. An empty environment, an X display with no server, or a Wayland name with no
// socket also count as none. A Wayland socket that accepts connections, named relative to
// XDG_RUNTIME_DIR or by full path, counts as a display even next to an unserved DISPLAY.
TEST(ConsoleMessageBoxes, WithoutDisplayFollowsQtsPlatformAndWhetherTheDisplayAnswers)
{
    testsupport::TempFolder runtime("sonaris-runtime");
    // The compositor socket is created inside the temporary folder that XDG_RUNTIME_DIR names
    // next, so the bare name "wayland-7" resolves to it.
    const ListeningSocket compositor(runtime.file("wayland-7"));
    testsupport::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    const std::string unserved = unservedXDisplay();
    const std::string closed = closedTcpDisplay();
    struct Case {
        std::string platform;
        std::string display;
        std::string wayland;
        bool without;
    };
    const Case cases[] = {
        {"offscreen", ":0", "", true},
        {"minimal", "", "", true},
        {"", "", "", true},
        // Named, but nobody answers (an SSH or su session with DISPLAY
        // left from elsewhere).
        {"", unserved, "", true},
        {"", closed, "", true},
        {"xcb", unserved, "", true},
        {"", "", "wayland-missing", true},
        {"", "", "wayland-7", false},
        {"", unserved, "wayland-7", false},
        {"", "", runtime.file("wayland-7"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform + "|" + c.display + "|" + c.wayland);
        // Each ScopedEnv restores its variable at the end of the iteration, so no case leaks into
        // the next.
        testsupport::ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        testsupport::ScopedEnv display("DISPLAY", c.display);
        testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(withoutDisplay(), c.without);
    }
}

// An X server that answers counts as a display (where Xvfb is installed).
TEST(ConsoleMessageBoxes, AnAnsweringXServerIsADisplay)
{
    if (::access("/usr/bin/Xvfb", X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    // In the child, -displayfd makes Xvfb write the display number it picks, ended by a newline,
    // to the pipe. execl returns only on failure, and _exit(127) then ends the child without
    // running the test's cleanup.
    if (server == 0) {
        ::close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "64x64x8",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipeFds[0]);
    {
        testsupport::ScopedEnv platform("QT_QPA_PLATFORM", "");
        testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", "");
        testsupport::ScopedEnv display("DISPLAY", ":" + number);
        // An empty number means Xvfb never reported a display. The assertion sits inside the block
        // so the ScopedEnv objects still restore the environment.
        ASSERT_FALSE(number.empty());
        EXPECT_FALSE(withoutDisplay());
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
}
