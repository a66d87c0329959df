// The questionnaire model: setter rules and result codes, the answered
// flag, construction, ownership of the parts and slot calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Snankety.h"
#include "VtableSlots.h"
#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

namespace {

// Values every row starts from, so that "old value kept" shows.
constexpr int32_t kOldHeight = 170;
constexpr float kOldWeight = 70.5f;
constexpr int32_t kOldTalia = 80;
constexpr int32_t kOldBedro = 100;

// Gives each field a value its setter accepts, so every setter here must return 1. The rows below
// start from these values, so a failure here shows up as a wrong "old value" in every row.
void fillAntropometry(TSNAntropometry& a)
{
    EXPECT_EQ(a.setHeight("170"), 1);
    // Builds the weight text with whichever decimal separator is current, so the fill still
    // succeeds after a test switches the separator to '.'. 70.5 is exact in a float, so comparing
    // the stored weight with kOldWeight is an exact match.
    EXPECT_EQ(a.setWeight(std::string("70") + plat::formatSettings().decimalSeparator + "5"), 1);
    EXPECT_EQ(a.setTalia("80"), 1);
    EXPECT_EQ(a.setBedro("100"), 1);
}

struct AntropometryCase {
    const char* field;
    // All four setters share this signature (std::string by value, int32_t result), which lets one
    // table hold any of them.
    int32_t (TSNAntropometry::*set)(std::string);
    std::string text;
    // Height and weight use 1 for a value in range, 0 for a parsed value out of range that is
    // still stored, and -1 for unparsable text that leaves the old value. Waist and hip use only 1
    // and 0.
    int32_t result;
    double stored;  // what the field's getter gives afterwards
};

// Widens the int and float getters to double so one comparison serves all four. Any name other
// than the first three falls through to bedro.
double storedValue(TSNAntropometry& a, const std::string& field)
{
    if (field == "height") return a.getHeight();
    if (field == "weight") return a.getWeight();
    if (field == "talia") return a.getTalia();
    return a.getBedro();
}

double oldValue(const std::string& field)
{
    if (field == "height") return kOldHeight;
    if (field == "weight") return kOldWeight;
    if (field == "talia") return kOldTalia;
    return kOldBedro;
}

// Each row gets a freshly filled object, so rows cannot affect one another. Besides the result
// code and the stored value, the check confirms that the setter touched no other field.
void runAntropometryCases(const std::vector<AntropometryCase>& cases)
{
    for (const AntropometryCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        TSNAntropometry a;
        fillAntropometry(a);
        EXPECT_EQ((a.*c.set)(c.text), c.result);
        // Exact comparison works because the float getter and the float literal in the row widen
        // to the same double. For example, 180.0001f stands on both sides.
        EXPECT_EQ(storedValue(a, c.field), c.stored);
        for (const char* other : {"height", "weight", "talia", "bedro"}) {
            if (std::string(other) != c.field) {
                EXPECT_EQ(storedValue(a, other), oldValue(other)) << other << " changed";
            }
        }
    }
}

// Changes the process-wide format settings for one test.
class FormatSettingsScope {
public:
    // Copies the whole settings object now and writes it back on scope exit. That also happens
    // when an ASSERT ends the test early, so later tests see the original separator and date
    // format.
    FormatSettingsScope() : m_saved(plat::formatSettings()) {}
    ~FormatSettingsScope() { plat::formatSettings() = m_saved; }

private:
    plat::FormatSettings m_saved;
};

} // namespace

TEST(Antropometry, SetterRulesAndResultCodes)
{
    const auto H = &TSNAntropometry::setHeight;
    const auto W = &TSNAntropometry::setWeight;
    const auto T = &TSNAntropometry::setTalia;
    const auto B = &TSNAntropometry::setBedro;
    // The weight rows are written with ',' and pass only while the default separator is a comma.
    // For example, "72.5" gives -1 here but 1 in the next test. Rows such as "139" giving 0 yet
    // storing 139 show that the range check decides only the code, not whether the value is
    // written.
    runAntropometryCases({
        // Height: whole centimetres, 140 to 200 inclusive; out of range is kept.
        {"height", H, "140", 1, 140},
        {"height", H, "200", 1, 200},
        {"height", H, "139", 0, 139},
        {"height", H, "201", 0, 201},
        {"height", H, "-5", 0, -5},
        {"height", H, " 150", 1, 150},
        {"height", H, "+150", 1, 150},
        {"height", H, "", -1, kOldHeight},
        {"height", H, "   ", -1, kOldHeight},
        {"height", H, "abc", -1, kOldHeight},
        {"height", H, "17o", -1, kOldHeight},
        {"height", H, "150 ", -1, kOldHeight},
        {"height", H, "170.5", -1, kOldHeight},
        {"height", H, "170,5", -1, kOldHeight},
        {"height", H, "99999999999", -1, kOldHeight},
        // Weight: decimal with the system's separator, 50 to 180 on the float.
        {"weight", W, "180", 1, 180.0f},
        {"weight", W, "50", 1, 50.0f},
        {"weight", W, "72,5", 1, 72.5f},
        {"weight", W, " 72,5 ", 1, 72.5f},
        {"weight", W, "180,0001", 0, 180.0001f},
        {"weight", W, "49,99", 0, 49.99f},
        {"weight", W, "0", 0, 0.0f},
        {"weight", W, "-60", 0, -60.0f},
        // Above 180 by less than the float's resolution: stored as 180, in range.
        {"weight", W, "180,000001", 1, 180.0f},
        {"weight", W, "49,9999999", 1, 50.0f},
        {"weight", W, "72.5", -1, kOldWeight},
        {"weight", W, "", -1, kOldWeight},
        {"weight", W, "семьдесят", -1, kOldWeight},
        {"weight", W, "72,5кг", -1, kOldWeight},
        // Beyond the float's range the text is no weight.
        {"weight", W, "1e40", -1, kOldWeight},
        // Waist and hip: any whole number; empty or not whole is refused.
        {"talia", T, "0", 1, 0},
        {"talia", T, "85", 1, 85},
        {"talia", T, "-3", 1, -3},
        {"talia", T, "500", 1, 500},
        {"talia", T, "", 0, kOldTalia},
        {"talia", T, "85,5", 0, kOldTalia},
        {"talia", T, "x", 0, kOldTalia},
        {"bedro", B, "105", 1, 105},
        {"bedro", B, "0", 1, 0},
        {"bedro", B, "", 0, kOldBedro},
        {"bedro", B, "1 05", 0, kOldBedro},
    });
}

TEST(Antropometry, WeightFollowsTheSystemsDecimalSeparator)
{
    // The scope must exist before the change below, or it would save and restore the
    // already-modified settings.
    FormatSettingsScope scope;
    plat::formatSettings().decimalSeparator = '.';
    const auto W = &TSNAntropometry::setWeight;
    // With '.' as separator the same texts swap roles: "72,5" becomes unparsable and keeps 70.5.
    runAntropometryCases({
        {"weight", W, "72.5", 1, 72.5f},
        {"weight", W, "180.0001", 0, 180.0001f},
        {"weight", W, "72,5", -1, kOldWeight},
    });
}

// Clear writes 0 even to height and weight, which are below the setters' ranges. So Clear does not
// go through the setters' range rules.
TEST(Antropometry, ClearZeroesAllFour)
{
    TSNAntropometry a;
    fillAntropometry(a);
    a.Clear();
    EXPECT_EQ(a.getHeight(), 0);
    EXPECT_EQ(a.getWeight(), 0.0f);
    EXPECT_EQ(a.getTalia(), 0);
    EXPECT_EQ(a.getBedro(), 0);
}

namespace {

struct PersonalTextCase {
    const char* field;
    int32_t (TSNPersonalData::*set)(std::string);
    std::string (TSNPersonalData::*get)();
    std::string text;
    int32_t result;
    std::string stored;
};

// The getter is a free function rather than a member pointer because getNum and the date getters
// return different types. The num, birth and survey wrappers below all convert to double.
struct PersonalNumberCase {
    const char* field;
    int32_t (TSNPersonalData::*set)(std::string);
    double (*get)(TSNPersonalData&);
    std::string text;
    int32_t result;
    double stored;
};

const std::string kOldFIO = "Петрова Анна Сергеевна";
const std::string kOldSex = "Ж";
const std::string kOldTime = "09:30";
const std::string kOldGD = "{0A1B}";
constexpr int32_t kOldNum = 17;

// Built with the same encodeDate as the expected values, so comparison with what
// setBirthDate/setDateOpr store from fill's texts is exact.
double oldBirthDate() { return plat::encodeDate(1960, 3, 12); }
double oldDateOpr() { return plat::encodeDate(2024, 5, 6); }

void fill(TSNPersonalData& p)
{
    // ASSERT_EQ inside a void helper returns only from fill, not from the test. If it fails, later
    // fields stay unset and the test goes on running with them.
    ASSERT_EQ(p.setNum("17"), 1);
    ASSERT_EQ(p.setFIO(kOldFIO), 1);
    ASSERT_EQ(p.setBirthDate("12.03.1960"), 1);
    ASSERT_EQ(p.setSex(kOldSex), 1);
    ASSERT_EQ(p.setDateOpr("06.05.2024"), 1);
    ASSERT_EQ(p.setTimeOpr(kOldTime), 1);
    ASSERT_EQ(p.setGD(kOldGD), 1);
}

double num(TSNPersonalData& p) { return p.getNum(); }
double birth(TSNPersonalData& p) { return p.getBirthDate(); }
double survey(TSNPersonalData& p) { return p.getDateOpr(); }

} // namespace

TEST(PersonalData, TextSetterRulesAndResultCodes)
{
    const auto FIO = &TSNPersonalData::setFIO;
    const auto SEX = &TSNPersonalData::setSex;
    const auto TIME = &TSNPersonalData::setTimeOpr;
    const auto GD = &TSNPersonalData::setGD;
    // FIO is trimmed, and whitespace-only text is refused. Sex is trimmed and upper-cased, and
    // only a single Cyrillic letter is accepted. Time and GD are stored verbatim, even when empty
    // or meaningless, and always return 1.
    const PersonalTextCase cases[] = {
        {"FIO", FIO, &TSNPersonalData::getFIO, "  Иванов Иван Иванович  ", 1, "Иванов Иван Иванович"},
        {"FIO", FIO, &TSNPersonalData::getFIO, "\tСидоров\t", 1, "Сидоров"},
        {"FIO", FIO, &TSNPersonalData::getFIO, "Ли", 1, "Ли"},
        {"FIO", FIO, &TSNPersonalData::getFIO, "     ", 0, kOldFIO},
        {"FIO", FIO, &TSNPersonalData::getFIO, "", 0, kOldFIO},
        {"sex", SEX, &TSNPersonalData::getSex, " ж ", 1, "Ж"},
        {"sex", SEX, &TSNPersonalData::getSex, "м", 1, "М"},
        {"sex", SEX, &TSNPersonalData::getSex, "М", 1, "М"},
        {"sex", SEX, &TSNPersonalData::getSex, "M", 0, kOldSex},   // Latin M
        {"sex", SEX, &TSNPersonalData::getSex, "m", 0, kOldSex},   // Latin m
        {"sex", SEX, &TSNPersonalData::getSex, "жж", 0, kOldSex},
        {"sex", SEX, &TSNPersonalData::getSex, "мужской", 0, kOldSex},
        {"sex", SEX, &TSNPersonalData::getSex, "  ", 0, kOldSex},
        {"sex", SEX, &TSNPersonalData::getSex, "", 0, kOldSex},
        {"time", TIME, &TSNPersonalData::getTimeOpr, "10:15", 1, "10:15"},
        {"time", TIME, &TSNPersonalData::getTimeOpr, " чепуха ", 1, " чепуха "},
        {"time", TIME, &TSNPersonalData::getTimeOpr, "", 1, ""},
        {"GD", GD, &TSNPersonalData::getGD, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", 1,
         "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {"GD", GD, &TSNPersonalData::getGD, "", 1, ""},
    };
    for (const PersonalTextCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        TSNPersonalData p;
        fill(p);
        EXPECT_EQ((p.*c.set)(c.text), c.result);
        EXPECT_EQ((p.*c.get)(), c.stored);
    }
}

// The list hands the case-history number over as the number the column
// holds: the questionnaire keeps what the number's text would have given.
TEST(PersonalData, ANumberTakenAsItsValueIsStoredAsItsTextWouldBe)
{
    // Covers zero of both signs, fractions, both edges of the int32_t range and one step past
    // each, extremes, NaN and infinity. For example, 1.5 becomes "1,5", which setNum refuses, so
    // setNumValue must also return 0 and keep 17. Likewise 2147483648.0 becomes "2147483648", one
    // past INT32_MAX, and is refused.
    const double values[] = {0.0,           -0.0,        17.0,          -7.0,       1.5,   0.1,
                             2147483647.0,  2147483648.0, -2147483648.0, -2147483649.0, 1e300,
                             -1e-300,       123456.0,    std::nan(""),  HUGE_VAL};
    for (double v : values) {
        SCOPED_TRACE(v);
        TSNPersonalData byValue, byText;
        fill(byValue);
        fill(byText);
        EXPECT_EQ(byValue.setNumValue(v), byText.setNum(plat::shortestDecimal(v, plat::formatSettings().decimalSeparator)));
        // When both refuse, both must still hold fill's 17, so this also checks that a refused
        // value leaves the number untouched.
        EXPECT_EQ(byValue.getNum(), byText.getNum());
    }
}

TEST(PersonalData, NumberAndDateSetterRulesAndResultCodes)
{
    const auto NUM = &TSNPersonalData::setNum;
    const auto BIRTH = &TSNPersonalData::setBirthDate;
    const auto SURVEY = &TSNPersonalData::setDateOpr;
    // A time of day as a fraction of a day: 615 minutes / 1440 ≈ 0.4271, added to the day's date
    // value.
    const double quarterPastTen = (10 * 60 + 15) / 1440.0;
    // A leading space is accepted in the number but a trailing one is not. A date may carry a time
    // part, which is added to the date. An impossible day such as 31.02 is refused rather than
    // rolled over.
    const PersonalNumberCase cases[] = {
        {"num", NUM, num, "12", 1, 12},
        {"num", NUM, num, " 12", 1, 12},
        {"num", NUM, num, "-7", 1, -7},
        {"num", NUM, num, "0", 1, 0},
        {"num", NUM, num, "", 0, kOldNum},
        {"num", NUM, num, "12 ", 0, kOldNum},
        {"num", NUM, num, "1,5", 0, kOldNum},
        {"num", NUM, num, "№12", 0, kOldNum},
        {"num", NUM, num, "2147483648", 0, kOldNum},
        {"birth", BIRTH, birth, "01.01.1950", 1, plat::encodeDate(1950, 1, 1)},
        {"birth", BIRTH, birth, "29.02.2000", 1, plat::encodeDate(2000, 2, 29)},
        {"birth", BIRTH, birth, "12.03.1960 10:15", 1, plat::encodeDate(1960, 3, 12) + quarterPastTen},
        {"birth", BIRTH, birth, "", 0, oldBirthDate()},
        {"birth", BIRTH, birth, "31.02.1960", 0, oldBirthDate()},
        {"birth", BIRTH, birth, "12/03/1960", 0, oldBirthDate()},
        {"birth", BIRTH, birth, "вчера", 0, oldBirthDate()},
        {"survey", SURVEY, survey, "15.06.2024", 1, plat::encodeDate(2024, 6, 15)},
        {"survey", SURVEY, survey, "", 0, oldDateOpr()},
        {"survey", SURVEY, survey, "2024-06-15", 0, oldDateOpr()},
    };
    for (const PersonalNumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
        TSNPersonalData p;
        fill(p);
        EXPECT_EQ((p.*c.set)(c.text), c.result);
        // EXPECT_DOUBLE_EQ allows a few units of rounding, needed because the row with a time part
        // adds a day fraction that is not exact in binary.
        EXPECT_DOUBLE_EQ(c.get(p), c.stored);
        // A date setter leaves the other date alone.
        if (c.set == BIRTH) {
            EXPECT_EQ(p.getDateOpr(), oldDateOpr());
        }
        if (c.set == SURVEY) {
            EXPECT_EQ(p.getBirthDate(), oldBirthDate());
        }
    }
}

// Dates are read with the current short date format and separator. With "dd/MM/yyyy" and '/',
// slashed text is read and dotted text refused. The object is not filled, so the refused survey
// date shows a new object's date is 0.0.
TEST(PersonalData, DatesFollowTheSystemsDateFormat)
{
    FormatSettingsScope scope;
    plat::formatSettings().dateSeparator = '/';
    plat::formatSettings().shortDateFormat = "dd/MM/yyyy";
    TSNPersonalData p;
    EXPECT_EQ(p.setBirthDate("12/03/1960"), 1);
    EXPECT_EQ(p.getBirthDate(), plat::encodeDate(1960, 3, 12));
    EXPECT_EQ(p.setDateOpr("15.06.2024"), 0);
    EXPECT_EQ(p.getDateOpr(), 0.0);
}

TEST(PersonalData, ClearEmptiesEverything)
{
    TSNPersonalData p;
    fill(p);
    p.Clear();
    EXPECT_EQ(p.getNum(), 0);
    EXPECT_EQ(p.getFIO(), "");
    EXPECT_EQ(p.getBirthDate(), 0.0);
    EXPECT_EQ(p.getSex(), "");
    EXPECT_EQ(p.getDateOpr(), 0.0);
    EXPECT_EQ(p.getTimeOpr(), "");
    EXPECT_EQ(p.getGD(), "");
}

TEST(Answer, AnsweredFlagTurnsOnWithTheFirstFrequencyOnly)
{
    // Setting only the portion must not count as an answer. The flag reacts to setFrequency alone.
    TSNAnswer answer;
    answer.setPortion(150);
    EXPECT_FALSE(answer.isAnswered());
    EXPECT_EQ(answer.getPortion(), 150);

    answer.setFrequency(0);
    EXPECT_TRUE(answer.isAnswered());
    // Never eaten: no grams a day whatever the portion.
    EXPECT_EQ(answer.getPortion() * g_FreqPerYear[answer.getFrequency()] / 365, 0);

    // Lowering the portion back to 0 does not clear the flag. Only Clear, below, turns it off.
    answer.setPortion(0);
    EXPECT_TRUE(answer.isAnswered());
    answer.setFrequency(9);  // no range check
    EXPECT_EQ(answer.getFrequency(), 9);

    answer.Clear();
    EXPECT_FALSE(answer.isAnswered());
    EXPECT_EQ(answer.getPortion(), 0);
    EXPECT_EQ(answer.getFrequency(), 0);
}

TEST(Ankety, NewQuestionnaireIsCleared)
{
    // The constructor must leave every part in its cleared state: ID 0, empty text, zero dates and
    // measures, no work activity set, and every answer unanswered.
    TSNAnkety ankety;
    EXPECT_EQ(ankety.getID(), 0);
    ISNPersonalData* personal = ankety.getPersonalData();
    EXPECT_EQ(personal->getFIO(), "");
    EXPECT_EQ(personal->getBirthDate(), 0.0);
    EXPECT_EQ(personal->getSex(), "");
    EXPECT_EQ(ankety.getAntropometry()->getHeight(), 0);
    EXPECT_EQ(ankety.getAntropometry()->getWeight(), 0.0f);
    EXPECT_FALSE(ankety.getPhisicActivity()->isWorkSet());
    for (int i = 0; i < g_ProductCount; ++i) {
        SCOPED_TRACE(i);
        ISNAnswer* answer = ankety.getAnswer(i);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->getFrequency(), 0);
        EXPECT_EQ(answer->getPortion(), 0);
        EXPECT_FALSE(answer->isAnswered());
    }
}

TEST(Ankety, AnswersByFoodIndex)
{
    TSNAnkety ankety;
    // Negative indices, including INT32_MIN, and 72 must give nullptr rather than an element
    // outside the answers.
    EXPECT_EQ(ankety.getAnswer(-1), nullptr);
    EXPECT_EQ(ankety.getAnswer(72), nullptr);
    EXPECT_EQ(ankety.getAnswer(INT32_MIN), nullptr);
    // Each index has its own answer, the same one on every call.
    for (int i = 0; i < g_ProductCount; ++i)
        ankety.getAnswer(i)->setPortion(100 + i);
    // Reads back only after all writes, so two indices sharing one answer object would show a
    // wrong portion.
    for (int i = 0; i < g_ProductCount; ++i) {
        EXPECT_EQ(ankety.getAnswer(i)->getPortion(), 100 + i) << i;
        EXPECT_EQ(ankety.getAnswer(i), ankety.getAnswer(i));
    }
}

TEST(Ankety, PartsKeepTheirStateAndTheIdentifierIsStored)
{
    // The part getters must return the same persistent objects each time, so state set through one
    // call is seen through the next.
    TSNAnkety ankety;
    ankety.setID(4321);
    ankety.getPersonalData()->setFIO("Иванов");
    ankety.getAntropometry()->setHeight("180");
    // Six hours values with all 24 on the last one. The test requires CalcCoefficients to write
    // exactly 1.0 into the second of its two outputs for this weekend.
    const float hours[6] = {0, 0, 0, 0, 0, 24};
    ankety.getPhisicActivity()->setWeekend(hours);
    EXPECT_EQ(ankety.getID(), 4321);
    EXPECT_EQ(ankety.getPersonalData()->getFIO(), "Иванов");
    EXPECT_EQ(ankety.getAntropometry()->getHeight(), 180);
    float coefficients[2];
    ankety.getPhisicActivity()->CalcCoefficients(coefficients);
    EXPECT_EQ(coefficients[1], 1.0f);
}

// vtable::call reaches a virtual function by its slot number, as the trailing comments name it.
// Slot numbers follow the order of the virtual functions in each interface, so adding or
// reordering one in ISNAnkety, ISNAntropometry, ISNPersonalData or ISNAnswer changes what a number
// reaches.
TEST(Ankety, PlugInCallsBySlotReachTheirOperations)
{
    TSNAnkety ankety;
    ankety.setID(7);
    ankety.getPersonalData()->setFIO("Кузнецова Мария");
    ankety.getAntropometry()->setWeight("64,5");
    ankety.getAnswer(63)->setPortion(55);
    // Calls go through the ISNAnkety interface pointer so the interface's table is used, not the
    // concrete class's.
    ISNAnkety* object = &ankety;

    EXPECT_EQ(vtable::call<int32_t>(object, 1), 7);                              // getID
    ISNAntropometry* antropometry = vtable::call<ISNAntropometry*>(object, 2);   // getAntropometry
    EXPECT_EQ(vtable::call<float>(antropometry, 3), 64.5f);                      // getWeight
    ISNPersonalData* personal = vtable::call<ISNPersonalData*>(object, 3);       // getPersonalData
    EXPECT_EQ(vtable::call<std::string>(personal, 3), "Кузнецова Мария");        // getFIO
    EXPECT_EQ(vtable::call<ISNPhisicActivity*>(object, 4), ankety.getPhisicActivity());
    // The argument is typed int32_t explicitly so it is passed as the 32-bit index getAnswer
    // expects, and index 63 gets the portion set above.
    ISNAnswer* eggs = vtable::call<ISNAnswer*>(object, 5, int32_t{63});          // getAnswer
    EXPECT_EQ(vtable::call<int32_t>(eggs, 1), 55);                               // getPortion
    vtable::call<void>(eggs, 2, int32_t{3});                                     // setFrequency
    EXPECT_TRUE(vtable::call<bool>(eggs, 5));                                    // isAnswered
    // A frequency set through the slot call must be visible through the direct getter, proving
    // both reach the same answer object.
    EXPECT_EQ(ankety.getAnswer(63)->getFrequency(), 3);
    // The argument is built as std::string because the setters take std::string by value; passing
    // a bare literal would push a pointer instead.
    EXPECT_EQ(vtable::call<int32_t>(personal, 14, std::string("{1}")), 1);      // setGD
    EXPECT_EQ(vtable::call<std::string>(personal, 13), "{1}");                  // getGD
}
