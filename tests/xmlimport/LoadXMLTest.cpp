// The XML import: what one visit file gives a questionnaire, and the
// import dialog listing a folder and building "anketa.dbf" from it.
#include <algorithm>
#include <functional>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "LoadXML.h"
#include "OperatorText.h"
#include "RegionalSettings.h"
#include "ScopedPlatform.h"
#include "ScriptedMessageBoxes.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "TableHolder.h"
#include "TableLockProbe.h"
#include "XmlImportSupport.h"
#include "platform/core/DateTime.h"
#include "platform/dbase/Database.h"
#include "platform/dbase/DbfFile.h"
#include "platform/ui/MessageBox.h"

using namespace xmlimport_test;

namespace {

// What a questionnaire holds after an import.
struct Got {
    std::string fio;
    int num = 0;
    // A day number as made by plat::encodeDate; 0 stands for no date, which the cases below expect
    // when the birth date is refused or absent.
    double birth = 0;
    std::string sex;
    std::string gd;
    int height = 0;
    // Compared exactly in expectSame, so expected weights must be values a float holds exactly,
    // such as 72.5f or 80.25f.
    float weight = 0;
    int bedro = 0;
    int talia = 0;
};

// Copies the personal data and the anthropometry of the questionnaire into a Got; the braced list
// relies on Got's field order, so a field added to Got must be added here at the same place.
Got got(ISNAnkety& a)
{
    ISNPersonalData* p = a.getPersonalData();
    ISNAntropometry* m = a.getAntropometry();
    return {p->getFIO(), p->getNum(), p->getBirthDate(), p->getSex(), p->getGD(),
            m->getHeight(), m->getWeight(), m->getBedro(), m->getTalia()};
}

// Checks field by field so that a failure names the field that differs. Birth and weight are
// compared with exact equality too.
void expectSame(const Got& g, const Got& e)
{
    EXPECT_EQ(g.fio, e.fio);
    EXPECT_EQ(g.num, e.num);
    EXPECT_EQ(g.birth, e.birth);
    EXPECT_EQ(g.sex, e.sex);
    EXPECT_EQ(g.gd, e.gd);
    EXPECT_EQ(g.height, e.height);
    EXPECT_EQ(g.weight, e.weight);
    EXPECT_EQ(g.bedro, e.bedro);
    EXPECT_EQ(g.talia, e.talia);
}

// Full is what a default Visit reads as: the first case of FieldsOfTheVisitFile expects exactly
// Full from Visit{}. The other cases start from it and change only what their file changes.
const double May31 = plat::encodeDate(1970, 5, 31);
const Got Full{"Иванов Иван Иванович", 12345, May31, "М", "6F9619FF-8B86-D011-B42D-00C04FC964FF", 176, 72.5f, 99, 88};

class ReadVisit : public InTempFolder {
protected:
    // Each call overwrites the same v.xml, then loads and reads it into a fresh questionnaire, so
    // nothing carries over from an earlier case.
    Got read(const Visit& v)
    {
        writeFile(file("v.xml"), visitFile(v));
        plat::XmlDocument doc;
        doc.load(file("v.xml"));
        TSNAnkety a;
        // The path is passed so that a refusal can name the file, as
        // StructureWithoutAPositionalStepFailsNamingFileAndPlace checks.
        ReadXMLAnkety(doc, &a, file("v.xml"));
        return got(a);
    }
};

} // namespace

TEST(RebuildXMLDateTest, TakesYearMonthAndDayByPosition)
{
    // Year, month and day are taken from fixed places. For "1970-05-31T00:00:00", characters 0–3
    // give 1970, 5–6 give 05 and 8–9 give 31, so the result is "31.05.1970" and the rest is
    // ignored. A non-digit, an unpadded part, day 0, month 13, or 29 February outside a leap year
    // (2001, unlike 2000) gives an empty result. So does a date already written day first.
    const std::pair<const char*, const char*> cases[] = {
        {"1970-05-31", "31.05.1970"},
        {"1970-05-31T00:00:00", "31.05.1970"},
        {"1970-05-31 ", "31.05.1970"},
        {"0070-05-31", "31.05.0070"},
        {"2000-02-29", "29.02.2000"},
        {"31.05.1970", ""},
        {"1970-05-Щ1", ""},
        {"1970-5-3", ""},
        {"", ""},
        {"2001-12-0", ""},
        {"2001-02-29", ""},
        {"1970-13-01", ""},
    };
    for (const auto& [text, rebuilt] : cases)
        EXPECT_EQ(RebuildXMLDate(text), rebuilt) << text;
}

TEST_F(ReadVisit, FieldsOfTheVisitFile)
{
    struct Case {
        const char* what;
        Visit visit;
        Got expected;
    };
    // Builds a visit from the default one with one change applied.
    auto with = [](auto change) {
        Visit v;
        change(v);
        return v;
    };
    // Builds the expected values from Full with the same kind of change.
    auto expect = [](auto change) {
        Got g = Full;
        change(g);
        return g;
    };
    // The name parts are joined with one blank between them, so a missing Name leaves two blanks,
    // while a missing Patronymic is trimmed away. 2147483648 is one past the largest 32-bit int,
    // so the number stays 0. Index codes must match the text exactly: " 10" and "010" are not
    // height. Code 28 fills talia, as the sparse visit of the dialog tests shows. A later weight
    // overwrites an earlier one. Weight takes a comma as its decimal mark, so "72.5" is refused.
    // Values are stored without a range check.
    const Case cases[] = {
        {"Windows-1251 file", Visit{}, Full},
        {"UTF-8 file", with([](Visit& v) { v.encoding = "UTF-8"; }), Full},
        {"no Name: two blanks", with([](Visit& v) { v.name.reset(); }), expect([](Got& g) { g.fio = "Иванов  Иванович"; })},
        {"no Patronymic: trimmed", with([](Visit& v) { v.patronymic.reset(); }), expect([](Got& g) { g.fio = "Иванов Иван"; })},
        {"no name parts at all", with([](Visit& v) { v.surname.reset(); v.name.reset(); v.patronymic.reset(); }),
         expect([](Got& g) { g.fio = ""; })},
        {"date with a time part", with([](Visit& v) { v.birth = "1970-05-31T00:00:00"; }), Full},
        {"date already day first", with([](Visit& v) { v.birth = "31.05.1970"; }), expect([](Got& g) { g.birth = 0; })},
        {"no date", with([](Visit& v) { v.birth.reset(); }), expect([](Got& g) { g.birth = 0; })},
        {"lower-case zhe", with([](Visit& v) { v.sex = "жен"; }), expect([](Got& g) { g.sex = "Ж"; })},
        {"Latin letter", with([](Visit& v) { v.sex = "M"; }), expect([](Got& g) { g.sex = ""; })},
        {"empty Sex", with([](Visit& v) { v.sex = ""; }), expect([](Got& g) { g.sex = ""; })},
        {"N_POL not a number", with([](Visit& v) { v.npol = "12A45"; }), expect([](Got& g) { g.num = 0; })},
        {"N_POL beyond 32 bits", with([](Visit& v) { v.npol = "2147483648"; }), expect([](Got& g) { g.num = 0; })},
        {"N_POL with a leading blank", with([](Visit& v) { v.npol = " 77"; }), expect([](Got& g) { g.num = 77; })},
        {"GUID in braces kept as written", with([](Visit& v) { v.guid = "{abc-1}"; }), expect([](Got& g) { g.gd = "{abc-1}"; })},
        {"no UGUID", with([](Visit& v) { v.guid.reset(); }), expect([](Got& g) { g.gd = ""; })},
        {"height code with a blank or a zero", with([](Visit& v) { v.indices = {{" 10", "176"}, {"010", "177"}}; }),
         expect([](Got& g) { g.height = 0; g.weight = 0; g.bedro = 0; g.talia = 0; })},
        {"later weight wins", with([](Visit& v) { v.indices = {{"11", "60"}, {"12", "1"}, {"11", "80,25"}}; }),
         expect([](Got& g) { g.height = 0; g.weight = 80.25f; g.bedro = 0; g.talia = 0; })},
        {"out of range values stored", with([](Visit& v) { v.indices = {{"10", "230"}, {"11", "30"}}; }),
         expect([](Got& g) { g.height = 230; g.weight = 30; g.bedro = 0; g.talia = 0; })},
        {"refused values stay cleared",
         with([](Visit& v) { v.indices = {{"10", "170.5"}, {"11", "72.5"}, {"27", std::nullopt}, {"28", "x"}}; }),
         expect([](Got& g) { g.height = 0; g.weight = 0; g.bedro = 0; g.talia = 0; })},
        {"no indices", with([](Visit& v) { v.indices.clear(); }),
         expect([](Got& g) { g.height = 0; g.weight = 0; g.bedro = 0; g.talia = 0; })},
    };
    for (const Case& c : cases) {
        // Labels any failure below with the case it belongs to.
        SCOPED_TRACE(c.what);
        expectSame(read(c.visit), c.expected);
    }
}

TEST_F(ReadVisit, StructureWithoutAPositionalStepFailsNamingFileAndPlace)
{
    const Visit v;
    // The default file is Windows-1251; it is turned into UTF-8 so that the Cyrillic patterns
    // below match, and each edited text is turned back before it is written.
    const std::string good = plat::cp1251ToUtf8(visitFile(v));
    // Replaces only the first occurrence. The EXPECT flags a pattern that is no longer in the
    // file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
        return plat::utf8ToCp1251(s);
    };
    // The search resumes after the inserted text, so a replacement that contains its pattern is
    // not found again. Replacing "DATAMAIN" with "DATA" turns both "<DATAMAIN>" and "</DATAMAIN>"
    // into "<DATA>" and "</DATA>".
    auto replacedAll = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return plat::utf8ToCp1251(s);
    };
    // Erases from the start of the opening tag through the end of the closing tag, so the element
    // and everything inside it go.
    auto cut = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t a = s.find(from), b = s.find(to);
        EXPECT_TRUE(a != std::string::npos && b != std::string::npos);
        s.erase(a, b + to.size() - a);
        return plat::utf8ToCp1251(s);
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* place;
    };
    // Each place is a phrase the message must contain. The index-code case expects a path starting
    // at DOC_HealthStateIndices, not a full path from MAIN.
    const Case cases[] = {
        {"no DATAMAIN", replacedAll("DATAMAIN", "DATA"),
         "MAIN/DATAMAIN is missing"},
        {"DATAMAIN without children", cut("<DOCUMENTS>", "</DOCUMENTS>"), "MAIN/DATAMAIN has no child element"},
        {"DOCUMENTS starting with text", replaced("<DOCUMENTS>", "<DOCUMENTS>text"),
         "MAIN/DATAMAIN/DOCUMENTS has no child element"},
        {"no DOC_HCVisit", cut("<DOC_HCVisit>", "</DOC_HCVisit>"), "MAIN/DATAMAIN/DOCUMENTS/DOC_HCVisit is missing"},
        {"empty DOC_HCVisit", replaced("<HCVisit><UGUID>6F9619FF-8B86-D011-B42D-00C04FC964FF</UGUID></HCVisit>", ""),
         "MAIN/DATAMAIN/DOCUMENTS/DOC_HCVisit has no child element"},
        {"a name with an element inside", replaced("<Name>Иван</Name>", "<Name><b>Иван</b></Name>"),
         "MAIN/DATAMAIN/DOCUMENTS/DOC_Patient/Patient/Name holds elements"},
        {"an index code with an element inside", replaced("<HealthIndex>", "<HealthIndex><b/>"),
         ": the element DOC_HealthStateIndices/HealthStateIndex/HealthIndex holds elements where a text is expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file("v.xml"), c.bytes);
        plat::XmlDocument doc;
        // Every case is still well-formed XML, so the load succeeds and only ReadXMLAnkety may
        // refuse it.
        doc.load(file("v.xml"));
        TSNAnkety a;
        try {
            ReadXMLAnkety(doc, &a, file("v.xml"));
            ADD_FAILURE() << "no error";
        } catch (const plat::XmlError& e) {
            const std::string message = e.what();
            // The message names the file in single quotes.
            EXPECT_NE(message.find("'" + file("v.xml") + "'"), std::string::npos) << message;
            EXPECT_NE(message.find(c.place), std::string::npos) << message;
        }
    }
}

// ------------------------------------------------------------ the dialog

namespace {

// One stored row of "anketa.dbf", in stored order.
struct Row {
    int id = 0;
    Got values;
    // -1 rather than 0, so the later checks for 0 pass only when the column was really read.
    double dateOpr = -1;
    std::string timeOpr;
    double rest = -1;   // the sum of every activity and answer column
};

std::vector<Row> rowsOf(const std::string& folder)
{
    // Opens the folder as a dBASE database, in which each table is a .dbf file; the import's table
    // is "anketa".
    plat::DbConnection connection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + ";Extended Properties=dBASE 5.0");
    plat::DbQuery q(&connection);
    q.setSql("select * from anketa");
    q.open();
    std::vector<Row> rows;
    // The recordCount test ends the loop at once on an empty table, without moving over records
    // that are not there.
    for (q.first(); q.recordCount() > 0 && !q.eof(); q.next()) {
        Row r;
        r.id = q.fieldByName("ID").asInteger();
        r.values = {q.fieldByName("FIO").asString(),      q.fieldByName("NUM").asInteger(),
                    q.fieldByName("BIRTHDATE").asDateTime(), q.fieldByName("SEX").asString(),
                    q.fieldByName("GD").asString(),       q.fieldByName("HEIGHT").asInteger(),
                    static_cast<float>(q.fieldByName("WEIGHT").asFloat()), q.fieldByName("BEDRO").asInteger(),
                    q.fieldByName("TALIA").asInteger()};
        r.dateOpr = q.fieldByName("DATE_OPR").asDateTime();
        r.timeOpr = q.fieldByName("TIME_OPR").asString();
        r.rest = 0;
        // Columns 0–11 are ID, the nine Got values, DATE_OPR and TIME_OPR (1 + 9 + 2 = 12). Every
        // later column is added into rest, so one nonzero answer makes rest nonzero.
        for (int i = 12; i < q.fieldCount(); ++i)
            r.rest += q.field(i).asFloat();
        rows.push_back(r);
    }
    return rows;
}

class LoadXMLDialog : public InTempFolder {
protected:
    void SetUp() override
    {
        InTempFolder::SetUp();
        // The input folder the settings file names, written before any dialog is created because
        // the dialog reads it on creation.
        std::filesystem::create_directory(file("in"));
        writeFile(file("velmar.exe.con"), settingsFile(in()));
        // The store works in the temp folder.
        m_base.setFolder(folder());
    }

    // Ends with a slash because the dialog joins the folder text and a file name directly;
    // FolderWithoutItsSlashSearchesTheParentWithAPrefix shows what happens without it.
    std::string in() const { return folder() + "in/"; }
    void visit(const std::string& name, const Visit& v) { writeFile(in() + name, visitFile(v)); }
    // Only the surname and the policy number change, so the full name read becomes the surname + "
    // Иван Иванович".
    static Visit patient(const std::string& surname, const std::string& npol)
    {
        Visit v;
        v.surname = surname;
        v.npol = npol;
        return v;
    }
    std::vector<std::string> listed(const TFormLoadXML& d) const
    {
        std::vector<std::string> names;
        // The list box texts in their shown order, which is the order the import follows.
        for (int i = 0; i < d.ListBoxXMLFile->count(); ++i)
            names.push_back(d.ListBoxXMLFile->item(i)->text().toStdString());
        return names;
    }
    static std::vector<std::string> sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
    static std::vector<std::string> surnames(const std::vector<Row>& rows)
    {
        std::vector<std::string> s;
        for (const Row& r : rows)
            s.push_back(r.values.fio.substr(0, r.values.fio.find(' ')));
        return s;
    }
    // The surname of each listed file, in list order.
    std::vector<std::string> listedSurnames(const TFormLoadXML& d) const
    {
        std::vector<std::string> s;
        for (const std::string& name : listed(d))
            s.push_back(name.substr(0, name.find('.')));
        return s;
    }

    // Records message boxes instead of showing them; several tests expect none to have been shown.
    testsupport::ScriptedMessageBoxes m_boxes;
    TSNAnketyBase m_base;
};

} // namespace

TEST_F(LoadXMLDialog, CreationTakesTheInputFolderAndListsItsXmlFiles)
{
    // The extension matches whatever its case, while readme.txt and old.xml.bak do not match.
    for (const char* name : {"Петров.xml", "Сидоров.XML", "Котова.Xml", "readme.txt", "old.xml.bak"})
        visit(name, Visit{});
    // A folder whose name ends in .xml is listed as well.
    std::filesystem::create_directory(in() + "archive.xml");

    TFormLoadXML d(nullptr, &m_base);
    EXPECT_EQ(d.windowTitle().toStdString(), "Загрузка из XML файла");
    EXPECT_EQ(d.EditFolder->text().toStdString(), in());
    // Sorted because the listing order is not what this test checks.
    EXPECT_EQ(sorted(listed(d)), (std::vector<std::string>{"archive.xml", "Котова.Xml", "Петров.xml", "Сидоров.XML"}));

    // The list follows the folder typed in the field.
    std::filesystem::create_directory(file("other"));
    // Written through "../" from the input folder, so the file lands in "other".
    visit("../other/a.xml", Visit{});
    d.EditFolder->setText(QString::fromStdString(folder() + "other/"));
    d.ButtonOpen->click();
    EXPECT_EQ(listed(d), std::vector<std::string>{"a.xml"});
    d.EditFolder->setText(QString::fromStdString(folder() + "missing/"));
    d.ButtonOpenClick();
    // A folder that does not exist leaves the list empty rather than raising an error.
    EXPECT_TRUE(listed(d).empty());
}

TEST_F(LoadXMLDialog, CreationFailsWithoutUsableSettings)
{
    struct Case {
        const char* what;
        // No value means no settings file at all.
        std::optional<std::string> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"no file", std::nullopt, "does not exist"},
        {"not XML", std::string("input=/data/"), "not well-formed"},
        {"no input attribute", std::string("<settings output=\"/o/\" sysguid=\"1\"/>"), "no attribute 'input'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before each case, so the "no file" case finds none and the others start over.
        std::filesystem::remove(file("velmar.exe.con"));
        if (c.bytes)
            writeFile(file("velmar.exe.con"), *c.bytes);
        try {
            TFormLoadXML d(nullptr, &m_base);
            ADD_FAILURE() << "no error";
        } catch (const plat::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // The operator reads Russian naming the settings file.
            EXPECT_NE(e.operatorText().find("velmar.exe.con»"), std::string::npos) << e.operatorText();
            EXPECT_TRUE(testsupport::isOperatorText(e.operatorText())) << e.operatorText();
        }
    }
}

TEST_F(LoadXMLDialog, ImportStoresOneQuestionnairePerFileInListOrder)
{
    visit("Петров.xml", patient("Петров", "1"));
    Visit utf8 = patient("Сидоров", "2");
    utf8.encoding = "UTF-8";
    utf8.sex = "ж";
    visit("Сидоров.XML", utf8);
    // Visits read in list order leave values in shared state; this sparse one comes last to show
    // that nothing of the full visits before it stays.
    Visit sparse = patient("Котов", "3");
    sparse.birth.reset();
    sparse.guid.reset();
    sparse.indices = {{"28", "91"}};
    visit("Котов.xml", sparse);

    TFormLoadXML d(nullptr, &m_base);
    ASSERT_EQ(sorted(listed(d)), (std::vector<std::string>{"Котов.xml", "Петров.xml", "Сидоров.XML"}));
    // The import follows the list as it stands; the file without a birth
    // date, GUID and most measurements comes after full ones, so nothing of
    // theirs may stay in it.
    d.ListBoxXMLFile->clear();
    // An order unlike the sorted listing, so the stored order can only come from the list.
    d.ListBoxXMLFile->addItems({"Сидоров.XML", "Петров.xml", "Котов.xml"});
    d.ButtonProcess->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);

    const std::vector<Row> rows = rowsOf(in());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(surnames(rows), (std::vector<std::string>{"Сидоров", "Петров", "Котов"}));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(surnames(rows)[i]);
        // IDs start at 1 and follow the order of the list.
        EXPECT_EQ(r.id, static_cast<int>(i) + 1);
        Got expected = Full;
        expected.fio = surnames(rows)[i] + " Иван Иванович";
        if (surnames(rows)[i] == "Петров") {
            expected.num = 1;
        } else if (surnames(rows)[i] == "Сидоров") {
            expected.num = 2;
            expected.sex = "Ж";
        } else {
            // Birth, GUID and every measurement except talia 91 are empty, and sex stays "М" from
            // the default visit.
            expected = Got{"Котов Иван Иванович", 3, 0, "М", "", 0, 0, 0, 91};
        }
        expectSame(r.values, expected);
        // Survey date and time, activity and answers are not imported.
        EXPECT_EQ(r.dateOpr, 0);
        EXPECT_EQ(r.timeOpr, "");
        EXPECT_EQ(r.rest, 0);
    }
    EXPECT_TRUE(m_boxes.boxes().empty());

    // The store stays on the new table.
    TSNAnkety a;
    ISNAnkety* p = &a;
    // Loading row 3 through the store proves that the store reads the table the import has just
    // built.
    ASSERT_TRUE(m_base.Load(3, p));
    EXPECT_EQ(a.getPersonalData()->getNum(), rows[2].values.num);
}

TEST_F(LoadXMLDialog, ImportReplacesTheFoldersDatabase)
{
    visit("Первый.xml", patient("Первый", "1"));
    visit("Второй.xml", patient("Второй", "2"));
    TFormLoadXML d(nullptr, &m_base);
    d.ButtonProcessClick();
    // The first run stores one row for each of the two files.
    ASSERT_EQ(rowsOf(in()).size(), 2u);

    std::filesystem::remove(in() + "Первый.xml");
    visit("Третий.xml", patient("Третий", "3"));
    visit("Четвертый.xml", patient("Четвертый", "4"));
    d.ButtonOpenClick();
    d.ButtonProcessClick();
    // The second run lists three files: one removed, two added. Three rows, not five, show that
    // the old table is replaced, not added to.
    std::vector<Row> rows = rowsOf(in());
    EXPECT_EQ(sorted(surnames(rows)), (std::vector<std::string>{"Второй", "Третий", "Четвертый"}));
    EXPECT_EQ(surnames(rows), listedSurnames(d));
    // IDs start over at 1, so the last of the three rows is 3.
    EXPECT_EQ(rows.back().id, 3);

    // A database file named in capitals is the same table; it goes too.
    std::filesystem::rename(in() + "anketa.dbf", in() + "ANKETA.DBF");
    std::filesystem::remove(in() + "Третий.xml");
    d.ButtonOpenClick();
    d.ButtonProcessClick();
    // The upper-case file is gone, and the new rows come from a fresh table.
    EXPECT_FALSE(std::filesystem::exists(in() + "ANKETA.DBF"));
    rows = rowsOf(in());
    EXPECT_EQ(surnames(rows), listedSurnames(d));
    EXPECT_EQ(rows.size(), 2u);
}

// The previous database goes under its table's lock: while another
// operator's program holds it, the import stops with the reason and the
// database stays whole; once it is free, the import replaces it.
TEST_F(LoadXMLDialog, ThePreviousDatabaseIsReplacedOnlyWhenNoOtherProgramHoldsIt)
{
    visit("Первый.xml", patient("Первый", "1"));
    TFormLoadXML d(nullptr, &m_base);
    d.ButtonProcessClick();
    ASSERT_EQ(rowsOf(in()).size(), 1u);
    visit("Второй.xml", patient("Второй", "2"));
    d.ButtonOpenClick();
    const std::string table = in() + "anketa.dbf";
    {
        // Holds the table's lock the way another program would, until release.
        testsupport::TableHolder other(table);
        // A short wait, so the refused run ends quickly. It is set back at once, so the later runs
        // wait as long as before.
        plat::dbf::setLockTimeoutMs(100);
        // Captures the text shown to the operator when the run stops.
        const std::string said = testsupport::operatorTextOf([&] { d.ButtonProcessClick(); });
        plat::dbf::setLockTimeoutMs(10000);
        EXPECT_NE(said.find(table), std::string::npos) << said;
        EXPECT_NE(said.find("занята другой программой"), std::string::npos) << said;
        // True means the holder still had the lock, so the run never took it.
        EXPECT_TRUE(other.release());
    }
    // The refused run left the old database whole.
    EXPECT_EQ(surnames(rowsOf(in())), (std::vector<std::string>{"Первый"}));
    d.ButtonProcessClick();
    EXPECT_EQ(sorted(surnames(rowsOf(in()))), (std::vector<std::string>{"Второй", "Первый"}));
}

TEST_F(LoadXMLDialog, EmptyFolderGivesAnEmptyDatabase)
{
    TFormLoadXML d(nullptr, &m_base);
    EXPECT_TRUE(listed(d).empty());
    d.ButtonProcessClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The table file is created even when there are no rows to store.
    EXPECT_TRUE(std::filesystem::exists(in() + "anketa.dbf"));
    EXPECT_TRUE(rowsOf(in()).empty());
}

TEST_F(LoadXMLDialog, FirstBadFileStopsTheRunAndTheDialogStillClosesWithOk)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> spoil;   // applied to the second listed file after listing
        const char* message;
    };
    const Case cases[] = {
        {"not XML", [](const std::string& p) { writeFile(p, "это не XML"); }, "not well-formed"},
        {"without DOC_HCVisit",
         [](const std::string& p) {
             std::string s = plat::cp1251ToUtf8(readFile(p));
             // 14 is the length of "</DOC_HCVisit>", so the erase ends right after the closing
             // tag.
             s.erase(s.find("<DOC_HCVisit>"), s.find("</DOC_HCVisit>") + 14 - s.find("<DOC_HCVisit>"));
             writeFile(p, plat::utf8ToCp1251(s));
         },
         "DOC_HCVisit is missing"},
        {"removed after listing", [](const std::string& p) { std::filesystem::remove(p); }, "does not exist"},
        {"a byte Windows-1251 leaves undefined",
         [](const std::string& p) {
             std::string s = readFile(p);
             const std::string name = plat::utf8ToCp1251("Второй");
             // In Windows-1251 each Cyrillic letter is one byte, so the byte goes after the first
             // two letters of the surname.
             s.insert(s.find(name) + 2, "\x98");
             writeFile(p, s);
         },
         "is not a character of the encoding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh input folder for each case, so a spoiled file from the last case is not listed.
        std::filesystem::remove_all(in());
        std::filesystem::create_directory(in());
        for (const char* surname : {"Первый", "Второй", "Третий"})
            visit(std::string(surname) + ".xml", patient(surname, "1"));
        TFormLoadXML d(nullptr, &m_base);
        // The files are spoiled after listing, so the listing still holds all three.
        const std::vector<std::string> names = listed(d);
        ASSERT_EQ(names.size(), 3u);
        c.spoil(in() + names[1]);
        // Shown so that the isVisible check below proves the dialog closed.
        d.show();
        try {
            d.ButtonProcessClick();
            ADD_FAILURE() << "no error";
        } catch (const plat::XmlError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(in() + names[1]), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_NE(e.operatorText().find("«" + in() + names[1] + "»"), std::string::npos) << e.operatorText();
            EXPECT_TRUE(testsupport::isOperatorText(e.operatorText())) << e.operatorText();
        }
        // Even after the error, the dialog is accepted and hidden.
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.isVisible());
        const std::vector<Row> rows = rowsOf(in());
        // The run stops at the second file, so only the first listed file is stored.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(surnames(rows)[0], listedSurnames(d)[0]);
    }
}

TEST_F(LoadXMLDialog, FolderWithoutItsSlashSearchesTheParentWithAPrefix)
{
    visit("a.xml", Visit{});
    // Lies beside "in", not inside it.
    writeFile(folder() + "inbox.xml", visitFile(Visit{}));
    TFormLoadXML d(nullptr, &m_base);
    d.EditFolder->setText(QString::fromStdString(folder() + "in"));
    d.ButtonOpenClick();
    // "in" without its slash is taken as a prefix inside the parent folder, so inbox.xml is listed
    // and in/a.xml is not.
    EXPECT_EQ(listed(d), std::vector<std::string>{"inbox.xml"});
    // The files are then looked for as folder text + name: "ininbox.xml".
    EXPECT_THROW(d.ButtonProcessClick(), plat::Error);
    // The dialog is accepted even though the run failed.
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(LoadXMLDialog, ARowTheStoreRefusesIsReportedAndTheRunGoesOn)
{
    // A full name of more than the 40 characters of FIO is refused by the
    // table; the import logs it and shows the box once the table is free
    // again (another program can write it meanwhile), the next file goes in.
    visit("Константинопольский-Задунайский.xml", patient("Константинопольский-Задунайский", "1"));
    visit("Петров.xml", patient("Петров", "2"));
    TFormLoadXML d(nullptr, &m_base);
    d.ListBoxXMLFile->clear();
    // The long name comes first, so the test shows that the run goes on past the refused row.
    d.ListBoxXMLFile->addItems({"Константинопольский-Задунайский.xml", "Петров.xml"});
    std::vector<std::string> otherWriter, logAtBox;
    // Runs while the box is up: it tries to write the table from another process and reads the log
    // as it stands at that moment.
    m_boxes.onShow([&](const testsupport::RecordedBox&) {
        otherWriter.push_back(testsupport::tableWriteFromAnotherProcess(in(), "anketa"));
        logAtBox.push_back(readFile(file("Error.log")));
    });
    d.ButtonProcessClick();
    // Clears the callback so that no later box runs it.
    m_boxes.onShow({});
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    // rfind at position 0 checks that the text starts with this sentence.
    EXPECT_EQ(m_boxes.boxes()[0].text.rfind("Произошла ошибка записи в базу данных!", 0), 0u);
    EXPECT_EQ(m_boxes.boxes()[0].flags, plat::MB_ICONERROR | plat::MB_OK);
    ASSERT_EQ(otherWriter.size(), 1u);
    // An empty result means the other process could write, so the import had released the table
    // before showing the box.
    EXPECT_EQ(otherWriter[0], "") << "the table was still held while the box was shown";
    // The log entry is written before the box appears.
    EXPECT_NE(logAtBox[0].find("Ошибка при записи информации о новой анкете"), std::string::npos) << logAtBox[0];
    const std::vector<Row> rows = rowsOf(in());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values.fio, "Петров Иван Иванович");
    // The refused row takes no ID, so the next row still gets 1.
    EXPECT_EQ(rows[0].id, 1);
}

// The birth date of a visit file reaches the store as the same day under
// every region's settings, and the survey date stays day 0.
TEST_F(LoadXMLDialog, ImportedBirthDatesKeepTheirDayUnderEveryRegionalSetting)
{
    // Fixes today's date, so every regional case sees the same day.
    testsupport::ScopedClock clock(plat::encodeDate(2026, 12, 12));
    for (const testsupport::RegionalCase& c : testsupport::regionalCases()) {
        SCOPED_TRACE(c.name);
        // Applies the region's date and number formats until the end of the iteration.
        testsupport::ScopedFormatSettings scope(c.settings);
        // A fresh folder, so each region's run stores only its own row.
        std::filesystem::remove_all(in());
        std::filesystem::create_directory(in());
        Visit v = patient("Петрова", "7");
        // The time part is dropped; the date must come out as 31 May whatever the date order of
        // the region.
        v.birth = "1950-05-31T00:00:00";
        v.indices = {{"10", "164"}};
        visit("Петрова.xml", v);
        TFormLoadXML d(nullptr, &m_base);
        d.ButtonProcess->click();

        const std::vector<Row> rows = rowsOf(in());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].values.birth, plat::encodeDate(1950, 5, 31));
        EXPECT_EQ(rows[0].values.height, 164);
        // No survey date is imported, so it stays day 0.
        EXPECT_EQ(rows[0].dateOpr, 0);

        TSNAnkety a;
        ISNAnkety* p = &a;
        // Read back through the store as well, so the day is kept on loading as well as in the
        // stored table.
        ASSERT_TRUE(m_base.Load(1, p));
        EXPECT_EQ(a.getPersonalData()->getBirthDate(), plat::encodeDate(1950, 5, 31));
        EXPECT_EQ(a.getPersonalData()->getDateOpr(), 0);
    }
    EXPECT_TRUE(m_boxes.boxes().empty());
}
