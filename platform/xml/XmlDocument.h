#pragma once
// XML documents on pugixml, in the role of the class library's XML
// document over a DOM: loaded from a file or a text, read and changed
// through pugixml's nodes, saved whole.
//
// Encodings: a file is decoded by its byte-order mark, or else by the
// encoding its declaration names (UTF-8 when it names none); in memory
// every text is UTF-8. A save writes the encoding the document's
// declaration names at that moment (UTF-8 without one, or UTF-16 when the
// document was read from UTF-16), with the byte-order mark the file had;
// a character the encoding cannot hold is written as a character
// reference (&#1234;).
//
// What a save keeps: the whole document as parsed, comments, processing
// instructions, the document type and the whitespace between elements
// included, so that a file that is loaded, changed and saved differs only
// in the changes.
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/core/Errors.h"

namespace plat {

// A document that cannot be read, parsed or written; a navigation step
// that finds no node.
class XmlError : public Error {
public:
    using Error::Error;
};

class XmlDocument {
public:
    XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the content with the file's. On failure (missing or
    // unreadable file, unknown encoding, bytes that are not text of the
    // encoding, a document that is not well-formed) the document is left
    // empty and XmlError names the file and the cause.
    void load(const std::string& path);
    // The same from a text in memory (UTF-8 whatever its declaration says;
    // the declaration names the encoding of a later save). XmlError names
    // the cause.
    void loadFromText(std::string_view utf8);
    // Empties the document.
    void clear();

    // Writes the whole document to the file, replacing it atomically: on
    // failure XmlError names the file and the cause, and the file keeps
    // its old content. A document without a root element is not saved.
    void save(const std::string& path) const;
    // The bytes save() writes.
    std::string saveToBytes() const;

    // A document holds a root element after a successful load.
    bool isActive() const { return static_cast<bool>(documentElement()); }
    pugi::xml_node documentElement() const;
    pugi::xml_document& dom() { return m_doc; }
    const pugi::xml_document& dom() const { return m_doc; }

    // The encoding a save would write, as the declaration names it
    // ("windows-1251", "UTF-8", ...).
    std::string saveEncoding() const;

private:
    // How the text of the source was laid out, so a save writes it back alike.
    enum class Form { Utf8, Utf16LE, Utf16BE };

    // Parses the UTF-8 text of the file at path (null: a text in memory).
    void parse(std::string_view utf8, const std::string* path);

    pugi::xml_document m_doc;
    Form m_form = Form::Utf8;
    bool m_bom = false;
};

// Navigation in the DOM's view of a document: comments, processing
// instructions and whitespace between elements are not nodes.

// The first child node: an element, a text or a CDATA section (null when
// the node has none).
pugi::xml_node firstChildNode(pugi::xml_node node);
// The first child element of that name (names as written, prefix
// included); null when there is none. A name given as a C string is
// looked up by pugixml's own search.
pugi::xml_node childElement(pugi::xml_node node, std::string_view name);
pugi::xml_node childElement(pugi::xml_node node, const char* name);
// The text an element holds: its text and CDATA content as written (a
// text of blanks only counts as none); empty for a null node or one
// without content. XmlError when the element holds elements.
std::string nodeText(pugi::xml_node node);
// An attribute's value; nothing when the element has no such attribute.
std::optional<std::string> attributeValue(pugi::xml_node element, std::string_view name);
// Sets the attribute, adding it after the others when it is missing.
void setAttributeValue(pugi::xml_node element, std::string_view name, std::string_view value);

} // namespace plat
