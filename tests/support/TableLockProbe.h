#pragma once
// Whether another program could write a table right now, asked from
// another process, as a second operator would.
#include <string>

namespace testsupport {

// A forked child writes the table of that folder (a delete that matches
// no row, which still takes the table's exclusive lock), waiting at most
// 50 ms for the lock. Empty when it could; otherwise why not (the
// engine's message, e.g. that the table is locked).
std::string tableWriteFromAnotherProcess(const std::string& folder, const std::string& table);

} // namespace testsupport
