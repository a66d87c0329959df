#pragma once
// The error family of the platform layers. Every error the layers raise
// derives from plat::Error and carries a message an operator can act on.
#include <stdexcept>
#include <string>

namespace plat {

// Base of the family (the role of the class library's Exception).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A text that does not convert to a number, date or time.
class ConvertError : public Error {
public:
    using Error::Error;
};

// A file that cannot be read or written (INI files, logs, ...).
class FileError : public Error {
public:
    using Error::Error;
};

} // namespace plat
