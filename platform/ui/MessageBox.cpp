#include "platform/ui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace plat {

namespace {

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

bool withoutDisplay()
{
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform) {
        const std::string_view name(platform);
        return name.starts_with("offscreen") || name.starts_with("minimal");
    }
    auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value && *value;
    };
    return !named("DISPLAY") && !named("WAYLAND_DISPLAY");
}

void setConsoleMessageBoxes(bool on)
{
    consoleBoxes() = on;
}

int messageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags, int stopAnswer)
{
    if (responder())
        return responder()(owner, text, caption, flags);
    if (consoleBoxes()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return stopAnswer ? stopAnswer : stoppingAnswer(flags);
    }

    QMessageBox box(iconFor(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, owner);
    auto specs = buttonsFor(flags);
    QMessageBox::StandardButtons buttons;
    for (const auto& s : specs)
        buttons |= s.button;
    box.setStandardButtons(buttons);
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
    return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

void showMessage(const std::string& text)
{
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
