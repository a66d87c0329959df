/*
 * Builds a throwaway installation and operator home for one test. The temporary root is made
 * first, the three XDG variables are pointed below it, and then inst is created, handed to the
 * platform and entered as the current folder. The destructor returns to the saved folder and
 * clears the platform setting.
 */
#include "OperatorFolders.h"

#include <stdexcept>

#include "FileText.h"
#include "platform/core/OperatorStore.h"

namespace testsupport {

OperatorFolders::OperatorFolders(const std::string& prefix)
    : m_root(prefix)
    , m_config("XDG_CONFIG_HOME", m_root.file("home/config"))
    , m_data("XDG_DATA_HOME", m_root.file("home/data"))
    , m_state("XDG_STATE_HOME", m_root.file("home/state"))
    , m_cwd(std::filesystem::current_path())
{
    // create_directory returns false when inst already exists, which throws instead of reusing the
    // folder.
    if (!std::filesystem::create_directory(inst()))
        throw std::runtime_error("cannot create the installation folder " + inst());
    plat::setInstallationFolder(inst());
    std::filesystem::current_path(inst());
}

OperatorFolders::~OperatorFolders()
{
    // The error_code keeps a vanished original folder from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::current_path(m_cwd, ignored);
    plat::setInstallationFolder("");
}

std::map<std::string, std::string> OperatorFolders::installedFiles() const
{
    std::map<std::string, std::string> files;
    // Entries are keyed by full path, so the map lists them in path order.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(inst()))
        files[entry.path().string()] = entry.is_regular_file() ? readText(entry.path().string()) : "<folder>";
    return files;
}

} // namespace testsupport
