#include "Snanketybase.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "Definitions.h"
#include "Snankety.h"
#include "platform/com/Com.h"
#include "platform/core/Clock.h"
#include "platform/core/Codepage.h"
#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"

namespace {

// Activity columns in table order: elements 0 to 5 of the work, the
// other-time and the day-off arrays.
const char* const kWorkColumns[6] = {"WORKDAY", "WORKVHARD", "WORKHARD", "WORKNORMAL", "WORKEASY", "WORKREST"};
const char* const kOtherColumns[6] = {"OTHERPATH", "OTHERVHARD", "OTHERHARD", "OTHERNORM", "OTHEREASY", "OTHERREST"};
const char* const kWeekendColumns[6] = {"WENDVHARD", "WENDHARD", "WENDNORMAL", "WENDEASY", "WENDREST", "WENDSLEEP"};

const std::string kWriteErrorMessage =
    "Произошла ошибка записи в базу данных!\n\nЕсли эта ошибка будет проявляться в дальнейшем, "
    "пожайлуста, сообщите о ней разработчикам.";
const std::string kNoFreeIdMessage =
    "Анкету нельзя сохранить: в базе данных нет свободного номера для новой анкеты "
    "(наибольший номер уже занят).\n\nСоздайте новую базу данных для следующих анкет.";
const std::string kNotFoundMessage =
    "Анкета не найдена в базе данных: возможно, её удалил другой пользователь.";

// "Q<n>F" and "Q<n>C" of the answers 1..g_ProductCount, made once: Load and
// Insert name each of them per questionnaire.
const auto kAnswerColumns = [] {
    std::array<std::array<std::string, 2>, g_ProductCount + 1> out;
    for (int i = 1; i <= g_ProductCount; ++i) {
        out[size_t(i)][0] = "Q" + std::to_string(i) + "F";
        out[size_t(i)][1] = "Q" + std::to_string(i) + "C";
    }
    return out;
}();
const std::string& answerColumn(int n, int kind) { return kAnswerColumns.at(size_t(n))[size_t(kind)]; }
const std::string& frequencyColumn(int n) { return answerColumn(n, 0); }
const std::string& portionColumn(int n) { return answerColumn(n, 1); }

// The answers' assignments of an Update, up to their value, with the
// separator before them: ", QnF = ", ", QnC = " and, for the last pair of
// a statement, ",QnC = ".
struct AnswerHeads {
    std::string frequency, portion, lastPortion;
};
const auto kAnswerHeads = [] {
    std::array<AnswerHeads, g_ProductCount + 1> out;
    for (int n = 1; n <= g_ProductCount; ++n)
        out[size_t(n)] = {", " + frequencyColumn(n) + " = ", ", " + portionColumn(n) + " = ",
                          "," + portionColumn(n) + " = "};
    return out;
}();

// Fields Load reads: the personal data, the measures, the activity hours
// and the answers.
constexpr size_t kLoadedFields = 7 + 4 + 18 + 2 * g_ProductCount;
constexpr size_t kInsertedFields = 8 + 4 + 18 + 2 * g_ProductCount;

std::string number(int32_t value) { return std::to_string(value); }

// Hands a date column to the personal data as the full-year text its
// setter reads back, so no settings can move it to another century or day;
// the program's own questionnaire (own) takes the day that text reads back
// as, without the text being made.
void setDate(ISNPersonalData* data, TSNPersonalData* own, plat::TDateTime value,
             int32_t (ISNPersonalData::*fromText)(std::string), int32_t (TSNPersonalData::*fromDay)(double))
{
    if (own)
        (own->*fromDay)(value);
    else
        (data->*fromText)(plat::fullDateToStr(value));
}

// "update <table> set C1 = v1, C2 = v2 <where>", put together in one
// string: assignments are parted by ", " unless their head, made ahead,
// brings another separator. An Update makes some 170 assignments: each
// piece is copied straight into room made ahead, the string growing only
// when a long text needs it.
class UpdateText {
public:
    UpdateText(std::string_view table, size_t assignments) : m_text(table.size() + 48 + assignments * 24, '\0')
    {
        put("update ");
        put(table);
        put(" set ");
    }
    void set(std::string_view column, int32_t value)
    {
        name(column);
        put(value);
    }
    // An assignment whose head ", NAME = " is made ahead (its ", " left
    // out when it is the first).
    void setAfter(std::string_view head, int32_t value)
    {
        put(m_any ? head : head.substr(2));
        m_any = true;
        put(value);
    }
    // A real: the shortest text that reads back as the float widened to a
    // double, "." whatever the settings. It is the text an insert stores
    // for the same float, so saving a questionnaire unchanged leaves its
    // row as it was and loses nothing of a typed weight or of minutes of
    // activity.
    void setReal(std::string_view column, float value)
    {
        name(column);
        m_used += plat::shortestText(double(value), room(32));
    }
    // A text or date between apostrophes, an inner apostrophe doubled.
    void setQuoted(std::string_view column, std::string_view text)
    {
        name(column);
        put("'");
        put(plat::sqlEscape(text));
        put("'");
    }
    std::string finish(std::string_view where)
    {
        put(" ");
        put(where);
        m_text.resize(m_used);
        return std::move(m_text);
    }

private:
    void name(std::string_view column)
    {
        if (m_any)
            put(", ");
        m_any = true;
        put(column);
        put(" = ");
    }
    // Room for n more bytes; the string grows (rarely: a long text) out of line.
    char* room(size_t n)
    {
        if (m_text.size() - m_used < n)
            grow(n);
        return m_text.data() + m_used;
    }
    [[gnu::noinline]] void grow(size_t n) { m_text.resize(std::max(2 * m_text.size(), m_used + n)); }
    void put(std::string_view piece)
    {
        std::memcpy(room(piece.size()), piece.data(), piece.size());
        m_used += piece.size();
    }
    void put(int32_t value)
    {
        char* at = room(16);
        m_used += size_t(std::to_chars(at, at + 16, value).ptr - at);
    }

    std::string m_text; // m_used bytes written, the rest room
    size_t m_used = 0;
    bool m_any = false;
};

} // namespace

std::string AnketyTableName(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return char(std::tolower(static_cast<unsigned char>(c)));
    });
    size_t at = lower.find(".dbf");
    if (at != std::string::npos)
        name.erase(at, 4);
    return name;
}

TSNAnketyBase::TSNAnketyBase()
    : m_pConnection(std::make_unique<plat::DbConnection>()),
      m_pQuery(std::make_unique<plat::DbQuery>(m_pConnection.get()))
{
    plat::CoInitialize(nullptr);
}

TSNAnketyBase::~TSNAnketyBase()
{
    m_pQuery->close();
    m_pConnection->close();
    m_pQuery.reset();
    m_pConnection.reset();
    plat::CoUninitialize();
}

std::string TSNAnketyBase::tableInSql() const
{
    return plat::dbQuoteName(m_strTable);
}

void TSNAnketyBase::setFolder(std::string folder)
{
    std::string text = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + ";Extended Properties=dBASE 5.0";
    m_pConnection->close();
    m_pConnection->setConnectionString(text);
    m_strFolder = folder;
}

bool TSNAnketyBase::Open(std::string fileName)
{
    m_pConnection->open();
    m_strTable = AnketyTableName(fileName);
    return true;
}

bool TSNAnketyBase::Close()
{
    m_strTable.clear();
    m_pQuery->close();
    m_pConnection->close();
    return true;
}

bool TSNAnketyBase::isOpen()
{
    return m_pQuery->active();
}

void TSNAnketyBase::SelectAll()
{
    m_selectError.reset();
    if (m_strTable.empty())
        return;
    m_pQuery->close();
    m_pQuery->setSql("select * from " + tableInSql());
    try {
        m_pQuery->open();
    } catch (const plat::Error& e) {
        m_pQuery->close();
        m_selectError = e;
    }
}

void TSNAnketyBase::FieldPositions::start(const plat::DbQuery& q, size_t n)
{
    std::shared_ptr<const void> columns = q.columnsIdentity();
    if (!columns || columns != m_columns || m_positions.size() != n) {
        m_columns = std::move(columns);
        m_positions.assign(n, -1);
    }
    m_read = 0;
}

plat::DbField TSNAnketyBase::FieldPositions::find(plat::DbQuery& q, std::string_view name, int& position)
{
    plat::DbField f = q.fieldByName(name);
    position = f.index();
    return f;
}

void TSNAnketyBase::ListFill(ISNAnkety* ankety)
{
    plat::DbQuery& q = *m_pQuery;
    // Found by name on the first row, by position on the next ones.
    m_listFields.start(q, 7);
    auto field = [&](std::string_view name) { return m_listFields.next(q, name); };
    ankety->setID(field("ID").asInteger());
    ISNPersonalData* data = ankety->getPersonalData();
    data->Clear();
    auto* own = dynamic_cast<TSNPersonalData*>(data);
    // The program's own questionnaire takes a number as the number its
    // text reads back as, without the text being made.
    const plat::DbField num = field("NUM");
    if (own && num.type() == plat::DbFieldType::Number && !num.isNull())
        own->setNumValue(num.asFloat());
    else
        data->setNum(num.asString());
    data->setFIO(field("FIO").asString());
    setDate(data, own, field("BIRTHDATE").asDateTime(), &ISNPersonalData::setBirthDate,
            &TSNPersonalData::setBirthDateValue);
    data->setSex(field("SEX").asString());
    setDate(data, own, field("DATE_OPR").asDateTime(), &ISNPersonalData::setDateOpr,
            &TSNPersonalData::setDateOprValue);
    data->setTimeOpr(field("TIME_OPR").asString());
}

bool TSNAnketyBase::First(ISNAnkety*& ankety)
{
    if (!m_pQuery->active())
        return false;
    m_pQuery->first();
    if (m_pQuery->eof())
        return false;
    ListFill(ankety);
    return true;
}

bool TSNAnketyBase::Next(ISNAnkety*& ankety)
{
    if (!m_pQuery->active())
        return false;
    m_pQuery->next();
    if (m_pQuery->eof())
        return false;
    ListFill(ankety);
    return true;
}

bool TSNAnketyBase::Load(int32_t id, ISNAnkety*& ankety)
{
    plat::DbQuery& q = *m_pQuery;
    q.close();
    q.clearSql();
    q.addSql("select * from " + tableInSql());
    q.addSql("where ID = " + number(id));
    q.open();
    if (q.eof())
        return false;
    q.first();
    ankety->setID(id);

    // The fields are found by name in the first Load of the table's
    // columns; later Loads of the same columns take their positions.
    m_loadFields.start(q, kLoadedFields);
    auto field = [&](std::string_view name) { return m_loadFields.next(q, name); };

    ISNPersonalData* data = ankety->getPersonalData();
    data->setNum(field("NUM").asString());
    data->setFIO(field("FIO").asString());
    auto* own = dynamic_cast<TSNPersonalData*>(data);
    setDate(data, own, field("BIRTHDATE").asDateTime(), &ISNPersonalData::setBirthDate,
            &TSNPersonalData::setBirthDateValue);
    try {
        // A table without GD loads; the questionnaire keeps its GUID.
        data->setGD(field("GD").asString());
    } catch (const std::exception&) {
    }
    data->setSex(field("SEX").asString());
    setDate(data, own, field("DATE_OPR").asDateTime(), &ISNPersonalData::setDateOpr,
            &TSNPersonalData::setDateOprValue);
    data->setTimeOpr(field("TIME_OPR").asString());

    ISNAntropometry* body = ankety->getAntropometry();
    body->setHeight(field("HEIGHT").asString());
    body->setWeight(field("WEIGHT").asString());
    body->setTalia(field("TALIA").asString());
    body->setBedro(field("BEDRO").asString());

    auto readHours = [&](const char* const columns[6], float values[6]) {
        for (int i = 0; i < 6; ++i)
            values[i] = float(field(columns[i]).asFloat());
    };
    float hours[6];
    ISNPhisicActivity* activity = ankety->getPhisicActivity();
    readHours(kWorkColumns, hours);
    activity->setWork(hours);
    readHours(kOtherColumns, hours);
    activity->setOther(hours);
    readHours(kWeekendColumns, hours);
    activity->setWeekend(hours);

    for (int i = 0; i < g_ProductCount; ++i) {
        ISNAnswer* answer = ankety->getAnswer(i);
        answer->setPortion(field(portionColumn(i + 1)).asInteger());
        answer->setFrequency(field(frequencyColumn(i + 1)).asInteger());
    }
    q.close();
    return true;
}

bool TSNAnketyBase::Insert(ISNAnkety* ankety)
{
    m_lastWriteError = {};
    plat::DbQuery& q = *m_pQuery;
    q.close();
    // The largest ID is read and the row appended under one hold of the
    // table: nobody can take the ID in between, and the statements need no
    // lock and header read of their own.
    plat::DbTableLock hold(m_pConnection.get(), m_strTable);
    q.setSql("select max(ID) from " + tableInSql());
    q.open();
    // The next ID must exist: after a row with the largest integer (a
    // table from elsewhere) there is none, and a wrapped one would make
    // two patients share an ID.
    const double next = std::nearbyint(q.field(0).asFloat()) + 1;
    q.close();
    if (!(next >= double(INT32_MIN) && next <= double(INT32_MAX))) {
        keepWriteError(AnketyWriteError::Kind::NoFreeId,
                       "The largest ID of table '" + m_strTable + "' leaves no next ID for a new questionnaire.",
                       std::string(), kNoFreeIdMessage);
        return false;
    }
    const int32_t id = int32_t(next);
    q.setSql("select * from " + tableInSql());
    q.open();
    q.append();
    try {
        // Found by name in the first Insert into the table's columns, by
        // position in the next ones.
        m_insertFields.start(q, kInsertedFields);
        auto field = [&](std::string_view name) { return m_insertFields.next(q, name); };
        field("ID").setAsInteger(id);
        ankety->setID(id);

        ISNPersonalData* data = ankety->getPersonalData();
        field("NUM").setAsInteger(data->getNum());
        field("FIO").setAsString(data->getFIO());
        field("BIRTHDATE").setAsDateTime(data->getBirthDate());
        field("GD").setAsString(data->getGD());
        field("SEX").setAsString(data->getSex());
        field("DATE_OPR").setAsString(plat::fullDateTimeText(data->getDateOpr()));
        field("TIME_OPR").setAsString(data->getTimeOpr());

        ISNAntropometry* body = ankety->getAntropometry();
        field("HEIGHT").setAsInteger(body->getHeight());
        field("WEIGHT").setAsFloat(body->getWeight());
        field("TALIA").setAsInteger(body->getTalia());
        field("BEDRO").setAsInteger(body->getBedro());

        ISNPhisicActivity* activity = ankety->getPhisicActivity();
        float hours[6];
        auto writeHours = [&](const char* const columns[6]) {
            for (int i = 0; i < 6; ++i)
                field(columns[i]).setAsFloat(hours[i]);
        };
        activity->getWork(hours);
        writeHours(kWorkColumns);
        activity->getOther(hours);
        writeHours(kOtherColumns);
        activity->getWeekend(hours);
        writeHours(kWeekendColumns);

        for (int n = 1; n <= g_ProductCount; ++n) {
            ISNAnswer* answer = ankety->getAnswer(n - 1);
            field(frequencyColumn(n)).setAsInteger(answer->getFrequency());
            field(portionColumn(n)).setAsInteger(answer->getPortion());
        }
        q.post();
    } catch (const plat::Error& e) {
        // The row not stored is dropped, and the table let go, on return.
        keepWriteError(AnketyWriteError::Kind::Refused, e.what(), std::string(), kWriteErrorMessage);
        return false;
    }
    return true;
}

bool TSNAnketyBase::Update(ISNAnkety* ankety)
{
    m_lastWriteError = {};
    const int32_t id = ankety->getID();
    if (id == 0)
        return false;
    const std::string table = tableInSql();
    const std::string where = "where ID = " + number(id);

    ISNPersonalData* data = ankety->getPersonalData();
    UpdateText personal(table, 6);
    personal.set("NUM", data->getNum());
    personal.setQuoted("FIO", data->getFIO());
    personal.setQuoted("BIRTHDATE", plat::fullDateTimeText(data->getBirthDate()));
    personal.setQuoted("SEX", data->getSex());
    personal.setQuoted("DATE_OPR", plat::fullDateTimeText(data->getDateOpr()));
    personal.setQuoted("TIME_OPR", data->getTimeOpr());

    ISNAntropometry* body = ankety->getAntropometry();
    UpdateText measures(table, 22);
    measures.set("HEIGHT", body->getHeight());
    measures.setReal("WEIGHT", body->getWeight());
    measures.set("TALIA", body->getTalia());
    measures.set("BEDRO", body->getBedro());
    ISNPhisicActivity* activity = ankety->getPhisicActivity();
    float hours[3][6];
    activity->getWork(hours[0]);
    activity->getOther(hours[1]);
    activity->getWeekend(hours[2]);
    const char* const* columns[3] = {kWorkColumns, kOtherColumns, kWeekendColumns};
    for (int part = 0; part < 3; ++part)
        for (int i = 0; i < 6; ++i)
            measures.setReal(columns[part][i], hours[part][i]);

    // Answers first..last; the last pair is written "QnF = f,QnC = c".
    auto answers = [&](int first, int last) {
        UpdateText text(table, size_t(2 * (last - first + 1)));
        for (int n = first; n <= last; ++n) {
            ISNAnswer* answer = ankety->getAnswer(n - 1);
            const AnswerHeads& heads = kAnswerHeads[size_t(n)];
            text.setAfter(heads.frequency, answer->getFrequency());
            text.setAfter(n == last ? heads.lastPortion : heads.portion, answer->getPortion());
        }
        return text.finish(where);
    };

    std::vector<std::string> statements;
    statements.reserve(4);
    statements.push_back(personal.finish(where));
    statements.push_back(measures.finish(where));
    statements.push_back(answers(1, 37));
    statements.push_back(answers(38, 72));
    // One command runs the four one after the other, as one change of the
    // table: a statement that fails stops the ones after it, and is the one
    // logged.
    auto command = std::make_unique<plat::DbCommand>(m_pConnection.get());
    size_t failed = 0;
    int matched = 0;
    try {
        matched = command->executeAll(statements, &failed);
    } catch (const plat::Error& e) {
        keepWriteError(AnketyWriteError::Kind::Refused, e.what(),
                       statements.at(std::min(failed, statements.size() - 1)), kWriteErrorMessage);
        return false;
    }
    // No statement found the row: someone deleted the questionnaire
    // meanwhile, and none of it is stored.
    if (matched == 0) {
        keepWriteError(AnketyWriteError::Kind::NotFound,
                       "Table '" + m_strTable + "' has no row with ID " + number(id) + " to update.", std::string(),
                       kNotFoundMessage);
        return false;
    }
    return true;
}

bool TSNAnketyBase::Delete(int32_t id)
{
    m_pQuery->close();
    m_pQuery->clearSql();
    m_pQuery->addSql("delete from " + tableInSql());
    m_pQuery->addSql("where ID = " + number(id));
    m_pQuery->execSql();
    return true;
}

bool TSNAnketyBase::CreateTable(std::string name)
{
    plat::DbQuery& q = *m_pQuery;
    q.close();
    q.clearSql();
    q.addSql("create table " + plat::dbQuoteName(name));
    q.addSql("(ID NUMBER, NUM NUMBER, FIO CHAR(40), BIRTHDATE DATE, GD CHAR(40),");
    q.addSql("SEX CHAR(1), DATE_OPR DATE, TIME_OPR CHAR(5),");
    q.addSql("HEIGHT NUMBER, WEIGHT NUMBER, TALIA NUMBER, BEDRO NUMBER,");
    q.addSql("WORKDAY NUMBER, WORKVHARD NUMBER, WORKHARD NUMBER,");
    q.addSql("WORKNORMAL NUMBER, WORKEASY NUMBER, WORKREST NUMBER,");
    q.addSql("OTHERPATH NUMBER, OTHERVHARD NUMBER, OTHERHARD NUMBER,");
    q.addSql("OTHERNORM NUMBER, OTHEREASY NUMBER, OTHERREST NUMBER,");
    q.addSql("WENDVHARD NUMBER, WENDHARD NUMBER, WENDNORMAL NUMBER,");
    q.addSql("WENDEASY NUMBER, WENDREST NUMBER, WENDSLEEP NUMBER,");
    for (int n = 1; n <= 71; ++n)
        q.addSql("Q" + number(n) + "F NUMBER, Q" + number(n) + "C NUMBER,");
    q.addSql("Q72F NUMBER, Q72C NUMBER");
    q.addSql(")");
    q.execSql();
    return true;
}

void TSNAnketyBase::keepWriteError(AnketyWriteError::Kind kind, const std::string& detail,
                                   const std::string& command, const std::string& text)
{
    AnketyWriteError& e = m_lastWriteError;
    e.kind = kind;
    e.operatorText = text;
    // A questionnaire someone else deleted is no fault of the program.
    if (kind != AnketyWriteError::Kind::NotFound)
        e.headline = command.empty() ? "Ошибка при записи информации о новой анкете"
                                     : "Ошибка при обновлении информации об анкете";
    e.detail = detail;
    e.furtherLines.clear();
    if (!command.empty())
        e.furtherLines.push_back("Команда - " + command);
}
