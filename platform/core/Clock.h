#pragma once
// "Now" and "today" for the whole process, through a seam tests can set.
#include <functional>
#include "platform/core/DateTime.h"

namespace plat {

TDateTime now();    // local date and time
TDateTime today();  // local date, no fraction

// Replaces the clock (tests); an empty function restores the real one.
void setClock(std::function<TDateTime()> clock);

} // namespace plat
