#pragma once
// The work of "regsvr32 [/u] [/s] LIB": loads LIB (a relative name is
// taken from the current folder), calls its DllRegisterServer (or, with
// /u, DllUnregisterServer) and frees it again. Without /s the outcome,
// success or failure, is reported in a message box captioned "RegSvr32".
#include <string>
#include <vector>

namespace plat {

// Exit codes, as the Windows tool answers them.
enum RegSvr32Result : int {
    REGSVR32_OK = 0,
    REGSVR32_BAD_ARGUMENTS = 1,
    REGSVR32_LOAD_FAILED = 3,
    REGSVR32_ENTRY_MISSING = 4,
    REGSVR32_CALL_FAILED = 5,
};

// args: the command-line arguments after the program name.
int runRegSvr32(const std::vector<std::string>& args);

// True when the arguments ask for no message boxes (/s).
bool regSvr32IsSilent(const std::vector<std::string>& args);

} // namespace plat
