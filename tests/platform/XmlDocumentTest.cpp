// XML documents: decoding by byte-order mark and declaration, saving in
// the declared encoding with everything else kept, errors that name the
// file and the cause, and the DOM's view of child nodes and texts.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "TempFolder.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Codepage.h"
#include "platform/xml/XmlDocument.h"

using plat::XmlDocument;
using plat::XmlError;

namespace {

// Each test gets its own temporary folder. Files are written and read in binary mode, so the bytes
// on disk are exactly those the cases give.
class XmlDocumentTest : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(m_dir.file(name), std::ios::binary);
        out << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(m_dir.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string path(const std::string& name) const { return m_dir.file(name); }

    testsupport::TempFolder m_dir{"sonaris-xml"};
};

// Converts UTF-8 to UTF-16 code units through QString and emits each unit as two bytes, the high
// byte first when bigEndian. 'a', unit 0x0061, becomes 0x00 0x61 big-endian and 0x61 0x00
// little-endian. No byte-order mark is added; callers prepend one where a case needs it.
std::string utf16(const std::string& utf8, bool bigEndian)
{
    // Every character of the tests lies below U+10000.
    std::u16string units = QString::fromStdString(utf8).toStdU16String();
    std::string out;
    for (char16_t u : units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// KOI8-R of the four letters "Пётр" (iconv's table).
const std::string Koi8Petr = "\xF0\xA3\xD4\xD2";

// libxml2's loader of external resources as the process had it before any
// test ran (taken while the program starts).
const xmlExternalEntityLoader LoaderAtStart = xmlGetExternalEntityLoader();

// A loader another library of the process might set: it counts the
// resources asked of it and reads them as libxml2 would.
int countedLoads = 0;
// Counts the request, then hands it to the loader the process started with, so a parse that uses
// this loader still gets its resource.
xmlParserInputPtr countingLoader(const char* url, const char* id, xmlParserCtxtPtr context)
{
    ++countedLoads;
    return LoaderAtStart(url, id, context);
}

// Sets the process's loader for a scope and puts back what was there.
class ProcessLoader {
public:
    // Keeps the loader in force before setting the new one, and the destructor restores it;
    // copying is deleted so the restore happens exactly once.
    explicit ProcessLoader(xmlExternalEntityLoader loader) : m_before(xmlGetExternalEntityLoader())
    {
        xmlSetExternalEntityLoader(loader);
    }
    ~ProcessLoader() { xmlSetExternalEntityLoader(m_before); }
    ProcessLoader(const ProcessLoader&) = delete;
    ProcessLoader& operator=(const ProcessLoader&) = delete;

private:
    xmlExternalEntityLoader m_before;
};

} // namespace

TEST_F(XmlDocumentTest, DecodesByMarkOrDeclaration)
{
    const std::string name = "Пётр";
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The same name must come back as UTF-8 whatever bytes encode it: named in the declaration,
    // marked with a byte-order mark, or as UTF-16LE with no mark at all.
    const Case cases[] = {
        {"UTF-8 without declaration", "<a n=\"" + name + "\"/>"},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a n=\"" + name + "\"/>"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a n=\"" + name + "\"/>"},
        {"Windows-1251 declared", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a n=\"" + plat::utf8ToCp1251(name) + "\"/>"},
        {"Windows-1251 in single quotes, other case",
         "<?xml version='1.0' encoding='WINDOWS-1251' standalone='yes'?><a n=\"" + plat::utf8ToCp1251(name) + "\"/>"},
        {"KOI8-R declared", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a n=\"" + Koi8Petr + "\"/>"},
        {"UTF-16LE with a mark", "\xFF\xFE" + utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a n=\"" + name + "\"/>", false)},
        {"UTF-16BE with a mark", "\xFE\xFF" + utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a n=\"" + name + "\"/>", true)},
        {"UTF-16LE without a mark", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a n=\"" + name + "\"/>", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("in.xml", c.bytes);
        XmlDocument doc;
        doc.load(path("in.xml"));
        // ASSERT ends the test at the first document that fails to load, because the element
        // checks below need a loaded one.
        ASSERT_TRUE(doc.isActive());
        EXPECT_EQ(std::string(doc.documentElement().name()), "a");
        // value_or("(none)") turns a missing attribute into a visible mismatch rather than an
        // empty value.
        EXPECT_EQ(plat::attributeValue(doc.documentElement(), "n").value_or("(none)"), name);
    }
}

TEST_F(XmlDocumentTest, UnchangedDocumentSavesAsItWasRead)
{
    // Comments, processing instructions, the document type, whitespace,
    // CDATA, entities and the mark come back byte for byte.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"%ENC%\"?>\n"
        "<!DOCTYPE config>\n"
        "<!-- настройки обмена -->\n"
        "<config input=\"/data/Входящие/\" other=\"a &amp; b\">\n"
        "  <?app keep?>\n"
        "  <item>Иванов &lt;И&gt;</item>\n"
        "  <code><![CDATA[x < y]]></code>\n"
        "</config>\n";
    // Swaps the five-character %ENC% placeholder for the encoding's name, so each declaration
    // names the encoding its bytes are in.
    auto with = [&](const std::string& enc) {
        std::string s = body;
        s.replace(s.find("%ENC%"), 5, enc);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The Windows-1251 case converts the whole text, declaration included; the UTF-16 cases put
    // their mark before the converted text.
    const Case cases[] = {
        {"UTF-8", with("UTF-8")},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + with("UTF-8")},
        {"Windows-1251", plat::utf8ToCp1251(with("windows-1251"))},
        {"UTF-16LE", "\xFF\xFE" + utf16(with("UTF-16"), false)},
        {"UTF-16BE", "\xFE\xFF" + utf16(with("UTF-16"), true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("in.xml", c.bytes);
        XmlDocument doc;
        doc.load(path("in.xml"));
        doc.save(path("out.xml"));
        EXPECT_EQ(read("out.xml"), c.bytes);
    }
}

TEST_F(XmlDocumentTest, ChangedAttributeIsWrittenInTheDeclaredEncoding)
{
    // The file is in Windows-1251 and is saved over itself, so the expected bytes go through the
    // same conversion.
    write("in.xml", plat::utf8ToCp1251("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r input=\"старое\"><x/></r>"));
    XmlDocument doc;
    doc.load(path("in.xml"));
    // "中" has no Windows-1251 form; the quote and the ampersand are escaped.
    plat::setAttributeValue(doc.documentElement(), "input", "Новое \"中\" & 1");
    // An empty value is still written, as sysguid="" after the attributes already there.
    plat::setAttributeValue(doc.documentElement(), "sysguid", "");
    doc.save(path("in.xml"));
    EXPECT_EQ(read("in.xml"),
              plat::utf8ToCp1251("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                                 "<r input=\"Новое &quot;&#20013;&quot; &amp; 1\" sysguid=\"\"><x/></r>"));

    XmlDocument again;
    again.load(path("in.xml"));
    // Reading the saved file back turns the references into the original characters again.
    EXPECT_EQ(plat::attributeValue(again.documentElement(), "input").value_or("(none)"), "Новое \"中\" & 1");
    EXPECT_EQ(plat::attributeValue(again.documentElement(), "sysguid").value_or("(none)"), "");
}

TEST_F(XmlDocumentTest, TextInMemorySavesInTheEncodingItsDeclarationNames)
{
    XmlDocument doc;
    doc.loadFromText("<?xml version='1.0' encoding='windows-1251'?> <MAIN/>");
    doc.documentElement().append_child("TITLE").text().set("Ожирение");
    // A document loaded from text saves in the encoding its declaration names, reported in the
    // spelling the declaration uses.
    EXPECT_EQ(doc.saveEncoding(), "windows-1251");
    EXPECT_EQ(doc.saveToBytes(),
              plat::utf8ToCp1251("<?xml version=\"1.0\" encoding=\"windows-1251\"?> <MAIN><TITLE>Ожирение</TITLE></MAIN>"));

    // U+0098 is no character of Windows-1251 (its byte is undefined): it
    // goes as a character reference and reads back as itself.
    doc.documentElement().child("TITLE").text().set("А\u0098Б");
    const std::string bytes = doc.saveToBytes();
    // 0x98 is 152 in decimal, hence the reference &#152; between the two converted letters.
    EXPECT_EQ(bytes.find('\x98'), std::string::npos);
    EXPECT_NE(bytes.find("\xC0&#152;\xC1"), std::string::npos);
    write("c1.xml", bytes);
    XmlDocument back;
    back.load(path("c1.xml"));
    EXPECT_EQ(std::string(back.documentElement().child("TITLE").text().get()), "А\u0098Б");

    // Loading new text into the same document replaces the old content, and the saved bytes follow
    // the new declaration.
    doc.loadFromText("<?xml version='1.0' encoding='KOI8-R'?><a>Пётр</a>");
    EXPECT_EQ(doc.saveToBytes(), "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a>" + Koi8Petr + "</a>");
}

TEST_F(XmlDocumentTest, ReadErrorsNameTheFileAndTheCauseAndLeaveTheDocumentEmpty)
{
    struct Case {
        const char* what;
        std::string bytes;   // empty name: the file is not written
        std::string cause;
    };
    const Case cases[] = {
        {"missing", "", "does not exist"},
        {"not XML", "это не XML", "is not well-formed XML: it holds no root element"},
        {"empty", "", "holds no root element"},
        {"unclosed element", "<a>\n  <b>\n</a>", "line 3, column"},
        {"two roots", "<a/><b/>", "more than one root element"},
        {"text after the root", "<a/>tail", "text outside its root element"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><a/>", "encoding 'x-no-such', which is not supported"},
        {"bytes that are not UTF-8", "<a>\xC8\xE2\xE0\xED</a>", "byte 3 is not UTF-8 text"},
        {"bytes that are not ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>\xC8</a>", "is not a character of the encoding 'US-ASCII'"},
        // The one byte Windows-1251 leaves undefined, as conforming readers have it.
        {"byte 0x98 of Windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xC8\x98</a>",
         "byte 49 is not a character of the encoding 'windows-1251'"},
        {"UTF-16 declared in 8-bit text", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", "declares the encoding 'UTF-16'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what) + ".xml";
        // "missing" is the one case whose file is not written.
        if (std::string(c.what) != "missing")
            write(name, c.bytes);
        XmlDocument doc;
        // The document starts active, so isActive being false afterwards shows that a failed load
        // also drops what was loaded before.
        doc.loadFromText("<old/>");
        try {
            doc.load(path(name));
            ADD_FAILURE() << "no error";
        } catch (const XmlError& e) {
            const std::string message = e.what();
            // The message must hold the path in single quotes, as it was given to load.
            EXPECT_NE(message.find("'" + path(name) + "'"), std::string::npos) << message;
            EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        }
        EXPECT_FALSE(doc.isActive());
    }

    XmlDocument folder;
    // Loading a folder also throws XmlError.
    EXPECT_THROW(folder.load(m_dir.path()), XmlError);
}

TEST_F(XmlDocumentTest, RelativeNamesAreReportedWithTheFolderLookedIn)
{
    const std::string cwd = std::filesystem::current_path().string();
    // Load gets a relative name while the current folder is the test's; the message must carry the
    // full path.
    ASSERT_EQ(::chdir(m_dir.path().c_str()), 0);
    XmlDocument doc;
    std::string message;
    try {
        doc.load("velmar.exe.con");
    } catch (const XmlError& e) {
        message = e.what();
    }
    // The current folder is restored before any expectation runs, because the catch keeps the
    // message instead of letting the exception end the test first.
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_EQ(message, "The XML file '" + path("velmar.exe.con") + "' does not exist.");
}

TEST_F(XmlDocumentTest, SaveFailuresKeepTheOldFile)
{
    XmlDocument empty;
    // A document that was never loaded has nothing to save; the save throws and creates no file.
    EXPECT_THROW(empty.save(path("none.xml")), XmlError);
    EXPECT_FALSE(std::filesystem::exists(path("none.xml")));

    XmlDocument doc;
    doc.loadFromText("<a/>");
    ASSERT_TRUE(std::filesystem::create_directory(path("folder.xml")));
    write("readonly.xml", "<old/>");
    ASSERT_EQ(::chmod(path("readonly.xml").c_str(), 0444), 0);
    const bool root = ::geteuid() == 0;
    // A missing folder, a folder at the file's place and a read-only file must each make the save
    // fail.
    for (const std::string& target : {path("missing/a.xml"), path("folder.xml"), path("readonly.xml")}) {
        if (root && target == path("readonly.xml"))
            continue;   // the superuser writes anyway
        SCOPED_TRACE(target);
        try {
            doc.save(target);
            ADD_FAILURE() << "no error";
        } catch (const XmlError& e) {
            // rfind from position 0 matches only at the start, so this checks that the message
            // begins with the quoted target and "cannot be written: ".
            EXPECT_EQ(std::string(e.what()).rfind("The XML file '" + target + "' cannot be written: ", 0), 0u) << e.what();
        }
    }
    // The read-only file still holds its old content after the failed save.
    EXPECT_EQ(read("readonly.xml"), "<old/>");
}

TEST_F(XmlDocumentTest, FirstChildNodeSkipsWhatTheDomDoesNotCount)
{
    struct Case {
        const char* xml;
        const char* first;   // name of the element, "#text" for a text, "" for none
    };
    // A comment, an instruction and whitespace-only text are passed over. Text and CDATA both
    // count as "#text", and a root with only whitespace or no children gives no node.
    const Case cases[] = {
        {"<r>\n  <!-- c --> <?pi x?>\n  <a/><b/></r>", "a"},
        {"<r>text<a/></r>", "#text"},
        {"<r><![CDATA[c]]><a/></r>", "#text"},
        {"<r>   </r>", ""},
        {"<r/>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        XmlDocument doc;
        doc.loadFromText(c.xml);
        pugi::xml_node first = plat::firstChildNode(doc.documentElement());
        std::string got = !first ? "" : first.type() == pugi::node_element ? first.name() : "#text";
        EXPECT_EQ(got, c.first);
    }
    // A null node passed in gives a null node back.
    EXPECT_FALSE(plat::firstChildNode(pugi::xml_node()));
}

TEST_F(XmlDocumentTest, ChildElementAndNodeText)
{
    XmlDocument doc;
    doc.loadFromText("<r>"
                     "<!-- first --><a> 10 </a><a>second</a>"
                     "<b>x &amp; y &#1046;</b>"
                     "<c><![CDATA[<raw>]]></c>"
                     "<d>   </d><e/>"
                     "<f>Ива<!-- split -->нов</f>"
                     "<g><h>inner</h></g>"
                     "<ns:i xmlns:ns=\"urn:x\">p</ns:i>"
                     "</r>");
    pugi::xml_node r = doc.documentElement();
    struct Case {
        const char* name;
        const char* text;
    };
    // nodeText joins the text around a comment, so f gives one word, and it resolves entity and
    // character references. A missing child and an empty one both give "". childElement matches
    // the qualified name: "ns:i" finds the element, "i" does not.
    const Case cases[] = {
        {"a", " 10 "}, {"b", "x & y Ж"}, {"c", "<raw>"}, {"d", ""}, {"e", ""}, {"f", "Иванов"},
        {"missing", ""}, {"ns:i", "p"}, {"i", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::nodeText(plat::childElement(r, c.name)), c.text);
    }
    // g holds a child element rather than plain text, and nodeText throws for it.
    EXPECT_THROW(plat::nodeText(plat::childElement(r, "g")), XmlError);
    // A missing attribute is std::nullopt, which sets it apart from an empty value.
    EXPECT_EQ(plat::attributeValue(r, "none"), std::nullopt);
}

// A name looked up as a C string or as a view finds the same element;
// an instruction or a declaration of that name is no element.
TEST_F(XmlDocumentTest, ChildElementPassesOverWhatIsNoElement)
{
    XmlDocument doc;
    doc.loadFromText("<r><?a instruction?><?b instruction?><a>1</a><!-- b --><b>2</b><c/></r>");
    const pugi::xml_node r = doc.documentElement();
    struct Case {
        const char* name;
        const char* text;   // null: no element
    };
    // The instructions named a and b come before the elements of those names and must be passed
    // over; "xml" matches nothing.
    const Case cases[] = {{"a", "1"}, {"b", "2"}, {"c", ""}, {"d", nullptr}, {"xml", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pugi::xml_node byString = plat::childElement(r, c.name);
        // The C-string and string_view overloads must find the same node.
        EXPECT_EQ(byString, plat::childElement(r, std::string_view(c.name)));
        EXPECT_EQ(static_cast<bool>(byString), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(byString.type(), pugi::node_element);
            EXPECT_EQ(plat::nodeText(byString), c.text);
        }
    }
}

// What the reader accepts is well-formed XML 1.0: a document a conforming
// parser refuses stops with an error naming the file, and nothing that is
// not an XML character reaches the document.
TEST_F(XmlDocumentTest, OnlyWellFormedXml10IsRead)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const Case refused[] = {
        {"duplicate attribute", "<a x=\"1\" x=\"2\"/>"},
        {"< in an attribute value", "<a x=\"1<2\"/>"},
        {"-- in a comment", "<a><!-- one -- two --></a>"},
        {"declaration after the root", "<a/>\n<?xml version=\"1.0\"?>"},
        {"declaration after a comment", "<!-- c --><?xml version=\"1.0\"?><a/>"},
        {"reference to character 0", "<a>Ив&#0;ан</a>"},
        {"reference to a control character", "<a><UGUID>6F96&#1;19FF</UGUID></a>"},
        {"reference to a surrogate", "<a>&#xD800;</a>"},
        {"reference beyond U+10FFFF", "<a>&#x110000;</a>"},
        {"reference to U+FFFE", "<a>&#xFFFE;</a>"},
        {"raw control character", "<a>6F96\x01" "19FF</a>"},
        {"raw U+FFFE", "<a>\xEF\xBF\xBE</a>"},
        {"control character in an attribute", "<settings output=\"/srv/&#1;out/\"/>"},
        {"undeclared entity", "<a>&nbsp;</a>"},
        {"entity the document type declares", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>"},
    };
    // Each refused text is read twice: from a file, where the English message and the operator
    // text must both name the file, and from memory, where it must throw. Either way the document
    // stays inactive.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        write("v.xml", c.text);
        XmlDocument doc;
        try {
            doc.load(path("v.xml"));
            ADD_FAILURE() << "read as well-formed";
        } catch (const XmlError& e) {
            EXPECT_NE(std::string(e.what()).find("'" + path("v.xml") + "' is not well-formed XML"), std::string::npos)
                << e.what();
            EXPECT_NE(e.operatorText().find("«" + path("v.xml") + "»"), std::string::npos) << e.operatorText();
        }
        EXPECT_FALSE(doc.isActive());
        EXPECT_THROW(doc.loadFromText(c.text), XmlError);
    }

    // Text a conforming parser accepts: a document type that declares no entity, the five
    // predefined entities, references up to U+10FFFF and the tab, and a declaration naming an
    // 8-bit encoding.
    const Case accepted[] = {
        {"document type, comment, instruction, CDATA",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ELEMENT a ANY>]>\n<!-- c - d -->\n<?pi x?><a><![CDATA[<&>]]></a>"},
        {"predefined entities and references", "<a x=\"&lt;&amp;&#x10FFFF;\">&gt;&apos;&quot;&#xFFFD;&#9;</a>"},
        {"declaration naming the encoding", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>Ив</a>"},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.what);
        XmlDocument doc;
        EXPECT_NO_THROW(doc.loadFromText(c.text));
        EXPECT_TRUE(doc.isActive());
    }
}

// Every XML file written parses again: a character XML cannot hold never
// reaches the output.
TEST_F(XmlDocumentTest, NothingIllFormedIsWritten)
{
    XmlDocument doc;
    doc.loadFromText("<settings input=\"/in/\" output=\"/out/\"/>");
    // Each of these values must be refused, with the attribute's name in the operator text.
    for (const std::string& bad : {std::string("/out/\x01"), std::string("a\xEF\xBF\xBE"), std::string("\x1F")}) {
        SCOPED_TRACE(bad);
        try {
            plat::setAttributeValue(doc.documentElement(), "output", bad);
            ADD_FAILURE() << "set";
        } catch (const XmlError& e) {
            EXPECT_NE(e.operatorText().find("«output»"), std::string::npos) << e.operatorText();
        }
    }
    // After the refusals the attribute keeps its old value, and no failed set has created sysguid.
    EXPECT_EQ(*plat::attributeValue(doc.documentElement(), "output"), "/out/");
    EXPECT_FALSE(plat::attributeValue(doc.documentElement(), "sysguid"));
    // A tab is an XML character, so this value is accepted.
    plat::setAttributeValue(doc.documentElement(), "output", "/новая папка/\t");

    // A value put into the DOM another way stops the save, and the old
    // file stays.
    write("settings.xml", "<old/>");
    // text().set puts the control character into the DOM without setAttributeValue's check, so the
    // save is what must catch it.
    doc.documentElement().append_child("UGUID").text().set("6F96\x01");
    try {
        doc.save(path("settings.xml"));
        ADD_FAILURE() << "saved";
    } catch (const XmlError& e) {
        EXPECT_NE(e.operatorText().find("«" + path("settings.xml") + "»"), std::string::npos) << e.operatorText();
        EXPECT_NE(e.operatorText().find("U+0001"), std::string::npos) << e.operatorText();
    }
    EXPECT_EQ(read("settings.xml"), "<old/>");
}

// Documents of very different sizes one after another are each checked
// and read whole, the well-formed ones and the refused ones alike.
TEST_F(XmlDocumentTest, LargeAndSmallDocumentsInTurnAreReadWhole)
{
    // 3 << 20 is 3,145,728 characters. Small and large documents alternate so that nothing left
    // from one read shows in the next; largeBad is refused for its duplicate attribute.
    const std::string large = "<MAIN>" + std::string(3 << 20, 'x') + "</MAIN>";
    const std::string largeBad = "<MAIN a=\"1\" a=\"2\">" + std::string(3 << 20, 'x') + "</MAIN>";
    const std::string small = "<?xml version=\"1.0\"?><MAIN>y</MAIN>";
    const std::string* order[] = {&small, &large, &small, &large, &largeBad, &small, &largeBad, &large};
    for (const std::string* text : order) {
        XmlDocument doc;
        // Entries are compared by address, and each points at one of the three strings.
        if (text == &largeBad) {
            EXPECT_THROW(doc.loadFromText(*text), XmlError);
            continue;
        }
        doc.loadFromText(*text);
        // The root's text is the whole body: 3 << 20 characters for large, and 1 for small's "y".
        EXPECT_EQ(plat::nodeText(doc.documentElement()).size(), text == &large ? size_t(3) << 20 : 1u);
    }
}

// A name the declared 8-bit encoding cannot hold cannot be written as a
// character reference: the save stops and the old file stays. Texts and
// values take references; names the encoding holds are written.
TEST_F(XmlDocumentTest, ANameTheDeclaredEncodingCannotHoldStopsTheSave)
{
    struct Case {
        const char* what;
        std::string text;
        std::string name;   // empty: saved
    };
    // Names take no character references, so their characters must exist in the declared encoding;
    // values and texts fall back to references, and UTF-8 holds every character.
    const Case cases[] = {
        {"attribute name with U+FEFF", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a b\xEF\xBB\xBF=\"1\"/>",
         "b\xEF\xBB\xBF"},
        {"element name with U+4E00", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a><\xE4\xB8\x80/></a>",
         "\xE4\xB8\x80"},
        {"instruction target with U+4E00", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a><?\xE4\xB8\x80 x?></a>",
         "\xE4\xB8\x80"},
        {"element name in KOI8-R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><\xE4\xB8\x80/>", "\xE4\xB8\x80"},
        {"Cyrillic names in windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Пациент Фамилия=\"Иванов\"/>",
         ""},
        {"Cyrillic names in KOI8-R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><Пациент Фамилия=\"\xE4\xB8\x80\"/>", ""},
        {"U+4E00 in a text", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a b=\"\xE4\xB8\x80\">\xE4\xB8\x80</a>", ""},
        {"U+4E00 in a UTF-8 name", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><\xE4\xB8\x80/>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlDocument doc;
        // Every case loads from text; only the save may refuse.
        doc.loadFromText(c.text);
        // The old file is written before each save, so a refused save can be seen to leave it in
        // place.
        write("out.xml", "<old/>");
        try {
            doc.save(path("out.xml"));
            // Fails when a case that should be refused was saved.
            EXPECT_TRUE(c.name.empty()) << "saved";
            XmlDocument again;
            again.load(path("out.xml"));
            // A saved document must load again and save to the same bytes.
            EXPECT_EQ(again.saveToBytes(), doc.saveToBytes());
        } catch (const XmlError& e) {
            EXPECT_FALSE(c.name.empty()) << e.what();
            EXPECT_NE(std::string(e.what()).find("the name '" + c.name + "' holds a character"), std::string::npos)
                << e.what();
            // The operator text must name the offending name too.
            EXPECT_NE(e.operatorText().find("имя «" + c.name + "»"), std::string::npos) << e.operatorText();
            EXPECT_EQ(read("out.xml"), "<old/>");
        }
    }
}

// Only regular files are read, and only up to the text-file limit: a pipe
// does not block, a device is not read without end.
TEST_F(XmlDocumentTest, OnlyRegularFilesOfBoundedSizeAreRead)
{
    ASSERT_EQ(::mkfifo(path("pipe.xml").c_str(), 0600), 0);
    // The link leads to a character device. Like the pipe, it is no regular file and must be
    // refused before any read.
    std::filesystem::create_symlink("/dev/zero", path("zero.xml"));
    {
        std::ofstream big(path("big.xml"), std::ios::binary);
        big << "<a>";
    }
    // resize_file leaves "<a>" followed by zero bytes, one byte past the limit.
    std::filesystem::resize_file(path("big.xml"), plat::TextFileSizeLimit + 1);
    const std::pair<const char*, const char*> cases[] = {
        {"pipe.xml", "is not a regular file"},
        {"zero.xml", "is not a regular file"},
        {"big.xml", "is larger than"},
    };
    for (const auto& [name, cause] : cases) {
        SCOPED_TRACE(name);
        XmlDocument doc;
        try {
            doc.load(path(name));
            ADD_FAILURE() << "read";
        } catch (const XmlError& e) {
            EXPECT_NE(std::string(e.what()).find(cause), std::string::npos) << e.what();
            EXPECT_NE(e.operatorText().find("«" + path(name) + "»"), std::string::npos) << e.operatorText();
        }
    }
}

// The well-formedness check answers each document as the conforming
// parser does, with the same explanation: what it refuses and the reason
// given in the detail, what it lets through.
TEST_F(XmlDocumentTest, TheConformanceCheckRefusesWithTheParsersReasonAndPassesWellFormedText)
{
    // Builds depth nested e elements around inner. Each opening tag takes three columns, so in
    // nested(258) tags 1 to 257 fill columns 1 to 771 and the 258th starts at column 772, where
    // the depth error is reported.
    auto nested = [](int depth, const std::string& inner = std::string()) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<lolz>&lol9;</lolz>";

    struct Case {
        const char* what;
        std::string text;
        std::string detail;   // empty: read
    };
    // An empty detail means the text must be read; otherwise the whole message must equal the
    // fixed prefix followed by the detail, line and column included. The NUL, UCS-4 and UTF-16
    // cases give their lengths explicitly, so their zero bytes stay in the strings.
    const Case cases[] = {
        {"unclosed tag", "<?xml version=\"1.0\"?>\n<MAIN><a></MAIN>", "Start-end tags mismatch at line 2, column 12."},
        {"undefined entity", "<MAIN>&nbsp;</MAIN>", "Entity 'nbsp' not defined at line 1, column 13."},
        {"undefined entity in an attribute", "<MAIN x=\"&nbsp;\"/>", "Entity 'nbsp' not defined at line 1, column 16."},
        {"internal entity", "<!DOCTYPE MAIN [<!ENTITY e \"x\">]><MAIN>&e;</MAIN>", "it refers to the entity '&e;', which this program does not expand."},
        {"internal entity in an attribute", "<!DOCTYPE MAIN [<!ENTITY e \"x\">]><MAIN a=\"&e;\"/>", "it refers to the entity '&e;', which this program does not expand."},
        {"entity naming another", "<!DOCTYPE MAIN [<!ENTITY b \"y\"><!ENTITY a \"&b;\">]><MAIN>&a;</MAIN>", "it refers to the entity '&a;', which this program does not expand."},
        {"recursive entity", "<!DOCTYPE MAIN [<!ENTITY e \"&e;\">]><MAIN>&e;</MAIN>", "Detected an entity reference loop at line 1, column 45."},
        {"external entity", "<!DOCTYPE MAIN [<!ENTITY e SYSTEM \"/etc/hostname\">]><MAIN>&e;</MAIN>", "it refers to the entity '&e;', which this program does not expand."},
        {"external document type", "<!DOCTYPE MAIN SYSTEM \"/etc/hostname\"><MAIN>&e;</MAIN>", "it refers to the entity '&e;', which this program does not expand."},
        {"billion laughs", laughs, "Detected an entity reference loop at line 14, column 13."},
        {"depth 256", nested(256), ""},
        {"depth 257", nested(257), ""},
        {"depth 258", nested(258), "Excessive depth in document: 256 use XML_PARSE_HUGE option at line 1, column 772."},
        {"depth 300", nested(300), "Excessive depth in document: 256 use XML_PARSE_HUGE option at line 1, column 772."},
        {"duplicate attribute", "<MAIN a=\"1\" b=\"2\" a=\"3\"/>", "Attribute a redefined at line 1, column 24."},
        {"raw control character", "<MAIN>\x01</MAIN>", "PCDATA invalid Char value 1 at line 1, column 7."},
        {"control character reference", "<MAIN>&#x1F;</MAIN>", "xmlParseCharRef: invalid xmlChar value 31 at line 1, column 13."},
        {"U+FFFF", "<MAIN>\xEF\xBF\xBF</MAIN>", "PCDATA invalid Char value 65535 at line 1, column 7."},
        {"NUL", std::string("<MAIN>a\0b</MAIN>", 15), "Start-end tags mismatch at line 1, column 8."},
        {"character not allowed in a name", "<MAIN><\xC2\xB7" "a/></MAIN>", "StartTag: invalid element name at line 1, column 8."},
        {"namespace prefix not declared", "<MAIN><p:a/></MAIN>", ""},
        {"comment ending in a dash", "<MAIN><!-- a ---></MAIN>", "Premature end of data in tag MAIN line 1 at line 1, column 25."},
        {"text before the declaration", " <?xml version=\"1.0\"?><MAIN/>", "XML declaration allowed only at the start of the document at line 1, column 7."},
        {"version 1.1", "<?xml version=\"1.1\"?><MAIN/>", ""},
        {"version 2.0", "<?xml version=\"2.0\"?><MAIN/>", "Unsupported version '2.0' at line 1, column 20."},
        {"standalone with an undeclared entity", "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE MAIN SYSTEM \"x.dtd\"><MAIN>&e;</MAIN>", "Entity 'e' not defined at line 1, column 78."},
        {"a byte-order mark inside", "\xEF\xBB\xBF<MAIN/>", ""},
        {"UCS-4 looking text", std::string("\0\0\0<\0\0\0a\0\0\0/\0\0\0>", 16), "it holds no root element."},
        {"UTF-16 looking text", std::string("<\0a\0/\0>\0", 8), "Could not determine tag type at line 1, column 2."},
        {"CDATA end in text", "<MAIN>]]></MAIN>", "Sequence ']]>' not allowed in content at line 1, column 7."},
        {"visit", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<MAIN>\n <FORMAT_GUID>[GenGUID]</FORMAT_GUID>\n"
                  " <DATAMAIN><DOCUMENTS><DOC_Patient><Patient><Surname>Иванов</Surname></Patient></DOC_Patient>"
                  "</DOCUMENTS></DATAMAIN>\n</MAIN>\n", ""},
        {"no declaration", "<MAIN a=\"&lt;&#x41;&amp;\">&gt;&#1103;<![CDATA[&e;]]><!--c--><?pi x?></MAIN>", ""},
        {"document type without entities", "<!DOCTYPE MAIN [<!ELEMENT MAIN ANY><!ATTLIST MAIN a CDATA \"d\">]><MAIN/>", ""},
        {"declared entity not used", "<!DOCTYPE MAIN [<!ENTITY e \"x\">]><MAIN>&amp;</MAIN>", ""},
        {"namespaces", "<MAIN xmlns:p=\"urn:x\"><p:a p:b=\"1\"/></MAIN>", ""},
        {"supplementary characters", "<MAIN>\xF0\x9F\x98\x80&#x10FFFF;</MAIN>", ""},
        {"whitespace and misc around the root", "\n<!--a-->\n<?pi?>\n<MAIN/>\n<!--b-->\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlDocument doc;
        // detail stays empty when nothing is thrown, so an accepted text is compared with the
        // empty string.
        std::string detail;
        try {
            doc.loadFromText(c.text);
        } catch (const XmlError& e) {
            detail = e.what();
        }
        EXPECT_EQ(detail, c.detail.empty() ? std::string() : "The XML text is not well-formed XML: " + c.detail);
        // A refused text leaves the document inactive; an accepted one leaves it active.
        EXPECT_EQ(doc.isActive(), c.detail.empty());
    }

    // Bytes that are no text of the encoding are refused before the check.
    XmlDocument doc;
    try {
        // Invalid UTF-8 is refused before the well-formedness check, with a message of its own.
        doc.loadFromText("<MAIN>\xC8\xE2</MAIN>");
        ADD_FAILURE() << "read";
    } catch (const XmlError& e) {
        EXPECT_STREQ(e.what(), "The XML text is not valid UTF-8.");
    }
    write("v.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MAIN>\xC8\xE2</MAIN>");
    try {
        doc.load(path("v.xml"));
        ADD_FAILURE() << "read";
    } catch (const XmlError& e) {
        // The offset counts from zero: the 38-byte declaration and the 6-byte "<MAIN>" put the
        // first bad byte at 44.
        EXPECT_EQ(std::string(e.what()), "The XML file '" + path("v.xml") + "' cannot be read: byte 44 is not UTF-8 text "
                                         "(the encoding it declares).");
    }
    EXPECT_FALSE(doc.isActive());
}

// The reader's refusal of external resources is its own: the loader of
// the process (which the program's plug-ins and libraries share) is the
// one it was before the first document was read, and a loader another
// library sets is neither replaced nor asked for anything by our reads.
TEST_F(XmlDocumentTest, ExternalResourcesAreRefusedWithoutTouchingTheProcessLoader)
{
    write("entity.txt", "SECRET-CONTENT");
    write("types.dtd", "<!ENTITY e \"SECRET-CONTENT\">");
    // An external general entity, an external document type and an external parameter entity, each
    // pointing at a file the test wrote.
    const std::string external[] = {
        "<!DOCTYPE MAIN [<!ENTITY e SYSTEM \"" + path("entity.txt") + "\">]><MAIN>&e;</MAIN>",
        "<!DOCTYPE MAIN SYSTEM \"" + path("types.dtd") + "\"><MAIN>&e;</MAIN>",
        "<!DOCTYPE MAIN [<!ENTITY % p SYSTEM \"" + path("types.dtd") + "\"> %p;]><MAIN>&e;</MAIN>",
    };
    // Each form must be refused from memory and from a file without the message showing the file's
    // content. A plain document read afterwards must still load, so a refusal leaves the reader
    // usable.
    auto readRefused = [&](const std::string& text) {
        XmlDocument doc;
        try {
            doc.loadFromText(text);
            ADD_FAILURE() << "read as well-formed";
        } catch (const XmlError& e) {
            EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(doc.isActive());
        write("v.xml", text);
        EXPECT_THROW(doc.load(path("v.xml")), XmlError);
        XmlDocument plain;
        plain.loadFromText("<MAIN><a>1</a></MAIN>");
        EXPECT_TRUE(plain.isActive());
    };

    for (const std::string& text : external) {
        SCOPED_TRACE(text);
        readRefused(text);
        // After every refusal the process loader is still the one from start-up.
        EXPECT_EQ(xmlGetExternalEntityLoader(), LoaderAtStart);
    }

    ProcessLoader counting(countingLoader);
    for (const std::string& text : external) {
        SCOPED_TRACE(text);
        // Reset for each form, so each count belongs to one text.
        countedLoads = 0;
        readRefused(text);
        // With the counting loader installed, the reader asks it for nothing and leaves it in
        // place.
        EXPECT_EQ(countedLoads, 0);
        EXPECT_EQ(xmlGetExternalEntityLoader(), &countingLoader);

        // Another library's parse asking for substitution still reaches
        // the process loader and gets the resource.
        const int options = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
        // No base URL is passed; the texts name absolute paths from path(), so the resources are
        // found without one.
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, options);
        ASSERT_NE(doc, nullptr);
        xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(doc));
        EXPECT_STREQ(reinterpret_cast<const char*>(content), "SECRET-CONTENT");
        // The content and the document belong to libxml2 and are freed with xmlFree and
        // xmlFreeDoc.
        xmlFree(content);
        xmlFreeDoc(doc);
        // The direct parse went through the counting loader and read the file, so the refusal
        // comes from the reader itself and not from the process loader.
        EXPECT_GT(countedLoads, 0);
    }
}
