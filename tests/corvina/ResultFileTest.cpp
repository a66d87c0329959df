// The result file for the external health-record system.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "CorvinaTestSupport.h"
#include "RegionalSettings.h"
#include "ScopedPlatform.h"
#include "Snresultfile.h"
#include "TempFolder.h"
#include "platform/core/Codepage.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/xml/XmlDocument.h"

using namespace corvinatest;
using testsupport::ScopedClock;
using testsupport::TempFolder;

namespace {

// Expected verbatim in the Recommendation element. Between items 5's two lines it holds a CR LF
// followed by six spaces.
const std::string kRecommendation =
    "1.   Cнизить потребление жировых продуктов,  2.   Ограничить потребление кондитерских изделий, 3.   "
    "Увеличить потребление овощей и фруктов, 4.   Выбирайте молочные продукты с низким содержанием жира, 5.   "
    "Необходимо увеличить физическую активность - ежедневно\r\n      30-40 минут Вы должны ходить быстрым шагом";

// Every element in document order as "path=text" (path of element names
// joined by "/"; elements with children show no text).
void flatten(pugi::xml_node element, const std::string& prefix, std::vector<std::string>& out)
{
    // The root gets its bare name; deeper elements get the parent path plus "/" and their name.
    std::string path = prefix.empty() ? element.name() : prefix + "/" + element.name();
    // Only element children count, so an element holding just text, whitespace or a comment is
    // treated as a leaf and shows its text.
    bool hasChildren = false;
    for (pugi::xml_node child : element.children())
        hasChildren = hasChildren || child.type() == pugi::node_element;
    if (!hasChildren) {
        out.push_back(path + "=" + plat::nodeText(element));
        return;
    }
    // A parent is listed before its children, which keeps the output in document order so tests
    // can index it by position.
    out.push_back(path);
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element)
            flatten(child, path, out);
}

std::vector<std::string> readResultFile(const std::string& file)
{
    plat::XmlDocument document;
    // The file is parsed through the same XML layer the code under test uses, so the declared
    // windows-1251 encoding is decoded on load.
    document.load(file);
    std::vector<std::string> out;
    flatten(document.documentElement(), "", out);
    return out;
}

// The clock is fixed at 2010-03-05 09:07:03. The current folder is the temporary work folder, so
// relative output settings resolve inside it. Members are built in declaration order, so work
// exists before current takes its path.
class ResultFile : public ::testing::Test {
protected:
    ResultFile()
        : clock(plat::composeDateTime(plat::encodeDate(2010, 3, 5), plat::encodeTime(9, 7, 3, 0))),
          current(work.path())
    {
        // The output folder must already exist: a missing one fails only at the save (see the last
        // test).
        std::filesystem::create_directory(work.file("Out"));
        // The output path is absolute and ends with "/" because the file name is appended to it as
        // is. The sysguid with Cyrillic and "№" checks that the settings are decoded from
        // windows-1251.
        setSettings("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<exchange input=\"In/\" output=\"" +
                    work.file("Out/") + "\" sysguid=\"Система №5\"/>\n");
        ankety.getPersonalData()->setGD("5D2C7A1E-0B6F-4E57-9C1A-3F0E8D2B4A61");
    }

    // The settings are stored in windows-1251, matching their declared encoding. A settings text
    // without a prolog is converted the same way.
    void setSettings(const std::string& utf8Text) { writeFile(work.file("velmar.exe.con"), plat::utf8ToCp1251(utf8Text)); }

    // One whole preparation with the given levels.
    void prepare(const uint8_t levels[SN_ILLNESS_COUNT])
    {
        // The required order is Begin, one AddResult per illness in index order, then Save. Each
        // call makes a fresh TSNResultFile over the shared fixture document.
        TSNResultFile file(document);
        file.Begin(ankety.getPersonalData());
        for (int i = 0; i < SN_ILLNESS_COUNT; ++i)
            file.AddResult(static_cast<SNIllness>(i), levels[i]);
        file.Save(ankety.getPersonalData());
    }

    // Result files are named Out/r_1_<visit GUID>.xml. The default is the GUID set on the
    // questionnaire in the fixture.
    std::string resultFile(const std::string& visitGuid = "5D2C7A1E-0B6F-4E57-9C1A-3F0E8D2B4A61")
    {
        return work.file("Out/r_1_" + visitGuid + ".xml");
    }

    TempFolder work;
    ScopedClock clock;
    ScopedCurrentFolder current;
    TestAnkety ankety;
    plat::XmlDocument document;
};

// Levels map to result codes as follows: 0 is I (1), 1 is III (3), 2 is V (5) and 3 is N (0), as
// the expected results of the first file test show.
const uint8_t kAllLevels[SN_ILLNESS_COUNT] = {3, 0, 1, 2, 0, 1, 2, 3};

} // namespace

// The year is not zero-padded, so year 999 stays three digits. Milliseconds are dropped, so 59 s
// 400 ms prints as :59.
TEST(ResultTimeStamp, TwoDigitsForEveryPartButTheYear)
{
    using plat::composeDateTime;
    using plat::encodeDate;
    using plat::encodeTime;
    EXPECT_EQ(SNResultTimeStamp(composeDateTime(encodeDate(2010, 3, 5), encodeTime(9, 7, 3, 0))), "2010-03-05T09:07:03");
    EXPECT_EQ(SNResultTimeStamp(composeDateTime(encodeDate(2024, 12, 31), encodeTime(23, 59, 59, 400))),
              "2024-12-31T23:59:59");
    EXPECT_EQ(SNResultTimeStamp(encodeDate(999, 10, 10)), "999-10-10T00:00:00");
}

TEST(ResultTimeStamp, TheSameUnderEveryRegionalSetting)
{
    const plat::TDateTime at = plat::composeDateTime(plat::encodeDate(1950, 5, 31), plat::encodeTime(18, 5, 9, 0));
    // The stamp must not follow the regional date or time separators or the digit formats of any
    // setting.
    for (const testsupport::RegionalCase& c : testsupport::regionalCases()) {
        testsupport::ScopedFormatSettings scope(c.settings);
        EXPECT_EQ(SNResultTimeStamp(at), "1950-05-31T18:05:09") << c.name;
    }
}

TEST_F(ResultFile, ElementsInOrderWithTheirTexts)
{
    prepare(kAllLevels);
    std::vector<std::string> elements = readResultFile(resultFile());
    // Guards the indexing of element 12 below.
    ASSERT_GE(elements.size(), 20u);
    // The identifier: 36 upper-case hexadecimal digits and hyphens, no braces.
    const std::string uguidPrefix = "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/UGUID=";
    // rfind at position 0 is a starts-with test. The UGUID is new on each preparation, so it is
    // read from the file and reused in the expected list.
    ASSERT_EQ(elements[12].rfind(uguidPrefix, 0), 0u) << elements[12];
    std::string guid = elements[12].substr(uguidPrefix.size());
    EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << guid;

    // Twenty-one header entries come first (indices 0 to 20), then eight entries per illness. So
    // index 19 is HCVisitGUID and index 25 is the first result's level code.
    std::vector<std::string> expected = {
        "MAIN",
        "MAIN/FORMAT_GUID=[GenGUID]",
        "MAIN/PROTOCOL=ESAD",
        "MAIN/CREATE_TIME=2010-03-05T09:07:03",
        "MAIN/TITLE=ESADN",
        "MAIN/SENDINFO",
        "MAIN/SENDINFO/HOST_GUID=123",
        "MAIN/SENDINFO/SEND_GUID=Система №5",
        "MAIN/DATAMAIN",
        "MAIN/DATAMAIN/DOCUMENTS",
        "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD",
        "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD",
        uguidPrefix + guid,
        "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/HCESAD=3",
        "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/PCOD_Doctor=",
        "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/LPUDoctor=",
        "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/Recommendation=" + kRecommendation,
        "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/Conclusion=",
        "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/Date=2010-03-05T09:07:03",
        "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/HCVisitGUID=5D2C7A1E-0B6F-4E57-9C1A-3F0E8D2B4A61",
        "MAIN/DATAMAIN/DOCUMENTS/DOC_Results",
    };
    struct Result {
        const char *code, *name, *levelCode, *levelName, *number;
    };
    const Result results[] = {
        {"0040201", "Ожирение", "N", "н\\о", "0"},
        {"0040202", "Диабета II типа", "I", "низкий", "1"},
        {"0040203", "Сердечно-сосудистые", "III", "средний", "3"},
        {"0040204", "Остеопороз", "V", "высокий", "5"},
        {"0040205", "Гиповитаминоза С", "I", "низкий", "1"},
        {"0040206", "Гиповитаминозов В", "III", "средний", "3"},
        {"0040207", "Полигиповитаминозов", "V", "высокий", "5"},
        {"0040208", "Недостаточности питания", "N", "н\\о", "0"},
    };
    // Each result block repeats the UGUID in HCZaklESADGUID, tying it to the conclusion above.
    const std::string r = "MAIN/DATAMAIN/DOCUMENTS/DOC_Results/Results";
    for (const Result& x : results) {
        expected.push_back(r);
        expected.push_back(r + "/HCZaklESADGUID=" + guid);
        expected.push_back(r + "/ZaklESADType_Code=" + x.code);
        expected.push_back(r + "/ZaklESADType_Name=" + x.name);
        expected.push_back(r + "/ZaklESADTypeValue_Code=" + x.levelCode);
        expected.push_back(r + "/ZaklESADValue_Name=" + x.levelName);
        expected.push_back(r + "/Value1=");
        expected.push_back(r + "/Value2=" + x.number);
    }
    EXPECT_EQ(elements, expected);
}

TEST_F(ResultFile, WrittenInWindows1251AsDeclared)
{
    prepare(kAllLevels);
    std::string bytes = readFile(resultFile());
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
    // Either quote style is accepted in the prolog.
    EXPECT_TRUE(bytes.find("encoding=\"windows-1251\"") != std::string::npos
                || bytes.find("encoding='windows-1251'") != std::string::npos);
    EXPECT_NE(bytes.find(plat::utf8ToCp1251("Недостаточности питания")), std::string::npos);
    // Finding the UTF-8 spelling would mean the text was written unconverted.
    EXPECT_EQ(bytes.find("Недостаточности"), std::string::npos);  // no UTF-8
    // The first letter of the recommendation is the Latin C; its line
    // break keeps the carriage return.
    EXPECT_NE(bytes.find("1.   C" + plat::utf8ToCp1251("низить")), std::string::npos);
    // The carriage return is written as the character reference &#13;, so a parser keeps it. The
    // line feed stays literal.
    EXPECT_NE(bytes.find("&#13;\n      30-40"), std::string::npos);
}

// A second preparation must write a fresh UGUID and overwrite the same file, leaving exactly one
// file in Out. With all levels 0, the first result's level code at index 25 reads I.
TEST_F(ResultFile, EachPreparationHasANewIdentifierAndReplacesTheFile)
{
    prepare(kAllLevels);
    std::vector<std::string> first = readResultFile(resultFile());
    const uint8_t allLow[SN_ILLNESS_COUNT] = {};
    prepare(allLow);
    std::vector<std::string> second = readResultFile(resultFile());
    EXPECT_NE(first[12], second[12]);  // UGUID
    EXPECT_EQ(second[25], "MAIN/DATAMAIN/DOCUMENTS/DOC_Results/Results/ZaklESADTypeValue_Code=I");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.file("Out")), {}), 1);
}

TEST_F(ResultFile, WhereTheFileGoes)
{
    struct Case {
        std::string output;      // relative to the work folder
        std::string visitGuid;
        std::string file;        // relative to the work folder
    };
    // The output setting is concatenated with "r_1_", so "Out" without a separator yields
    // Outr_1_ABC.xml. An empty output writes into the current folder, which the fixture made the
    // work folder. ".." as a visit GUID stays part of one file name.
    const Case cases[] = {
        {"Out/", "", "Out/r_1_.xml"},                     // typed-in questionnaire: no visit GUID
        {"Out", "ABC", "Outr_1_ABC.xml"},                 // no trailing separator: joined as it is
        {"", "ABC", "r_1_ABC.xml"},                       // the current folder
        {"Out/", "..", "Out/r_1_...xml"},
    };
    for (const Case& c : cases) {
        setSettings("<x output=\"" + c.output + "\" sysguid=\"\"/>");
        ankety.getPersonalData()->setGD(c.visitGuid);
        prepare(kAllLevels);
        EXPECT_TRUE(std::filesystem::exists(work.file(c.file))) << c.file;
        std::vector<std::string> elements = readResultFile(work.file(c.file));
        // sysguid="" in these settings comes out as an empty SEND_GUID.
        EXPECT_EQ(elements[7], "MAIN/SENDINFO/SEND_GUID=");
        EXPECT_EQ(elements[19], "MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/HCVisitGUID=" + c.visitGuid);
    }
}

TEST_F(ResultFile, AVisitIdentifierCannotLeadOutOfTheOutputFolder)
{
    // This folder exists so that "x/y" would have somewhere to land if separators were let
    // through.
    std::filesystem::create_directories(work.file("Out/r_1_x"));
    for (const std::string guid : {"x/../../escaped", "/tmp/x", "x/y"}) {
        ankety.getPersonalData()->setGD(guid);
        // Each GUID holds a "/", so the save must throw instead of writing outside Out or into a
        // subfolder.
        EXPECT_THROW(prepare(kAllLevels), plat::Error) << guid;
    }
    EXPECT_FALSE(std::filesystem::exists(work.file("escaped.xml")));
    EXPECT_TRUE(std::filesystem::is_empty(work.file("Out/r_1_x")));
}

TEST_F(ResultFile, AVisitIdentifierWithAControlCharacterIsRefused)
{
    // The C1 controls U+0080 to U+009F are given in their UTF-8 form. The NUL case is built with
    // an explicit length so the NUL stays in the string.
    const std::string guids[] = {"AB\nC", "AB\tC", "AB\x7F", "AB\x01", std::string("AB\0C", 4),
                                 "AB\u0085C", "AB\u0098", "\u0080AB", "AB\u009F"};  // C1 controls too
    for (size_t i = 0; i < std::size(guids); ++i) {
        const std::string& guid = guids[i];
        SCOPED_TRACE(i);
        ankety.getPersonalData()->setGD(guid);
        try {
            prepare(kAllLevels);
            ADD_FAILURE() << "written";
        } catch (const plat::Error& e) {
            EXPECT_NE(std::string(e.what()).find("control character"), std::string::npos) << e.what();
            // The operator text is a separate Russian message naming a "/" or a control character.
            EXPECT_NE(e.operatorText().find("содержит «/» или управляющий символ"), std::string::npos)
                << e.operatorText();
            // The explicit length 5 makes the NUL part of the searched set. A raw control byte in
            // the message means the GUID was not escaped.
            EXPECT_EQ(std::string(e.what()).find_first_of(std::string("\n\t\x7F\x01\0", 5)), std::string::npos)
                << "the identifier is shown escaped";
        }
    }
    // No case may leave even a partial file in Out.
    EXPECT_TRUE(std::filesystem::is_empty(work.file("Out")));
}

TEST_F(ResultFile, ALinkUnderTheFilesNameIsReplacedNotWrittenThrough)
{
    // The output folder is shared: someone plants links named as the next
    // result files, to a file of the user's and to one that is missing.
    writeFile(work.file("victim.txt"), "the user's file");
    struct Case {
        const char* visitGuid;
        std::string target;
    };
    const Case cases[] = {
        {"LINKED", work.file("victim.txt")},
        {"DANGLING", work.file("created-elsewhere.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visitGuid);
        // Plants a link named as the result file: one points at an existing user file, the other
        // at a path that does not exist.
        std::filesystem::create_symlink(c.target, resultFile(c.visitGuid));
        ankety.getPersonalData()->setGD(c.visitGuid);
        prepare(kAllLevels);
        // The save must replace the link with a regular file rather than write through it.
        EXPECT_FALSE(std::filesystem::is_symlink(resultFile(c.visitGuid)));
        EXPECT_EQ(readResultFile(resultFile(c.visitGuid))[19],
                  std::string("MAIN/DATAMAIN/DOCUMENTS/DOC_HCZaklESAD/HCZaklESAD/HCVisitGUID=") + c.visitGuid);
    }
    // The linked file's contents and the dangling target's absence show nothing was written at
    // either target.
    EXPECT_EQ(readFile(work.file("victim.txt")), "the user's file");
    EXPECT_FALSE(std::filesystem::exists(work.file("created-elsewhere.xml")));
}

TEST_F(ResultFile, SettingsThatCannotBeReadStopThePreparation)
{
    struct Case {
        const char* what;
        std::string settings;  // empty: no file
        const char* mention;   // in the message
    };
    const Case cases[] = {
        {"no file", "", "velmar.exe.con"},
        {"not well-formed", "<x output=\"Out/\" sysguid=\"\">", "velmar.exe.con"},
        {"no output", "<x sysguid=\"\"/>", "output"},
        {"no sysguid", "<x output=\"Out/\"/>", "sysguid"},
    };
    for (const Case& c : cases) {
        // Cleared each iteration so the "no file" case really has none, and each later case starts
        // from only its own settings.
        std::filesystem::remove(work.file("velmar.exe.con"));
        if (!c.settings.empty())
            setSettings(c.settings);
        TSNResultFile file(document);
        try {
            // Begin alone reads the settings, so every case must fail here. The message names the
            // settings file, or the missing attribute when the file parses.
            file.Begin(ankety.getPersonalData());
            ADD_FAILURE() << c.what << ": no error";
        } catch (const plat::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // A failed Begin must not create any output.
    EXPECT_TRUE(std::filesystem::is_empty(work.file("Out")));
}

TEST_F(ResultFile, AnOutputFolderThatCannotBeWrittenFailsAtTheSave)
{
    // The output names a folder that does not exist. Begin accepts it, because only the save
    // touches the folder.
    setSettings("<x output=\"" + work.file("Missing/") + "\" sysguid=\"\"/>");
    TSNResultFile file(document);
    file.Begin(ankety.getPersonalData());
    for (int i = 0; i < SN_ILLNESS_COUNT; ++i)
        file.AddResult(static_cast<SNIllness>(i), 0);
    try {
        file.Save(ankety.getPersonalData());
        FAIL() << "no error";
    } catch (const plat::Error& e) {
        // The message carries the full target path, including the missing folder and the file name
        // prefix.
        EXPECT_NE(std::string(e.what()).find("Missing/r_1_"), std::string::npos) << e.what();
    }
}
