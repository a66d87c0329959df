#include "platform/ui/ErrorBox.h"

#include <QApplication>

#include "platform/ui/MessageBox.h"

namespace plat {

void showException(const std::exception& error)
{
    messageBox(QApplication::activeWindow(), error.what(), applicationTitle(), MB_OK | MB_ICONSTOP);
}

void showUnknownException()
{
    messageBox(QApplication::activeWindow(), "Неизвестная ошибка.", applicationTitle(), MB_OK | MB_ICONSTOP);
}

bool deliverShowingErrors(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showUnknownException();
    }
    return false;
}

} // namespace plat
