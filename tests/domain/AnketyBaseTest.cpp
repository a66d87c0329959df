// The questionnaire store over real tables in a temporary folder (which is
// also the current folder, where "Error.log" goes).
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <map>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "RegionalSettings.h"
#include "FileText.h"
#include "ScopedPlatform.h"
#include "ScriptedMessageBoxes.h"
#include <cstring>
#include "Snankety.h"
#include "Snanketybase.h"
#include "StoreErrorBox.h"
#include "TempFolder.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/dbase/Database.h"
#include "platform/dbase/DbfFile.h"
#include "platform/ui/MessageBox.h"

namespace {

// The eighteen activity columns in table order: six work hours, six other hours, six weekend
// hours. insertStatement maps hours[i / 6][i % 6] onto entry i, so entry 7, OTHERVHARD, takes
// other[1].
const char* const kActivityColumns[18] = {"WORKDAY",   "WORKVHARD",  "WORKHARD",  "WORKNORMAL", "WORKEASY",  "WORKREST",
                                          "OTHERPATH", "OTHERVHARD", "OTHERHARD", "OTHERNORM",  "OTHEREASY", "OTHERREST",
                                          "WENDVHARD", "WENDHARD",   "WENDNORMAL", "WENDEASY",  "WENDREST",  "WENDSLEEP"};

// The 174 columns with their types, as the questionnaire table has them.
std::vector<std::pair<std::string, std::string>> questionnaireColumns()
{
    // Twelve fixed columns, then the 18 activity columns, then a frequency and a portion column
    // for each of 72 questions: 12 + 18 + 144 = 174, the count
    // CreateTableMakesTheQuestionnaireTable expects.
    std::vector<std::pair<std::string, std::string>> c = {
        {"ID", "NUMBER"},  {"NUM", "NUMBER"},     {"FIO", "CHAR(40)"},      {"BIRTHDATE", "DATE"},
        {"GD", "CHAR(40)"}, {"SEX", "CHAR(1)"},   {"DATE_OPR", "DATE"},     {"TIME_OPR", "CHAR(5)"},
        {"HEIGHT", "NUMBER"}, {"WEIGHT", "NUMBER"}, {"TALIA", "NUMBER"},    {"BEDRO", "NUMBER"}};
    for (const char* name : kActivityColumns)
        c.emplace_back(name, "NUMBER");
    // Each question adds its F column before its C column, so the order runs Q1F, Q1C, Q2F, …
    // Q72C.
    for (int n = 1; n <= 72; ++n) {
        c.emplace_back("Q" + std::to_string(n) + "F", "NUMBER");
        c.emplace_back("Q" + std::to_string(n) + "C", "NUMBER");
    }
    return c;
}

// Fixture giving each test a fresh temporary folder that is also the current folder, a fixed clock
// and a store pointed at that folder; TearDown undoes the clock, the format settings and the
// folder change, so settings a test alters do not leak into the next.
class AnketyBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current folder is saved here and restored in TearDown, because changing it here
        // sends "Error.log" and the bare "anketa.dbf" of createWithout into the temporary folder.
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
        // A fixed clock of 12.03.2024 10:15:30 makes the date line of the error log predictable
        // ("Дата - 12.03.2024 10:15:30").
        plat::setClock([] { return plat::encodeDate(2024, 3, 12) + plat::encodeTime(10, 15, 30, 0); });
        m_base.setFolder(m_folder.slash());
    }
    void TearDown() override
    {
        // Clears the fixed clock before the next test; the format settings are reset too, since
        // some tests change the decimal separator.
        plat::setClock(nullptr);
        plat::useRussianFormatSettings();
        std::filesystem::current_path(m_oldDir);
    }

    // A new database "anketa.dbf", opened.
    void createAndOpen(const std::string& table = "anketa")
    {
        // CreateTable takes the table name without an extension, while Open takes the file with
        // ".dbf".
        m_base.CreateTable(table);
        m_base.Open(m_folder.file(table + ".dbf"));
    }

    // A table with every questionnaire column but one.
    void createWithout(const std::string& missing)
    {
        // Builds a create statement with every column but the named one. A table made this way
        // makes exactly the update statement that names the column fail.
        std::string sql = "create table anketa (";
        bool first = true;
        for (const auto& [name, type] : questionnaireColumns())
            if (name != missing) {
                // The first flag, rather than the loop index, decides on the separator, because
                // the skipped column may be the first one (ID).
                sql += (first ? "" : ", ") + name + " " + type;
                first = false;
            }
        run(sql + ")");
        // A bare name works because the current folder is the temporary folder.
        m_base.Open("anketa.dbf");
    }

    void run(const std::string& statement)
    {
        // Each call opens its own connection on the folder, so statements reach the files without
        // going through m_base.
        plat::DbConnection c("Data Source=" + m_folder.path());
        plat::DbCommand command(&c);
        command.setCommandText(statement);
        command.execute();
    }

    // Runs a write the store must refuse: false, with no box shown and the
    // log left as it was by the store itself; what the store kept is then
    // logged and shown, as the windows do once it has returned.
    template <class Write>
    void refusedWrite(const testsupport::ScriptedMessageBoxes& boxes, AnketyWriteError::Kind kind, Write write)
    {
        // Snapshots the log and the box count before the write, so the checks below can tell that
        // the store itself neither logged nor showed anything.
        auto log = [&] { return testsupport::readText(m_folder.file("Error.log")); };
        const std::string logBefore = log();
        const size_t boxesBefore = boxes.boxes().size();
        EXPECT_FALSE(write());
        // A refused write must leave its kind and an operator text in lastWriteError for the
        // caller to show.
        EXPECT_EQ(m_base.lastWriteError().kind, kind);
        EXPECT_TRUE(testsupport::isOperatorText(m_base.lastWriteError().operatorText))
            << m_base.lastWriteError().operatorText;
        EXPECT_EQ(boxes.boxes().size(), boxesBefore) << "the store showed a box itself";
        EXPECT_EQ(log(), logBefore) << "the store wrote the log itself";
        // Shows and logs the kept error with no parent window. The box and the log lines the tests
        // check afterwards come from this call, not from the store.
        ShowStoreWriteError(nullptr, m_base.lastWriteError());
    }

    std::vector<std::string> errorLog()
    {
        // Reads the log as CR LF lines. A trailing piece without CR LF fails the test and is
        // dropped from the result.
        const std::string text = testsupport::readText(m_folder.file("Error.log"));
        std::vector<std::string> lines;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find("\r\n", pos);
            EXPECT_NE(end, std::string::npos) << "a line without CR LF";
            if (end == std::string::npos)
                break;
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        return lines;
    }

    // Declared before m_base, so the folder is built before the store and destroyed after it, as
    // members are destroyed in reverse order.
    testsupport::TempFolder m_folder{"sonaris-store"};
    std::filesystem::path m_oldDir;
    TSNAnketyBase m_base;
};

// A questionnaire with a value in every field.
void fill(TSNAnkety& a, const std::string& fio = "Д'Артаньян Шарль", const std::string& weight = "70,1")
{
    // Fills every field with known values. Answer i gets portion (i + 1) * 10 and frequency (i +
    // 1) % 8, so answer 7 has frequency 0 and question n has "QnF = n % 8, QnC = n * 10", as
    // statementsSent expects. The weight uses "," as its separator, which the Russian settings
    // read.
    ISNPersonalData* p = a.getPersonalData();
    p->setNum("4711");
    p->setFIO(fio);
    p->setBirthDate("01.02.1980");
    p->setGD("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}");
    p->setSex("Ж");
    p->setDateOpr("12.03.2024");
    p->setTimeOpr("10:15");
    ISNAntropometry* b = a.getAntropometry();
    b->setHeight("170");
    b->setWeight(weight);
    b->setTalia("80");
    b->setBedro("102");
    // All hours are multiples of 1/4, which floats hold exactly, so they print short in statements
    // ("1.25", "11.25").
    const float work[6] = {8.0f, 0.5f, 1.25f, 2.0f, 3.0f, 1.25f};
    const float other[6] = {1.5f, 0.0f, 0.25f, 1.0f, 2.0f, 11.25f};
    const float weekend[6] = {0.5f, 1.0f, 2.0f, 3.0f, 9.5f, 8.0f};
    a.getPhisicActivity()->setWork(work);
    a.getPhisicActivity()->setOther(other);
    a.getPhisicActivity()->setWeekend(weekend);
    for (int i = 0; i < 72; ++i) {
        a.getAnswer(i)->setPortion((i + 1) * 10);
        a.getAnswer(i)->setFrequency((i + 1) % 8);
    }
}

// Compares every field the store writes, including the ID. GD is compared too, so callers
// comparing an updated questionnaire copy GD across first.
void expectSameQuestionnaire(TSNAnkety& a, TSNAnkety& b)
{
    EXPECT_EQ(a.getID(), b.getID());
    ISNPersonalData* p = a.getPersonalData();
    ISNPersonalData* q = b.getPersonalData();
    EXPECT_EQ(p->getNum(), q->getNum());
    EXPECT_EQ(p->getFIO(), q->getFIO());
    EXPECT_EQ(p->getBirthDate(), q->getBirthDate());
    EXPECT_EQ(p->getGD(), q->getGD());
    EXPECT_EQ(p->getSex(), q->getSex());
    EXPECT_EQ(p->getDateOpr(), q->getDateOpr());
    EXPECT_EQ(p->getTimeOpr(), q->getTimeOpr());
    ISNAntropometry* x = a.getAntropometry();
    ISNAntropometry* y = b.getAntropometry();
    EXPECT_EQ(x->getHeight(), y->getHeight());
    // The weight is compared by bit pattern, so a float that changed in its last bit fails even
    // where a rounding tolerance would pass it.
    EXPECT_EQ(std::bit_cast<uint32_t>(x->getWeight()), std::bit_cast<uint32_t>(y->getWeight()));
    EXPECT_EQ(x->getTalia(), y->getTalia());
    EXPECT_EQ(x->getBedro(), y->getBedro());
    float u[6], v[6];
    a.getPhisicActivity()->getWork(u);
    b.getPhisicActivity()->getWork(v);
    EXPECT_TRUE(std::equal(u, u + 6, v));
    a.getPhisicActivity()->getOther(u);
    b.getPhisicActivity()->getOther(v);
    EXPECT_TRUE(std::equal(u, u + 6, v));
    a.getPhisicActivity()->getWeekend(u);
    b.getPhisicActivity()->getWeekend(v);
    EXPECT_TRUE(std::equal(u, u + 6, v));
    for (int i = 0; i < 72; ++i) {
        EXPECT_EQ(a.getAnswer(i)->getPortion(), b.getAnswer(i)->getPortion()) << i;
        EXPECT_EQ(a.getAnswer(i)->getFrequency(), b.getAnswer(i)->getFrequency()) << i;
    }
}

std::vector<int32_t> listIds(TSNAnketyBase& base)
{
    // Lists the IDs of all rows in the order First and Next deliver them, reusing one
    // questionnaire object for every row.
    std::vector<int32_t> ids;
    TSNAnkety a;
    // The store is handed a named pointer variable. InsertedQuestionnaireLoadsBackWhole checks
    // that the variable still points at the same object after Load.
    ISNAnkety* p = &a;
    base.SelectAll();
    for (bool more = base.First(p); more; more = base.Next(p))
        ids.push_back(a.getID());
    return ids;
}

} // namespace

TEST_F(AnketyBase, CreateTableMakesTheQuestionnaireTable)
{
    // The table name has a blank and Cyrillic letters; the file gets the same name plus ".dbf".
    m_base.CreateTable("Клиника 1");
    ASSERT_TRUE(std::filesystem::exists(m_folder.file("Клиника 1.dbf")));
    plat::DbConnection c("Data Source=" + m_folder.path());
    plat::DbQuery q(&c);
    q.setSql("select * from [Клиника 1]");
    q.open();
    auto columns = questionnaireColumns();
    ASSERT_EQ(q.fieldCount(), 174);
    // Columns must come in questionnaireColumns order. CHAR columns are checked by their size,
    // e.g. FIO as "CHAR(40)".
    for (int i = 0; i < 174; ++i) {
        plat::DbField f = q.field(i);
        EXPECT_EQ(f.name(), columns[size_t(i)].first);
        const std::string& type = columns[size_t(i)].second;
        if (type == "DATE")
            EXPECT_EQ(f.type(), plat::DbFieldType::Date);
        else if (type == "NUMBER")
            EXPECT_EQ(f.type(), plat::DbFieldType::Number);
        else
            EXPECT_EQ("CHAR(" + std::to_string(f.size()) + ")", type);
    }
    // A second table whose name differs only in letter case is refused with DbError.
    EXPECT_THROW(m_base.CreateTable("КЛИНИКА 1"), plat::DbError);
}

TEST_F(AnketyBase, InsertedQuestionnaireLoadsBackWhole)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    // The first insert into an empty table gets ID 1, one above no rows.
    EXPECT_EQ(a.getID(), 1);
    EXPECT_TRUE(m_base.isOpen());

    TSNAnkety b;
    // A preset GD that Load must overwrite with the stored one.
    b.getPersonalData()->setGD("старый");
    ISNAnkety* pb = &b;
    ASSERT_TRUE(m_base.Load(1, pb));
    EXPECT_EQ(pb, &b);
    expectSameQuestionnaire(a, b);
    // A successful Load leaves the store closed; LoadOfAMissingIdLeavesTheQuestionnaire shows that
    // a failed one leaves it open.
    EXPECT_FALSE(m_base.isOpen());
    // Every answer of a loaded questionnaire counts as answered, class 0 too.
    for (int i = 0; i < 72; ++i)
        EXPECT_TRUE(b.getAnswer(i)->isAnswered()) << i;
    EXPECT_EQ(b.getAnswer(7)->getFrequency(), 0);

    // Saved, loaded and saved again, the weight stays the same float.
    ASSERT_TRUE(m_base.Insert(&b));
    TSNAnkety c;
    ISNAnkety* pc = &c;
    ASSERT_TRUE(m_base.Load(2, pc));
    EXPECT_EQ(std::bit_cast<uint32_t>(c.getAntropometry()->getWeight()), std::bit_cast<uint32_t>(70.1f));
}

// New IDs are the largest stored ID plus one. Deleting 3 leaves a maximum of 2, so 3 comes back.
// Deleting 2 leaves a maximum of 3, so the next is 4 and 2 is never reused.
TEST_F(AnketyBase, IdsComeFromTheMaximum)
{
    createAndOpen();
    auto insert = [&] {
        TSNAnkety a;
        fill(a);
        EXPECT_TRUE(m_base.Insert(&a));
        return a.getID();
    };
    EXPECT_EQ(insert(), 1);
    EXPECT_EQ(insert(), 2);
    EXPECT_EQ(insert(), 3);
    EXPECT_TRUE(m_base.Delete(3));
    EXPECT_EQ(insert(), 3); // the highest ID is reused
    EXPECT_TRUE(m_base.Delete(2));
    EXPECT_EQ(insert(), 4); // an ID below the maximum is not
    EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{1, 3, 4}));
    // Deleting an ID that is not stored still returns true and changes no row.
    EXPECT_TRUE(m_base.Delete(99));
    EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{1, 3, 4}));
}

TEST_F(AnketyBase, NoInsertPastTheLargestId)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    // A table from elsewhere may already hold the largest IDs.
    run("update anketa set ID = 2147483646 where ID = 1");
    TSNAnkety last;
    fill(last);
    ASSERT_TRUE(m_base.Insert(&last));
    EXPECT_EQ(last.getID(), 2147483647);

    testsupport::ScriptedMessageBoxes boxes;
    TSNAnkety refused;
    fill(refused, "Петров Пётр");
    refusedWrite(boxes, AnketyWriteError::Kind::NoFreeId, [&] { return m_base.Insert(&refused); });
    // The refused questionnaire keeps ID 0; nothing is assigned when no ID is free.
    EXPECT_EQ(refused.getID(), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("нет свободного номера"), std::string::npos) << boxes.boxes()[0].text;
    std::vector<std::string> log = errorLog();
    // Three log lines: the headline, the date and a description naming "no next ID".
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Ошибка при записи информации о новой анкете");
    EXPECT_NE(log[2].find("no next ID"), std::string::npos) << log[2];
    EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{2147483646, 2147483647}));

    // Nor past an ID beyond the integers, which a table from elsewhere may hold.
    run("update anketa set ID = 3000000000 where ID = 2147483647");
    refusedWrite(boxes, AnketyWriteError::Kind::NoFreeId, [&] { return m_base.Insert(&refused); });
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

// An insert and an update write a weight and activity hours alike and
// without loss: saving a questionnaire unchanged after it was inserted
// leaves the table's bytes as they were, whatever the settings.
TEST_F(AnketyBase, AnUnchangedSaveAfterAnInsertLeavesTheRowAsItWas)
{
    // Weights and WORKDAY hours chosen to test exact round trips: a minute as a fraction of an
    // hour, values with more digits than two decimals, a tie at 0.125, 23:59 as hours, and a tiny
    // weight in exponent form.
    const struct {
        const char* weight; // typed, with "," for the separator
        float weightValue;
        float hour;         // of WORKDAY
    } cases[] = {
        {"72,555", 72.555f, 1.0f / 60},     // one minute of activity
        {"70,456", 70.456f, 8.456f},
        {"0,125", 0.125f, 0.125f},          // a half that "%2.2f" would round to even
        {"123,4567", 123.4567f, 23.0f + 59.0f / 60},
        {"1e-7", 1e-7f, 1.0f / 3600},
    };
    // Every case runs under both decimal separators, against a new table each time, so the row is
    // always ID 1.
    for (char separator : {',', '.'}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(1, separator) + " " + c.weight);
            plat::formatSettings().decimalSeparator = separator;
            std::filesystem::remove(m_folder.file("anketa.dbf"));
            createAndOpen();
            TSNAnkety a;
            std::string weight = c.weight;
            // The typed weight uses the separator currently set, so setWeight has to parse it
            // under those settings.
            std::replace(weight.begin(), weight.end(), ',', separator);
            fill(a, "Иванов", weight);
            ASSERT_EQ(a.getAntropometry()->getWeight(), c.weightValue);
            float hours[6] = {c.hour, 0.125f, 1.0f / 60, 2.0f, 3.0f, 1.0f};
            a.getPhisicActivity()->setWork(hours);
            a.getPhisicActivity()->setWeekend(hours);
            ASSERT_TRUE(m_base.Insert(&a));
            // The file's bytes right after the insert. An update of the same unchanged
            // questionnaire must write them again exactly.
            const std::string inserted = testsupport::readText(m_folder.file("anketa.dbf"));

            ASSERT_TRUE(m_base.Update(&a));
            EXPECT_EQ(testsupport::readText(m_folder.file("anketa.dbf")), inserted);

            TSNAnkety loaded;
            ISNAnkety* p = &loaded;
            ASSERT_TRUE(m_base.Load(1, p));
            // The loaded weight and hours must equal the floats that were set, with no rounding
            // from the text form.
            EXPECT_EQ(loaded.getAntropometry()->getWeight(), c.weightValue);
            float work[6], weekend[6];
            loaded.getPhisicActivity()->getWork(work);
            loaded.getPhisicActivity()->getWeekend(weekend);
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(work[i], hours[i]) << i;
                EXPECT_EQ(weekend[i], hours[i]) << i;
            }
        }
    }
}

TEST_F(AnketyBase, UpdateRewritesEverythingButTheVisitId)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));

    TSNAnkety b;
    // The same ID as the stored row, with every other field given new values.
    b.setID(a.getID());
    fill(b, "О'Нил-Петрова Анна", "55,5");
    b.getPersonalData()->setGD("{00000000-0000-0000-0000-000000000001}");
    b.getPersonalData()->setNum("12");
    // 29.02.2000 is a valid leap day, so the date setter accepts it.
    b.getPersonalData()->setBirthDate("29.02.2000");
    b.getPersonalData()->setSex("М");
    b.getPersonalData()->setDateOpr("01.01.2025");
    b.getPersonalData()->setTimeOpr("08:05");
    b.getAntropometry()->setHeight("181");
    b.getAntropometry()->setTalia("90");
    b.getAntropometry()->setBedro("95");
    for (int i = 0; i < 72; ++i) {
        b.getAnswer(i)->setPortion(500 - i);
        b.getAnswer(i)->setFrequency(7 - i % 8);
    }
    ASSERT_TRUE(m_base.Update(&b));

    TSNAnkety c;
    ISNAnkety* pc = &c;
    ASSERT_TRUE(m_base.Load(a.getID(), pc));
    EXPECT_EQ(c.getPersonalData()->getGD(), a.getPersonalData()->getGD()); // only an insert writes GD
    // GD is copied across so that the comparison below checks every other field the update wrote.
    c.getPersonalData()->setGD(b.getPersonalData()->getGD());
    expectSameQuestionnaire(b, c);
    EXPECT_EQ(c.getPersonalData()->getFIO(), "О'Нил-Петрова Анна");
}

TEST_F(AnketyBase, AnUpdateOfTextsThatDoubleInTheStatementStoresThemWhole)
{
    // A full name of apostrophes only: each one doubled in the statement,
    // which grows past the room its builder makes ahead.
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    // Forty apostrophes fill CHAR(40). Each is doubled in the statement, so the quoted text is 80
    // characters before the quotes. The three names test all apostrophes, apostrophes at both
    // ends, and apostrophes followed by a Cyrillic letter.
    const std::string apostrophes(40, '\'');
    for (const std::string& fio : {apostrophes, "'" + std::string(38, 'x') + "'", std::string(20, '\'') + "Ж"}) {
        TSNAnkety b;
        b.setID(a.getID());
        fill(b, fio, "55,5");
        ASSERT_TRUE(m_base.Update(&b)) << fio;
        TSNAnkety c;
        ISNAnkety* pc = &c;
        ASSERT_TRUE(m_base.Load(a.getID(), pc));
        EXPECT_EQ(c.getPersonalData()->getFIO(), fio);
        // Answer 71 is written by the last of the four statements, so its portion shows the
        // statements after the long text also ran.
        EXPECT_EQ(c.getAnswer(71)->getPortion(), b.getAnswer(71)->getPortion());
    }
}

TEST_F(AnketyBase, UpdateOfAnUnstoredQuestionnaireWritesNothing)
{
    createAndOpen();
    testsupport::ScriptedMessageBoxes boxes;
    TSNAnkety a;
    fill(a);
    // A questionnaire never inserted still has ID 0. Update returns false but keeps error kind
    // None, so showing the error below produces no box and no log.
    EXPECT_FALSE(m_base.Update(&a));
    EXPECT_EQ(m_base.lastWriteError().kind, AnketyWriteError::Kind::None);
    ShowStoreWriteError(nullptr, m_base.lastWriteError());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("Error.log")));
    // No row may be created by a failed update.
    EXPECT_TRUE(listIds(m_base).empty());
}

TEST_F(AnketyBase, UpdateOfAQuestionnaireDeletedMeanwhileSaysSoAndWritesNothing)
{
    createAndOpen();
    TSNAnkety a, b;
    fill(a, "Первая");
    fill(b, "Вторая");
    ASSERT_TRUE(m_base.Insert(&a));
    ASSERT_TRUE(m_base.Insert(&b));
    const std::string before = testsupport::readText(m_folder.file("anketa.dbf"));
    // Another operator's store deletes the first questionnaire.
    TSNAnketyBase other;
    other.setFolder(m_folder.slash());
    other.Open("anketa.dbf");
    other.Delete(1);
    const std::string afterDelete = testsupport::readText(m_folder.file("anketa.dbf"));
    ASSERT_NE(afterDelete, before);

    testsupport::ScriptedMessageBoxes boxes;
    fill(a, "Первая Исправленная");
    EXPECT_FALSE(m_base.Update(&a));
    const AnketyWriteError& e = m_base.lastWriteError();
    // A row gone meanwhile gives NotFound with an operator text containing "не найдена". The
    // headline is empty, so there is nothing to log and the file stays as the delete left it.
    EXPECT_EQ(e.kind, AnketyWriteError::Kind::NotFound);
    EXPECT_NE(e.operatorText.find("не найдена"), std::string::npos) << e.operatorText;
    EXPECT_TRUE(testsupport::isOperatorText(e.operatorText)) << e.operatorText;
    EXPECT_TRUE(e.headline.empty()) << "nothing to log";
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("Error.log")));
    EXPECT_EQ(testsupport::readText(m_folder.file("anketa.dbf")), afterDelete);
    EXPECT_EQ(a.getID(), 1);

    // The other questionnaire still updates, also when nothing changes.
    for (const char* fio : {"Вторая Исправленная", "Вторая Исправленная"}) {
        fill(b, fio);
        EXPECT_TRUE(m_base.Update(&b));
        EXPECT_EQ(m_base.lastWriteError().kind, AnketyWriteError::Kind::None);
    }
    EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{2}));
}

TEST_F(AnketyBase, AFailingStatementStopsTheUpdateAndIsLogged)
{
    // The table lacks a column that only one of the four statements
    // names; the statements before it stay applied, those after it are
    // not run.
    struct Case {
        const char* missing;
        int failing; // 1 to 4
    } cases[] = {{"TIME_OPR", 1}, {"WENDSLEEP", 2}, {"Q5F", 3}, {"Q40C", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        std::filesystem::remove(m_folder.file("anketa.dbf"));
        createWithout(c.missing);
        // The old row: FIO, WEIGHT 60.5 and portions n * 10.
        std::string values;
        for (const auto& [name, type] : questionnaireColumns()) {
            if (name == c.missing)
                continue;
            // Every kept column gets 0 or an empty text, except ID 1, the old name, a weight of
            // 60.5 and portions n * 10. stoi reads "5C" as 5 and stops at the letter.
            std::string v = type == "NUMBER" ? "0" : "''";
            if (name == "ID")
                v = "1";
            else if (name == "FIO")
                v = "'Старое Имя'";
            else if (name == "WEIGHT")
                v = "60.5";
            else if (name[0] == 'Q' && name.back() == 'C')
                v = std::to_string(std::stoi(name.substr(1)) * 10);
            values += (values.empty() ? "" : ", ") + v;
        }
        run("insert into anketa values(" + values + ")");

        TSNAnkety b;
        b.setID(1);
        fill(b, "Новое Имя", "81,5");
        for (int i = 0; i < 72; ++i)
            b.getAnswer(i)->setPortion(1000 + i);
        testsupport::ScriptedMessageBoxes boxes;
        refusedWrite(boxes, AnketyWriteError::Kind::Refused, [&] { return m_base.Update(&b); });

        plat::DbConnection connection("Data Source=" + m_folder.path());
        plat::DbQuery q(&connection);
        q.setSql("select * from anketa where ID = 1");
        q.open();
        // FIO is written by statement 1, so it is new only when a later statement failed. WEIGHT
        // is written by statement 2, so it needs failing > 2. Q1C is written by statement 3, so it
        // needs failing > 3.
        EXPECT_EQ(q.fieldByName("FIO").asString(), c.failing > 1 ? "Новое Имя" : "Старое Имя");
        EXPECT_EQ(q.fieldByName("WEIGHT").asFloat(), c.failing > 2 ? 81.5 : 60.5);
        EXPECT_EQ(q.fieldByName("Q1C").asInteger(), c.failing > 3 ? 1000 : 10);
        // Q72C stays 720 in every case: statement 4 either fails itself or is never run.
        EXPECT_EQ(q.fieldByName("Q72C").asInteger(), 720);

        ASSERT_EQ(boxes.boxes().size(), 1u);
        // The exact text, caption and flags of the box an update error shows.
        EXPECT_EQ(boxes.boxes()[0].text,
                  "Произошла ошибка записи в базу данных!\n\nЕсли эта ошибка будет проявляться в дальнейшем, "
                  "пожайлуста, сообщите о ней разработчикам.");
        EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
        EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_ICONERROR | plat::MB_OK);

        std::vector<std::string> log = errorLog();
        // Four log lines: the headline, the fixed clock's date and time, a description naming the
        // missing column, and the failing command text.
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0], "Ошибка при обновлении информации об анкете");
        EXPECT_EQ(log[1], "Дата - 12.03.2024 10:15:30");
        EXPECT_EQ(log[2].rfind("Описание - ", 0), 0u);
        EXPECT_NE(log[2].find(c.missing), std::string::npos) << log[2];
        EXPECT_EQ(log[3].rfind("Команда - update anketa set ", 0), 0u) << log[3];
        EXPECT_NE(log[3].find(c.missing), std::string::npos) << log[3];
    }
}

// The questionnaire the statement texts below are sent for, stored as ID 1.
void fillForStatements(TSNAnkety& b)
{
    // The questionnaire whose statements statementsSent spells out. The name contains one
    // apostrophe, which the statement doubles. The survey time is empty and the survey date is
    // given as "0:00:00", which the first statement carries as '0:00:00'.
    b.setID(1);
    fill(b, "Д'Артаньян", "70,456");
    b.getPersonalData()->setTimeOpr("");
    b.getPersonalData()->setDateOpr("0:00:00");
}

// The four statements an update of that questionnaire sends.
std::vector<std::string> statementsSent()
{
    // Four statements in sending order. The first holds the personal data without GD. The second
    // holds the measures and 18 activity hours; the weight 70.456f widened to a double prints as
    // 70.45600128173828. The other two hold the answers.
    std::vector<std::string> texts = {
        "update anketa set NUM = 4711, FIO = 'Д''Артаньян', BIRTHDATE = '01.02.1980', SEX = 'Ж', "
        "DATE_OPR = '0:00:00', TIME_OPR = '' where ID = 1",
        "update anketa set HEIGHT = 170, WEIGHT = 70.45600128173828, TALIA = 80, BEDRO = 102, WORKDAY = 8, "
        "WORKVHARD = 0.5, WORKHARD = 1.25, WORKNORMAL = 2, WORKEASY = 3, WORKREST = 1.25, "
        "OTHERPATH = 1.5, OTHERVHARD = 0, OTHERHARD = 0.25, OTHERNORM = 1, OTHEREASY = 2, "
        "OTHERREST = 11.25, WENDVHARD = 0.5, WENDHARD = 1, WENDNORMAL = 2, WENDEASY = 3, "
        "WENDREST = 9.5, WENDSLEEP = 8 where ID = 1"};
    // Each question gives "QnF = n % 8, QnC = n * 10". The last pair has no space after its comma
    // (", Q37F = 5,Q37C = 370") and no trailing separator.
    auto answers = [](int first, int last) {
        std::string text = "update anketa set ";
        for (int n = first; n <= last; ++n)
            text += "Q" + std::to_string(n) + "F = " + std::to_string(n % 8) + (n == last ? ",Q" : ", Q")
                + std::to_string(n) + "C = " + std::to_string(n * 10) + (n == last ? "" : ", ");
        return text + " where ID = 1";
    };
    texts.push_back(answers(1, 37));
    texts.push_back(answers(38, 72));
    return texts;
}

TEST_F(AnketyBase, AnUpdateLeavesTheBytesItsStatementsLeaveOneByOne)
{
    // The table after an update as one change, and a copy of it before
    // the update that gets the four statements one after the other.
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    // The copy of the table is taken before the update, so that the four statements can be applied
    // to it one after another.
    const std::string copy = m_folder.file("copy/");
    std::filesystem::create_directories(copy);
    std::filesystem::copy_file(m_folder.file("anketa.dbf"), copy + "anketa.dbf");

    TSNAnkety b;
    fillForStatements(b);
    ASSERT_TRUE(m_base.Update(&b));
    plat::DbConnection connection("Data Source=" + copy);
    plat::DbCommand command(&connection);
    for (const std::string& text : statementsSent()) {
        command.setCommandText(text);
        // Each statement must change exactly one row of the copy.
        EXPECT_EQ(command.execute(), 1) << text;
    }
    const std::string updated = testsupport::readText(m_folder.file("anketa.dbf"));
    EXPECT_EQ(updated, testsupport::readText(copy + "anketa.dbf"));
    // No journal file may be left behind by the store's update.
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("anketa.dbf-journal")));
    TSNAnkety loaded;
    ISNAnkety* p = &loaded;
    ASSERT_TRUE(m_base.Load(1, p));
    EXPECT_EQ(loaded.getPersonalData()->getFIO(), "Д'Артаньян");
    EXPECT_EQ(loaded.getAnswer(71)->getPortion(), 720);
}

// The values of a questionnaire as an insert statement names them, in the
// order of the table's columns: numbers as the shortest text of the double
// the store sets (a float widened), texts and dates between apostrophes.
std::string insertStatement(const std::string& folder, TSNAnkety& a)
{
    // Builds the value text of each column by name, then orders the values by the columns of the
    // table in the given folder. A column the map lacks fails the test there.
    std::map<std::string, std::string> values;
    // to_chars of a double gives the shortest text that reads back the same value. An int such as
    // 4711 prints with no decimals, and a float widened first prints all the digits its exact
    // value needs.
    auto number = [](double v) {
        char text[64];
        auto r = std::to_chars(text, text + sizeof text, v);
        return std::string(text, r.ptr);
    };
    auto quoted = [](const std::string& text) { return "'" + plat::sqlEscape(text) + "'"; };
    ISNPersonalData* p = a.getPersonalData();
    values["ID"] = number(a.getID());
    values["NUM"] = number(p->getNum());
    values["FIO"] = quoted(p->getFIO());
    values["BIRTHDATE"] = quoted(plat::fullDateTimeText(p->getBirthDate()));
    values["GD"] = quoted(p->getGD());
    values["SEX"] = quoted(p->getSex());
    values["DATE_OPR"] = quoted(plat::fullDateTimeText(p->getDateOpr()));
    values["TIME_OPR"] = quoted(p->getTimeOpr());
    ISNAntropometry* b = a.getAntropometry();
    values["HEIGHT"] = number(b->getHeight());
    values["WEIGHT"] = number(double(b->getWeight()));
    values["TALIA"] = number(b->getTalia());
    values["BEDRO"] = number(b->getBedro());
    float hours[3][6];
    a.getPhisicActivity()->getWork(hours[0]);
    a.getPhisicActivity()->getOther(hours[1]);
    a.getPhisicActivity()->getWeekend(hours[2]);
    for (int i = 0; i < 18; ++i)
        values[kActivityColumns[i]] = number(double(hours[i / 6][i % 6]));
    for (int n = 1; n <= 72; ++n) {
        values["Q" + std::to_string(n) + "F"] = number(a.getAnswer(n - 1)->getFrequency());
        values["Q" + std::to_string(n) + "C"] = number(a.getAnswer(n - 1)->getPortion());
    }
    // Reads the column order from the table in the given folder, the copy in the caller. That copy
    // is made from the original, so both share their column order.
    plat::DbConnection connection("Data Source=" + folder);
    plat::DbQuery q(&connection);
    q.setSql("select * from anketa");
    q.open();
    std::string text = "insert into anketa values(";
    for (int i = 0; i < q.fieldCount(); ++i) {
        const std::string& name = q.field(i).name();
        EXPECT_EQ(values.count(name), 1u) << name;
        text += (i ? ", " : "") + values[name];
    }
    return text + ")";
}

TEST_F(AnketyBase, AnInsertLeavesTheBytesAnInsertStatementOfItsValuesLeaves)
{
    // Inserts into a new table (fields found by name) and into one that
    // has rows (by position), in the table's usual column order and in
    // another: a copy taken before gets insert statements of the same
    // values, and both files end up byte for byte the same.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "columns backwards" : "usual columns");
        std::filesystem::remove_all(m_folder.file("copy/"));
        std::filesystem::remove(m_folder.file("anketa.dbf"));
        if (reversed) {
            auto columns = questionnaireColumns();
            std::string sql = "create table anketa (";
            for (auto c = columns.rbegin(); c != columns.rend(); ++c)
                sql += (c == columns.rbegin() ? "" : ", ") + c->first + " " + c->second;
            run(sql + ")");
            m_base.Open("anketa.dbf");
        } else {
            createAndOpen();
        }
        const std::string copy = m_folder.file("copy/");
        std::filesystem::create_directories(copy);
        std::filesystem::copy_file(m_folder.file("anketa.dbf"), copy + "anketa.dbf");

        std::vector<std::string> statements;
        const char* const weights[] = {"70,1", "0", "123,45", "59,99"};
        for (int i = 0; i < 4; ++i) {
            TSNAnkety a;
            fill(a, i % 2 ? "Иванова Мария" : "Д'Артаньян Шарль", weights[i]);
            // Negative portions, frequencies near the largest 32-bit integer and negative or zero
            // numbers, so number formats beyond small positive values are compared.
            a.getAnswer(i)->setPortion(-7 * i);
            a.getAnswer(70 - i)->setFrequency(2147483647 - i);
            a.getPersonalData()->setNum(std::to_string(-i));
            ASSERT_TRUE(m_base.Insert(&a));
            EXPECT_EQ(a.getID(), i + 1);
            // The statement is built right after each insert and is run on the copy only after all
            // four inserts.
            statements.push_back(insertStatement(copy, a));
        }
        plat::DbConnection connection("Data Source=" + copy);
        plat::DbCommand command(&connection);
        for (const std::string& text : statements) {
            command.setCommandText(text);
            EXPECT_EQ(command.execute(), 1) << text;
        }
        const std::string inserted = testsupport::readText(m_folder.file("anketa.dbf"));
        // A lower bound of 4 × 4000 bytes on the file after four rows.
        EXPECT_GT(inserted.size(), 4 * 4000u);
        // Compared with == inside EXPECT_TRUE, so a mismatch does not print two whole files.
        EXPECT_TRUE(inserted == testsupport::readText(copy + "anketa.dbf"));
    }
}

TEST_F(AnketyBase, StatementTextsAreTheOnesTheProgramSends)
{
    // Each statement is caught in the log by a table that lacks a column
    // it names.
    TSNAnkety b;
    fillForStatements(b);
    // Makes a table without the given column, runs a refused update, and returns the fourth log
    // line without its "Команда - " prefix. A log of any other length yields an empty text, which
    // fails the comparison.
    auto failingStatement = [&](const std::string& missing) {
        std::filesystem::remove(m_folder.file("anketa.dbf"));
        createWithout(missing);
        testsupport::ScriptedMessageBoxes boxes;
        refusedWrite(boxes, AnketyWriteError::Kind::Refused, [&] { return m_base.Update(&b); });
        std::vector<std::string> log = errorLog();
        return log.size() == 4 ? log[3].substr(std::string("Команда - ").size()) : std::string();
    };
    const std::vector<std::string> sent = statementsSent();
    EXPECT_EQ(failingStatement("TIME_OPR"), sent[0]);
    EXPECT_EQ(failingStatement("WORKDAY"), sent[1]);
    EXPECT_EQ(failingStatement("Q1F"), sent[2]);
    // The third statement's last pair, with the same missing blank after its comma as the fourth.
    EXPECT_TRUE(sent[2].ends_with(", Q36F = 4, Q36C = 360, Q37F = 5,Q37C = 370 where ID = 1")) << sent[2];
    std::string fourth = failingStatement("Q72C");
    EXPECT_EQ(fourth, sent[3]);
    EXPECT_EQ(fourth.rfind("update anketa set Q38F = 6, Q38C = 380, Q39F = 7, Q39C = 390, Q40F = 0, ", 0), 0u) << fourth;
    EXPECT_TRUE(fourth.ends_with(", Q71F = 7, Q71C = 710, Q72F = 0,Q72C = 720 where ID = 1")) << fourth;
}

TEST_F(AnketyBase, ARefusedInsertIsLoggedAndKeepsTheNewId)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    testsupport::ScriptedMessageBoxes boxes;
    TSNAnkety tooLong;
    // Forty-one letters is one more than FIO's CHAR(40), so the insert is refused.
    fill(tooLong, std::string(41, 'X'));
    refusedWrite(boxes, AnketyWriteError::Kind::Refused, [&] { return m_base.Insert(&tooLong); });
    // The refused questionnaire keeps the ID it was given, 2, although no row holds it.
    EXPECT_EQ(tooLong.getID(), 2);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    std::vector<std::string> log = errorLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Ошибка при записи информации о новой анкете");
    EXPECT_EQ(log[1], "Дата - 12.03.2024 10:15:30");
    EXPECT_NE(log[2].find("FIO"), std::string::npos) << log[2];
    EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{1}));

    // The log holds only the latest failure.
    plat::setClock([] { return plat::encodeDate(2024, 3, 13); });
    TSNAnkety stranger;
    // "Ł" has no place in the Windows-1251 code page, so the description names that code page.
    fill(stranger, "Łukasz");
    refusedWrite(boxes, AnketyWriteError::Kind::Refused, [&] { return m_base.Insert(&stranger); });
    log = errorLog();
    // Still three lines: the log holds only the latest failure.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "Дата - 13.03.2024");
    EXPECT_NE(log[2].find("Windows-1251"), std::string::npos) << log[2];
    EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{1}));

    // A write that is stored leaves no error behind.
    TSNAnkety stored;
    fill(stored);
    ASSERT_TRUE(m_base.Insert(&stored));
    // A successful write resets the kept error to kind None and an empty operator text.
    EXPECT_EQ(m_base.lastWriteError().kind, AnketyWriteError::Kind::None);
    EXPECT_EQ(m_base.lastWriteError().operatorText, "");
}

TEST_F(AnketyBase, ListFillSetsIdAndPersonalDataOnly)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    TSNAnkety zero;
    zero.getPersonalData()->setFIO("Нулев");
    zero.getPersonalData()->setTimeOpr("");
    // This questionnaire has no survey or birth date and no sex set, so the list must cope with
    // zero dates and an empty sex.
    ASSERT_TRUE(m_base.Insert(&zero)); // zero survey and birth dates

    TSNAnkety row;
    // GD and height set beforehand show what the list writes. GD is emptied by Clear; height is
    // left untouched.
    row.getPersonalData()->setGD("не трогать");
    row.getAntropometry()->setHeight("199");
    ISNAnkety* p = &row;
    m_base.SelectAll();
    ASSERT_TRUE(m_base.First(p));
    EXPECT_EQ(row.getID(), 1);
    EXPECT_EQ(row.getPersonalData()->getNum(), 4711);
    EXPECT_EQ(row.getPersonalData()->getFIO(), "Д'Артаньян Шарль");
    EXPECT_EQ(row.getPersonalData()->getBirthDate(), plat::encodeDate(1980, 2, 1));
    EXPECT_EQ(row.getPersonalData()->getSex(), "Ж");
    EXPECT_EQ(row.getPersonalData()->getDateOpr(), plat::encodeDate(2024, 3, 12));
    EXPECT_EQ(row.getPersonalData()->getTimeOpr(), "10:15");
    EXPECT_EQ(row.getPersonalData()->getGD(), ""); // emptied by Clear, not read
    EXPECT_EQ(row.getAntropometry()->getHeight(), 199);
    ASSERT_TRUE(m_base.Next(p));
    EXPECT_EQ(row.getID(), 2);
    EXPECT_EQ(row.getPersonalData()->getFIO(), "Нулев");
    EXPECT_EQ(row.getPersonalData()->getSex(), ""); // cleared, then an empty text refused
    EXPECT_EQ(row.getPersonalData()->getDateOpr(), 0.0);
    EXPECT_FALSE(m_base.Next(p));
    // Next past the end keeps returning false.
    EXPECT_FALSE(m_base.Next(p));
}

// Personal data of a questionnaire made outside the program (a plug-in's
// own object): the texts its date setters are given.
class DateTexts : public ISNPersonalData {
public:
    // Personal data that accepts every setter and records, in call order, the texts given to
    // setBirthDate and setDateOpr. The getters return empty values.
    int32_t setNum(std::string) override { return 1; }
    int32_t getNum() override { return 0; }
    int32_t setFIO(std::string) override { return 1; }
    std::string getFIO() override { return {}; }
    int32_t setBirthDate(std::string text) override { return record(text); }
    double getBirthDate() override { return 0; }
    int32_t setSex(std::string) override { return 1; }
    std::string getSex() override { return {}; }
    int32_t setDateOpr(std::string text) override { return record(text); }
    double getDateOpr() override { return 0; }
    int32_t setTimeOpr(std::string) override { return 1; }
    std::string getTimeOpr() override { return {}; }
    void Clear() override {}
    std::string getGD() override { return {}; }
    int32_t setGD(std::string) override { return 1; }
    std::vector<std::string> texts;

private:
    int32_t record(const std::string& text)
    {
        texts.push_back(text);
        return 1;
    }
};
// A questionnaire whose personal data is a DateTexts object, so the store's date setter calls land
// in data.texts.
class OtherQuestionnaire : public TSNAnkety {
public:
    ISNPersonalData* getPersonalData() override { return &data; }
    DateTexts data;
};

// The list hands the dates over as the full-year texts the setters read
// back: a questionnaire of another kind gets those texts, the program's
// own the days they read back as, whatever the settings.
TEST_F(AnketyBase, TheListGivesTheDatesAsTheirFullYearTexts)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    TSNAnkety zero;
    zero.getPersonalData()->setFIO("Нулев");
    ASSERT_TRUE(m_base.Insert(&zero));

    const struct {
        const char* name;
        plat::FormatSettings settings;
        std::vector<std::string> texts;
    } cases[] = {
        {"Russian", plat::formatSettings(), {"01.02.1980", "12.03.2024", "30.12.1899", "30.12.1899"}},
        {"two-digit year, other separator", testsupport::handMadeFormatSettings(),
         {"01/02/1980", "12/03/2024", "30/12/1899", "30/12/1899"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedFormatSettings scope(c.settings);
        OtherQuestionnaire other;
        ISNAnkety* p = &other;
        m_base.SelectAll();
        ASSERT_TRUE(m_base.First(p));
        ASSERT_TRUE(m_base.Next(p));
        EXPECT_EQ(other.data.texts, c.texts);

        TSNAnkety own;
        p = &own;
        m_base.SelectAll();
        ASSERT_TRUE(m_base.First(p));
        EXPECT_EQ(own.getPersonalData()->getBirthDate(), plat::encodeDate(1980, 2, 1));
        EXPECT_EQ(own.getPersonalData()->getDateOpr(), plat::encodeDate(2024, 3, 12));
        // A date set before Next must be overwritten by the zero date of row 2.
        own.getPersonalData()->setBirthDate("05.05.2005");
        ASSERT_TRUE(m_base.Next(p));
        // A bit pattern of 0 means +0.0 exactly, not just a value equal to zero.
        EXPECT_EQ(std::bit_cast<uint64_t>(own.getPersonalData()->getBirthDate()), 0u);
        EXPECT_EQ(std::bit_cast<uint64_t>(own.getPersonalData()->getDateOpr()), 0u);
    }
}

TEST_F(AnketyBase, ZeroSurveyDateIsDayZero)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    // "30.12.1899" is day zero, so the survey date reads back as 0.0.
    ASSERT_TRUE(a.getPersonalData()->setDateOpr("30.12.1899"));
    ASSERT_EQ(a.getPersonalData()->getDateOpr(), 0.0);
    ASSERT_TRUE(m_base.Insert(&a));
    plat::DbConnection c("Data Source=" + m_folder.path());
    plat::DbQuery q(&c);
    q.setSql("select DATE_OPR from anketa");
    q.open();
    // Day zero is stored as a real date, not as null.
    EXPECT_EQ(q.field(0).asString(), "30.12.1899");
    EXPECT_FALSE(q.field(0).isNull());

    TSNAnkety b;
    // A preset date that Load must replace with day zero.
    b.getPersonalData()->setDateOpr("01.01.2020");
    ISNAnkety* pb = &b;
    ASSERT_TRUE(m_base.Load(1, pb));
    EXPECT_EQ(b.getPersonalData()->getDateOpr(), 0.0);
}

TEST_F(AnketyBase, WithoutRowsOrTableTheListIsEmpty)
{
    TSNAnkety a;
    ISNAnkety* p = &a;
    // Without a database, First finds no row.
    m_base.SelectAll(); // no database: nothing happens
    EXPECT_FALSE(m_base.isOpen());
    EXPECT_FALSE(m_base.First(p));
    createAndOpen();
    m_base.SelectAll();
    EXPECT_TRUE(m_base.isOpen());
    EXPECT_FALSE(m_base.First(p));
    EXPECT_FALSE(m_base.Next(p));
    // Close on an open store returns true and leaves it closed.
    EXPECT_TRUE(m_base.Close());
    EXPECT_FALSE(m_base.isOpen());
    m_base.SelectAll();
    EXPECT_FALSE(m_base.First(p));
}

TEST_F(AnketyBase, LoadOfAMissingIdLeavesTheQuestionnaire)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    TSNAnkety b;
    b.setID(77);
    b.getPersonalData()->setFIO("Прежний");
    ISNAnkety* pb = &b;
    // Load of an ID with no row returns false and leaves the questionnaire's ID and name
    // untouched.
    EXPECT_FALSE(m_base.Load(5, pb));
    EXPECT_EQ(b.getID(), 77);
    EXPECT_EQ(b.getPersonalData()->getFIO(), "Прежний");
    EXPECT_TRUE(m_base.isOpen()); // the empty result stays open
}

TEST_F(AnketyBase, ListsAndLoadsAfterTheTableIsMadeAnewWithItsColumnsInAnotherOrder)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    TSNAnkety loaded;
    ISNAnkety* p = &loaded;
    ASSERT_TRUE(m_base.Load(1, p));
    expectSameQuestionnaire(a, loaded);
    // The list's personal data and ID, as the list of the table shows them.
    auto listed = [&](const std::string& fio) {
        TSNAnkety row;
        ISNAnkety* r = &row;
        m_base.SelectAll();
        ASSERT_TRUE(m_base.First(r));
        ISNPersonalData* d = row.getPersonalData();
        EXPECT_EQ(row.getID(), 1);
        EXPECT_EQ(d->getNum(), 4711);
        EXPECT_EQ(d->getFIO(), fio);
        EXPECT_EQ(d->getBirthDate(), plat::encodeDate(1980, 2, 1));
        EXPECT_EQ(d->getSex(), "Ж");
        EXPECT_EQ(d->getDateOpr(), plat::encodeDate(2024, 3, 12));
        EXPECT_EQ(d->getTimeOpr(), "10:15");
        EXPECT_FALSE(m_base.Next(r));
    };
    listed("Д'Артаньян Шарль");
    // Another program makes the table anew: backwards, rotated, then in
    // the usual order again; each list and Load reads every field from its
    // column.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto columns = questionnaireColumns();
        if (round == 0)
            std::reverse(columns.begin(), columns.end());
        else if (round == 1)
            std::rotate(columns.begin(), columns.begin() + 7, columns.end());
        std::string create = "create table anketa (";
        for (size_t i = 0; i < columns.size(); ++i)
            create += (i ? ", " : "") + columns[i].first + " " + columns[i].second;
        run("drop table anketa");
        run(create + ")");
        TSNAnkety b;
        fill(b, "Другая " + std::to_string(round), "55,5");
        // A portion at a different index in each round, so a field read from the wrong column
        // would show.
        b.getAnswer(round)->setPortion(990);
        ASSERT_TRUE(m_base.Insert(&b));
        ASSERT_EQ(b.getID(), 1);
        TSNAnkety c;
        ISNAnkety* pc = &c;
        ASSERT_TRUE(m_base.Load(1, pc));
        expectSameQuestionnaire(b, c);
        listed("Другая " + std::to_string(round));
    }
}

TEST_F(AnketyBase, ATableWithoutGdLoads)
{
    createWithout("GD");
    TSNAnkety a;
    fill(a);
    // Without GD the insert itself is refused; the row goes in by statement.
    testsupport::ScriptedMessageBoxes boxes;
    // With no GD column the store's insert fails, so the row is added through a query below.
    EXPECT_FALSE(m_base.Insert(&a));
    plat::DbConnection c("Data Source=" + m_folder.path());
    plat::DbQuery q(&c);
    q.setSql("select * from anketa");
    q.open();
    q.append();
    q.fieldByName("ID").setAsInteger(1);
    q.fieldByName("FIO").setAsString("Без ГУИДа");
    q.fieldByName("WEIGHT").setAsFloat(60.5);
    q.post();
    TSNAnkety b;
    // The table has no GD column, so Load must leave this GD as it was.
    b.getPersonalData()->setGD("свой");
    ISNAnkety* pb = &b;
    ASSERT_TRUE(m_base.Load(1, pb));
    EXPECT_EQ(b.getPersonalData()->getFIO(), "Без ГУИДа");
    EXPECT_EQ(b.getPersonalData()->getGD(), "свой");
    EXPECT_EQ(b.getAntropometry()->getWeight(), 60.5f);
}

TEST_F(AnketyBase, SelectAllOnAMissingTableKeepsTheErrorForTheList)
{
    // Opening a missing file in an existing folder does not throw; the failure shows only at
    // SelectAll.
    m_base.Open(m_folder.file("nothere.dbf"));
    testsupport::ScriptedMessageBoxes boxes;
    m_base.SelectAll();
    // The store shows and logs nothing; the list does, with this error.
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder.file("Error.log")));
    // SelectAll keeps the error for the list to show, with an operator text naming the missing
    // file.
    ASSERT_NE(m_base.lastSelectError(), nullptr);
    EXPECT_NE(m_base.lastSelectError()->operatorText().find("nothere"), std::string::npos)
        << m_base.lastSelectError()->operatorText();
    TSNAnkety a;
    ISNAnkety* p = &a;
    EXPECT_FALSE(m_base.isOpen());
    EXPECT_FALSE(m_base.First(p));

    // The next SelectAll that opens forgets it.
    createAndOpen();
    m_base.SelectAll();
    // A later SelectAll that opens the table clears the kept error.
    EXPECT_EQ(m_base.lastSelectError(), nullptr);
    EXPECT_TRUE(m_base.isOpen());
}

TEST_F(AnketyBase, AFailedOpenKeepsTheTable)
{
    createAndOpen();
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    // A folder that does not exist makes Open throw DbFileError, and the store keeps the table it
    // had open.
    m_base.setFolder(m_folder.file("missing/"));
    EXPECT_THROW(m_base.Open("other.dbf"), plat::DbFileError);
    m_base.setFolder(m_folder.slash());
    EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{1}));
    // Errors of Load and Delete reach the caller.
    m_base.Open("gone.dbf");
    ISNAnkety* p = &a;
    EXPECT_THROW(m_base.Load(1, p), plat::DbError);
    EXPECT_THROW(m_base.Delete(1), plat::DbError);
    EXPECT_THROW(m_base.Insert(&a), plat::DbError);
}

TEST_F(AnketyBase, DatabasesWithNamesThatNeedQuotes)
{
    // Table names with a blank, an apostrophe, square brackets and Cyrillic letters. Each name
    // gets its own table, so each starts with ID 1.
    for (const std::string name : {"Анкеты О'Нил 2024", "[старые]", "база"}) {
        SCOPED_TRACE(name);
        createAndOpen(name);
        TSNAnkety a;
        fill(a);
        ASSERT_TRUE(m_base.Insert(&a));
        a.getPersonalData()->setFIO("Обновлён");
        ASSERT_TRUE(m_base.Update(&a));
        TSNAnkety b;
        ISNAnkety* pb = &b;
        ASSERT_TRUE(m_base.Load(1, pb));
        EXPECT_EQ(b.getPersonalData()->getFIO(), "Обновлён");
        EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{1}));
        m_base.Delete(1);
        EXPECT_TRUE(listIds(m_base).empty());
    }
}

TEST_F(AnketyBase, AFolderWithBlanksApostrophesAndCyrillic)
{
    // A folder path with a blank, an apostrophe, a semicolon and Cyrillic letters.
    const std::string folder = m_folder.file("Клиника О'Нил; 2024/");
    std::filesystem::create_directories(folder);
    m_base.setFolder(folder);
    m_base.CreateTable("anketa");
    // The file is opened in capitals while CreateTable made it in lower case.
    m_base.Open(folder + "ANKETA.DBF");
    TSNAnkety a;
    fill(a);
    ASSERT_TRUE(m_base.Insert(&a));
    ASSERT_TRUE(m_base.Update(&a));
    EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{1}));
    EXPECT_TRUE(std::filesystem::exists(folder + "anketa.dbf"));
}

TEST(AnketyTableName, LastPathComponentWithoutTheFirstDbf)
{
    // AnketyTableName keeps the last path component and drops one trailing ".dbf" in any letter
    // case. "a.dbf.dbf" loses only the last one; a name without it is kept whole; dots in folder
    // names are ignored.
    struct Case {
        const char* file;
        const char* table;
    } cases[] = {
        {"anketa.dbf", "anketa"},
        {"/home/clinic/Database/anketa.dbf", "anketa"},
        {"ANKETA.DBF", "ANKETA"},
        {"/data/BASE.Dbf", "BASE"},
        {"a.dbf.dbf", "a.dbf"},
        {"anketa", "anketa"},
        {"/data/dbf.d/2024", "2024"},
        {"Анкеты 2024.dbf", "Анкеты 2024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnketyTableName(c.file), c.table) << c.file;
}

namespace {

// The system's file operations, but the next header write of an append
// (the date, the row count and the change counter, 19 bytes at byte 1)
// refused whole, or cut short after half its bytes with the writes after
// it refused (as a full disk or a lost share would): the rest of it, and
// perhaps the write that puts its old bytes back.
class HeaderWriteRefused : public plat::dbf::FileOps {
public:
    // refusedAfter: writes refused after a cut; 0 refuses the header write whole.
    explicit HeaderWriteRefused(int refusedAfter) : m_refusedAfter(refusedAfter) { plat::dbf::setFileOps(this); }
    // Removes the file operations installed by the constructor; copying is deleted so that only
    // one object ever removes them.
    ~HeaderWriteRefused() override { plat::dbf::setFileOps(nullptr); }
    HeaderWriteRefused(const HeaderWriteRefused&) = delete;
    HeaderWriteRefused& operator=(const HeaderWriteRefused&) = delete;

    // The first write at byte 1 of 19 bytes is the header write. With refusedAfter 0 it fails
    // whole with EIO. Otherwise only 19 / 2 = 9 bytes are written, and the next refusedAfter
    // writes of any kind fail with ENOSPC. Later writes, and every write before the header write,
    // go to the system. The trap fires once.
    ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) override
    {
        if (m_toRefuse > 0) {
            --m_toRefuse;
            errno = ENOSPC;
            return -1;
        }
        if (m_armed && offset == 1 && size == 19) {
            m_armed = false;
            m_refused = true;
            if (m_refusedAfter > 0) {
                m_toRefuse = m_refusedAfter;
                return FileOps::pwrite(fd, data, size / 2, offset);
            }
            errno = EIO;
            return -1;
        }
        return FileOps::pwrite(fd, data, size, offset);
    }
    // Whether the header write was met; a test that never reaches it fails on this.
    bool refused() const { return m_refused; }

private:
    int m_refusedAfter;
    int m_toRefuse = 0;
    bool m_armed = true;
    bool m_refused = false;
};

} // namespace

// An Insert whose header write (the one that counts the new row) is cut
// short or refused is reported and leaves the table without the patient,
// even when the header's old bytes could not be put back: the same
// questionnaire inserted again is stored once, under the ID it got.
TEST_F(AnketyBase, AnInsertWhoseRowCountIsNotWrittenStoresNoPatientAndItsRetryStoresOne)
{
    const struct {
        const char* what;
        const char* table;
        int refusedAfter;
    } cases[] = {
        {"refused", "refused", 0},
        {"cut short", "cut", 1},
        {"cut short, its old bytes not put back", "cutkept", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses its own table name, so a file damaged by an earlier case cannot affect
        // the next.
        createAndOpen(c.table);
        TSNAnkety first, second;
        fill(first, "Первая Анна");
        fill(second, "Вторая Анна");
        ASSERT_TRUE(m_base.Insert(&first));
        testsupport::ScriptedMessageBoxes boxes;
        {
            // The refusal is scoped, so the listing and the retry below write through the system
            // again.
            HeaderWriteRefused refusal(c.refusedAfter);
            refusedWrite(boxes, AnketyWriteError::Kind::Refused, [&] { return m_base.Insert(&second); });
            EXPECT_TRUE(refusal.refused());
        }
        // The refused insert keeps ID 2, and the retry must store the same questionnaire once
        // under that ID.
        EXPECT_EQ(second.getID(), 2);
        EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{1}));
        ASSERT_TRUE(m_base.Insert(&second));
        EXPECT_EQ(second.getID(), 2);
        EXPECT_EQ(listIds(m_base), (std::vector<int32_t>{1, 2}));
        TSNAnkety loaded;
        ISNAnkety* p = &loaded;
        ASSERT_TRUE(m_base.Load(2, p));
        EXPECT_EQ(loaded.getPersonalData()->getFIO(), "Вторая Анна");
    }
}
