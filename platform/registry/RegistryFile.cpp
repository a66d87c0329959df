/*
 * Holds the registry file's contents as a Tree of keys in file order, each key with its values in
 * stored order, and converts between that Tree and REGEDIT4 text. Parser reads the text line by
 * line into a Tree, and serialize writes it back with one section per key. load reads the file and
 * treats a missing file as an empty registry. modify is the only write path: it creates the
 * folders, takes the lock file, loads, applies the caller's change, checks that the new text
 * parses back to the same Tree, and only then replaces the file. Names are matched without regard
 * to case through fold and sameName.
 */
#include "platform/registry/RegistryFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include "platform/core/AtomicFile.h"
#include "platform/core/SharedFile.h"
#include "platform/registry/Registry.h"

namespace plat::regfile {

namespace {

// The only root a section may name; its 17 characters are matched without regard to case at the
// start of every key line.
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
constexpr std::string_view kHeader = "REGEDIT4";

// A byte at or above 0x80 belongs to a multibyte UTF-8 character, which sends a name to the slower
// Qt case folding.
bool isAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// Lowers only A to Z and leaves every other byte alone, so UTF-8 bytes are never touched.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Pure ASCII text is lowered byte by byte; anything else goes through QString's case folding, so
// names that differ only in the case of Cyrillic letters fold to the same bytes.
std::string fold(std::string_view s)
{
    if (isAscii(s)) {
        std::string out(s);
        for (char& c : out)
            c = asciiLower(c);
        return out;
    }
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toCaseFolded().toStdString();
}

// True when path lies below (not at) ancestor; both already folded.
bool isBelow(std::string_view foldedPath, std::string_view foldedAncestor)
{
    // An empty ancestor is the root, and every non-empty path lies below it.
    if (foldedAncestor.empty())
        return !foldedPath.empty();
    // The separator check keeps a longer sibling out: ab\c is below ab, but abc is not.
    return foldedPath.size() > foldedAncestor.size() && foldedPath.starts_with(foldedAncestor)
        && foldedPath[foldedAncestor.size()] == '\\';
}

std::string parentOf(std::string_view path)
{
    // For A\B\C the parent is A\B; a top-level key has the root "" as its parent.
    auto cut = path.rfind('\\');
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

[[noreturn]] void damaged(const std::string& fileName, int line, const std::string& why)
{
    // Throws a RegistryError naming the file, the line and the reason, and never returns.
    throw RegistryError("Файл реестра «" + fileName + "» повреждён (строка " + std::to_string(line)
                            + "). Исправьте или удалите этот файл; подробности записаны в файл Error.log.",
                        "The registry file " + fileName + " is damaged at line " + std::to_string(line) + ": " + why
                            + ". Correct or remove the file.");
}

bool decodeHexText(std::string_view stored, std::string& text);

// Walks the text with a position and a 1-based line count. Every reading step leaves m_pos at the
// start of the next line, so each pass of run() begins at a line start.
class Parser {
public:
    Parser(std::string_view text, const std::string& fileName) : m_text(text), m_file(fileName) {}

    Tree run()
    {
        Tree tree;
        // A leading UTF-8 byte-order mark is skipped, so a file saved with one still begins with
        // the header.
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_pos = 3;
        bool header = false;
        Key* current = nullptr;
        while (m_pos < m_text.size()) {
            skipBlanks();
            if (atLineEnd()) {
                nextLine();
                continue;
            }
            char c = m_text[m_pos];
            // Blank lines may come before the header. The first line with text must be REGEDIT4,
            // and trailing blanks or a carriage return are allowed after it.
            if (!header) {
                std::string_view line = restOfLine();
                if (trimRight(line) != kHeader)
                    fail("the first line is not \"REGEDIT4\"");
                header = true;
                nextLine();
                continue;
            }
            if (c == ';') {
                nextLine();
                continue;
            }
            if (c == '[') {
                // A repeated section, in any case, is merged into the first one. The pointer is
                // taken anew for each section because ensureKey may grow the vector and move its
                // keys.
                current = &tree.ensureKey(keyLine());
                continue;
            }
            if (c == '"' || c == '@') {
                if (!current)
                    fail("a value stands before the first key");
                Value v = valueLine();
                // A value named twice in one key keeps the place of its first entry and the data
                // of its last.
                if (Value* old = current->findValue(v.name))
                    *old = std::move(v);
                else
                    current->values.push_back(std::move(v));
                continue;
            }
            fail("a line that is neither a key, a value nor a comment");
        }
        return tree;
    }

private:
    [[noreturn]] void fail(const std::string& why) { damaged(m_file, m_line, why); }

    static std::string_view trimRight(std::string_view s)
    {
        // Dropping the carriage return here lets files with CRLF line ends parse like LF ones.
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    // The end of the text counts as a line end, so a last line without a newline is accepted.
    bool atLineEnd() const { return m_pos >= m_text.size() || m_text[m_pos] == '\n' || m_text[m_pos] == '\r'; }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    std::string_view restOfLine() const
    {
        // The view may still end in a carriage return; callers trim it.
        auto end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos)
            end = m_text.size();
        return m_text.substr(m_pos, end - m_pos);
    }

    void nextLine()
    {
        auto end = m_text.find('\n', m_pos);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
        ++m_line;
    }

    // Only blanks may follow on the line.
    void endOfRecord()
    {
        // A carriage return is accepted only right before the newline or the end of the text; a
        // lone one followed by more text is refused.
        skipBlanks();
        if (!atLineEnd())
            fail("unexpected text after the value");
        if (m_pos < m_text.size() && m_text[m_pos] == '\r')
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] != '\n')
            fail("unexpected text after the value");
        nextLine();
    }

    std::string keyLine()
    {
        // Example: [HKEY_CURRENT_USER\Software\App] gives Software\App, and [HKEY_CURRENT_USER]
        // gives "", the root key.
        std::string_view line = trimRight(restOfLine());
        if (line.size() < 2 || line.back() != ']')
            fail("a key line without its closing \"]\"");
        std::string_view full = line.substr(1, line.size() - 2);
        // A section starting with "-" is an import instruction to delete a key, which a stored
        // file cannot hold.
        if (full.starts_with('-'))
            fail("key deletion entries cannot be kept in the registry file");
        std::string_view rest;
        if (full.size() == kRoot.size())
            rest = {};
        else if (full.size() > kRoot.size() && full[kRoot.size()] == '\\')
            rest = full.substr(kRoot.size() + 1);
        else
            fail("a key outside HKEY_CURRENT_USER");
        // The length checks above only split off the root part; this line checks its spelling
        // without regard to case.
        if (fold(full.substr(0, kRoot.size())) != fold(kRoot))
            fail("a key outside HKEY_CURRENT_USER");
        // Leading, trailing or doubled separators would give a key with an empty part, so they are
        // refused.
        if (!rest.empty() && (rest.front() == '\\' || rest.back() == '\\' || rest.find("\\\\") != std::string_view::npos))
            fail("a key name with an empty part");
        nextLine();
        return std::string(rest);
    }

    std::string quoted()
    {
        // m_text[m_pos] is the opening quote; the text may run over lines.
        std::string out;
        // Remembered so that an unterminated quote is reported at the line where it opened, not at
        // the end of the file.
        const int firstLine = m_line;
        ++m_pos;
        while (true) {
            if (m_pos >= m_text.size()) {
                m_line = firstLine;
                fail("a quoted text that does not end");
            }
            char c = m_text[m_pos++];
            if (c == '"')
                return out;
            if (c == '\n')
                ++m_line;
            if (c == '\\' && m_pos < m_text.size() && (m_text[m_pos] == '\\' || m_text[m_pos] == '"'))
                c = m_text[m_pos++];
            out += c;
        }
    }

    Value valueLine()
    {
        Value v;
        // The @ form names the default value, which keeps the empty name.
        if (m_text[m_pos] == '@')
            ++m_pos;
        else
            v.name = quoted();
        skipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != '=')
            fail("a value name without \"=\"");
        ++m_pos;
        skipBlanks();
        // A quoted text is a string value. It may span lines, and afterwards endOfRecord allows
        // nothing but blanks after the closing quote.
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            v.kind = Value::Kind::String;
            v.text = quoted();
            endOfRecord();
            return v;
        }
        std::string_view line = trimRight(restOfLine());
        // The type prefix is matched in any case and needs at least one digit after it. For
        // example, dword:0000002a reads as 42, and fewer than eight digits are allowed.
        if (line.size() > 6 && fold(line.substr(0, 6)) == "dword:") {
            std::string_view hex = line.substr(6);
            // Eight hexadecimal digits fill the 32 bits of n.
            if (hex.size() > 8)
                fail("a dword value with more than eight digits");
            uint32_t n = 0;
            for (char h : hex) {
                int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                      : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
                if (d < 0)
                    fail("a dword value that is not hexadecimal");
                n = n * 16 + uint32_t(d);
            }
            v.kind = Value::Kind::Dword;
            v.dword = n;
            nextLine();
            return v;
        }
        // A lone "-" is an import instruction to delete the value, which a stored file cannot
        // hold.
        if (line.empty() || line == "-")
            fail(line.empty() ? "a value without data" : "value deletion entries cannot be kept in the registry file");
        // Any other type (hex:, hex(2):, ...) is kept as it stands, with
        // its continuation lines (a line ending in "\" goes on).
        v.kind = Value::Kind::Other;
        v.text = std::string(line);
        nextLine();
        // Each continuation line is appended after a newline and trimmed on the right; the end of
        // the text also ends the value.
        while (!v.text.empty() && v.text.back() == '\\' && m_pos < m_text.size()) {
            // A blank line ends the value (the line after a key's last one).
            if (trimRight(restOfLine()).find_first_not_of(" \t") == std::string_view::npos)
                break;
            v.text += '\n';
            v.text += trimRight(restOfLine());
            nextLine();
        }
        // A text value written as its bytes (the form for a text that
        // holds a line break or another control character).
        if (std::string text; decodeHexText(v.text, text)) {
            v.kind = Value::Kind::String;
            v.text = std::move(text);
        }
        return v;
    }

    // A view into the caller's text and a reference to its file name; both must outlive the
    // Parser, as they do inside parse().
    std::string_view m_text;
    const std::string& m_file;
    size_t m_pos = 0;
    int m_line = 1;
};

// The form "hex(1):" of a text value: the text's bytes and a closing zero
// byte in two-digit hexadecimal, parted by commas (continuation lines
// allowed as other writers break them). False for anything else.
bool decodeHexText(std::string_view stored, std::string& text)
{
    constexpr std::string_view prefix = "hex(1):";
    // The prefix is compared after folding, so HEX(1): matches as well.
    if (stored.size() < prefix.size() || fold(stored.substr(0, prefix.size())) != prefix)
        return false;
    std::string bytes;
    int digits = 0;
    unsigned byte = 0;
    // Backslashes, line breaks and blanks between the bytes are skipped, so continuation lines
    // join up.
    for (char c : stored.substr(prefix.size())) {
        const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d >= 0) {
            // A byte has at most two digits; a third digit before a comma refuses the whole value.
            if (++digits > 2)
                return false;
            byte = byte * 16 + unsigned(d);
        } else if (c == ',') {
            if (digits == 0)
                return false;
            bytes += char(byte);
            digits = 0;
            byte = 0;
        } else if (c != '\\' && c != '\n' && c != ' ' && c != '\t' && c != '\r') {
            return false;
        }
    }
    // The last group, with no comma after it, must be the closing zero. For example, hex(1):00 is
    // the empty text, while hex(1):41 is refused.
    if (digits == 0 || byte != 0)
        return false; // the closing zero byte
    // A zero byte before the closing one is refused, so a decoded string never holds one.
    if (bytes.find('\0') != std::string::npos)
        return false;
    text = std::move(bytes);
    return true;
}

// A text a line of the file holds within quotes: no line break or other
// control character (the only escapes are \\ and \").
bool fitsOneLine(std::string_view s)
{
    // Bytes from 0x80 up pass, so UTF-8 text with non-ASCII letters still goes in quotes.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

void hexText(std::string& out, std::string_view s)
{
    static const char digits[] = "0123456789abcdef";
    // Example: a, a line break and b give hex(1):61,0a,62,00, which decodeHexText reads back as
    // the same three bytes.
    out += "hex(1):";
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ',';
    }
    out += "00";
}

void quote(std::string& out, std::string_view s)
{
    out += '"';
    // Escaping backslashes and quotes this way is the exact inverse of Parser::quoted.
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

RegistryError systemError(const std::string& what, const std::string& fileName)
{
    // Reads errno when called, so it must be built right after the failing system call, before
    // anything else can change errno. Callers throw the returned object.
    return RegistryError("Файл реестра «" + fileName + "» не удалось записать: " + systemErrorText(errno) + ".",
                         "The registry file " + fileName + " cannot be written (" + what + ": " + std::strerror(errno)
                             + ").");
}

void makeFolders(const std::string& folder, const std::string& fileName)
{
    struct stat st {};
    // An existing folder, or a file name without a folder, needs nothing.
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0)
        return;
    // Creates every prefix in turn, with access for the owner only. For /home/u/.config/sonaris it
    // tries /home, /home/u, /home/u/.config and then the full path, passing over any that already
    // exists (EEXIST). The search starts at 1, so a leading / does not give an empty prefix.
    for (size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
        std::string part = folder.substr(0, cut);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw (systemError("creating the folder " + part, fileName));
        if (cut == std::string::npos)
            return;
    }
}

// The same keys with the same values, in the same order, exactly.
bool sameContents(const Tree& a, const Tree& b)
{
    // Paths and names compare here by exact bytes, not through sameName, because the check is that
    // the text gives back exactly what was serialized.
    if (a.keys.size() != b.keys.size())
        return false;
    for (size_t i = 0; i < a.keys.size(); ++i) {
        const Key& x = a.keys[i];
        const Key& y = b.keys[i];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (size_t j = 0; j < x.values.size(); ++j) {
            const Value& v = x.values[j];
            const Value& w = y.values[j];
            if (v.name != w.name || v.kind != w.kind || v.text != w.text || v.dword != w.dword)
                return false;
        }
    }
    return true;
}

} // namespace

bool sameName(std::string_view a, std::string_view b)
{
    // Equal bytes match at once, which also covers two empty names.
    if (a == b)
        return true;
    // Lowering ASCII keeps the length, so a difference in length decides at once.
    if (isAscii(a) && isAscii(b)) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (asciiLower(a[i]) != asciiLower(b[i]))
                return false;
        return true;
    }
    return fold(a) == fold(b);
}

Value* Key::findValue(std::string_view name)
{
    for (auto& v : values)
        if (sameName(v.name, name))
            return &v;
    return nullptr;
}

const Value* Key::findValue(std::string_view name) const
{
    // Reuses the non-const search; nothing is changed through the pointer.
    return const_cast<Key*>(this)->findValue(name);
}

Key* Tree::findKey(std::string_view path)
{
    // A linear search for the first section whose path matches in any case.
    for (auto& k : keys)
        if (sameName(k.path, path))
            return &k;
    return nullptr;
}

const Key* Tree::findKey(std::string_view path) const
{
    return const_cast<Tree*>(this)->findKey(path);
}

bool Tree::keyExists(std::string_view path) const
{
    // The empty path is the root, which always exists.
    if (path.empty())
        return true;
    std::string f = fold(path);
    for (const auto& k : keys) {
        std::string fk = fold(k.path);
        // A key also exists when only keys below it have sections: with a lone section A\B, both a
        // and A\b exist.
        if (fk == f || isBelow(fk, f))
            return true;
    }
    return false;
}

Key& Tree::ensureKey(std::string_view path)
{
    // New keys go to the end, so a key's place is the place of its first section. A later
    // ensureKey that grows the vector invalidates the returned reference.
    if (Key* k = findKey(path))
        return *k;
    keys.push_back(Key{std::string(path), {}});
    return keys.back();
}

bool Tree::removeKey(std::string_view path)
{
    // The root cannot be removed.
    if (path.empty() || !keyExists(path))
        return false;
    std::string f = fold(path);
    size_t firstRemoved = keys.size();
    std::vector<Key> kept;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string fk = fold(keys[i].path);
        // firstRemoved becomes the position in kept where the first removed section stood.
        if (fk == f || isBelow(fk, f))
            firstRemoved = std::min(firstRemoved, kept.size());
        else
            kept.push_back(std::move(keys[i]));
    }
    keys = std::move(kept);
    // The parent existed before (perhaps only through this key): keep it.
    std::string parent = parentOf(path);
    // Example: with sections X, A\B and Y, removeKey("A\B") finds that A existed only through A\B.
    // An empty section A goes back where A\B stood, giving X, A, Y. For a top-level key the parent
    // is the root, and nothing is inserted.
    if (!keyExists(parent))
        keys.insert(keys.begin() + std::ptrdiff_t(firstRemoved), Key{parent, {}});
    return true;
}

Tree parse(std::string_view text, const std::string& fileName)
{
    return Parser(text, fileName).run();
}

std::string serialize(const Tree& tree)
{
    // One blank line follows the header and every section. That blank line also ends a continued
    // Other value, which the parser relies on.
    std::string out(kHeader);
    out += "\n\n";
    for (const auto& k : tree.keys) {
        out += '[';
        out += kRoot;
        // The root key is written as the bare [HKEY_CURRENT_USER].
        if (!k.path.empty()) {
            out += '\\';
            out += k.path;
        }
        out += "]\n";
        for (const auto& v : k.values) {
            if (v.name.empty())
                out += '@';
            else
                quote(out, v.name); // a name with a line break is refused by modify()
            out += '=';
            switch (v.kind) {
            case Value::Kind::String:
                // One entry per line: a text with a line break (or another
                // control character) goes as its bytes.
                if (fitsOneLine(v.text))
                    quote(out, v.text);
                else
                    hexText(out, v.text);
                break;
            case Value::Kind::Dword: {
                char buf[16];
                // Always eight lowercase digits: 42 is written as dword:0000002a.
                std::snprintf(buf, sizeof buf, "dword:%08x", unsigned(v.dword));
                out += buf;
                break;
            }
            case Value::Kind::Other:
                // An Other value is written back exactly as read, continuation lines included.
                out += v.text;
                break;
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

Tree load(const std::string& fileName)
{
    std::string text;
    switch (readWholeFile(fileName, text)) {
    case ReadResult::Ok:
        return parse(text, fileName);
    case ReadResult::Missing:
        return {};
    case ReadResult::Failed:
        // A file below something that is no folder cannot exist either.
        if (errno == ENOTDIR)
            return {};
        break;
    case ReadResult::NotRegular:
        throw RegistryError("«" + fileName + "» не является обычным файлом, поэтому настройки из него не читаются. "
                                "Удалите его или укажите другой файл реестра.",
                            "The registry file " + fileName + " is not a regular file; it was not read.");
    case ReadResult::TooLarge:
        throw RegistryError("Файл реестра «" + fileName + "» больше " + TextFileSizeLimitText
                                + " и не читается. Удалите его или укажите другой файл реестра.",
                            "The registry file " + fileName + " is larger than " + std::to_string(TextFileSizeLimit)
                                + " bytes; it was not read.");
    }
    // Reached only by a Failed read other than ENOTDIR; the message reports the current errno.
    throw RegistryError("Файл реестра «" + fileName + "» не удалось прочитать: " + systemErrorText(errno) + ".",
                        "The registry file " + fileName + " cannot be read (" + std::strerror(errno) + ").");
}

void modify(const std::string& fileName, const std::function<bool(Tree&)>& change)
{
    // The folders are made first because the lock file sits beside the registry file.
    makeFolders(folderOfPath(fileName), fileName);

    // The lock lives in a file of its own: the registry file is replaced
    // by a rename on every write, which would drop a lock held on it.
    const UpdateLock lock(fileName + ".lock");
    // Without the lock, two writers could each load the old file and the later rename would drop
    // the earlier change, so a failed lock ends the write.
    if (!lock.held())
        throw systemError("locking", fileName);

    // The file is read again under the lock, so the change applies on top of what other programs
    // wrote.
    Tree tree = load(fileName);
    // A change that returns false writes nothing, and the lock is released as it goes out of
    // scope.
    if (!change(tree))
        return;
    const std::string text = serialize(tree);
    // A change that the file could not give back (a name this format
    // cannot hold) is refused, so the file stays readable: the new text
    // must read back as the same keys and values, one entry per line.
    auto refused = [&](const std::string& why) {
        return RegistryError("Настройка не сохранена: её имя нельзя записать в файл реестра «" + fileName + "».",
                             "The registry file " + fileName + " is not written: " + why + ".");
    };
    Tree back;
    try {
        back = parse(text, fileName);
    } catch (const RegistryError& e) {
        throw refused(std::string("the change would make it unreadable (") + e.what() + ")");
    }
    // Catches text that parses but comes back different. For example, two values whose names
    // differ only in case would be merged into one on reading.
    if (!sameContents(back, tree))
        throw refused("the change would not read back as written");
    // Value names have no hex form, so a name with a control character would break the
    // one-entry-per-line layout even though quoted() reads it back; such a name is refused here.
    for (const Key& k : tree.keys)
        for (const Value& v : k.values)
            if (!fitsOneLine(v.name))
                throw refused("a value name holds a line break or another control character");
    // The lock is still held here, so no other writer can come in between this load and the
    // replacement.
    if (!replaceFile(fileName, text))
        throw systemError("replacing it", fileName);
}

} // namespace plat::regfile
