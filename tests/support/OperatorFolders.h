#pragma once
// An installation and an operator's home, both in one temporary folder:
// the installation is "inst" (the installation folder of the platform and
// the current folder, as when the program is started there), the
// operator's folders (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME) are
// under "home". Everything is restored and removed when the object goes.
// Meant as a base of test fixtures.
#include <filesystem>
#include <map>
#include <string>

#include "ScopedEnv.h"
#include "TempFolder.h"

namespace testsupport {

class OperatorFolders {
public:
    explicit OperatorFolders(const std::string& prefix);
    ~OperatorFolders();
    OperatorFolders(const OperatorFolders&) = delete;
    OperatorFolders& operator=(const OperatorFolders&) = delete;

    std::string inst() const { return m_root.file("inst"); }
    // A path below the operator's home ("config/sonaris/velmar.ini").
    std::string home(const std::string& rest) const { return m_root.file("home/" + rest); }
    // Every file and folder under the installation, a file with its
    // content, a folder as "<folder>".
    std::map<std::string, std::string> installedFiles() const;

protected:
    TempFolder m_root;

private:
    ScopedEnv m_config;
    ScopedEnv m_data;
    ScopedEnv m_state;
    std::filesystem::path m_cwd;
};

} // namespace testsupport
