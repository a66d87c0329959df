// A bounded fuzz test of the visit import: thousands of deterministic
// mutants of a visit file are read as the import reads them; none crashes
// or hangs, a refused file is named in the error, and what is read holds
// only characters that the result file can carry.
#include <string>

#include <gtest/gtest.h>

#include "LoadXML.h"
#include "Mutator.h"
#include "ScriptedMessageBoxes.h"
#include "Snankety.h"
#include "TempFolder.h"
#include "XmlImportSupport.h"
#include "platform/core/Errors.h"

using namespace xmlimport_test;

namespace {

// No character that XML 1.0 cannot hold (controls other than tab and line
// ends, U+FFFE, U+FFFF).
bool holdsOnlyXmlCharacters(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xEF && text.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < text.size()
            && (text[i + 2] == '\xBE' || text[i + 2] == '\xBF'))
            return false;
    }
    return true;
}

TEST(ImportFuzz, VisitFilesAreReadOrRefusedNamingTheFile)
{
    const std::vector<std::string> tokens = {
        "<", ">", "&", "&#0;", "&#1;", "&#xD800;", "&#xFFFE;", "\x01", "\xEF\xBF\xBE", "\xFF", "--", "<!--",
        "]]>", "<![CDATA[", "<?xml version=\"1.0\"?>", "</UGUID>", "<UGUID>", "<Patient>", "</DOC_Patient>",
        "<HealthStateIndex><HealthIndex>11</HealthIndex><RiskFactorValue>", "&lt;", "\"", " a=\"1\"",
        "encoding=\"UTF-8\"", std::string("\0", 1), "<!DOCTYPE MAIN [<!ENTITY e \"x\">]>", "&e;"};
    const std::string seeds[] = {visitFile(Visit{}), [] {
                                     Visit v;
                                     v.encoding = "UTF-8";
                                     return visitFile(v);
                                 }()};
    testsupport::TempFolder folder("sonaris-fuzz-import", testsupport::fastTempBase());
    const std::string path = folder.file("v.xml");
    testsupport::Mutator mutator(4021, tokens);
    int read = 0, refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string bytes = mutator.mutant(seeds[i % 2]);
        writeFile(path, bytes);
        TSNAnkety ankety;
        try {
            plat::XmlDocument doc;
            doc.load(path);
            ReadXMLAnkety(doc, &ankety, path);
        } catch (const plat::Error& e) {
            ASSERT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            ASSERT_NE(e.operatorText().find("«" + path + "»"), std::string::npos) << e.operatorText();
            ASSERT_TRUE(testsupport::isOperatorText(e.operatorText())) << e.operatorText();
            ++refused;
            continue;
        }
        ++read;
        ASSERT_TRUE(holdsOnlyXmlCharacters(ankety.getPersonalData()->getGD())) << bytes;
        ASSERT_TRUE(holdsOnlyXmlCharacters(ankety.getPersonalData()->getFIO())) << bytes;
    }
    EXPECT_GT(read, 50);
    EXPECT_GT(refused, 300);
}

// An identifier or a name holding what XML cannot carry (a reference to a
// control character, U+FFFE) is refused with the file named, so it never
// reaches the result file.
TEST(ImportFuzz, AVisitWithCharactersXmlCannotCarryIsRefused)
{
    testsupport::TempFolder folder("sonaris-import-chars");
    const std::string path = folder.file("v.xml");
    const std::string guids[] = {"6F96&#1;19FF", "6F96\x01" "19FF", "6F96&#xFFFE;", "6F96\xEF\xBF\xBE", "&#0;"};
    for (const std::string& guid : guids) {
        SCOPED_TRACE(guid);
        Visit v;
        v.encoding = "UTF-8";
        v.guid = guid;
        writeFile(path, visitFile(v));
        plat::XmlDocument doc;
        try {
            doc.load(path);
            ADD_FAILURE() << "read";
        } catch (const plat::XmlError& e) {
            EXPECT_NE(e.operatorText().find("«" + path + "»"), std::string::npos) << e.operatorText();
            EXPECT_TRUE(testsupport::isOperatorText(e.operatorText())) << e.operatorText();
        }
    }
}

} // namespace
