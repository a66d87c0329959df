#pragma once
// What an operator is told when an action fails: the operator's text of
// the plat::Error it throws, "" when it throws none.
#include <functional>
#include <string>

#include "platform/core/Errors.h"

namespace testsupport {

inline std::string operatorTextOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const plat::Error& e) {
        return e.operatorText();
    }
    return "";
}

} // namespace testsupport
