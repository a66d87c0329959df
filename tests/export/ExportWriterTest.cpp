// The writer of the export: what one record becomes in the workbook, the
// template it starts from.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <set>

#include "ExportFixture.h"
#include "ISNExpansion.h"
#include "RegionalSettings.h"
#include "ScopedPlatform.h"
#include "ScriptedMessageBoxes.h"
#include "Snexportchem.h"
#include "TempFolder.h"
#include "platform/core/DateTime.h"

using namespace exporttest;

namespace {

// The names of the export's cells in the order a row is written.
const char* const RowNames[] = {
    "N", "NUMBER", "FIO", "BIRTHDATE", "SEX", "HEIGHT", "WEIGHT", "TALIA", "BEDRO", "EnergPotrWorkDown",
    "EnergPotrWorkUp", "EnergPotrWeekendDown", "EnergPotrWeekendUp", "CALORIES", "PROTEIN", "FAT", "SFA", "PUFA",
    "N6_PUFA", "N3_PUFA", "CHOL", "SUGAR", "ADSUG", "STARCH", "CARBOHYD", "CELLULOS", "SODIUM", "POTASSM",
    "CALCIUM", "MAGNESM", "PHOSFATZ", "IRON", "RETINOL", "VITAM_B1", "VITAM_B2", "NIACIN", "VITAM_C", "ETHANOL",
};

class ExportWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_base.file("Expansions"));
        std::filesystem::copy_file(stagedTemplate(), m_base.file("Expansions/CmnRpt.xltx"));
        plat::setSpreadsheetStarter([this] {
            return std::make_unique<plat::SpreadsheetApplication>(
                plat::SpreadsheetDesktop{m_base.file("shown"), [this](const std::string& file) {
                                             m_opened = file;
                                             return true;
                                         }});
        });
    }
    void TearDown() override { plat::setSpreadsheetStarter({}); }

    // The workbook with the records written and shown.
    xlsxtest::Book write(const std::vector<REPORT_EXPORT>& records)
    {
        TSNExportChem writer;
        writer.setBaseName("/home/clinic/База данных/anketa.dbf");
        EXPECT_TRUE(writer.Open(m_base.slash()));
        for (const auto& r : records)
            writer.AddRow(r);
        EXPECT_EQ(writer.rowCount(), static_cast<int>(records.size()));
        writer.Show();
        return xlsxtest::readBook(m_opened);
    }

    testsupport::TempFolder m_base{"sonaris-export"};
    testsupport::ScriptedMessageBoxes m_boxes;
    std::string m_opened;
};

} // namespace

TEST_F(ExportWriter, TheStagedTemplateNamesOneRowOfCellsUnderARussianHeader)
{
    const xlsxtest::Book book = xlsxtest::readBook(stagedTemplate());
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.names.size(), std::size(RowNames) + 1);
    EXPECT_TRUE(book.names.count("BaseName"));
    const std::string first = cellOf(book, "N");
    const std::string row = first.substr(first.find_first_of("0123456789"));
    const int headerRow = std::stoi(row) - 1;
    std::set<std::string> columns;
    for (const char* name : RowNames) {
        SCOPED_TRACE(name);
        const std::string cell = cellOf(book, name);
        const std::string column = cell.substr(0, cell.find_first_of("0123456789"));
        EXPECT_EQ(cell.substr(column.size()), row);  // all in the row of "N"
        EXPECT_TRUE(columns.insert(column).second);   // one cell each
        const std::string caption = book.text(column + std::to_string(headerRow));
        // Russian captions: every one has letters beyond ASCII.
        EXPECT_TRUE(std::any_of(caption.begin(), caption.end(), [](char c) { return c & 0x80; })) << caption;
    }
    EXPECT_EQ(book.text(cellOf(book, "FIO", -1)), "Ф.И.О.");
    EXPECT_EQ(book.text(cellOf(book, "CALORIES", -1)), "Энергетическая ценность, ккал");
    EXPECT_EQ(book.text(cellOf(book, "BaseName")), "");
    // A template: the export makes an ordinary workbook of it.
    EXPECT_NE(book.parts.at("[Content_Types].xml").find("spreadsheetml.template.main+xml"), std::string::npos);
}

TEST_F(ExportWriter, NumbersGoAsIntegersAndWeightNutrientsAndDatesAsTextsOfTheSystemsFormat)
{
    REPORT_EXPORT r;
    r.NUMBER = 4711;
    r.FIO = "Петрова Анна Сергеевна";
    r.BIRTHDATE = plat::encodeDate(1965, 3, 7);
    r.SEX = "Ж";
    r.HEIGHT = 164;
    r.WEIGHT = 70.5f;
    r.TALIA = 81;
    r.BEDRO = 102;
    r.EnergPotrWorkDown = 1890;
    r.EnergPotrWorkUp = 2210;
    r.EnergPotrWeekendDown = -1;
    r.EnergPotrWeekendUp = 2147483647;
    r.CALORIES = 1234567.8f;
    r.PROTEIN = 0.000001f;
    r.FAT = 12345678.0f;
    r.SFA = 0.1f;
    r.PUFA = -2.5f;
    r.CHOL = 9.5e-6f;
    r.SUGAR = 1e-5f;   // 9.99999975E-6: rounds up to 0,00001
    r.ETHANOL = 0.0f;
    REPORT_EXPORT zero;  // as constructed
    const xlsxtest::Book book = write({r, zero});

    const struct {
        const char* name;
        const char* text;
        const char* type;
    } cells[] = {
        {"N", "1", "n"},
        {"NUMBER", "4711", "n"},
        {"FIO", "Петрова Анна Сергеевна", "inlineStr"},
        {"BIRTHDATE", "23808", "n"},          // 7 March 1965
        {"SEX", "Ж", "inlineStr"},
        {"HEIGHT", "164", "n"},
        // The weight and the nutrients as the system's texts ("70,5",
        // "1,234568E7") give, taken as typed input, numbers of their digits.
        {"WEIGHT", "70.5", "n"},
        {"TALIA", "81", "n"},
        {"BEDRO", "102", "n"},
        {"EnergPotrWorkDown", "1890", "n"},
        {"EnergPotrWorkUp", "2210", "n"},
        {"EnergPotrWeekendDown", "-1", "n"},
        {"EnergPotrWeekendUp", "2147483647", "n"},
        {"CALORIES", "1234568", "n"},
        {"PROTEIN", "1e-06", "n"},
        {"FAT", "12345680", "n"},
        {"SFA", "0.1", "n"},
        {"PUFA", "-2.5", "n"},
        {"CHOL", "9.5e-06", "n"},
        {"SUGAR", "1e-05", "n"},
        {"N6_PUFA", "0", "n"},
        {"ETHANOL", "0", "n"},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(valueOf(book, c.name), c.text) << c.name;
        EXPECT_EQ(book.cell(cellOf(book, c.name)).type, c.type) << c.name;
    }
    EXPECT_EQ(book.numberFormat(cellOf(book, "BIRTHDATE")), "dd\\.mm\\.yyyy");
    // The date cell keeps the borders of the template's cell.
    EXPECT_EQ(book.numberFormat(cellOf(book, "FIO")), "General");
    // The record as constructed: empty texts leave the cells empty, the
    // zero date (a day before the spreadsheet's calendar) is the text of
    // 30 December 1899.
    EXPECT_EQ(valueOf(book, "N", 1), "2");
    EXPECT_EQ(book.cell(cellOf(book, "FIO", 1)).type, "");
    EXPECT_EQ(valueOf(book, "BIRTHDATE", 1), "30.12.1899");
    EXPECT_EQ(book.cell(cellOf(book, "BIRTHDATE", 1)).type, "inlineStr");
    EXPECT_EQ(valueOf(book, "WEIGHT", 1), "0");
    EXPECT_EQ(valueOf(book, "BaseName"), "/home/clinic/База данных/anketa.dbf");
}

TEST_F(ExportWriter, OtherRegionalSettingsGiveOtherSeparators)
{
    testsupport::ScopedFormatSettings english(testsupport::englishFormatSettings());
    REPORT_EXPORT r;
    r.BIRTHDATE = plat::encodeDate(1965, 3, 7);
    r.WEIGHT = 70.5f;
    r.FAT = 12345678.0f;
    const xlsxtest::Book book = write({r});
    // Day, month, year with the region's separator, whatever its order.
    EXPECT_EQ(valueOf(book, "BIRTHDATE"), "23808");
    EXPECT_EQ(book.numberFormat(cellOf(book, "BIRTHDATE")), "dd\\/mm\\/yyyy");
    EXPECT_EQ(valueOf(book, "WEIGHT"), "70.5");
    EXPECT_EQ(valueOf(book, "FAT"), "12345680");
}

// A birth date cell reads back as the same day under each region's
// settings, with its year in full.
TEST_F(ExportWriter, DateCellsKeepTheirDayUnderEveryRegionalSetting)
{
    testsupport::ScopedClock clock(plat::encodeDate(2026, 12, 12));
    for (const testsupport::RegionalCase& c : testsupport::regionalCases()) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedFormatSettings scope(c.settings);
        REPORT_EXPORT r;
        r.BIRTHDATE = plat::encodeDate(1950, 5, 31);
        const xlsxtest::Book book = write({r});
        EXPECT_EQ(valueOf(book, "BIRTHDATE"), std::to_string(int(plat::encodeDate(1950, 5, 31))));
        EXPECT_EQ(book.cell(cellOf(book, "BIRTHDATE")).type, "n");
        EXPECT_EQ(book.numberFormat(cellOf(book, "BIRTHDATE")),
                  std::string("dd\\") + c.settings.dateSeparator + "mm\\" + c.settings.dateSeparator + "yyyy");
    }
}

TEST_F(ExportWriter, QuitAndAnUnfinishedWriterLeaveNoWorkbook)
{
    {
        TSNExportChem writer;
        ASSERT_TRUE(writer.Open(m_base.slash()));
        writer.AddRow(REPORT_EXPORT());
        writer.Quit();
    }
    {
        TSNExportChem writer;
        ASSERT_TRUE(writer.Open(m_base.slash()));
        writer.AddRow(REPORT_EXPORT());
    }
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(std::filesystem::exists(m_base.file("shown")) && !std::filesystem::is_empty(m_base.file("shown")));
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(ExportWriter, TheSavedWorkbookReadsInAnotherSpreadsheetReader)
{
    REPORT_EXPORT r;
    r.NUMBER = 12;
    r.FIO = "Сидоров Олег";
    r.WEIGHT = 81.25f;
    write({r, r});
    // GDAL's reader of Office Open XML workbooks, every cell as text.
    const std::string command = "ogrinfo -ro -al -nomd -oo HEADERS=DISABLE -oo FIELD_TYPES=STRING '" + m_opened + "' 2>&1";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        ::pclose(p);
    }
    EXPECT_NE(out.find("using driver `XLSX' successful"), std::string::npos) << out;
    EXPECT_NE(out.find("Feature Count: 7"), std::string::npos) << out;  // rows 1 to 7 (row 3 is empty)
    EXPECT_NE(out.find("= Сидоров Олег"), std::string::npos) << out;
    EXPECT_NE(out.find("= 81.25"), std::string::npos) << out;
    EXPECT_NE(out.find("= Ф.И.О."), std::string::npos) << out;
}
