#pragma once
// INI files with the Windows semantics the program relies on: sections
// and keys found without regard to case, defaults for what is missing,
// each value written to the file at once. Read as UTF-8, or as
// Windows-1251 when the file is not valid UTF-8; written as UTF-8.
// Blanks around names and values do not count; a value in matching
// quotes reads without them; lines starting with ";" are comments. Every
// read looks at the file as it is on disk; a missing or unreadable file,
// one that is not a regular file and one larger than the text-file limit
// have no sections. A write holds a lock on the file from reading to
// replacing, so writers in other processes lose nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class IniFile {
public:
    explicit IniFile(std::string path);
    const std::string& fileName() const { return m_path; }

    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // A value that is not a whole number reads as the default ("0x1F" and
    // "$1F" are hexadecimal).
    int32_t readInteger(const std::string& section, const std::string& key, int32_t def) const;
    // "0" is false, any other whole number true, anything else the default.
    bool readBool(const std::string& section, const std::string& key, bool def) const;
    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> readSection(const std::string& section) const; // key names in file order

    // Each write rewrites the file at once (atomically); on failure throws
    // FileError (detail "Unable to write to <path>"), and the file is left
    // as it was. A key missing from its section is added after the section's
    // last entry; a missing section is added at the end of the file.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int32_t value);
    void writeBool(const std::string& section, const std::string& key, bool value); // "1" / "0"
    void deleteKey(const std::string& section, const std::string& key);

private:
    std::string m_path;
};

} // namespace plat
