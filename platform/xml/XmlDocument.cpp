#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <mutex>

#include "platform/core/AtomicFile.h"
#include "platform/core/Codepage.h"
#include "platform/core/Errors.h"
#include "platform/core/Utf8Codec.h"

namespace plat {

namespace {

// Parsed with everything a save must give back; the navigation helpers
// skip what the DOM's view does not count as nodes.
constexpr unsigned ParseOptions = pugi::parse_full | pugi::parse_ws_pcdata | pugi::parse_fragment;
constexpr unsigned SaveOptions = pugi::format_raw | pugi::format_no_declaration;

enum class Encoding { Utf8, Utf16, Cp1251, Other };

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

Encoding classify(const std::string& name)
{
    const std::string n = asciiLower(name);
    if (n.empty() || n == "utf-8" || n == "utf8")
        return Encoding::Utf8;
    if (n == "utf-16" || n == "utf16" || n == "utf-16le" || n == "utf-16be")
        return Encoding::Utf16;
    if (n == "windows-1251" || n == "cp1251" || n == "x-cp1251" || n == "cp-1251")
        return Encoding::Cp1251;
    return Encoding::Other;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool allBlank(std::string_view text)
{
    for (char c : text)
        if (!isBlank(c))
            return false;
    return true;
}

// The encoding named by a declaration at the start of 8-bit text
// (<?xml version="1.0" encoding="windows-1251"?>); empty without one.
std::string declaredEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 5) != "<?xml" || bytes.size() < 6 || !isBlank(bytes[5]))
        return {};
    const size_t end = bytes.find("?>");
    std::string_view decl = bytes.substr(5, end == std::string_view::npos ? std::string_view::npos : end - 5);
    size_t pos = 0;
    while (pos < decl.size()) {
        while (pos < decl.size() && isBlank(decl[pos]))
            ++pos;
        const size_t nameStart = pos;
        while (pos < decl.size() && !isBlank(decl[pos]) && decl[pos] != '=')
            ++pos;
        const std::string_view name = decl.substr(nameStart, pos - nameStart);
        while (pos < decl.size() && isBlank(decl[pos]))
            ++pos;
        if (pos >= decl.size() || decl[pos] != '=')
            return {};
        ++pos;
        while (pos < decl.size() && isBlank(decl[pos]))
            ++pos;
        if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\''))
            return {};
        const char quote = decl[pos++];
        const size_t close = decl.find(quote, pos);
        if (close == std::string_view::npos)
            return {};
        if (name == "encoding")
            return std::string(decl.substr(pos, close - pos));
        pos = close + 1;
    }
    return {};
}

std::string decodeUtf16(std::string_view bytes, bool bigEndian, std::string& error)
{
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](size_t i) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    if (bytes.size() % 2 != 0) {
        error = "the UTF-16 text ends in half a character";
        return {};
    }
    for (size_t i = 0; i < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            error = "the UTF-16 text holds an unpaired surrogate at byte " + std::to_string(i);
            return {};
        }
        detail::appendUtf8(out, cp);
    }
    return out;
}

std::string encodeUtf16(std::string_view utf8, bool bigEndian)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0xFFFD;
        detail::decodeUtf8(utf8, pos, cp);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : m_cd(::iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (ok())
            ::iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; false (badOffset set) at bytes the source
    // encoding does not hold or the target cannot take.
    bool convert(std::string_view in, std::string& out, size_t& badOffset)
    {
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[4096];
        for (;;) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t r = srcLeft > 0 ? ::iconv(m_cd, &src, &srcLeft, &dst, &dstLeft)
                                         : ::iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
            const int err = errno;
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (r != static_cast<size_t>(-1)) {
                if (srcLeft == 0 && dst == buffer)
                    return true;
                continue;
            }
            if (err == E2BIG)
                continue;
            badOffset = in.size() - srcLeft;
            return false;
        }
    }

private:
    iconv_t m_cd;
};

std::string characterReference(char32_t cp)
{
    return "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
}

// The UTF-8 text in an 8-bit encoding, a character the encoding cannot
// hold written as a character reference.
std::string encodeWithReferences(std::string_view utf8, Encoding kind, const std::string& name)
{
    std::string out;
    out.reserve(utf8.size());
    if (kind == Encoding::Cp1251) {
        size_t pos = 0;
        while (pos < utf8.size()) {
            const size_t start = pos;
            char32_t cp = 0;
            if (!detail::decodeUtf8(utf8, pos, cp) || cp < 0x80) {
                out += utf8[start];
                continue;
            }
            // U+0098 would be the byte the code page leaves undefined.
            const std::string one = cp == 0x98 ? std::string("?") : utf8ToCp1251(utf8.substr(start, pos - start));
            out += one == "?" ? characterReference(cp) : one;
        }
        return out;
    }
    Iconv cd(name, "UTF-8");
    if (!cd.ok())
        throw XmlError("XML-документ нельзя сохранить в кодировке «" + name + "», указанной в его объявлении.",
                       "The document cannot be saved in the encoding '" + name + "' that its declaration names.");
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t start = pos;
        char32_t cp = 0;
        detail::decodeUtf8(utf8, pos, cp);
        size_t bad = 0;
        std::string piece;
        if (cd.convert(utf8.substr(start, pos - start), piece, bad))
            out += piece;
        else
            out += characterReference(cp);
    }
    return out;
}

// Line and column (from 1, in characters) of a byte offset of UTF-8 text.
std::string positionOf(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    size_t line = 1, column = 1;
    size_t pos = 0;
    while (pos < offset) {
        char32_t cp = 0;
        if (!detail::decodeUtf8(text, pos, cp))
            cp = 0xFFFD;
        if (cp == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

class StringWriter : public pugi::xml_writer {
public:
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// A character XML 1.0 allows in a document (its production Char).
bool isXmlChar(char32_t cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD)
        || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The first character of UTF-8 text that XML cannot hold, as "U+0001";
// empty when there is none.
std::string firstNonXmlChar(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        if (!detail::decodeUtf8(text, pos, cp) || !isXmlChar(cp)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            return code;
        }
    }
    return {};
}

// External resources are never loaded: a document names no file or
// address that the reader would open. Set on each context of ours, so the
// process's own loader (which other libraries of the process may rely on)
// stays as it is.
xmlParserInputPtr refuseExternalEntity(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

void refuseExternalEntities(xmlParserCtxtPtr context)
{
    context->sax->resolveEntity = refuseExternalEntity;
}

void initialiseConformanceParser()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// An entity reference the DOM would keep as literal text (an entity the
// document type declares): the first one found, or null.
const xmlNode* entityReference(const xmlNode* node)
{
    for (const xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_ENTITY_REF_NODE)
            return n;
        if (n->type == XML_ELEMENT_NODE) {
            for (const xmlAttr* a = n->properties; a; a = a->next)
                if (const xmlNode* found = entityReference(a->children))
                    return found;
        }
        if (n->type != XML_ENTITY_DECL && n->type != XML_DTD_NODE)
            if (const xmlNode* found = entityReference(n->children))
                return found;
    }
    return nullptr;
}

// The conforming parser run over a text without building its tree, for
// the common case of a well-formed document without a document type: the
// same parser and options as the full check below, which is asked
// whenever this pass has any doubt (an error, a document type, an entity
// reference handed on), so that refusals and their reasons come from the
// full check alone. Its context is kept for the next document of the
// thread (a batch of files is read one after another).
class QuickConformanceCheck {
public:
    QuickConformanceCheck(const QuickConformanceCheck&) = delete;
    QuickConformanceCheck& operator=(const QuickConformanceCheck&) = delete;

    static bool passes(std::string_view utf8, int options)
    {
        thread_local QuickConformanceCheck check;
        return check.run(utf8, options);
    }

private:
    QuickConformanceCheck() = default;
    ~QuickConformanceCheck() { drop(); }

    // Names of every document parsed go into the context's dictionary; a
    // context whose dictionary grew past this is made anew.
    static constexpr int DictionaryLimit = 4096;
    // The copy of a text longer than this is let go after its check.
    static constexpr size_t KeptTextLimit = 1 << 20;

    static void doubt(void* context)
    {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
        static_cast<QuickConformanceCheck*>(ctxt->_private)->m_doubt = true;
        xmlStopParser(ctxt);
    }
    static void onSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) { doubt(context); }
    static void onReference(void* context, const xmlChar*) { doubt(context); }

    // A text the parser reads as UTF-8 by its first bytes alone (an XML
    // declaration, or an element's start), which needs no conversion:
    // the text is UTF-8 already. Any other start (and a text holding a
    // NUL, which a string input would end at) is read through the
    // parser's UTF-8 decoder, as the full check reads it.
    static bool opensPlainly(std::string_view utf8)
    {
        if (utf8.size() < 6 || utf8[0] != '<')
            return false;
        const char c = utf8[1];
        return (utf8.substr(0, 5) == "<?xml" && isBlank(utf8[5])) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
            || c == '_';
    }

    void drop()
    {
        if (m_context)
            xmlFreeParserCtxt(m_context);
        m_context = nullptr;
    }

    bool run(std::string_view utf8, int options)
    {
        if (m_context && xmlDictSize(m_context->dict) > DictionaryLimit)
            drop();
        if (!m_context) {
            m_context = xmlNewParserCtxt();
            if (!m_context)
                return false;
            // Nothing is built and nothing is reported: the parser's own
            // checks are all that runs.
            xmlSAXHandler handler;
            std::memset(&handler, 0, sizeof handler);
            handler.initialized = XML_SAX2_MAGIC;
            handler.internalSubset = onSubset;
            handler.externalSubset = onSubset;
            handler.reference = onReference;
            handler.resolveEntity = refuseExternalEntity;
            *m_context->sax = handler;
            m_context->_private = this;
        }
        m_doubt = false;
        if (opensPlainly(utf8) && utf8.find('\0') == std::string_view::npos) {
            // What xmlCtxtReadMemory does without an encoding, with the
            // text read where it lies (the parser's string input, which
            // has no input buffer to grow at each step near its end).
            xmlCtxtReset(m_context);
            m_text.assign(utf8);
            xmlParserInputPtr input =
                xmlNewStringInputStream(m_context, reinterpret_cast<const xmlChar*>(m_text.c_str()));
            if (!input) {
                drop();
                return false;
            }
            inputPush(m_context, input);
            xmlCtxtUseOptions(m_context, options);
            xmlParseDocument(m_context);
        } else {
            xmlCtxtReadMemory(m_context, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", options);
        }
        const bool wellFormed = m_context->wellFormed && !m_doubt;
        // A context stopped or failed in the middle of a document is not
        // used again; nor is the copy of a large text kept.
        if (!wellFormed || m_text.size() > KeptTextLimit) {
            drop();
            std::string().swap(m_text);
        }
        return wellFormed;
    }

    xmlParserCtxtPtr m_context = nullptr;
    bool m_doubt = false;
    // The text the context's string input reads (kept until the context
    // is reset for the next document).
    std::string m_text;
};

// What makes the UTF-8 text not well-formed XML 1.0 in a conforming
// parser (libxml2, no network, no external entities, nothing
// substituted); empty for a well-formed document.
std::string conformanceProblem(std::string_view utf8)
{
    initialiseConformanceParser();
    if (utf8.size() > static_cast<size_t>(INT32_MAX))
        return "it is too large";
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
    if (QuickConformanceCheck::passes(utf8, options))
        return {};
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        throw std::bad_alloc();
    refuseExternalEntities(context);
    xmlDocPtr doc = xmlCtxtReadMemory(context, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", options);
    std::string problem;
    if (!doc || !context->wellFormed) {
        const xmlError* error = xmlCtxtGetLastError(context);
        std::string message = error && error->message ? error->message : "the document is not well-formed";
        while (!message.empty() && isBlank(message.back()))
            message.pop_back();
        problem = message;
        if (error && error->line > 0)
            problem += " at line " + std::to_string(error->line) + ", column " + std::to_string(error->int2);
    } else if (const xmlNode* ref = entityReference(doc->children)) {
        problem = std::string("it refers to the entity '&") + reinterpret_cast<const char*>(ref->name)
            + ";', which this program does not expand";
    }
    if (doc)
        xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    return problem;
}

// The first name of an element, attribute or instruction that the 8-bit
// encoding cannot hold (a name has no character references); empty when
// there is none.
std::string nameOutsideEncoding(pugi::xml_node node, Encoding kind, const std::string& encoding)
{
    auto outside = [&](const char* name) {
        const std::string_view text(name);
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        return !ascii && encodeWithReferences(text, kind, encoding).find('&') != std::string::npos;
    };
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (outside(n.name()))
            return n.name();
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            if (outside(a.name()))
                return a.name();
        if (std::string bad = nameOutsideEncoding(n, kind, encoding); !bad.empty())
            return bad;
    }
    return {};
}

// The first name, value or text of the DOM that XML cannot hold.
std::string nonXmlCharInTree(pugi::xml_node node)
{
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        std::string bad = firstNonXmlChar(n.name());
        if (bad.empty())
            bad = firstNonXmlChar(n.value());
        for (pugi::xml_attribute a = n.first_attribute(); a && bad.empty(); a = a.next_attribute()) {
            bad = firstNonXmlChar(a.name());
            if (bad.empty())
                bad = firstNonXmlChar(a.value());
        }
        if (bad.empty())
            bad = nonXmlCharInTree(n);
        if (!bad.empty())
            return bad;
    }
    return {};
}

std::string displayPath(const std::string& path)
{
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(std::filesystem::u8path(path), ec);
    return ec ? path : absolute.lexically_normal().string();
}

} // namespace

void XmlDocument::clear()
{
    m_doc.reset();
    m_form = Form::Utf8;
    m_bom = false;
}

pugi::xml_node XmlDocument::documentElement() const
{
    return m_doc.document_element();
}

void XmlDocument::parse(std::string_view utf8, const std::string* path)
{
    const pugi::xml_parse_result result =
        m_doc.load_buffer(utf8.data(), utf8.size(), ParseOptions, pugi::encoding_utf8);
    std::string problem;
    if (!result) {
        problem = std::string(result.description()) + " at " + positionOf(utf8, static_cast<size_t>(result.offset));
    } else {
        int roots = 0;
        for (pugi::xml_node n : m_doc.children()) {
            if (n.type() == pugi::node_element)
                ++roots;
            else if ((n.type() == pugi::node_pcdata && !allBlank(n.value())) || n.type() == pugi::node_cdata)
                problem = "it holds text outside its root element";
        }
        if (roots == 0)
            problem = "it holds no root element";
        else if (roots > 1)
            problem = "it holds more than one root element";
    }
    // What the DOM's own reader lets through a conforming parser decides.
    if (problem.empty())
        problem = conformanceProblem(utf8);
    if (!problem.empty()) {
        clear();
        const std::string source = path ? "The XML file '" + displayPath(*path) + "'" : std::string("The XML text");
        const std::string operatorSource = path ? "XML-файл «" + displayPath(*path) + "»" : std::string("XML-текст");
        throw XmlError(operatorSource + " повреждён или не является XML-документом. Подробности записаны в файл "
                           "Error.log.",
                       source + " is not well-formed XML: " + problem + ".");
    }
}

void XmlDocument::loadFromText(std::string_view utf8)
{
    clear();
    if (!isValidUtf8(utf8))
        throw XmlError("XML-текст повреждён: он не в кодировке UTF-8.", "The XML text is not valid UTF-8.");
    parse(utf8, nullptr);
}

void XmlDocument::load(const std::string& path)
{
    clear();
    // The names a refusal gives, made only for one.
    auto shown = [&] { return displayPath(path); };
    auto where = [&] { return "The XML file '" + shown() + "'"; };
    auto file = [&] { return "XML-файл «" + shown() + "»"; };
    std::string bytes;
    switch (readWholeFile(path, bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Missing: throw XmlError(file() + " не найден.", where() + " does not exist.");
    case ReadResult::Failed: {
        const int err = errno;
        throw XmlError(file() + " не удалось прочитать: " + systemErrorText(err) + ".",
                       where() + " cannot be read: " + std::strerror(err) + ".");
    }
    case ReadResult::NotRegular:
        throw XmlError("«" + shown() + "» не является обычным файлом, поэтому XML-документ из него не читается.",
                       where() + " is not a regular file (a folder, device, pipe or socket); it was not read.");
    case ReadResult::TooLarge:
        throw XmlError(file() + " больше " + TextFileSizeLimitText + " и не читается: это не документ, который ожидает "
                           "программа.",
                       where() + " is larger than " + std::to_string(TextFileSizeLimit) + " bytes; it was not read.");
    }

    std::string_view body(bytes);
    std::string text;
    std::string error;
    bool decoded = false;   // the text is known to be UTF-8
    auto starts = [&](std::string_view prefix) { return body.substr(0, prefix.size()) == prefix; };
    if (starts("\xEF\xBB\xBF")) {
        m_bom = true;
        body.remove_prefix(3);
        text = std::string(body);
    } else if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        m_bom = true;
        m_form = body[0] == '\xFE' ? Form::Utf16BE : Form::Utf16LE;
        body.remove_prefix(2);
        text = decodeUtf16(body, m_form == Form::Utf16BE, error);
    } else if (starts(std::string_view("<\0", 2)) || starts(std::string_view("\0<", 2))) {
        m_form = body[0] == '\0' ? Form::Utf16BE : Form::Utf16LE;
        text = decodeUtf16(body, m_form == Form::Utf16BE, error);
    } else {
        const std::string name = declaredEncoding(body);
        switch (classify(name)) {
        case Encoding::Utf8:
            text = std::string(body);
            break;
        case Encoding::Cp1251:
            // Every byte but 0x98, which the code page leaves undefined
            // (conforming readers refuse it), has a character: the text is
            // UTF-8 by construction.
            if (const size_t bad = body.find('\x98'); bad != std::string_view::npos) {
                error = "byte " + std::to_string(bad) + " is not a character of the encoding '" + name + "'";
                break;
            }
            text = cp1251ToUtf8(body);
            decoded = true;
            break;
        case Encoding::Utf16:
            error = "it declares the encoding '" + name + "' but is written in an 8-bit encoding";
            break;
        case Encoding::Other: {
            Iconv cd("UTF-8", name);
            if (!cd.ok()) {
                error = "its declaration names the encoding '" + name + "', which is not supported";
                break;
            }
            size_t bad = 0;
            if (!cd.convert(body, text, bad))
                error = "byte " + std::to_string(bad) + " is not a character of the encoding '" + name + "'";
            break;
        }
        }
    }
    if (error.empty() && !decoded && !isValidUtf8(text)) {
        size_t pos = 0;
        char32_t cp = 0;
        while (pos < text.size()) {
            const size_t start = pos;
            if (!detail::decodeUtf8(text, pos, cp)) {
                pos = start;
                break;
            }
        }
        error = "byte " + std::to_string(pos + (m_bom ? 3 : 0)) + " is not UTF-8 text (the encoding it declares)";
    }
    if (!error.empty()) {
        clear();
        throw XmlError(file() + " не читается: его текст не соответствует кодировке, указанной в документе. "
                           "Подробности записаны в файл Error.log.",
                       where() + " cannot be read: " + error + ".");
    }
    parse(text, &path);
}

std::string XmlDocument::saveEncoding() const
{
    for (pugi::xml_node n : m_doc.children())
        if (n.type() == pugi::node_declaration)
            if (pugi::xml_attribute a = n.attribute("encoding"))
                return a.value();
    return m_form == Form::Utf8 ? "UTF-8" : "UTF-16";
}

std::string XmlDocument::saveToBytes() const
{
    if (!isActive())
        throw XmlError("Нет загруженного XML-документа, сохранять нечего.",
                       "No XML document is loaded, so there is nothing to save.");
    // A document that a conforming parser would refuse is never written.
    if (const std::string bad = nonXmlCharInTree(m_doc); !bad.empty())
        throw XmlError("XML-документ не сохранён: в его данных есть символ " + bad + ", недопустимый в XML. "
                           "Исправьте исходные данные.",
                       "The document holds the character " + bad + ", which XML does not allow; it was not saved.");
    StringWriter writer;
    m_doc.save(writer, "\t", SaveOptions, pugi::encoding_utf8);
    const std::string name = saveEncoding();
    switch (classify(name)) {
    case Encoding::Utf8:
        return (m_bom ? std::string("\xEF\xBB\xBF") : std::string()) + writer.text;
    case Encoding::Utf16: {
        const std::string n = asciiLower(name);
        const bool bigEndian = n == "utf-16be" || (n != "utf-16le" && m_form == Form::Utf16BE);
        const bool bom = m_bom || (n != "utf-16le" && n != "utf-16be");
        return (bom ? std::string(bigEndian ? "\xFE\xFF" : "\xFF\xFE") : std::string())
               + encodeUtf16(writer.text, bigEndian);
    }
    case Encoding::Cp1251:
    case Encoding::Other:
        break;
    }
    // A character the encoding cannot hold is written as a reference, which
    // a name cannot carry: such a document is not written.
    const Encoding kind = classify(name);
    if (const std::string bad = nameOutsideEncoding(m_doc, kind, name); !bad.empty())
        throw XmlError("XML-документ не сохранён: имя «" + bad + "» нельзя записать в кодировке «" + name
                           + "», указанной в его объявлении.",
                       "The document cannot be saved in the encoding '" + name + "' that its declaration names: the name '"
                           + bad + "' holds a character the encoding cannot hold.");
    return encodeWithReferences(writer.text, kind, name);
}

void XmlDocument::save(const std::string& path) const
{
    std::string bytes;
    try {
        bytes = saveToBytes();
    } catch (const XmlError& e) {
        throw XmlError("XML-файл «" + displayPath(path) + "» не записан. " + e.operatorText(),
                       "The XML file '" + displayPath(path) + "' is not written: " + e.what());
    }
    if (!replaceFile(path, bytes))
        throw XmlError("XML-файл «" + displayPath(path) + "» не удалось записать: " + systemErrorText(errno) + ".",
                       "The XML file '" + displayPath(path) + "' cannot be written: " + std::strerror(errno) + ".");
}

pugi::xml_node firstChildNode(pugi::xml_node node)
{
    for (pugi::xml_node child : node.children()) {
        switch (child.type()) {
        case pugi::node_element:
        case pugi::node_cdata:
            return child;
        case pugi::node_pcdata:
            if (!allBlank(child.value()))
                return child;
            break;
        default:
            break;
        }
    }
    return {};
}

pugi::xml_node childElement(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element && name == child.name())
            return child;
    return {};
}

pugi::xml_node childElement(pugi::xml_node node, const char* name)
{
    // pugixml's own search gives the first child of that name of any kind
    // (an instruction has a name too); only an element counts.
    const pugi::xml_node found = node.child(name);
    if (!found || found.type() == pugi::node_element)
        return found;
    return childElement(node, std::string_view(name));
}

std::string nodeText(pugi::xml_node node)
{
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        return node.value();
    std::string text;
    bool hasCdata = false;
    for (pugi::xml_node child : node.children()) {
        switch (child.type()) {
        case pugi::node_element:
            throw XmlError(std::string("Элемент «") + node.name() + "» XML-документа содержит элементы там, где "
                               "ожидается текст.",
                           std::string("The element '") + node.name() + "' holds elements where a text is expected.");
        case pugi::node_cdata:
            hasCdata = true;
            [[fallthrough]];
        case pugi::node_pcdata:
            text += child.value();
            break;
        default:
            break;
        }
    }
    return !hasCdata && allBlank(text) ? std::string() : text;
}

std::optional<std::string> attributeValue(pugi::xml_node element, std::string_view name)
{
    for (pugi::xml_attribute a : element.attributes())
        if (name == a.name())
            return std::string(a.value());
    return std::nullopt;
}

void setAttributeValue(pugi::xml_node element, std::string_view name, std::string_view value)
{
    const std::string n(name);
    if (const std::string bad = firstNonXmlChar(value); !bad.empty())
        throw XmlError("Значение «" + n + "» не сохранено: в нём есть символ " + bad + ", недопустимый в XML.",
                       "The attribute '" + n + "' cannot be set on the element '" + element.name() + "': the value holds "
                           + bad + ", which XML does not allow.");
    pugi::xml_attribute a = element.attribute(n.c_str());
    if (!a)
        a = element.append_attribute(n.c_str());
    if (!a || !a.set_value(std::string(value).c_str()))
        throw XmlError("Значение «" + n + "» не сохранено в XML-документе.",
                       "The attribute '" + n + "' cannot be set on the element '" + element.name() + "'.");
}

} // namespace plat
