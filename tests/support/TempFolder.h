#pragma once
// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testsupport {

// Where tests that write thousands of small files make their folders: a
// memory file system where the machine has one, as a disk's journal would
// make them take minutes.
inline std::filesystem::path fastTempBase()
{
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
        ? std::filesystem::path("/dev/shm")
        : std::filesystem::temp_directory_path();
}

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "sonaris-test")
        : TempFolder(prefix, std::filesystem::temp_directory_path())
    {
    }
    // In the given folder.
    TempFolder(const std::string& prefix, const std::filesystem::path& base)
    {
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // The folder with a trailing "/", as the program passes folders.
    std::string slash() const { return m_path + "/"; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace testsupport
