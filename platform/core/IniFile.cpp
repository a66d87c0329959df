/*
 * Reads and edits INI files held in memory as a list of lines, so every line the call does not
 * touch is kept as it was. Each call rereads the file from disk. parse drops a UTF-8 byte order
 * mark, falls back to Windows-1251 and splits the content into lines. findSection and findKey
 * locate the first matching section and key without regard to case, and lookup strips matching
 * quotes from the value. Writers take the UpdateLock and read through readForUpdate, which refuses
 * to replace a file it could not read. They then edit the line list and save it through
 * replaceFile, using the line ends the file already had.
 */
#include "platform/core/IniFile.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/core/AtomicFile.h"
#include "platform/core/Codepage.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"

namespace plat {

namespace {

// The file as lines of UTF-8 text, without their line ends.
struct IniText {
    std::vector<std::string> lines;
    // True when any CR LF appears in the file; save then ends every line with CR LF, so a file
    // with mixed line ends is written uniformly.
    bool crlf = false;
};

std::string_view trimBlanks(std::string_view text)
{
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

IniText parse(std::string content)
{
    IniText ini;
    if (content.size() >= 3 && content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);
    // The byte order mark is removed first, so a marked UTF-8 file passes the check and is not
    // reconverted.
    if (!isValidUtf8(content))
        content = cp1251ToUtf8(content);
    ini.crlf = content.find("\r\n") != std::string::npos;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ini.lines.push_back(std::move(line));
        // A final newline adds no empty last line, because start reaches the size and the loop
        // ends; "a\n\nb" gives the three lines "a", "", "b".
        start = end + 1;
    }
    return ini;
}

// Reading: a file that is missing or cannot be read has no values.
IniText readForLookup(const std::string& path)
{
    std::string content;
    if (readWholeFile(path, content) != ReadResult::Ok)
        return {};
    return parse(std::move(content));
}

[[noreturn]] void writeFailed(const std::string& path, const std::string& why)
{
    throw FileError("Не удалось записать файл настроек «" + path + "»: " + why + ".", "Unable to write to " + path);
}

[[noreturn]] void writeFailed(const std::string& path)
{
    writeFailed(path, systemErrorText(errno));
}

// Writing: a file that exists but cannot be read is not replaced (its
// content would be lost). The caller holds the file's update lock.
IniText readForUpdate(const std::string& path)
{
    std::string content;
    switch (readWholeFile(path, content)) {
    case ReadResult::Ok:
        return parse(std::move(content));
    case ReadResult::Missing:
        return {};
    case ReadResult::Failed:
        // A read failure falls through to the errno-based reason after the switch; the other two
        // failure cases throw with their own reason.
        break;
    case ReadResult::NotRegular:
        writeFailed(path, "это не обычный файл");
    case ReadResult::TooLarge:
        writeFailed(path, std::string("он больше ") + TextFileSizeLimitText + " и не читается");
    }
    writeFailed(path);
}

void save(const std::string& path, const IniText& ini)
{
    const char* eol = ini.crlf ? "\r\n" : "\n";
    std::string content;
    for (const std::string& line : ini.lines) {
        content += line;
        content += eol;
    }
    if (!replaceFile(path, content))
        writeFailed(path);
}

// The name of a section header line, or nothing for any other line.
std::optional<std::string_view> sectionName(std::string_view line)
{
    std::string_view text = trimBlanks(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    // A header without "]" takes the rest of the line as its name, and anything after "]" is
    // ignored, so "[Main] ; note" is the section "Main".
    size_t close = text.find(']');
    if (close != std::string_view::npos)
        text = text.substr(0, close);
    return trimBlanks(text);
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line)
{
    std::string_view text = trimBlanks(line);
    // A ";" starts a comment only after leading blanks are dropped, and lines without "=" are not
    // entries. The key is the text before the first "=", so "a=b=c" has the key "a" and the value
    // "b=c".
    if (text.empty() || text.front() == ';')
        return std::nullopt;
    size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trimBlanks(text.substr(0, eq)), trimBlanks(text.substr(eq + 1))};
}

// Lines [begin, end) of the first section of that name; begin is the
// header line. Nothing when the section is missing.
std::optional<std::pair<size_t, size_t>> findSection(const IniText& ini, const std::string& section)
{
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        auto name = sectionName(ini.lines[i]);
        if (!name || !sameText(*name, section))
            continue;
        // The section runs to the next header or to the end of the file. Later sections of the
        // same name are never consulted.
        size_t end = i + 1;
        while (end < ini.lines.size() && !sectionName(ini.lines[end]))
            ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<size_t> findKey(const IniText& ini, std::pair<size_t, size_t> range, const std::string& key)
{
    for (size_t i = range.first + 1; i < range.second; ++i) {
        auto entry = keyLine(ini.lines[i]);
        if (entry && sameText(entry->key, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> lookup(const IniText& ini, const std::string& section, const std::string& key)
{
    auto range = findSection(ini, section);
    if (!range)
        return std::nullopt;
    auto line = findKey(ini, *range, key);
    if (!line)
        return std::nullopt;
    std::string_view value = keyLine(ini.lines[*line])->value;
    // A value in matching quotes is read without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

} // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

std::string IniFile::readString(const std::string& section, const std::string& key, const std::string& def) const
{
    return lookup(readForLookup(m_path), section, key).value_or(def);
}

int32_t IniFile::readInteger(const std::string& section, const std::string& key, int32_t def) const
{
    std::string text = readString(section, key, "");
    // "0x1F" is read as hexadecimal, like "$1F".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = "$" + text.substr(2);
    return strToIntDef(text, def);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const
{
    // The default goes through readInteger as 1 or 0, so a missing or non-numeric value yields def
    // itself.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const std::string& section) const
{
    return findSection(readForLookup(m_path), section).has_value();
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const
{
    return lookup(readForLookup(m_path), section, key).has_value();
}

std::vector<std::string> IniFile::readSection(const std::string& section) const
{
    IniText ini = readForLookup(m_path);
    std::vector<std::string> keys;
    auto range = findSection(ini, section);
    if (!range)
        return keys;
    // Every entry line of the section is listed, including duplicate keys, which lookup would
    // never reach past the first.
    for (size_t i = range->first + 1; i < range->second; ++i)
        if (auto entry = keyLine(ini.lines[i]))
            keys.emplace_back(entry->key);
    return keys;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    // One value is one line: line breaks inside it are written as blanks.
    std::string oneLine = value;
    for (char& c : oneLine)
        if (c == '\r' || c == '\n')
            c = ' ';
    const std::string entry = key + "=" + oneLine;

    // The lock spans the read, the edit and the save, so a write made by another process between
    // them is not overwritten. Failing to take the lock throws with the errno text.
    const UpdateLock lock(m_path);
    if (!lock.held())
        writeFailed(m_path);
    IniText ini = readForUpdate(m_path);
    auto range = findSection(ini, section);
    if (!range) {
        // A missing section is appended at the end of the file, with the new entry as its only
        // line.
        ini.lines.push_back("[" + section + "]");
        ini.lines.push_back(entry);
    } else if (auto line = findKey(ini, *range, key)) {
        // Only the first line with that key is replaced, and the whole line is rewritten in
        // "key=value" form.
        ini.lines[*line] = entry;
    } else {
        // After the section's last line that is not blank.
        size_t last = range->first;
        for (size_t i = range->first + 1; i < range->second; ++i)
            if (!trimBlanks(ini.lines[i]).empty())
                last = i;
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(last + 1), entry);
    }
    save(m_path, ini);
}

void IniFile::writeInteger(const std::string& section, const std::string& key, int32_t value)
{
    writeString(section, key, intToStr(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(const std::string& section, const std::string& key)
{
    const UpdateLock lock(m_path);
    if (!lock.held())
        writeFailed(m_path);
    IniText ini = readForUpdate(m_path);
    auto range = findSection(ini, section);
    if (!range)
        return;
    auto line = findKey(ini, *range, key);
    // A missing section or key leaves the file untouched; it is not rewritten.
    if (!line)
        return;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*line));
    save(m_path, ini);
}

} // namespace plat
