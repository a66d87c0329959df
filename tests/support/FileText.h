#pragma once
// A whole file's bytes read and written as they are, for tests that look at
// what the program wrote or plant what it reads. A file that cannot be read
// reads as "".
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace testsupport
