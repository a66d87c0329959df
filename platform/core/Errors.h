#pragma once
// The error family of the platform layers. Every error the layers raise
// derives from plat::Error. An error carries two texts: the operator's
// (Russian, naming the file or table and what to do about it), which the
// error box shows, and the technical detail (the engine's or the system's
// English text, full paths, codes), which goes to Error.log.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Replaces "Error.log" in the current folder (the operator's own copy of
// it when that folder is the installation's, platform/core/OperatorStore.h)
// with the lines, each ended by CR LF, in UTF-8 (the system's code page):
// the headline, "Дата - " and the date and time, "Описание - " and the
// detail, then the further lines. Each text is one line: its control
// characters are escaped (escapeLogLine). No link in the log's place is
// followed. A log that cannot be written is passed over.
void writeErrorLog(const std::string& headline, const std::string& detail,
                   const std::vector<std::string>& furtherLines = {});

// Where writeErrorLog writes: "Error.log" in the current folder, or the
// operator's copy of it (its folder made).
std::string errorLogPath();

// The text as one line of the log, valid UTF-8: a backslash is doubled;
// CR, LF and TAB become \r, \n and \t; the other control characters
// (C0, DEL, C1) and bytes that are no UTF-8 become \xHH; the line and
// paragraph separators \u2028 and \u2029.
std::string escapeLogLine(std::string_view text);

// Logs the error's technical detail with its operator text as headline.
void logError(const std::exception& error);

} // namespace plat
