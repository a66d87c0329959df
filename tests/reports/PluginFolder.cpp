/*
 * Test support that gives each fixture a fresh temporary folder and points the module state at it
 * while the object lives. The constructor creates the folder and opens the module there; the
 * destructor closes the module, clears g_szFolder and deletes the folder. Tables enter the folder
 * either as CSV text parsed and written as dBase files, or as copies of the staged Tesmar tables.
 * rows reads any table back through the module's shared connection as name-to-text maps, and
 * setAnswers fills a questionnaire from 1-based food numbers.
 */
#include "PluginFolder.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "SNModule.h"
#include "Snankety.h"
#include "TableText.h"
#include "TableWriter.h"
#include "platform/dbase/Database.h"

namespace testsupport {

PluginFolder::PluginFolder()
{
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created folder's name; data()
    // gives it the writable buffer it needs.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonaris-plugin-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
    SNOpenModule(m_path.string());
}

PluginFolder::~PluginFolder()
{
    SNCloseModule();
    g_szFolder.clear();
    // Removal errors are swallowed through the error_code so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void PluginFolder::writeTable(const std::string& name, const std::string& csv)
{
    tabletext::writeTable(tabletext::parseTable(csv, name), m_path);
}

void PluginFolder::writeChemBase(const std::map<std::string, std::map<int, double>>& columns)
{
    std::string csv;
    bool first = true;
    for (const auto& [name, values] : columns) {
        // Columns follow the map's sorted key order, the same in the header and in every row.
        csv += (first ? "" : ",") + name + ":NUMBER";
        first = false;
    }
    csv += "\n";
    for (int food = 1; food <= 72; ++food) {
        first = true;
        for (const auto& [name, values] : columns) {
            auto it = values.find(food);
            char text[400];
            // Fixed notation keeps small values out of exponent form, which the parser refuses
            // ("1e3" is not a number); 400 characters hold any double written this way.
            auto end = std::to_chars(text, text + sizeof text, it == values.end() ? 0.0 : it->second,
                                     std::chars_format::fixed).ptr;
            csv += (first ? "" : ",") + std::string(text, end);
            first = false;
        }
        csv += "\n";
    }
    writeTable("ChemBase", csv);
}

void PluginFolder::copyDeliveredTables()
{
    const char* stage = std::getenv("SONARIS_STAGE");
    if (!stage)
        throw std::runtime_error("SONARIS_STAGE is not set");
    // copy_file with default options throws if a source table is missing or the target already
    // exists.
    for (const char* name : {"ChemBase.dbf", "standart.dbf", "Base.dbf", "Analys.dbf"})
        std::filesystem::copy_file(std::filesystem::path(stage) / "Tesmar" / name, m_path / name);
}

std::vector<Row> PluginFolder::rows(const std::string& table)
{
    // Reads through g_pConnection, the connection the constructor opened on this folder.
    plat::DbQuery query(g_pConnection);
    query.setSql("select * from " + table);
    query.open();
    std::vector<Row> result;
    for (query.first(); !query.eof(); query.next()) {
        Row row;
        for (int i = 0; i < query.fieldCount(); ++i) {
            plat::DbField field = query.field(i);
            row[field.name()] = field.asString();
        }
        result.push_back(row);
    }
    return result;
}

bool PluginFolder::hasTableFile(const std::string& fileName) const
{
    return !plat::findTableFile(m_path.string(), fileName).empty();
}

void setAnswers(TSNAnkety& ankety, const std::vector<Answer>& answers)
{
    for (const Answer& a : answers) {
        // Food numbers are 1-based; getAnswer takes a 0-based index.
        ISNAnswer* answer = ankety.getAnswer(a.food - 1);
        answer->setPortion(a.portion);
        answer->setFrequency(a.frequencyClass);
    }
}

} // namespace testsupport
