#pragma once
// Sets the C library's locale (LC_ALL) for the lifetime of the object, as Qt
// does from the environment at start-up, and then restores "C". Locales
// the system has not installed are compiled once with localedef into a
// folder under the temporary folder and found through LOCPATH. available()
// is false when neither works (no localedef or no locale sources).
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "ScopedEnv.h"

namespace testsupport {

class ScopedCLocale {
public:
    // name: "tr_TR.UTF-8", "de_DE.UTF-8", ...
    explicit ScopedCLocale(const std::string& name)
    {
        if (std::setlocale(LC_ALL, name.c_str())) {
            m_ok = true;
            return;
        }
        const std::string folder = compiledFolder(name);
        if (folder.empty())
            return;
        m_locpath = std::make_unique<ScopedEnv>("LOCPATH", folder);
        m_ok = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    }
    ~ScopedCLocale() { std::setlocale(LC_ALL, "C"); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

    bool available() const { return m_ok; }

private:
    // The folder holding the compiled locale, or "" when it cannot be made.
    static std::string compiledFolder(const std::string& name)
    {
        namespace fs = std::filesystem;
        const auto dot = name.find('.');
        const std::string source = name.substr(0, dot);
        const std::string charmap = dot == std::string::npos ? "UTF-8" : name.substr(dot + 1);
        std::error_code ec;
        const fs::path folder = fs::temp_directory_path(ec) / ("sonaris-test-locales-" + std::to_string(::getuid()));
        if (fs::exists(folder / name, ec))
            return folder.string();
        if (!fs::exists("/usr/share/i18n/locales/" + source, ec))
            return {};
        fs::create_directories(folder, ec);
        // Compiled beside and renamed into place, so test programs running
        // at the same time never see half a locale.
        const fs::path partial = folder / (name + ".part-" + std::to_string(::getpid()));
        const std::string command = "localedef -i '" + source + "' -f '" + charmap + "' '" + partial.string()
                                    + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !fs::exists(partial / "LC_CTYPE", ec))
            return {};
        fs::rename(partial, folder / name, ec);
        if (ec)
            fs::remove_all(partial, ec);
        return fs::exists(folder / name, ec) ? folder.string() : std::string();
    }

    bool m_ok = false;
    std::unique_ptr<ScopedEnv> m_locpath;
};

} // namespace testsupport
