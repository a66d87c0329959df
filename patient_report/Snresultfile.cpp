/*
 * Builds the result in the data module's XML document and writes it to disk. Begin first reads the
 * exchange settings from that same document, then replaces it with a new MAIN root and the fixed
 * header, and keeps the DOC_Results node for AddResult to append to. Save checks the visit GUID,
 * turns carriage returns into references and replaces the output file. Begin must run first,
 * because until then m_results is empty and AddResult throws.
 */
#include "Snresultfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ISNAnkety.h"
#include "SNExchangeSettings.h"
#include "SNPatientReportNames.h"
#include "platform/com/Com.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/xml/XmlDocument.h"

namespace {

const char* const kNewDocument = "<?xml version='1.0' encoding='windows-1251'?> <MAIN/>";

const char* const kRecommendation =
    "1.   Cнизить потребление жировых продуктов,  2.   Ограничить потребление кондитерских изделий, 3.   "
    "Увеличить потребление овощей и фруктов, 4.   Выбирайте молочные продукты с низким содержанием жира, 5.   "
    "Необходимо увеличить физическую активность - ежедневно\r\n      30-40 минут Вы должны ходить быстрым шагом";

// The first letter of the recommendation is the Latin C.
static_assert(SN_ILLNESS_COUNT == SN_LUMETO_ILLNESS_COUNT, "one result per illness of the report");

struct LevelText {
    const char* code;
    const char* name;
    const char* number;
};
// Index = risk level: low, medium, high, undetermined.
const LevelText kLevels[4] = {
    {"I", "низкий", "1"},
    {"III", "средний", "3"},
    {"V", "высокий", "5"},
    {"N", "н\\о", "0"},
};

pugi::xml_node addElement(pugi::xml_node parent, const char* name, const std::string& text)
{
    pugi::xml_node element = parent.append_child(name);
    // An empty text adds no text node, so the element is written empty.
    if (!text.empty())
        element.append_child(pugi::node_pcdata).set_value(text.c_str());
    return element;
}

pugi::xml_node addElement(pugi::xml_node parent, const char* name)
{
    return parent.append_child(name);
}

// The text with its control characters shown as \xNN, for a message.
std::string printable(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            const char* digits = "0123456789ABCDEF";
            out += "\\x";
            // The high and the low four bits each pick a hex digit, so a line feed, byte 0x0A,
            // becomes \x0A.
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string twoDigits(int value)
{
    // Pads one-digit values with a zero: 7 gives "07", and 12 stays "12".
    return (value < 10 ? "0" : "") + std::to_string(value);
}

} // namespace

std::string SNResultTimeStamp(double dateTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    plat::decodeDate(dateTime, year, month, day);
    // The milliseconds are decoded but left out of the stamp.
    plat::decodeTime(dateTime, hour, minute, second, msec);
    return std::to_string(year) + "-" + twoDigits(month) + "-" + twoDigits(day) + "T" + twoDigits(hour) + ":" +
           twoDigits(minute) + ":" + twoDigits(second);
}

TSNResultFile::TSNResultFile(plat::XmlDocument& document) : m_document(document) {}

void TSNResultFile::Begin(ISNPersonalData* personal)
{
    LoadExchangeSettings(m_document);
    m_strOutput = ReadExchangeSetting(m_document, g_ExchangeOutput);
    std::string sysGuid = ReadExchangeSetting(m_document, g_ExchangeSysGuid);

    // The settings must be read before this line, because loading the new text replaces everything
    // the document held, including the exchange settings just loaded.
    m_document.loadFromText(kNewDocument);
    pugi::xml_node root = m_document.documentElement();

    std::string timeStamp = SNResultTimeStamp(plat::now());

    plat::GUID guid;
    if (plat::FAILED(plat::CoCreateGuid(&guid)))
        throw plat::Error("Не удалось создать идентификатор для файла результата.",
                          "No new identifier could be made for the patient report's result file.");
    std::string braced = plat::guidToString(guid);
    // The text form is braced, so dropping its first and last character leaves the 36-character
    // identifier.
    m_strGuid = braced.substr(1, braced.size() - 2);

    addElement(root, "FORMAT_GUID", "[GenGUID]");
    addElement(root, "PROTOCOL", "ESAD");
    addElement(root, "CREATE_TIME", timeStamp);
    addElement(root, "TITLE", "ESADN");
    pugi::xml_node sendInfo = addElement(root, "SENDINFO");
    addElement(sendInfo, "HOST_GUID", std::to_string(123));
    addElement(sendInfo, "SEND_GUID", sysGuid);
    pugi::xml_node documents = addElement(addElement(root, "DATAMAIN"), "DOCUMENTS");
    pugi::xml_node conclusion = addElement(addElement(documents, "DOC_HCZaklESAD"), "HCZaklESAD");
    addElement(conclusion, "UGUID", m_strGuid);
    addElement(conclusion, "HCESAD", std::to_string(3));
    addElement(conclusion, "PCOD_Doctor");
    addElement(conclusion, "LPUDoctor");
    addElement(conclusion, "Recommendation", kRecommendation);
    addElement(conclusion, "Conclusion");
    addElement(conclusion, "Date", timeStamp);
    addElement(conclusion, "HCVisitGUID", personal->getGD());
    // Kept so that each AddResult appends under DOC_Results, which sits beside the conclusion
    // inside DOCUMENTS.
    m_results = addElement(documents, "DOC_Results");
}

void TSNResultFile::AddResult(SNIllness illness, uint8_t level)
{
    // The enum is int-based, so a negative value can arrive and is refused. So are a level above
    // 3, which has no entry in kLevels, and a call made before Begin.
    if (illness < 0 || illness >= SN_ILLNESS_COUNT || level > 3 || !m_results)
        throw plat::Error("Internal error: a result of the patient report's result file is out of range.");
    pugi::xml_node result = addElement(m_results, "Results");
    // Each result repeats the conclusion's UGUID, which ties it to the conclusion Begin built.
    addElement(result, "HCZaklESADGUID", m_strGuid);
    addElement(result, "ZaklESADType_Code", SN_LUMETO_ILLNESSES[illness].code);
    addElement(result, "ZaklESADType_Name", SN_LUMETO_ILLNESSES[illness].resultName);
    addElement(result, "ZaklESADTypeValue_Code", kLevels[level].code);
    addElement(result, "ZaklESADValue_Name", kLevels[level].name);
    addElement(result, "Value1");
    addElement(result, "Value2", kLevels[level].number);
}

void TSNResultFile::Save(ISNPersonalData* personal)
{
    std::string visitGuid = personal->getGD();
    // The visit GUID comes from an imported file: it names a file inside
    // the output folder and nothing else, and no control character (C0,
    // DEL or C1, U+0080 to U+009F) goes into a file name.
    bool unfit = std::any_of(visitGuid.begin(), visitGuid.end(), [](char c) {
        return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    // In UTF-8 the C1 characters take two bytes, 0xC2 followed by 0x80 to 0x9F, so the scan looks
    // at pairs; a lone last byte cannot start one.
    for (size_t i = 0; i + 1 < visitGuid.size(); ++i)
        if (static_cast<unsigned char>(visitGuid[i]) == 0xC2 && static_cast<unsigned char>(visitGuid[i + 1]) >= 0x80
            && static_cast<unsigned char>(visitGuid[i + 1]) <= 0x9F)
            unfit = true;
    // The message shows the GUID through printable, so the control character that caused the
    // refusal appears as \xNN instead of being output raw.
    if (unfit)
        throw plat::Error("Файл результата для внешней системы не записан: идентификатор визита «" + printable(visitGuid)
                              + "» содержит «/» или управляющий символ и не может быть частью имени файла. Проверьте "
                                "XML-файл визита, из которого загружена анкета.",
                          "The result file of the patient report is not written: the visit identifier \""
                              + printable(visitGuid)
                              + "\" of the questionnaire holds a \"/\" or a control character and cannot be part of "
                                "a file name.");
    // m_strOutput is used exactly as read in Begin, with nothing added between it and the name, so
    // the setting must end in its own separator.
    std::string path = m_strOutput + "r_1_" + visitGuid + ".xml";
    // A carriage return in a text (the recommendation's line break) is
    // written as a character reference: raw, every XML reader would turn
    // the CR LF into a single LF.
    std::string bytes;
    for (char c : m_document.saveToBytes()) {
        if (c == '\r')
            bytes += "&#13;";
        else
            bytes += c;
    }
    // The output folder is shared with the external system: a link
    // planted under the file's name is replaced, never written through.
    if (!plat::replaceFile(path, bytes)) {
        // errno is saved at once because building the message calls functions that may change it.
        const int error = errno;
        throw plat::XmlError("Файл результата «" + path + "» не удалось записать: " + plat::systemErrorText(error) + ".",
                             "The XML file '" + path + "' cannot be written: " + std::strerror(error) + ".");
    }
}
