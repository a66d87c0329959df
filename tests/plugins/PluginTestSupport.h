#pragma once
// Helpers of the plug-in tests: where the test libraries are, the call
// log the test plug-ins write, running the stage's tools.
#include <string>
#include <vector>

#include "ScopedEnv.h"

namespace plugintest {

// Full file name of a test library ("TestFull" -> .../tests/modules/TestFull.so).
std::string module(const std::string& name);
const std::string& moduleFolder();

// The stage's tools.
std::string stageTool(const std::string& name);

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs a program in the folder with the environment of this process.
ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder);

// Points SONARIS_TESTPLUGIN_LOG at a fresh file for the object's lifetime
// and reads its lines.
class CallLog {
public:
    explicit CallLog(const std::string& folder);
    ~CallLog();
    std::vector<std::string> lines() const;
    const std::string& file() const { return m_file; }

private:
    std::string m_file;
};

// Sets an environment variable for the object's lifetime.
using testsupport::ScopedEnv;

// Changes the current folder for the object's lifetime.
class ScopedFolder {
public:
    explicit ScopedFolder(const std::string& folder);
    ~ScopedFolder();

private:
    std::string m_old;
};

} // namespace plugintest
