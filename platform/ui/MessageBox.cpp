#include "platform/ui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace plat {

namespace {

MessageBoxResponder& responder()
{
    static MessageBoxResponder r;
    return r;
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

int messageBox(QWidget* owner, const std::string& text, const std::string& caption, int flags)
{
    if (responder())
        return responder()(owner, text, caption, flags);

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
