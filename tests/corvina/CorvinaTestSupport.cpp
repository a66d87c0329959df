/*
 * Builds the data for the patient-report tests. TestAnkety::setPerson fills a questionnaire
 * through its personal data and anthropometry setters and fixes its activity coefficients.
 * setDailyIntakes and writeStandards write the ChemBase and standards tables into a PluginFolder.
 * ScopedCurrentFolder, writeFile and readFile prepare the working folder. Input that setPerson
 * cannot store throws std::invalid_argument naming the value, so a test's setup fails at the bad
 * value.
 */
#include "CorvinaTestSupport.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "FileText.h"

namespace corvinatest {

void TestAnkety::setPerson(const std::string& sex, const std::string& birthDate, const std::string& weight,
                           const std::string& height, float work, float weekend)
{
    ISNPersonalData* personal = getPersonalData();
    // An empty sex is skipped and stays unset; setSex and setBirthDate report success as 1, while
    // the anthropometry setters report failure as a negative number.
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

void writeStandards(testsupport::PluginFolder& folder, const std::map<std::string, std::map<int, double>>& rows)
{
    // The header declares a 40-character title column followed by one numeric column per food, Q1C
    // to Q72C.
    std::string csv = "TITLE:CHAR(40)";
    for (int food = 1; food <= 72; ++food)
        csv += ",Q" + std::to_string(food) + "C:NUMBER";
    csv += "\n";
    for (const auto& [title, grams] : rows) {
        csv += title;
        for (int food = 1; food <= 72; ++food) {
            auto it = grams.find(food);
            char text[64];
            // to_chars gives the shortest text that reads back as the same double, so the table
            // holds the exact value; a food missing from the row is written as 0.
            auto end = std::to_chars(text, text + sizeof text, it == grams.end() ? 0.0 : it->second).ptr;
            csv += "," + std::string(text, end);
        }
        csv += "\n";
    }
    folder.writeTable("standart", csv);
}

// The old folder is read in the initializer, before the change, so the destructor can return to
// it.
ScopedCurrentFolder::ScopedCurrentFolder(const std::string& folder) : m_old(std::filesystem::current_path().string())
{
    std::filesystem::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if the old folder is gone.
    std::filesystem::current_path(m_old, ignored);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed open or write leaves the stream failed, and that is turned into an exception.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path)
{
    return testsupport::readText(path);
}

} // namespace corvinatest
