#pragma once
// The recording report server (tests/servers/recorder): a library that
// serves both report-server classes (SNBaseReport and Lumeto) under their
// real class identifiers and logs every call it receives. A ReportRecorder
// registers it through regsvr32 in the registry file the process uses (a
// test's temporary SONARIS_REGISTRY), points SONARIS_REPORT_LOG at a fresh
// log file for its lifetime (child processes inherit it) and reads the
// calls back.
//
// The log: one line per event, UTF-8, fields separated by tabs:
//   instance  server  slot  operation  argument...
// instance counts the server objects of a process from 1 in creation
// order; server is "SNBaseReport" or "Lumeto"; slot is the operation's
// position in the interface's table, "-" for the events "create" (the
// object was made) and "destroy" (its last reference was released).
// Arguments: whole numbers and risk levels in decimal; floats as the
// shortest text that reads back to the same 32-bit float ("224.79",
// "-0", "inf"); texts in double quotes with \" \\ \t \n \r and \xHH
// escapes; a null text pointer as null.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct ReportCall {
    int instance = 0;
    std::string server;
    int slot = -1;                  // -1 for "create" and "destroy"
    std::string operation;
    std::vector<std::string> args;  // as written in the log

    // The argument read as its kind; a missing argument or one of another
    // kind throws std::runtime_error.
    int32_t intArg(size_t i) const;
    float floatArg(size_t i) const;  // the exact float the server received
    std::string textArg(size_t i) const;  // UTF-8, unescaped; null throws
    bool isNullText(size_t i) const;
    // "setProduct(0, \"Хлеб\", 224.79)", "create()": for messages and
    // for comparing whole sequences.
    std::string str() const;
};

// Parses log lines; a malformed line throws std::runtime_error.
std::vector<ReportCall> parseReportLog(const std::vector<std::string>& lines);

class ReportRecorder {
public:
    // Registers the recorder for both classes and starts an empty log.
    ReportRecorder();
    // Restores SONARIS_REPORT_LOG and removes the log; the classes stay
    // registered in the (temporary) registry.
    ~ReportRecorder();
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    // Full file name of the recorder library (tests/modules beside the
    // test executables).
    static std::string libraryPath();
    // regsvr32 /s [/u] on the recorder; the tool's exit code.
    static int registerServer();
    static int unregisterServer();

    std::vector<std::string> lines() const;
    std::vector<ReportCall> calls() const;
    // The calls of one server ("SNBaseReport", "Lumeto"), events included.
    std::vector<ReportCall> calls(const std::string& server) const;
    // Empties the log.
    void clear() const;

private:
    std::string m_folder;
    std::string m_file;
    std::string m_saved;
    bool m_hadSaved = false;
};

} // namespace testsupport
