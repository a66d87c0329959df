#pragma once
// HKEY_CURRENT_USER of the Windows registry, kept as one text file in the
// REGEDIT4 format (UTF-8). The class follows the class library's TRegistry:
// open a key (optionally creating it), read and write string and 32-bit
// values, list value names in their stored order, delete a value.
//
// Key and value names match without regard to case. Every read looks at
// the file as it is now; every write takes a lock, reads the file again,
// applies its one change and replaces the file atomically, so programs
// that write at the same time keep each other's changes and a program
// killed while writing leaves the old or the new content.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Errors.h"

namespace plat {

// A value of the wrong type, a value that is missing where one is needed,
// a damaged registry file or a file that cannot be written.
class RegistryError : public Error {
public:
    using Error::Error;
};

// The registry file: $SONARIS_REGISTRY when set, otherwise
// ${XDG_CONFIG_HOME:-$HOME/.config}/sonaris/HKEY_CURRENT_USER.reg.
std::string registryFilePath();

class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Opens a key below HKEY_CURRENT_USER. A path that starts with "\" is
    // taken from the root, any other path from the key that is open (or
    // from the root when none is). With canCreate a missing key is created
    // in the file. Returns false, leaving the open key as it was, when the
    // key is missing and may not be created, when the file is damaged or
    // cannot be written, or when the path has an empty part.
    bool openKey(const std::string& key, bool canCreate);
    void closeKey();
    bool hasOpenKey() const { return m_open; }
    // The open key's path below HKEY_CURRENT_USER, without a leading "\".
    const std::string& currentPath() const { return m_path; }
    // Why the last openKey returned false (empty after a success).
    const std::string& lastError() const { return m_lastError; }

    bool keyExists(const std::string& key) const;
    // Deletes the key with every key below it; false when it did not exist.
    bool deleteKey(const std::string& key);

    // The name "" is the key's default value ("@" in the file).
    bool valueExists(const std::string& name) const;
    std::vector<std::string> getValueNames() const;    // in stored order

    // A missing value reads as ""; a value of another type is an error.
    std::string readString(const std::string& name) const;
    // A missing value or one of another type is an error.
    int32_t readInteger(const std::string& name) const;
    bool readBool(const std::string& name) const;      // a 32-bit value, not 0 is true

    // A new value goes after the key's existing values; an existing one
    // keeps its place and takes the new type.
    void writeString(const std::string& name, const std::string& value);
    void writeInteger(const std::string& name, int32_t value);
    void writeBool(const std::string& name, bool value); // 1 or 0
    // False when the value did not exist.
    bool deleteValue(const std::string& name);

private:
    std::string resolve(const std::string& key, bool& ok) const;
    void requireOpenKey() const;

    bool m_open = false;
    std::string m_path;
    std::string m_lastError;
};

} // namespace plat
