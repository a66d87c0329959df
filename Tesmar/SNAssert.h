#pragma once
// The debugging assertion of the plug-in: a check that fails shows a
// task-modal question box without owner window, captioned "_ASSERTE: ",
// with Yes, No and Cancel and the question icon, naming the failed
// condition, the source file and the line:
//   Yes     ends the operation: plat::Error naming the same condition,
//           file and line is raised;
//   No      goes on (SNAssertFailed returns);
//   Cancel  stops in an attached debugger (SIGTRAP) and then goes on; with
//           no debugger attached it goes on as No does.
// Where nobody can answer (a command-line tool without a display), Yes is
// taken: the operation stops.
#include <string>

void SNAssertFailed(const char* condition, const char* file, int line);

// True when a debugger is attached to the process.
bool SNDebuggerAttached();

#define SN_ASSERTE(expression)                                                \
    do {                                                                      \
        if (!(expression))                                                    \
            SNAssertFailed(#expression, __FILE__, __LINE__);                  \
    } while (false)
