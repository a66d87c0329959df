// The spreadsheet application's calls over a template: a workbook made,
// filled, shown (saved as a new file and handed to the desktop) or
// discarded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SampleWorkbook.h"
#include "TempFolder.h"
#include "XlsxReader.h"
#include "platform/xlsx/Spreadsheet.h"

using namespace xlsxtest;
using plat::SpreadsheetApplication;
using plat::SpreadsheetError;

namespace {

class SpreadsheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_template = m_folder.file("Отчет.xltx");
        writeZip(m_template, sampleParts());
        std::filesystem::create_directory(m_shown);
    }

    plat::SpreadsheetDesktop desktop(bool opens = true)
    {
        return {m_shown, [this, opens](const std::string& file) {
                    m_opened.push_back(file);
                    return opens;
                }};
    }

    std::vector<std::string> shownFiles() const
    {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(m_shown))
            files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    testsupport::TempFolder m_folder{"sonaris-sheet"};
    std::string m_template;
    std::string m_shown = m_folder.file("Документы");
    std::vector<std::string> m_opened;
};

} // namespace

TEST_F(SpreadsheetTest, AWorkbookFilledThroughNamedRangesIsSavedAndOpenedWhenShown)
{
    SpreadsheetApplication excel(desktop());
    excel.openWorkbook(m_template);
    plat::Worksheet sheet = excel.worksheets(1);
    EXPECT_EQ(sheet.name(), "Данные");
    sheet.select();

    // Two rows the way a report writes them: the first into the named row,
    // the next into a row inserted below it.
    for (int k = 0; k < 2; ++k) {
        const int r = excel.range("N").row();
        EXPECT_EQ(r, 2);
        excel.insertRow(r + k + 1);
        excel.range("N").offset(k).setValue(k + 1);
        excel.range("N").offset(k, 1).setValue(k ? "второй" : "первый");
    }
    excel.range("Row2").offset(0, 0);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(excel.isVisible());
    EXPECT_TRUE(shownFiles().empty());

    excel.setVisible(true);
    EXPECT_TRUE(excel.isVisible());
    const std::string file = m_shown + "/Отчет1.xlsx";
    EXPECT_EQ(excel.savedFile(), file);
    EXPECT_EQ(m_opened, std::vector<std::string>{file});
    excel.setVisible(true);  // already shown: saved and opened once
    EXPECT_EQ(m_opened.size(), 1u);

    Book out = readBook(file);
    EXPECT_EQ(out.text("A2"), "1");
    EXPECT_EQ(out.text("B2"), "первый");
    EXPECT_EQ(out.text("A3"), "2");
    EXPECT_EQ(out.text("B3"), "второй");
    EXPECT_EQ(out.text("A4"), "");              // the row inserted last stays empty
    EXPECT_EQ(out.cell("A4").style, "3");       // with the data row's format
    EXPECT_EQ(out.text("A6"), "Итого");
    EXPECT_EQ(out.cell("B6").formula, "SUM(B2:B5)");
    EXPECT_EQ(out.names.at("Total"), "Данные!$B$6");
}

TEST_F(SpreadsheetTest, EveryShownWorkbookGetsAFileOfItsOwn)
{
    std::ofstream(m_shown + "/Отчет2.xlsx") << "the user's own file";
    std::vector<std::string> saved;
    for (int i = 0; i < 3; ++i) {
        SpreadsheetApplication excel(desktop());
        excel.openWorkbook(m_template);
        excel.range("N").setValue(i);
        excel.setVisible(true);
        saved.push_back(std::filesystem::path(excel.savedFile()).filename().string());
        EXPECT_EQ(readBook(excel.savedFile()).text("A2"), std::to_string(i));
    }
    EXPECT_EQ(saved, (std::vector<std::string>{"Отчет1.xlsx", "Отчет3.xlsx", "Отчет4.xlsx"}));
    std::ifstream kept(m_shown + "/Отчет2.xlsx");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "the user's own file");
}

TEST_F(SpreadsheetTest, QuitOrNeitherCallDiscardsTheWorkbook)
{
    {
        SpreadsheetApplication excel(desktop());
        excel.openWorkbook(m_template);
        excel.range("N").setValue(1);
        excel.quit();
        EXPECT_NE(errorOf([&] { excel.range("N"); }).find("не открыта"), std::string::npos);
        excel.setVisible(false);
    }
    {
        SpreadsheetApplication excel(desktop());
        excel.openWorkbook(m_template);
        excel.range("N").setValue(1);
    }
    EXPECT_TRUE(shownFiles().empty());
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(SpreadsheetTest, AWorkbookThatCannotBeOpenedOrSavedIsReportedWithItsFile)
{
    {
        SpreadsheetApplication excel(desktop(false));
        excel.openWorkbook(m_template);
        const std::string message = errorOf([&] { excel.setVisible(true); });
        EXPECT_NE(message.find("сохранена в файле «" + m_shown + "/Отчет1.xlsx»"), std::string::npos) << message;
        EXPECT_NE(message.find("не найдена программа для работы с таблицами"), std::string::npos) << message;
        EXPECT_TRUE(std::filesystem::exists(m_shown + "/Отчет1.xlsx"));
    }
    {
        const std::string blocker = m_folder.file("file");
        std::ofstream(blocker) << "x";
        SpreadsheetApplication excel({blocker + "/below", [this](const std::string& f) {
                                          m_opened.push_back(f);
                                          return true;
                                      }});
        excel.openWorkbook(m_template);
        const std::string message = errorOf([&] { excel.setVisible(true); });
        EXPECT_NE(message.find("не записана в файл «" + blocker + "/below/Отчет1.xlsx»"), std::string::npos)
            << message;
        EXPECT_EQ(m_opened.size(), 1u);  // only the first, which was saved
    }
}

TEST_F(SpreadsheetTest, CallsOutsideTheWorkbookFail)
{
    SpreadsheetApplication excel(desktop());
    EXPECT_NE(errorOf([&] { excel.worksheets(1); }).find("не открыта"), std::string::npos);
    excel.openWorkbook(m_template);
    EXPECT_NE(errorOf([&] { excel.worksheets(3); }).find("нет листа с номером 3"), std::string::npos);
    EXPECT_NE(errorOf([&] { excel.worksheets(0); }).find("нет листа с номером 0"), std::string::npos);
    EXPECT_NE(errorOf([&] { excel.range("N").offset(-2); }).find("за пределы листа"), std::string::npos);
    EXPECT_NE(errorOf([&] { excel.range("N").offset(plat::SpreadsheetMaxRow); }).find("за пределы листа"),
              std::string::npos);
    EXPECT_EQ(errorOf([&] { excel.range("N").offset(-1).setValue(0); }), "");

    // Names of the second sheet are found once it is the active one.
    EXPECT_NE(errorOf([&] { excel.range("Local"); }).find("нет имени «Local»"), std::string::npos);
    excel.worksheets(2).select();
    EXPECT_EQ(excel.range("Local").cells().sheet, 1);
}

TEST_F(SpreadsheetTest, TheApplicationIsMadeByTheStarterTestsInstall)
{
    bool called = false;
    plat::setSpreadsheetStarter([&]() -> std::unique_ptr<SpreadsheetApplication> {
        called = true;
        throw SpreadsheetError("no spreadsheet application");
    });
    EXPECT_THROW(plat::startSpreadsheetApplication(), SpreadsheetError);
    EXPECT_TRUE(called);
    plat::setSpreadsheetStarter({});
    EXPECT_NE(plat::startSpreadsheetApplication(), nullptr);
}
