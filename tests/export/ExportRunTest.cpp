// The export run from the main window: every questionnaire of the list
// through the base report's Export into the workbook, in the list's order;
// cancel; the failure paths.
#include <gtest/gtest.h>

#include <fstream>

#include <QProgressBar>
#include <QPushButton>

#include "ExportFixture.h"
#include "Snanketybase.h"
#include "Ufmexport.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"
#include "platform/ui/ErrorBox.h"

using namespace exporttest;
using plugintest::ScopedEnv;
using Lines = std::vector<std::string>;

namespace {

// No members of its own; the tests of this file get their own suite name on the shared fixture.
class ExportRun : public ExportFixture {};

// A list other than the main window's: its database name, its base
// folder, the questionnaire IDs of its rows in order (0 for a row without
// one) and, where a prefix is given, the rows' names ("<prefix><row>").
struct ListedSource : IExportSource {
    // Shown as the workbook's BaseName in place of the main window's file name.
    std::string databaseName;
    std::string folder;
    // One entry per list row, in export order; a 0 marks a row that the export must skip.
    std::vector<int32_t> ids;
    std::string rowNamePrefix;

    std::string exportDatabaseName() const override { return databaseName; }
    std::string exportBaseFolder() const override { return folder; }
    int exportRowCount() const override { return static_cast<int>(ids.size()); }
    // at() throws on a row outside ids instead of reading past the end of the vector.
    int32_t exportRowId(int row) const override { return ids.at(static_cast<size_t>(row)); }
    std::string exportRowName(int row) const override
    {
        // With no prefix the interface's own row name is used; otherwise rows are numbered from 1,
        // so row 1 with prefix "Строка списка " becomes "Строка списка 2".
        return rowNamePrefix.empty() ? IExportSource::exportRowName(row) : rowNamePrefix + std::to_string(row + 1);
    }
};

// The export windows alive under the main window.
int exportWindows(QWidget* main)
{
    // The tests expect 0 after each run, meaning the export form does not outlive the export,
    // whether it ends normally, with a message or with an exception.
    return static_cast<int>(main->findChildren<TExportForm*>().size());
}

} // namespace

TEST_F(ExportRun, EachQuestionnaireGetsARowFromTheNamedRowOnWithTheRecordTheBaseReportFilled)
{
    // Questionnaires 101 to 103; even indexes are men, so the sexes read М, Ж, М.
    enterQuestionnaires({"70,5", "72", "65,25"});
    form->N1Click();
    ASSERT_TRUE(form->ChemExportMenu->isEnabled());
    form->ChemExportMenu->trigger();

    // The plug-in is created and queried once, the modal form is shown, Export runs once per
    // questionnaire in list order, each on a fresh record, and the plug-in is freed once at the
    // end.
    EXPECT_EQ(calls(), (Lines{"_CreateInstance", "QueryInterface|ISNExport|0", "modal|ExportForm",
                              "Export|101|fresh", "Export|102|fresh", "Export|103|fresh", "_FreeInstance"}));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(exportWindows(form.get()), 0);

    xlsxtest::Book book = shownBook();
    EXPECT_EQ(valueOf(book, "BaseName"), form->m_strFileName);
    // Weight and nutrients reach the workbook as number cells (the texts
    // "70,5", "211,5" ... read under the settings), the birth date as a
    // date cell shown day, month, year.
    const char* weights[] = {"70.5", "72", "65.25"};
    const char* fat[] = {"211.5", "216", "195.75"};
    const char* ethanol[] = {"1762.5", "1800", "1631.25"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::string number = std::to_string(101 + k);
        // N is the running number from 1 and NUMBER is the questionnaire's own number; offset k
        // reads the row k lines under the named cell.
        EXPECT_EQ(valueOf(book, "N", k), std::to_string(k + 1));
        EXPECT_EQ(book.cell(cellOf(book, "N", k)).type, "n");
        EXPECT_EQ(valueOf(book, "NUMBER", k), number);
        EXPECT_EQ(book.cell(cellOf(book, "NUMBER", k)).type, "n");
        EXPECT_EQ(valueOf(book, "FIO", k), "Иванов Иван Иванович");
        // A date cell holds the day serial and only its number format shows day.month.year, so the
        // text is compared with the encoded date.
        EXPECT_EQ(valueOf(book, "BIRTHDATE", k), std::to_string(int(plat::encodeDate(1970, 5, 31))));
        EXPECT_EQ(book.cell(cellOf(book, "BIRTHDATE", k)).type, "n");
        EXPECT_EQ(book.numberFormat(cellOf(book, "BIRTHDATE", k)), "dd\\.mm\\.yyyy");
        EXPECT_EQ(valueOf(book, "SEX", k), k % 2 == 0 ? "М" : "Ж");
        EXPECT_EQ(valueOf(book, "HEIGHT", k), "176");
        EXPECT_EQ(valueOf(book, "WEIGHT", k), weights[k]);
        for (const char* figure : {"WEIGHT", "CALORIES", "FAT", "ETHANOL"})
            EXPECT_EQ(book.cell(cellOf(book, figure, k)).type, "n") << figure;
        EXPECT_EQ(valueOf(book, "TALIA", k), "88");
        EXPECT_EQ(valueOf(book, "BEDRO", k), "99");
        // The energy fields are a digit 1 to 4 followed by the questionnaire number, for example
        // 1101 for questionnaire 101.
        EXPECT_EQ(valueOf(book, "EnergPotrWorkDown", k), "1" + number);
        EXPECT_EQ(valueOf(book, "EnergPotrWorkUp", k), "2" + number);
        EXPECT_EQ(valueOf(book, "EnergPotrWeekendDown", k), "3" + number);
        EXPECT_EQ(valueOf(book, "EnergPotrWeekendUp", k), "4" + number);
        EXPECT_EQ(valueOf(book, "CALORIES", k), weights[k]);
        EXPECT_EQ(valueOf(book, "FAT", k), fat[k]);
        EXPECT_EQ(valueOf(book, "ETHANOL", k), ethanol[k]);
    }
    // The row inserted by the last call stays empty, with the row format.
    const std::string after = cellOf(book, "N", 3);
    // Three rows of data leave one spare row with no value but the template row's style; the row
    // after it has no style, so exactly one row is inserted past the data.
    EXPECT_EQ(book.cell(after).type, "");
    EXPECT_EQ(book.cell(after).style, book.cell(cellOf(book, "N")).style);
    EXPECT_EQ(book.cell(cellOf(book, "N", 4)).style, "");
}

TEST_F(ExportRun, ARowWithoutIdentifierIsSkippedAndTheRunningNumberStaysGapFree)
{
    enterQuestionnaires({"70", "80"});
    {
        // A table row with the identifier 0 between the two.
        plat::DbConnection connection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path("") +
                                      ";Extended Properties=dBASE 5.0");
        plat::DbQuery query(&connection);
        query.setSql("select * from anketa");
        query.open();
        query.append();
        query.fieldByName("ID").setAsInteger(0);
        query.fieldByName("NUM").setAsInteger(999);
        query.post();
    }
    mainwin_test::Typed last;
    last.num = "103";
    enterAndSave(last);
    form->LVTB_AnketySelectClick();
    // Four rows: 101, 102, the ID-0 row and 103. Sub-item 6 holds the ID.
    ASSERT_EQ(list()->itemCount(), 4);
    ASSERT_EQ(list()->itemSubItem(2, 6), "0");

    // The form is built and run directly, with the main window as its source, so its progress bar
    // can still be read after Run returns.
    TExportForm window(form.get(), *form);
    window.setBase(form->m_pBase.get());
    window.Run();
    EXPECT_EQ(window.ProgressBar1->minimum(), 0);
    // The maximum is the row count minus one, and the skipped row still counts: four rows give 3,
    // and the bar ends at that maximum.
    EXPECT_EQ(window.ProgressBar1->maximum(), 3);
    EXPECT_EQ(window.ProgressBar1->value(), 3);
    EXPECT_FALSE(window.isVisible());

    xlsxtest::Book book = shownBook();
    // The running numbers stay 1, 2, 3 across the skipped row, and no fourth row is written.
    EXPECT_EQ(valueOf(book, "N", 0), "1");
    EXPECT_EQ(valueOf(book, "NUMBER", 0), "101");
    EXPECT_EQ(valueOf(book, "N", 1), "2");
    EXPECT_EQ(valueOf(book, "NUMBER", 1), "102");
    EXPECT_EQ(valueOf(book, "N", 2), "3");
    EXPECT_EQ(valueOf(book, "NUMBER", 2), "103");
    EXPECT_EQ(valueOf(book, "N", 3), "");
}

TEST_F(ExportRun, TheFormExportsWhatItsSourceNamesInTheSourcesOrder)
{
    enterQuestionnaires({"70", "71", "72"});
    // Not the main window: another database name and the list backwards,
    // with a row without questionnaire in the middle.
    ListedSource source;
    source.databaseName = "/базы/другая.dbf";
    source.folder = form->m_strAppFolder;
    // Walking from the last row reverses the list; the 0 pushed after row 1 gives ids {row 2, row
    // 1, 0, row 0}, so four entries and a maximum of 3.
    for (int i = list()->itemCount() - 1; i >= 0; --i) {
        source.ids.push_back(std::stoi(list()->itemSubItem(i, 6)));
        if (i == 1)
            source.ids.push_back(0);
    }

    TExportForm window(form.get(), source);
    window.setBase(form->m_pBase.get());
    window.Run();
    EXPECT_EQ(window.ProgressBar1->maximum(), 3);
    xlsxtest::Book book = shownBook();
    // BaseName comes from the source rather than from the main window's file name.
    EXPECT_EQ(valueOf(book, "BaseName"), "/базы/другая.dbf");
    EXPECT_EQ(valueOf(book, "NUMBER", 0), "103");
    EXPECT_EQ(valueOf(book, "NUMBER", 1), "102");
    EXPECT_EQ(valueOf(book, "NUMBER", 2), "101");
    EXPECT_EQ(valueOf(book, "N", 2), "3");
    EXPECT_EQ(valueOf(book, "N", 3), "");
}

TEST_F(ExportRun, WithOneQuestionnaireTheProgressBarEndsAtZero)
{
    enterQuestionnaires({"70"});
    TExportForm window(form.get(), *form);
    EXPECT_EQ(window.windowTitle(), "Пожайлуста подождите...");
    EXPECT_EQ(window.CancelButton->text(), "Отмена");
    // With no close button, Cancel is the only way to stop the run from the window.
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    window.setBase(form->m_pBase.get());
    window.Run();
    // One row gives a maximum of 0, the row count minus one.
    EXPECT_EQ(window.ProgressBar1->maximum(), 0);
    EXPECT_EQ(valueOf(shownBook(), "NUMBER"), "101");
}

TEST_F(ExportRun, CancelLetsTheQuestionnaireInProgressCompleteThenDiscardsTheWorkbook)
{
    enterQuestionnaires({"70", "71", "72"});
    // The variable is set only for this scope. The expected log shows the run stopping after the
    // first Export, with the plug-in still freed.
    ScopedEnv click("SONARIS_TESTEXPORT_CLICK", "CancelButton");
    TExportForm window(form.get(), *form);
    window.setBase(form->m_pBase.get());
    window.Run();
    EXPECT_TRUE(window.isCancelled());
    EXPECT_EQ(calls(), (Lines{"_CreateInstance", "QueryInterface|ISNExport|0", "modal|ExportForm",
                              "Export|101|fresh", "_FreeInstance"}));
    // The questionnaire that finished during the cancel does not move the bar.
    EXPECT_EQ(window.ProgressBar1->value(), 0);
    // Nothing is opened or saved: the workbook is thrown away, not shown in part.
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(shownFiles().empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

// A questionnaire the plug-in leaves without figures (it leaves the record
// as it was, or fails) keeps its own data in its row, with the figures
// left empty rather than zeros; the export goes on, and one message at
// its end names each such questionnaire and why.
TEST_F(ExportRun, AQuestionnaireWithoutFiguresKeepsItsDataAndIsNamedAtTheEnd)
{
    // Two ways a plug-in can leave a questionnaire without figures, each with the phrase the final
    // message must contain.
    const struct {
        const char* what;
        const char* variable;
        const char* why; // in the message
    } cases[] = {
        {"record left as it was", "SONARIS_TESTEXPORT_KEEP", "не рассчитал показатели"},
        {"error of the plug-in", "SONARIS_TESTEXPORT_THROW", "прервал расчет из-за ошибки"},
    };
    enterQuestionnaires({"70", "71,5", "72"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // "102" picks the second questionnaire as the one that fails.
        ScopedEnv failing(c.variable, "102");
        // Saved workbooks, opened files, the call log and boxes are cleared so that each case
        // checks only its own run.
        for (const std::string& file : shownFiles())
            std::filesystem::remove(file);
        m_opened.clear();
        std::filesystem::remove(m_log->file());
        boxes.clear();

        form->ChemExportMenuClick();
        EXPECT_EQ(calls(), (Lines{"_CreateInstance", "QueryInterface|ISNExport|0", "modal|ExportForm",
                                  "Export|101|fresh", "Export|102|fresh", "Export|103|fresh", "_FreeInstance"}));
        xlsxtest::Book book = shownBook();
        // Rows 0 and 2 still get their figures, so one failing questionnaire does not stop the
        // export.
        for (int k : {0, 2}) {
            EXPECT_EQ(valueOf(book, "NUMBER", k), std::to_string(101 + k));
            EXPECT_EQ(valueOf(book, "EnergPotrWorkDown", k), "1" + std::to_string(101 + k));
        }
        const struct {
            const char* name;
            const char* value;
        } row[] = {{"N", "2"}, {"NUMBER", "102"}, {"FIO", "Иванов Иван Иванович"}, {"SEX", "Ж"},
                   {"HEIGHT", "176"}, {"WEIGHT", "71.5"}, {"TALIA", "88"}, {"BEDRO", "99"},
                   {"EnergPotrWorkDown", ""}, {"EnergPotrWeekendUp", ""}, {"CALORIES", ""}, {"ETHANOL", ""}};
        for (const auto& f : row)
            EXPECT_EQ(valueOf(book, f.name, 1), f.value) << f.name;
        EXPECT_EQ(valueOf(book, "BIRTHDATE", 1), std::to_string(int(plat::encodeDate(1970, 5, 31))));

        ASSERT_EQ(boxes.boxes().size(), 1u);
        const auto& box = boxes.boxes()[0];
        EXPECT_EQ(box.caption, "Сонарис");
        EXPECT_EQ(box.flags, plat::MB_OK | plat::MB_ICONWARNING);
        EXPECT_NE(box.text.find("строка 2: Иванов Иван Иванович (номер 102)"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(c.why), std::string::npos) << box.text;
        // The absence of "101" shows the message names only questionnaires that failed.
        EXPECT_EQ(box.text.find("101"), std::string::npos) << box.text;
        EXPECT_TRUE(testsupport::isOperatorText(box.text)) << box.text;
    }
}

// A questionnaire deleted from the table after the list was read keeps
// only its running number; the message names it by the list's name.
TEST_F(ExportRun, AQuestionnaireGoneFromTheTableKeepsOnlyItsRunningNumber)
{
    enterQuestionnaires({"70", "71"});
    ListedSource source;
    source.databaseName = "/базы/anketa.dbf";
    source.rowNamePrefix = "Строка списка ";
    source.folder = form->m_strAppFolder;
    // 4711 is an ID the table does not hold, placed between two IDs that it does.
    source.ids = {std::stoi(list()->itemSubItem(0, 6)), 4711, std::stoi(list()->itemSubItem(1, 6))};

    TExportForm window(form.get(), source);
    window.setBase(form->m_pBase.get());
    window.Run();
    xlsxtest::Book book = shownBook();
    EXPECT_EQ(valueOf(book, "NUMBER", 0), "101");
    EXPECT_EQ(valueOf(book, "N", 1), "2");
    // Even NUMBER is empty for the missing questionnaire: only the running number N is written.
    for (const char* name : {"NUMBER", "FIO", "BIRTHDATE", "HEIGHT", "WEIGHT", "CALORIES"})
        EXPECT_EQ(valueOf(book, name, 1), "") << name;
    EXPECT_EQ(valueOf(book, "NUMBER", 2), "102");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The message names the row with the source's row name, prefix plus row index 1 plus 1.
    EXPECT_NE(boxes.boxes()[0].text.find("строка 2: Строка списка 2 — анкеты больше нет в базе данных"),
              std::string::npos)
        << boxes.boxes()[0].text;
}

TEST_F(ExportRun, ATemplateWithoutOneOfTheNamesStopsTheRunWithAnErrorNamingIt)
{
    enterQuestionnaires({"70"});
    // The template with the name "FAT" taken out.
    auto parts = xlsxtest::unzipAll(path("Expansions/CmnRpt.xltx"));
    // The template is unzipped, its FAT defined name is removed and it is zipped again; 14 is the
    // length of "</definedName>", so the erase runs through the closing tag.
    for (auto& [name, data] : parts)
        if (name == "xl/workbook.xml") {
            const auto at = data.find("<definedName name=\"FAT\">");
            ASSERT_NE(at, std::string::npos);
            data.erase(at, data.find("</definedName>", at) + 14 - at);
        }
    xlsxtest::writeZip(path("Expansions/CmnRpt.xltx"), parts);

    // A missing name comes out of ChemExportMenuClick as a plat::Error rather than a message box;
    // the plug-in is still freed and the form destroyed.
    try {
        form->ChemExportMenuClick();
        FAIL() << "no error";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find("нет имени «FAT»"), std::string::npos) << e.what();
    }
    EXPECT_EQ(calls().back(), "_FreeInstance");
    EXPECT_TRUE(shownFiles().empty());
    EXPECT_EQ(exportWindows(form.get()), 0);
}

TEST_F(ExportRun, WithoutWorkbookNothingIsWrittenAndThePlugInIsFreed)
{
    enterQuestionnaires({"70"});
    const std::string stop = "Ошибка";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* box;
    };
    // Three ways the workbook never opens. Each must end in one stop box, with the plug-in freed
    // before the modal form or any Export.
    const Case cases[] = {
        {"no spreadsheet application",
         [] {
             plat::setSpreadsheetStarter(
                 []() -> std::unique_ptr<plat::SpreadsheetApplication> { throw plat::SpreadsheetError("none"); });
         },
         "Невозможно открыть Microsoft Excel! Возможно этого приложения на компьютере не установлено."},
        {"no template", [this] { std::filesystem::remove(path("Expansions/CmnRpt.xltx")); },
         "Ошибка открытия книги Microsoft Excel!"},
        {"a damaged template",
         [this] { std::ofstream(path("Expansions/CmnRpt.xltx"), std::ios::trunc) << "PK damaged"; },
         "Ошибка открытия книги Microsoft Excel!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(m_log->file());
        boxes.clear();
        // The first case replaces the spreadsheet starter, so the desktop is installed again
        // before each case's prepare step runs, and that step's change wins.
        installDesktop();
        c.prepare();
        form->ChemExportMenuClick();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.box);
        EXPECT_EQ(boxes.boxes()[0].caption, stop);
        EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONSTOP);
        EXPECT_EQ(calls(), (Lines{"_CreateInstance", "QueryInterface|ISNExport|0", "_FreeInstance"}));
        EXPECT_TRUE(shownFiles().empty());
        EXPECT_EQ(exportWindows(form.get()), 0);
    }
}

TEST_F(ExportRun, TheMenuItemDoesNothingWithoutADatabaseOrQuestionnaires)
{
    // The first click comes before any database exists, the second with an empty list; neither
    // creates the plug-in or shows a box.
    form->ChemExportMenuClick();
    createDatabase("anketa.dbf");
    form->LVTB_AnketySelectClick();
    ASSERT_EQ(list()->itemCount(), 0);
    form->ChemExportMenuClick();
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(m_opened.empty());
}

// Plug-ins that cannot serve the export.
class ExportWithoutExporter : public ExportFixture, public ::testing::WithParamInterface<const char*> {
public:
    // The registered library comes from the test parameter; "NoSuchLibrary" is not one of the
    // modules whose unloading TearDown checks.
    std::string plugIn() const override { return plugintest::module(GetParam()); }
};

TEST_P(ExportWithoutExporter, NoWorkbookIsMade)
{
    enterQuestionnaires({"70"});
    form->ChemExportMenuClick();
    const std::string variant = GetParam();
    // A plug-in without ISNExport is freed silently. A library without CreateInstance shows a box
    // and logs no calls. Anything else leaves no trace.
    if (variant == "TestExportNoExport") {
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(calls(), (Lines{"_CreateInstance", "QueryInterface|ISNExport|E_NOINTERFACE", "_FreeInstance"}));
    } else if (variant == "TestExportNoCreate") {
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Библиотека не содержит функцию CreateInstance!");
        EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
        EXPECT_TRUE(calls().empty());
    } else {
        // Not registered, or a library that does not load: nothing is reported.
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_TRUE(calls().empty());
    }
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(shownFiles().empty());
    EXPECT_EQ(exportWindows(form.get()), 0);
}

// One instance for each plug-in that cannot export: no export interface, no CreateInstance, and a
// library that doesn't exist.
INSTANTIATE_TEST_SUITE_P(Variants, ExportWithoutExporter,
                         ::testing::Values("TestExportNoExport", "TestExportNoCreate", "NoSuchLibrary"));
