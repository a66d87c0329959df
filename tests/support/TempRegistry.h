#pragma once
// Points SONARIS_REGISTRY at a registry file in a fresh temporary folder
// for the lifetime of the object, so no test reads or writes the user's
// registry file; the folder is removed afterwards.
#include <string>

namespace testsupport {

class TempRegistry {
public:
    TempRegistry();
    ~TempRegistry();
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    const std::string& folder() const { return m_folder; }
    const std::string& file() const { return m_file; }
    // The file's text ("" when it does not exist) / replace it.
    std::string text() const;
    void setText(const std::string& text) const;

private:
    std::string m_folder;
    std::string m_file;
    std::string m_saved;
    bool m_hadSaved = false;
};

} // namespace testsupport
