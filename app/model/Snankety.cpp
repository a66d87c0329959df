/*
 * Questionnaire held in memory: personal data, anthropometry, physical activity and one answer per
 * product. Text setters parse their input and return 1 when the value is stored. Name, sex and
 * number return 0 and keep the old value when the text is blank or does not parse. Height and
 * weight return -1 and keep the old value for a non-number, and return 0 for a number stored but
 * out of range. TSNAnkety owns its parts through unique_ptr and hands them out as raw interface
 * pointers that stay valid while it lives. Clear on each part restores zeros and empty texts.
 */
#include "Snankety.h"

#include <cmath>
#include <cstdint>

#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

namespace {

const std::string kMale = "М";    // Cyrillic capital em
const std::string kFemale = "Ж";  // Cyrillic capital zhe

// A text with at least one character that converts as a whole number.
bool toWholeNumber(const std::string& text, int32_t& value)
{
    // Empty text fails here without reaching the converter.
    return !text.empty() && plat::tryStrToInt(text, value);
}

// Result 1 with the whole number stored in field; 0 when the text is empty
// or no whole number (field kept).
int32_t storeWholeNumber(const std::string& text, int32_t& field)
{
    int32_t value = 0;
    if (!toWholeNumber(text, value))
        return 0;
    field = value;
    return 1;
}

// Result 1 with the date (and time) stored in field; 0 when the text is no
// date with the system's short date format (field kept).
int32_t storeDate(const std::string& text, double& field)
{
    // Converted into a local first, so a failed parse leaves the field untouched.
    plat::TDateTime value = 0;
    if (!plat::tryStrToDateTime(text, value))
        return 0;
    field = value;
    return 1;
}

// storeDate of the full-year text of value.
int32_t storeFullDate(double value, double& field)
{
    plat::TDateTime day = 0;
    if (!plat::tryReadBackFullDate(value, day))
        return 0;
    field = day;
    return 1;
}

} // namespace

// ---- TSNPersonalData ----

TSNPersonalData::TSNPersonalData()
{
    // Every field starts at zero or empty text.
    Clear();
}

int32_t TSNPersonalData::setNum(std::string text)
{
    return storeWholeNumber(text, m_nNum);
}

int32_t TSNPersonalData::setNumValue(double value)
{
    // The text of a whole number within range is its digits, which read
    // back as the number itself.
    if (value >= INT32_MIN && value <= INT32_MAX && value == std::trunc(value)) {
        m_nNum = static_cast<int32_t>(value);
        return 1;
    }
    return setNum(plat::shortestDecimal(value, plat::formatSettings().decimalSeparator));
}

int32_t TSNPersonalData::getNum()
{
    return m_nNum;
}

int32_t TSNPersonalData::setFIO(std::string text)
{
    // Surrounding blanks are dropped; all-blank text returns 0 and keeps the old name, so setFIO
    // cannot clear it.
    plat::trimInPlace(text);
    if (text.empty())
        return 0;
    m_strFIO = std::move(text);
    return 1;
}

std::string TSNPersonalData::getFIO()
{
    return m_strFIO;
}

int32_t TSNPersonalData::setBirthDate(std::string text)
{
    return storeDate(text, m_dtBirthDate);
}

int32_t TSNPersonalData::setBirthDateValue(double value)
{
    return storeFullDate(value, m_dtBirthDate);
}

double TSNPersonalData::getBirthDate()
{
    return m_dtBirthDate;
}

int32_t TSNPersonalData::setSex(std::string text)
{
    plat::trimInPlace(text);
    if (text.empty())
        return 0;
    // The two letters are their own capitals.
    if (text == kMale || text == kFemale) {
        m_strSex = std::move(text);
        return 1;
    }
    // Only the other case is left here: a lowercase "м" becomes "М" and is kept, and any other
    // text returns 0 with the old sex kept.
    std::string sex = plat::upperCase(text);
    if (sex != kMale && sex != kFemale)
        return 0;
    m_strSex = std::move(sex);
    return 1;
}

std::string TSNPersonalData::getSex()
{
    return m_strSex;
}

int32_t TSNPersonalData::setDateOpr(std::string text)
{
    return storeDate(text, m_dtDateOpr);
}

int32_t TSNPersonalData::setDateOprValue(double value)
{
    return storeFullDate(value, m_dtDateOpr);
}

double TSNPersonalData::getDateOpr()
{
    return m_dtDateOpr;
}

int32_t TSNPersonalData::setTimeOpr(std::string text)
{
    // The time text is kept as given, unchecked, and always gives 1.
    m_strTimeOpr = std::move(text);
    return 1;
}

std::string TSNPersonalData::getTimeOpr()
{
    return m_strTimeOpr;
}

void TSNPersonalData::Clear()
{
    m_nNum = 0;
    m_strFIO.clear();
    m_dtBirthDate = 0;
    m_strSex.clear();
    m_dtDateOpr = 0;
    m_strTimeOpr.clear();
    m_strGD.clear();
}

std::string TSNPersonalData::getGD()
{
    return m_strGD;
}

int32_t TSNPersonalData::setGD(std::string text)
{
    // Kept as given, unchecked.
    m_strGD = std::move(text);
    return 1;
}

// ---- TSNAntropometry ----

TSNAntropometry::TSNAntropometry()
{
    Clear();
}

int32_t TSNAntropometry::setHeight(std::string text)
{
    int32_t value = 0;
    if (!toWholeNumber(text, value))
        return -1;
    // Stored even when out of range. The caller tells the cases apart by the result: 1 in range, 0
    // stored but out of range, -1 not a whole number with the field kept.
    m_nHeight = value;
    return value >= MinHeight && value <= MaxHeight ? 1 : 0;
}

int32_t TSNAntropometry::getHeight()
{
    return m_nHeight;
}

int32_t TSNAntropometry::setWeight(std::string text)
{
    long double value = 0;
    if (text.empty() || !plat::tryStrToFloat(text, value))
        return -1;
    // A number beyond the range of float is no weight either.
    const float weight = static_cast<float>(value);
    // An overflow that becomes infinity is caught here, returning -1 with the field kept.
    if (!std::isfinite(weight))
        return -1;
    m_fWeight = weight;
    // As for height: the weight is stored either way, and the result tells whether it lies within
    // MinWeight to MaxWeight.
    return weight >= MinWeight && weight <= MaxWeight ? 1 : 0;
}

float TSNAntropometry::getWeight()
{
    return m_fWeight;
}

int32_t TSNAntropometry::setTalia(std::string text)
{
    return storeWholeNumber(text, m_nTalia);
}

int32_t TSNAntropometry::getTalia()
{
    return m_nTalia;
}

int32_t TSNAntropometry::setBedro(std::string text)
{
    return storeWholeNumber(text, m_nBedro);
}

int32_t TSNAntropometry::getBedro()
{
    return m_nBedro;
}

void TSNAntropometry::Clear()
{
    m_nHeight = 0;
    m_fWeight = 0;
    m_nTalia = 0;
    m_nBedro = 0;
}

// ---- TSNAnswer ----

TSNAnswer::TSNAnswer()
{
    Clear();
}

void TSNAnswer::setPortion(int32_t grams)
{
    m_nPortion = grams;
}

int32_t TSNAnswer::getPortion()
{
    return m_nPortion;
}

void TSNAnswer::setFrequency(int32_t frequencyClass)
{
    // Only setting a frequency marks the answer as given; setPortion leaves isAnswered as it was.
    m_bAnswered = true;
    m_nFrequency = frequencyClass;
}

int32_t TSNAnswer::getFrequency()
{
    return m_nFrequency;
}

void TSNAnswer::Clear()
{
    m_nPortion = 0;
    m_nFrequency = 0;
    // Clear also resets the answered mark, so a cleared answer counts as unanswered.
    m_bAnswered = false;
}

bool TSNAnswer::isAnswered()
{
    return m_bAnswered;
}

// ---- TSNAnkety ----

TSNAnkety::TSNAnkety()
    : m_pPersonalData(std::make_unique<TSNPersonalData>())
    , m_pAntropometry(std::make_unique<TSNAntropometry>())
    , m_pPhisicActivity(std::make_unique<TSNPhisicActivity>())
    , m_pAnswers(std::make_unique<std::array<TSNAnswer, g_ProductCount>>())
{
}

void TSNAnkety::setID(int32_t id)
{
    // Stored without any check; the store decides what an ID means.
    m_nID = id;
}

int32_t TSNAnkety::getID()
{
    return m_nID;
}

ISNAntropometry* TSNAnkety::getAntropometry()
{
    // The pointer is owned by this questionnaire and dies with it.
    return m_pAntropometry.get();
}

ISNPersonalData* TSNAnkety::getPersonalData()
{
    return m_pPersonalData.get();
}

ISNPhisicActivity* TSNAnkety::getPhisicActivity()
{
    return m_pPhisicActivity.get();
}

ISNAnswer* TSNAnkety::getAnswer(int32_t index)
{
    // An index outside 0 to g_ProductCount - 1 returns null rather than an answer.
    if (index < 0 || index >= g_ProductCount)
        return nullptr;
    return &(*m_pAnswers)[static_cast<size_t>(index)];
}
