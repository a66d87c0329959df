// Bounded fuzz tests of the parsers of files from outside (XML documents,
// the registry file, INI files): thousands of deterministic mutants each,
// no crash, no hang, and every refusal an error naming the file.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Mutator.h"
#include "TempFolder.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/IniFile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"
#include "platform/xml/XmlDocument.h"

namespace {

// Each test feeds this many mutants; fixed seeds make every run produce the same inputs.
constexpr int kMutants = 3000;

void writeBytes(const std::string& path, const std::string& bytes)
{
    // Truncating makes each mutant fully replace the previous one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Pieces the mutator splices in: markup fragments, character references outside the allowed range,
// raw bytes, a NUL, a recursive entity declaration and foreign encoding declarations.
const std::vector<std::string> kXmlTokens = {
    "<", ">", "&", "&#0;", "&#1;", "&#xD800;", "&#x110000;", "&#xFFFE;", "\x01", "\xEF\xBF\xBE", "\xFF", "\xC8",
    "--", "<!--", "-->", "<![CDATA[", "]]>", "<?xml version=\"1.0\"?>", "<!DOCTYPE a [<!ENTITY e \"&e;\">]>",
    "&e;", "&lt;", "\"", "'", " x=\"1\"", "=", "</a>", "<a>", "<b/>", "\xEF\xBB\xBF", std::string("\0", 1),
    "encoding=\"UTF-16\"", "encoding=\"KOI8-R\"", "\r\n"};

TEST(ParserFuzz, XmlDocumentsReadWellFormedOrAreRefusedNamingTheFile)
{
    const std::string seeds[] = {
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<settings input=\"/srv/in/\" output=\"/srv/out/\" "
        "sysguid=\"SYS-1\"/>\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE MAIN [<!ELEMENT MAIN ANY>]>\n<MAIN><!-- visit -->"
        "<DATAMAIN a=\"&lt;1&amp;\"><UGUID>6F9619FF-8B86</UGUID><Name>Иван</Name><![CDATA[<x>]]><?pi data?>"
        "</DATAMAIN></MAIN>\n",
    };
    testsupport::TempFolder folder("sonaris-fuzz-xml", testsupport::fastTempBase());
    const std::string file = folder.file("v.xml");
    testsupport::Mutator mutator(20261212, kXmlTokens);
    int read = 0, refused = 0;
    for (int i = 0; i < kMutants; ++i) {
        // Mutants alternate between the two seed documents.
        const std::string bytes = mutator.mutant(seeds[i % 2]);
        writeBytes(file, bytes);
        plat::XmlDocument doc;
        try {
            doc.load(file);
        } catch (const plat::XmlError& e) {
            // A refusal names the file in single quotes in what() and in «» in its operator text.
            ASSERT_NE(std::string(e.what()).find("'" + file + "'"), std::string::npos) << e.what();
            ASSERT_NE(e.operatorText().find("«" + file + "»"), std::string::npos) << e.operatorText();
            ++refused;
            continue;
        }
        ++read;
        // What was read is written back as a document that reads again.
        writeBytes(folder.file("saved.xml"), doc.saveToBytes());
        plat::XmlDocument again;
        // A document that loaded must save to bytes that load again without error.
        ASSERT_NO_THROW(again.load(folder.file("saved.xml"))) << bytes;
    }
    // At least 60 of 3000 must load and more than 300 be refused, so both paths are exercised.
    EXPECT_GT(read, kMutants / 50);
    EXPECT_GT(refused, kMutants / 10);
}

const std::vector<std::string> kRegistryTokens = {
    "\n", "\r\n", "[", "]", "\"", "\\", "=", "@=", "dword:", "dword:fffffffff", "hex:01,02\\\n", "-",
    "[HKEY_CURRENT_USER\\Software]\n", "[HKEY_LOCAL_MACHINE]\n", "[-HKEY_CURRENT_USER\\x]\n", "\"n\"=\"v\"\n",
    ";", "\xFF", "\xEF\xBB\xBF", std::string("\0", 1), "\\\\", "REGEDIT4\n"};

TEST(ParserFuzz, RegistryFilesReadAndWriteBackOrAreRefusedNamingTheFile)
{
    const std::string seed =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Вирмель\\Сонарис\\Settings]\n\"MenuViewHint\"=dword:00000001\n"
        "\"say \\\"hi\\\"\"=\"C:\\\\path\"\n@=\"default\"\n\"bin\"=hex:01,02,\\\n  03\n\n"
        "[HKEY_CURRENT_USER\\Software\\Вирмель\\Сонарис\\Components\\Expansions]\n"
        "\"Базовый отчет\"=\"/opt/sonaris/Tesmar/Tesmar.so\"\n; comment\n";
    testsupport::TempFolder folder("sonaris-fuzz-reg", testsupport::fastTempBase());
    const std::string file = folder.file("HKEY_CURRENT_USER.reg");
    testsupport::Mutator mutator(1212, kRegistryTokens);
    int read = 0;
    for (int i = 0; i < kMutants; ++i) {
        const std::string bytes = mutator.mutant(seed);
        writeBytes(file, bytes);
        plat::regfile::Tree tree;
        try {
            tree = plat::regfile::load(file);
        } catch (const plat::RegistryError& e) {
            ASSERT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            ASSERT_NE(e.operatorText().find("«" + file + "»"), std::string::npos) << e.operatorText();
            continue;
        }
        ++read;
        // What was read is written as a file that reads back the same.
        const std::string text = plat::regfile::serialize(tree);
        // Round trip: serializing the loaded tree, parsing that text under the same file name and
        // serializing again must give the same text; a throw from parse fails the case too.
        ASSERT_NO_THROW(ASSERT_EQ(plat::regfile::serialize(plat::regfile::parse(text, file)), text)) << bytes;
    }
    // Only requires that some mutant loads, since many mutants are refused.
    EXPECT_GT(read, 0);
}

const std::vector<std::string> kIniTokens = {"\n", "\r\n", "\r", "[", "]", "=", ";", "\"", "'", " ", "\t",
                                             "[AppView]\n", "[appview]", "ShowHints=", "\xFF", "\xC8\xE2",
                                             "\xEF\xBB\xBF", std::string("\0", 1), "[Вид]\nКлюч=значение\n"};

TEST(ParserFuzz, IniFilesReadAndTakeAWriteWithoutLosingOtherSections)
{
    // The seed holds a duplicated section with a second ShowHints, an empty section, a Cyrillic
    // section and a quoted value.
    const std::string seed = "; view settings\n[AppView]\nShowHints=1\nGoToBigPicture = 0\n\n[Вид]\n"
                             "Ключ=\"значение\"\n[Empty]\n[AppView]\nShowHints=2\n";
    testsupport::TempFolder folder("sonaris-fuzz-ini", testsupport::fastTempBase());
    const std::string file = folder.file("velmar.ini");
    testsupport::Mutator mutator(31, kIniTokens);
    for (int i = 0; i < kMutants; ++i) {
        const std::string bytes = mutator.mutant(seed);
        writeBytes(file, bytes);
        plat::IniFile ini(file);
        // Readings are taken before the write; whatever the mutant did to the file, writing a new
        // section must read back and leave these readings unchanged.
        const auto hints = ini.readString("AppView", "ShowHints", "none");
        const auto keys = ini.readSection("Вид");
        ini.writeString("Fuzz", "Key", "значение 1");
        ASSERT_EQ(ini.readString("Fuzz", "Key", ""), "значение 1") << bytes;
        ASSERT_EQ(ini.readString("AppView", "ShowHints", "none"), hints) << bytes;
        ASSERT_EQ(ini.readSection("Вид"), keys) << bytes;
    }
}

} // namespace
