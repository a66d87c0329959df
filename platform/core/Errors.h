#pragma once
// The error family of the platform layers. Every error the layers raise
// derives from plat::Error. An error carries two texts: the operator's
// (Russian, naming the file or table and what to do about it), which the
// error box shows, and the technical detail (the engine's or the system's
// English text, full paths, codes), which goes to Error.log.
#include <stdexcept>
#include <string>

namespace plat {

// An operator's text that needs no further technical detail.
struct OperatorText {
    std::string text;
};

// Base of the family (the role of the class library's Exception).
class Error : public std::runtime_error {
public:
    // Technical detail only: the box shows a general text and the detail
    // goes to the log.
    explicit Error(const std::string& detail) : std::runtime_error(detail) {}
    explicit Error(const OperatorText& text) : Error(text.text, std::string()) {}
    // The operator's text and the technical detail; what() is the detail,
    // or the operator's text when there is no detail.
    Error(const std::string& operatorText, const std::string& detail)
        : std::runtime_error(detail.empty() ? operatorText : detail), m_operatorText(operatorText)
    {
    }
    // Empty when the error was raised with technical detail only.
    const std::string& operatorText() const noexcept { return m_operatorText; }

private:
    std::string m_operatorText;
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

// What an operator reads about the error: its operator text, or for an
// error raised with technical detail only a general Russian text that
// points to Error.log.
std::string operatorText(const std::exception& error);
// The general text for an error that is not of the std::exception family.
std::string unknownErrorText();

// The system's error code in Russian words an operator can act on ("нет
// прав на запись", "нет места на диске", ...).
std::string systemErrorText(int code);

// Replaces "Error.log" in the current folder with the lines (each ended by
// CR LF, in the system's 8-bit code page): the headline, "Дата - " and the
// date and time, "Описание - " and the detail, then the further lines.
// A log that cannot be written is passed over.
void writeErrorLog(const std::string& headline, const std::string& detail,
                   const std::string& furtherLines = std::string());

// Logs the error's technical detail with its operator text as headline.
void logError(const std::exception& error);

} // namespace plat
