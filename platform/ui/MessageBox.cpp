/*
 * Sends every message box of the process through one function that turns Windows-style flags into
 * a QMessageBox's buttons and icon, and turns the clicked button back into a Windows-style answer.
 * Three function-local statics hold state shared by the whole process: the responder, the console
 * switch and the application title. messageBox checks the responder first, then the console
 * switch, and only then shows a real box. withoutDisplay looks at Qt's platform variable and then
 * tries to reach a Wayland socket or an X server, so a caller can switch to console boxes before
 * any box is shown.
 */
#include "platform/ui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

// An empty function counts as no responder, since messageBox tests it as a bool.
MessageBoxResponder& responder()
{
    static MessageBoxResponder r;
    return r;
}

bool& consoleBoxes()
{
    static bool on = false;
    return on;
}

std::string& title()
{
    static std::string t;
    return t;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

// The low four bits choose the set. The order of the list is the button order that messageBox's
// default-button index counts in, and any value above 5 gives a single OK.
std::vector<ButtonSpec> buttonsFor(int flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

// Bits 4 to 7 choose the icon; aliases share values, so MB_ICONSTOP and MB_ICONHAND both give
// Critical.
QMessageBox::Icon iconFor(int flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

// Walks the buttons in order. Abort returns at once, Cancel always replaces the answer, and No
// replaces it only while Cancel has not been seen. MB_YESNOCANCEL gives IDCANCEL, MB_YESNO gives
// IDNO and MB_OK keeps IDOK.
int stoppingAnswer(int flags)
{
    int answer = IDOK;
    for (const auto& s : buttonsFor(flags)) {
        if (s.answer == IDABORT)
            return IDABORT;
        if (s.answer == IDCANCEL || (s.answer == IDNO && answer != IDCANCEL))
            answer = s.answer;
    }
    return answer;
}

namespace {

// Whether an X server answers on the display: a connection is made through
// libxcb (as Qt's X platform does), so a display that is named but gone,
// refuses the connection or the authorisation counts as none. When libxcb
// is not there the display is taken as named.
bool xServerAnswers(const char* display)
{
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    // The library is opened once per process, and a failed open is remembered too, so later calls
    // do not try again.
    static void* const library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return true;
    const auto connect = reinterpret_cast<Connect>(::dlsym(library, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(library, "xcb_disconnect"));
    if (!connect || !hasError || !disconnect)
        return true;
    // A null result counts as no server; otherwise the connection's error flag decides.
    void* connection = connect(display, nullptr);
    if (!connection)
        return false;
    const bool answers = hasError(connection) == 0;
    disconnect(connection);
    return answers;
}

// Whether a Wayland compositor listens on the display's socket (a name
// relative to XDG_RUNTIME_DIR, or an absolute path).
bool waylandAnswers(const char* display)
{
    // withoutDisplay only passes a non-empty name, so front() has a character. "wayland-0" becomes
    // "$XDG_RUNTIME_DIR/wayland-0".
    std::string path = display;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address {};
    // sun_path must also hold the terminating zero, hence >=.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A connect that succeeds only shows that something listens; the socket is closed at once.
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

} // namespace

bool withoutDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) {
        const std::string_view name(platform);
        if (name.starts_with("offscreen") || name.starts_with("minimal"))
            return true;
    }
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // The && stops early: when Wayland answers, the result is false and the X server is never
    // probed.
    return !(wayland && *wayland && waylandAnswers(wayland)) && !(x && *x && xServerAnswers(x));
}

void setConsoleMessageBoxes(bool on)
{
    consoleBoxes() = on;
}

// The responder takes precedence over console boxes, and both take precedence over a real box.
int messageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags, int stopAnswer)
{
    if (responder())
        return responder()(owner, text, caption, flags);
    if (consoleBoxes()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        // A non-zero stopAnswer from the caller wins over the one worked out from the buttons.
        return stopAnswer ? stopAnswer : stoppingAnswer(flags);
    }

    QMessageBox box(iconFor(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, owner);
    auto specs = buttonsFor(flags);
    QMessageBox::StandardButtons buttons;
    for (const auto& s : specs)
        buttons |= s.button;
    box.setStandardButtons(buttons);
    // MB_DEFBUTTON3 is tested first. An index past the list, such as MB_DEFBUTTON3 with
    // MB_OKCANCEL, leaves Qt's own default.
    size_t def = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    if (def < specs.size())
        box.setDefaultButton(specs[def].button);
    // Closing the box with Escape or the window button answers Cancel where
    // there is one, else the only button (as Windows does).
    for (const auto& s : specs)
        if (s.answer == IDCANCEL || specs.size() == 1)
            box.setEscapeButton(s.button);
    box.exec();
    auto clicked = box.standardButton(box.clickedButton());
    for (const auto& s : specs)
        if (s.button == clicked)
            return s.answer;
    // Reached when the clicked button matches none of the specs: MB_OK then gives IDOK and every
    // other set gives IDCANCEL.
    return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

void showMessage(const std::string& text)
{
    // The caption is the title set by setApplicationTitle, empty until it is set.
    messageBox(nullptr, text, applicationTitle(), MB_OK);
}

void setApplicationTitle(const std::string& t)
{
    title() = t;
}

const std::string& applicationTitle()
{
    return title();
}

void setMessageBoxResponder(MessageBoxResponder r)
{
    responder() = std::move(r);
}

} // namespace plat
