#pragma once
// Visit files of the external health-record system and a temporary folder
// that is the process's current folder (where "velmar.exe.con" is looked
// up), for the tests of the import and of the exchange settings.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FileText.h"
#include "TempFolder.h"
#include "platform/core/Codepage.h"

namespace xmlimport_test {

// One visit as the external system writes it; a field left empty
// (nullopt) has no element at all.
struct Visit {
    std::optional<std::string> surname = "Иванов";
    std::optional<std::string> name = "Иван";
    std::optional<std::string> patronymic = "Иванович";
    std::optional<std::string> npol = "12345";
    std::optional<std::string> birth = "1970-05-31";
    std::optional<std::string> sex = "М";
    std::optional<std::string> guid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    // HealthIndex code and RiskFactorValue of each index entry; a value of
    // nullopt leaves RiskFactorValue out.
    std::vector<std::pair<std::string, std::optional<std::string>>> indices = {
        {"10", "176"}, {"11", "72,5"}, {"27", "99"}, {"28", "88"}};
    std::string encoding = "windows-1251";   // "UTF-8" or "windows-1251"
};

inline std::string element(const char* name, const std::optional<std::string>& text)
{
    return text ? "<" + std::string(name) + ">" + *text + "</" + name + ">" : std::string();
}

// The file's bytes, in the encoding its declaration names.
inline std::string visitFile(const Visit& v)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"" + v.encoding + "\"?>\n"
                    "<MAIN>\n <FORMAT_GUID>[GenGUID]</FORMAT_GUID>\n <DATAMAIN>\n  <DOCUMENTS>\n"
                    "   <DOC_Patient>\n    <!-- the patient -->\n    <Patient>\n"
                    + element("Surname", v.surname) + element("Name", v.name) + element("Patronymic", v.patronymic)
                    + element("N_POL", v.npol) + element("DateOfBirth", v.birth) + element("Sex", v.sex)
                    + "\n    </Patient>\n   </DOC_Patient>\n"
                      "   <DOC_HCVisit><HCVisit>" + element("UGUID", v.guid) + "</HCVisit></DOC_HCVisit>\n"
                      "   <DOC_HealthStateIndices>\n";
    for (const auto& [code, value] : v.indices)
        x += "    <HealthStateIndex><HealthIndex>" + code + "</HealthIndex>" + element("RiskFactorValue", value)
             + "</HealthStateIndex>\n";
    x += "   </DOC_HealthStateIndices>\n  </DOCUMENTS>\n </DATAMAIN>\n</MAIN>\n";
    return v.encoding == "UTF-8" ? x : plat::utf8ToCp1251(x);
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

inline std::string readFile(const std::string& path)
{
    return testsupport::readText(path);
}

// A settings file with the three attributes (Windows-1251, as delivered).
inline std::string settingsFile(const std::string& input, const std::string& output = "/srv/out/",
                                const std::string& sysguid = "SYS-1")
{
    return plat::utf8ToCp1251("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<settings input=\"" + input
                              + "\" output=\"" + output + "\" sysguid=\"" + sysguid + "\"/>\n");
}

// A temporary folder that is the current folder while the test runs.
class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
    }
    void TearDown() override { std::filesystem::current_path(m_oldDir); }

    std::string file(const std::string& name) const { return m_dir.file(name); }
    std::string folder() const { return m_dir.slash(); }

    testsupport::TempFolder m_dir{"sonaris-xmlimport"};

private:
    std::filesystem::path m_oldDir;
};

} // namespace xmlimport_test
