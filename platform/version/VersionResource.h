#pragma once
// Reading a version block (the published Windows VS_VERSIONINFO format,
// see VersionBlock.h) back from a program file and answering value
// queries on it, as the Windows version API does.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The contents of the named section of an ELF file (64-bit, little-endian,
// as the program is built). Empty when the file cannot be read, is not
// such an ELF file, has no section of that name, or the section holds no
// bytes in the file. Never throws.
std::vector<uint8_t> readElfSection(const std::string& path, std::string_view sectionName);

// The version block of a program file (the section kVersionSectionName);
// empty when it has none.
std::vector<uint8_t> readVersionResource(const std::string& path);

// The file of the running program; empty when it cannot be found.
std::string runningProgramPath();

// Value queries on a version block. A path names nodes from the root,
// separated by "\" and matched without regard to case:
// "\StringFileInfo\041904e3\ProductVersion", "\VarFileInfo\Translation";
// "\" is the root's own value (the VS_FIXEDFILEINFO). A malformed block
// answers no path.
class VersionResource {
public:
    explicit VersionResource(std::span<const uint8_t> block) : m_block(block) {}

    // The raw bytes of the value at the path; nullopt when the path does
    // not exist.
    std::optional<std::span<const uint8_t>> value(std::string_view path) const;
    // The value at the path read as UTF-16 text up to its terminating zero
    // (or the end of the value), in UTF-8; nullopt when the path does not
    // exist.
    std::optional<std::string> text(std::string_view path) const;

private:
    std::span<const uint8_t> m_block;
};

} // namespace plat
