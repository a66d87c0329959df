/*
 * Points SONARIS_REGISTRY at HKEY_CURRENT_USER.reg in a fresh temporary folder for the object's
 * lifetime, keeping any earlier value for the destructor to restore. text and setText read and
 * overwrite that file whole.
 */
#include "TempRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempRegistry::TempRegistry()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonaris-reg-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_folder = pattern;
    m_file = m_folder + "/HKEY_CURRENT_USER.reg";
    if (const char* old = std::getenv("SONARIS_REGISTRY")) {
        m_saved = old;
        m_hadSaved = true;
    }
    ::setenv("SONARIS_REGISTRY", m_file.c_str(), 1);
}

TempRegistry::~TempRegistry()
{
    if (m_hadSaved)
        ::setenv("SONARIS_REGISTRY", m_saved.c_str(), 1);
    else
        ::unsetenv("SONARIS_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

std::string TempRegistry::text() const
{
    std::ifstream in(m_file, std::ios::binary);
    std::ostringstream out;
    // A file not yet written leaves out empty, so text() gives "".
    out << in.rdbuf();
    return out.str();
}

void TempRegistry::setText(const std::string& text) const
{
    // The temporary stream truncates, writes and closes within this statement.
    std::ofstream(m_file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace testsupport
