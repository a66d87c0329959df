#pragma once
// The application's standard error box: an error that no event handler
// caught is shown with its operator text (plat::operatorText), the
// application title as caption and the stop icon, owned by the active
// window; its technical detail replaces Error.log. The program then goes on.
#include <exception>
#include <functional>

namespace plat {

void showException(const std::exception& error);
// For errors that are not of the std::exception family.
void showUnknownException();

// Runs an event delivery; an error that leaves it is shown by the error
// box and the delivery counts as not handled (false). Used by the
// application's notify, so the message loop goes on after the box.
bool deliverShowingErrors(const std::function<bool()>& deliver);

} // namespace plat
