/*
 * Implements the helpers declared in PluginTestSupport.h. They give the paths of the test
 * libraries and of the stage tools, run a tool as a child process, and handle the call log the
 * test plug-ins append to. The log's path is passed through SONARIS_TESTPLUGIN_LOG. CallLog and
 * ScopedFolder change state of the whole process, the environment and the current folder, in their
 * constructors and undo it in their destructors.
 */
#include "PluginTestSupport.h"

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace plugintest {

const std::string& moduleFolder()
{
    static const std::string folder = TEST_MODULE_DIR;
    return folder;
}

std::string module(const std::string& name)
{
    return moduleFolder() + "/" + name + ".so";
}

std::string stageTool(const std::string& name)
{
    // Without SONARIS_STAGE the tool is taken from the current folder: "sninstall" becomes
    // "./sninstall".
    const char* stage = std::getenv("SONARIS_STAGE");
    return std::string(stage ? stage : ".") + "/" + name;
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder)
{
    QProcess process;
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    process.setWorkingDirectory(QString::fromStdString(folder));
    process.start(QString::fromStdString(program), list);
    ProcessResult result;
    // A program that cannot start, runs past 60 seconds, or crashes yields the default result:
    // exitCode -1 and empty output. Both output streams are read only once the program has ended.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

CallLog::CallLog(const std::string& folder) : m_file(folder + "/calls.log")
{
    // The old file is removed first, so lines() shows only calls made after construction. Programs
    // started through QProcess inherit the variable.
    std::filesystem::remove(m_file);
    ::setenv("SONARIS_TESTPLUGIN_LOG", m_file.c_str(), 1);
}

// Only the variable is removed. The log file stays in the folder.
CallLog::~CallLog()
{
    ::unsetenv("SONARIS_TESTPLUGIN_LOG");
}

std::vector<std::string> CallLog::lines() const
{
    std::vector<std::string> out;
    // A log that was never written opens as nothing and gives an empty vector. The tests read that
    // as no plug-in call at all.
    std::ifstream in(m_file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The previous folder is saved before the change so that the destructor can return to it.
ScopedFolder::ScopedFolder(const std::string& folder) : m_old(std::filesystem::current_path().string())
{
    std::filesystem::current_path(folder);
}

ScopedFolder::~ScopedFolder()
{
    std::filesystem::current_path(m_old);
}

} // namespace plugintest
