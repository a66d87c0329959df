/*
 * Helpers that build the tests' questionnaires and the expected call texts. fill types a Person's
 * text fields into a questionnaire, and answerWomansFoods answers its two foods. f, q and
 * tableFloat write values exactly as the recording server does, and baseCalls and operations
 * reduce the recorder's log to comparable texts. PluginScope first sets up its members, including
 * the test-day clock, and then copies the tables, starts COM and creates the recording server as
 * g_cptrReport. Its destructor undoes these steps in reverse order.
 */
#include "TesmarTestSupport.h"

#include <charconv>
#include <stdexcept>

#include "ISNBaseReport.h"
#include "TesmarModule.h"
#include "platform/com/Com.h"
#include "platform/core/DateTime.h"
#include "platform/ui/MessageBox.h"

namespace tesmartest {

// The fields follow Person's order: num, fio, birthDate, sex, height, weight, talia, bedro,
// dateOpr. So "80" is the waist (talia) and "104" the hip (bedro).
const Person kWoman = {"305", "Смирнова Ольга Петровна", "10.03.1968", "Ж", "170", "65", "80", "104", "18.06.2013"};

void fill(ISNAnkety& ankety, const Person& person)
{
    ISNPersonalData* data = ankety.getPersonalData();
    ISNAntropometry* body = ankety.getAntropometry();
    data->setNum(person.num);
    data->setFIO(person.fio);
    data->setBirthDate(person.birthDate);
    data->setSex(person.sex);
    data->setDateOpr(person.dateOpr);
    body->setHeight(person.height);
    body->setWeight(person.weight);
    body->setTalia(person.talia);
    body->setBedro(person.bedro);
}

double testToday()
{
    // On this day kWoman, born 10.03.1968, is 45.
    return plat::encodeDate(2013, 6, 20);
}

void answerWomansFoods(ISNAnkety& ankety)
{
    // Answers are zero-based: 5 - 1 is answer 5, whose product is index 4 of the food calls.
    ankety.getAnswer(5 - 1)->setPortion(150);
    ankety.getAnswer(5 - 1)->setFrequency(5);
    ankety.getAnswer(46 - 1)->setPortion(100);
    ankety.getAnswer(46 - 1)->setFrequency(3);
}

float coefficientJustBelowWhole(float bound, int32_t& whole)
{
    // The search runs from n = 1000 up to 9999. It divides n by bound in long double, rounds the
    // result to a float c, and multiplies back exactly. The first n whose exact product falls
    // below n yet rounds to the float n is taken. If no n qualifies, it throws.
    for (int32_t n = 1000; n < 10000; ++n) {
        const float c = static_cast<float>(n / static_cast<long double>(bound));
        const long double exact = static_cast<long double>(c) * bound;
        if (exact < n && static_cast<float>(exact) == static_cast<float>(n)) {
            whole = n;
            return c;
        }
    }
    throw std::runtime_error("no such coefficient");
}

std::string f(float value)
{
    char text[64];
    // std::to_chars with no format gives the shortest text that reads back as the same float, e.g.
    // 1.5f gives "1.5".
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

float tableFloat(const std::string& text)
{
    std::string dotted = text;
    for (char& c : dotted)
        if (c == ',')
            c = '.';
    const auto first = dotted.find_first_not_of(' ');
    double value = 0;
    // std::from_chars does not skip spaces, so leading spaces are passed over first. Empty or
    // all-blank text leaves an empty range, which fails and throws.
    auto result = std::from_chars(dotted.data() + (first == std::string::npos ? dotted.size() : first),
                                  dotted.data() + dotted.size(), value);
    // The whole remainder must parse. Trailing spaces or any other characters throw, so "  224,79"
    // reads as 224.79 but "224,79 " does not.
    if (result.ec != std::errc() || result.ptr != dotted.data() + dotted.size())
        throw std::runtime_error("not a number in a work table: '" + text + "'");
    return static_cast<float>(value);
}

std::string q(const std::string& text)
{
    return "\"" + text + "\"";
}

std::vector<std::string> baseCalls(const testsupport::ReportRecorder& recorder)
{
    std::vector<std::string> out;
    for (const testsupport::ReportCall& call : recorder.calls("SNBaseReport"))
        if (call.slot >= 0)
            out.push_back(call.str());
    return out;
}

std::vector<std::string> operations(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        out.push_back(call.substr(0, call.find('(')));
    return out;
}

// The clock member is set to the test day before the constructor body runs.
PluginScope::PluginScope() : clock(testToday())
{
    plat::setApplicationTitle("Сонарис");
    folder.copyDeliveredTables();
    plat::CoInitialize(nullptr);
    recorder = std::make_unique<testsupport::ReportRecorder>();
    // If the recording server cannot be created, construction throws.
    if (plat::FAILED(g_cptrReport.createInstance(CLSID_SNBaseReport, IID_ISNBaseReport)))
        throw std::runtime_error("the recording server could not be created");
}

PluginScope::~PluginScope()
{
    // The server is released first, then the recorder, and COM is shut down last.
    g_cptrReport.reset();
    recorder.reset();
    plat::CoUninitialize();
}

} // namespace tesmartest
