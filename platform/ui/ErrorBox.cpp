/*
 * Shows errors that escape event handling. Each error is first logged, then shown in a stop-icon
 * box owned by the active window. deliverShowingErrors wraps an event delivery so that the message
 * loop carries on afterwards.
 */
#include "platform/ui/ErrorBox.h"

#include <QApplication>

#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"

namespace plat {

void showException(const std::exception& error)
{
    logError(error);
    messageBox(QApplication::activeWindow(), operatorText(error), applicationTitle(), MB_OK | MB_ICONSTOP);
}

void showUnknownException()
{
    writeErrorLog(unknownErrorText(), "an error outside the std::exception family");
    messageBox(QApplication::activeWindow(), unknownErrorText(), applicationTitle(), MB_OK | MB_ICONSTOP);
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
