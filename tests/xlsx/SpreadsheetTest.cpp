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

// Fixture that writes the sample template as a zip into a temporary folder and creates the folder
// that shown workbooks are saved into. The opener passed through desktop() records every file it
// is given, so tests can check what was saved and what was opened.
class SpreadsheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_template = m_folder.file("Отчет.xltx");
        writeZip(m_template, sampleParts());
        std::filesystem::create_directory(m_shown);
    }

    // opens is what the opener reports; false lets a test see how a workbook is handled when no
    // program takes it. The lambda captures this, so the application must not outlive the fixture.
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
        // directory_iterator gives no fixed order, so the names are sorted before comparing.
        std::sort(files.begin(), files.end());
        return files;
    }

    testsupport::TempFolder m_folder{"sonaris-sheet"};
    std::string m_template;
    // Initialised from m_folder, which is declared above and so constructed first.
    std::string m_shown = m_folder.file("Документы");
    std::vector<std::string> m_opened;
};

} // namespace

// Traces the loop. N stays at row 2 because rows are inserted below it. k=0 inserts row 3 and
// fills A2 and B2; k=1 inserts row 4 and fills A3 and B3. The two inserts move the total from row
// 4 to row 6, widen SUM(B2:B3) to SUM(B2:B5) and move Total to $B$6. Row 4, inserted last, is left
// empty.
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
    // Nothing is saved or opened before the workbook is shown.
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(excel.isVisible());
    EXPECT_TRUE(shownFiles().empty());

    // Showing saves the workbook into the save folder under the template's base name with number 1
    // and the .xlsx extension, then hands the file to the opener.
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

// A file of the user's already holds number 2, so three separate applications save as 1, 3 and 4,
// and the user's file keeps its text. Each saved file holds its own value in A2.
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

// Neither quit nor destroying an unshown application saves a file or calls the opener. After quit,
// a range call fails with the not-open error. setVisible(false) must return without throwing,
// since an uncaught exception would fail the test.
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

// In the first block the opener returns false: the file is still saved, and the message names it
// and reports that no program was found. In the second block the save folder lies below a regular
// file, so saving fails and the message names the target. m_opened is shared, so its one entry
// comes from the first block.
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

// worksheets() counts from 1 over the two sheets, so 0 and 3 fail. From N at row 2, offset(-2)
// would reach row 0 and offset(SpreadsheetMaxRow) passes the last row, while offset(-1) reaches
// row 1 and accepts a value.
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
    // Local has localSheetId 1. Once the second sheet is selected the name is found, and
    // cells().sheet gives that same zero-based index.
    excel.worksheets(2).select();
    EXPECT_EQ(excel.range("Local").cells().sheet, 1);
}

// startSpreadsheetApplication calls the installed starter and lets its exception through.
// Installing an empty function afterwards puts back a starter that returns an application, so
// later tests are not left with the throwing one.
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

// A text given as a range's value is taken as typed input under the
// format settings: a number of the settings' form becomes a number cell
// of the text's digits, a date of their short date a date cell shown day,
// month, four-digit year (the cell's other formats kept), anything else a
// text cell. A workbook without a style sheet keeps a date as its text.
TEST_F(SpreadsheetTest, TextsAreTakenAsTypedInput)
{
    // Defines five cell formats, and only index 4 has a border. B2 of the data sheet has style 4,
    // so the border check below shows that the date format was added without losing the border.
    const std::string styles =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<fonts count="1"><font><sz val="10"/></font></fonts><fills count="1"><fill/></fills>)"
        R"(<borders count="2"><border/><border><left style="thin"/></border></borders>)"
        R"(<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="0"/><xf numFmtId="0"/><xf numFmtId="0"/>)"
        R"(<xf numFmtId="0" borderId="1" applyBorder="1"/></cellXfs></styleSheet>)";
    // Adds a styles relationship to the workbook's relationships; the styles part itself is added
    // with withPart below.
    std::string rels = SampleWorkbookRels;
    rels.insert(rels.find("</Relationships>"),
                R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)");
    const Parts styled = withPart(withPart(sampleParts(), "xl/_rels/workbook.xml.rels", rels), "xl/styles.xml", styles);

    // "1E400" exceeds the largest double and stays text. "1,234568E7" expands to 12345680, and
    // "9,5E-6" is stored as 9.5e-06.
    const struct {
        const char* text;
        const char* type;   // of the cell written
        const char* value;  // as stored
        const char* format; // shown with (styled workbook)
    } cases[] = {
        {"72,5", "n", "72.5", "General"},
        {"-0,125", "n", "-0.125", "General"},
        {"1234568", "n", "1234568", "General"},
        {"70,45600128", "n", "70.45600128", "General"},  // the text's digits, not a float's
        {"1,234568E7", "n", "12345680", "General"},
        {"9,5E-6", "n", "9.5e-06", "General"},
        {"07.03.1965", "n", "23808", "dd\\.mm\\.yyyy"},
        {"7.3.1965", "n", "23808", "dd\\.mm\\.yyyy"},
        {"30.12.1899", "inlineStr", "30.12.1899", "General"}, // before the spreadsheet's calendar
        {"72.5", "inlineStr", "72.5", "General"},             // not the settings' separator
        {"72,5 кг", "inlineStr", "72,5 кг", "General"},
        {"1,2,3", "inlineStr", "1,2,3", "General"},
        {",", "inlineStr", ",", "General"},
        {"1E", "inlineStr", "1E", "General"},
        {"1E400", "inlineStr", "1E400", "General"},
        {" 72", "inlineStr", " 72", "General"},
        {"Иванов", "inlineStr", "Иванов", "General"},
        {"", "", "", "General"},
    };
    // Every case runs twice, once over the styled template and once over the plain one; the
    // template file is rewritten for each pass.
    for (bool withStyles : {true, false}) {
        writeZip(m_template, withStyles ? styled : sampleParts());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(withStyles ? "styled: " : "plain: ") + c.text);
            // Only the date cases carry a format other than General.
            const bool date = std::string(c.format) != "General";
            // Emptied for each case, so every save starts in an empty folder and the opener record
            // holds only this case's file.
            std::filesystem::remove_all(m_shown);
            std::filesystem::create_directory(m_shown);
            m_opened.clear();
            SpreadsheetApplication excel(desktop());
            excel.openWorkbook(m_template);
            excel.range("N").offset(0, 1).setValue(c.text); // B2, a cell with borders
            excel.setVisible(true);
            Book out = readBook(excel.savedFile());
            // Without a style sheet a date gets no date format, so the cell keeps the typed text.
            if (date && !withStyles) {
                EXPECT_EQ(out.cell("B2").type, "inlineStr");
                EXPECT_EQ(out.text("B2"), c.text);
                continue;
            }
            EXPECT_EQ(out.cell("B2").type, c.type);
            EXPECT_EQ(out.text("B2"), c.value);
            if (!withStyles)
                continue;
            EXPECT_EQ(out.numberFormat("B2"), c.format);
            // The cell's border stays.
            pugi::xml_document doc;
            doc.load_string(out.parts.at("xl/styles.xml").c_str());
            pugi::xml_node xf = doc.child("styleSheet").child("cellXfs").first_child();
            // Walks to the cell format whose zero-based index is the cell's style number.
            for (int k = 0; k < std::stoi(out.cell("B2").style); ++k)
                xf = xf.next_sibling();
            EXPECT_EQ(std::string(xf.attribute("borderId").value()), "1");
        }
    }
}
