/*
 * Points each of the four folder and registry variables that does not already hold an absolute
 * path into one temporary folder, which mkdtemp makes on first need and an atexit handler removes.
 * An empty or relative value is replaced just as an unset one is.
 */
#include "OutOfHome.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

namespace {

// A function-local static, so the atexit handler reaches the same folder; it stays empty until a
// folder is made.
std::string& temporaryHome()
{
    static std::string folder;
    return folder;
}

void removeTemporaryHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(temporaryHome(), ignored);
}

} // namespace

void keepOutOfHome()
{
    struct Variable {
        const char* name;
        const char* under;
    };
    static constexpr Variable kVariables[] = {
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_DATA_HOME", "/data"},
        {"XDG_STATE_HOME", "/state"},
        {"SONARIS_REGISTRY", "/config/sonaris/HKEY_CURRENT_USER.reg"},
    };
    for (const Variable& v : kVariables) {
        const char* value = std::getenv(v.name);
        if (value && *value == '/')
            continue;
        if (temporaryHome().empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "sonaris-test-home-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                std::abort(); // no test may run against the real home
            temporaryHome() = pattern;
            std::atexit(removeTemporaryHome);
        }
        ::setenv(v.name, (temporaryHome() + v.under).c_str(), 1);
    }
}

} // namespace testsupport
