#pragma once
// Every message box of the program goes through messageBox(): Windows-
// style flags in, Windows-style answer out, shown with QMessageBox. Tests
// install a responder that records each box and answers it.
#include <functional>
#include <string>

class QWidget;

namespace plat {

enum MessageBoxFlags : int {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
    MB_APPLMODAL = 0x0, MB_TASKMODAL = 0x2000,
};
enum MessageBoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// owner may be null. Texts are UTF-8. stopAnswer is the answer that stops
// what the box asks about, taken when nobody can answer (console boxes,
// below); 0 means the usual one for the buttons (stoppingAnswer).
int messageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags,
               int stopAnswer = 0);

// The answer that stops an operation for a box of these buttons: Abort
// where there is one, else Cancel, else No, else OK.
int stoppingAnswer(int flags);

// True when no box could be seen: Qt is asked for its offscreen or minimal
// platform, or neither a Wayland compositor nor an X server answers on the
// display named (none named, or one that cannot be reached: a session over
// SSH or through su with DISPLAY left from elsewhere).
bool withoutDisplay();

// For command-line tools run without a display: with on, every box (unless
// a responder is installed) is written to standard error as
// "caption: text" and answered at once with its stopping answer, instead
// of waiting on a window nobody sees.
void setConsoleMessageBoxes(bool on);

// The class library's plain message dialog: the text, the application
// title as caption, an OK button.
void showMessage(const std::string& text);

// The application title used by showMessage and the error box ("Сонарис").
void setApplicationTitle(const std::string& title);
const std::string& applicationTitle();

using MessageBoxResponder =
    std::function<int(QWidget* owner, const std::string& text, const std::string& caption, int flags)>;
// Replaces the real boxes (tests); an empty function restores them.
void setMessageBoxResponder(MessageBoxResponder responder);

} // namespace plat
