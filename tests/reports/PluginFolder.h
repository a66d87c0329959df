#pragma once
// A temporary plug-in folder for the report computations: the module state
// (g_szFolder, g_pConnection) points at it while the object lives; tables
// are written into it from CSV text or copied from the staged installation,
// and read back as texts.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class TSNAnkety;

namespace testsupport {

using Row = std::map<std::string, std::string>;

class PluginFolder {
public:
    PluginFolder();
    ~PluginFolder();
    PluginFolder(const PluginFolder&) = delete;
    PluginFolder& operator=(const PluginFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes a table from the text form of data/plugin-tables (header of
    // NAME:TYPE columns, then rows).
    void writeTable(const std::string& name, const std::string& csv);
    // ChemBase.dbf with the given NUMBER columns, 72 rows; a column's
    // values are given per food number (1-based), the rest are 0.
    void writeChemBase(const std::map<std::string, std::map<int, double>>& columns);
    // Copies the delivered tables of the staged Tesmar folder.
    void copyDeliveredTables();
    // Every row of a table, each column read as text.
    std::vector<Row> rows(const std::string& table);
    bool hasTableFile(const std::string& fileName) const;

private:
    std::filesystem::path m_path;
};

// One answer per food: portion in grams and frequency class.
struct Answer {
    int food;  // 1-based food number
    int portion;
    int frequencyClass;
};
void setAnswers(TSNAnkety& ankety, const std::vector<Answer>& answers);

} // namespace testsupport
