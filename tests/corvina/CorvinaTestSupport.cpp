#include "CorvinaTestSupport.h"

#include <stdexcept>

namespace corvinatest {

void TestAnkety::setPerson(const std::string& sex, const std::string& birthDate, const std::string& weight,
                           const std::string& height, float work, float weekend)
{
    ISNPersonalData* personal = getPersonalData();
    if (!sex.empty() && personal->setSex(sex) != 1)
        throw std::invalid_argument("sex " + sex);
    if (personal->setBirthDate(birthDate) != 1)
        throw std::invalid_argument("birth date " + birthDate);
    if (getAntropometry()->setWeight(weight) < 0)
        throw std::invalid_argument("weight " + weight);
    if (!height.empty() && getAntropometry()->setHeight(height) < 0)
        throw std::invalid_argument("height " + height);
    activity.work = work;
    activity.weekend = weekend;
}

void setDailyIntakes(testsupport::PluginFolder& folder, TestAnkety& ankety,
                     const std::map<std::string, double>& intakes)
{
    std::map<std::string, std::map<int, double>> columns;
    for (const auto& [column, perDay] : intakes)
        columns[column][1] = perDay / 7.0;
    folder.writeChemBase(columns);
    testsupport::setAnswers(ankety, {{1, 100, 7}});
}

plat::TDateTime date(int year, int month, int day)
{
    return plat::encodeDate(year, month, day);
}

} // namespace corvinatest
