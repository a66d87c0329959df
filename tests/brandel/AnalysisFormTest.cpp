// The analysis form in process, over a temporary plug-in folder: the two
// charts loaded from the work tables, their symmetric ranges, the
// patient's header, and the composite report printed as a PDF.
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrintDialog>
#include <QTimer>
#include <filesystem>

#include "BrandelTestSupport.h"
#include "PluginFolder.h"
#include "PdfText.h"
#include "RegionalSettings.h"
#include "ScopedPlatform.h"
#include "Snanalys.h"
#include "Snankety.h"
#include "Snbrandel.h"
#include "TempFolder.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"
#include "ufmAnalys.h"

using namespace brandeltest;
using testsupport::PluginFolder;
using testsupport::Row;

namespace {

// Column list of a work table as name:type(width). R_VALUE is a 12-character text column, so
// values are written as text.
const char* kWorkTableHeader =
    "R_INDEX:CHAR(2),R_TITLE:CHAR(40),R_VALUE:CHAR(12),R_RISK_NED:CHAR(15),R_RISK_IZB:CHAR(15)\n";

// A work table written directly: one row per value, titled "<prefix> <n>".
std::string workTable(const std::vector<int>& values, const std::string& prefix)
{
    // Row i gets R_INDEX i+1, the title "<prefix> i+1", the value through "%3.0f" and "н/о" in
    // both risk columns. For example, {-30, 12} with "Вещество" gives 1,"Вещество 1",-30,... and
    // 2,"Вещество 2", 12,... with the 12 padded to width 3.
    std::string csv = kWorkTableHeader;
    for (size_t i = 0; i < values.size(); ++i)
        csv += std::to_string(i + 1) + ",\"" + prefix + " " + std::to_string(i + 1) + "\","
            + plat::formatC("%3.0f", double(values[i])) + ",н/о,н/о\n";
    return csv;
}

// Range of the chart's first vertical value axis. (-1, -1) when there is none, which can never
// equal a symmetric (-r, r) pair, so a missing axis fails the comparison.
std::pair<double, double> leftRange(QChart* chart)
{
    auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    return axis ? std::pair(axis->min(), axis->max()) : std::pair(-1.0, -1.0);
}

// "none" when there is no category axis. It equals neither the list of row numbers nor an empty
// list.
QStringList bottomLabels(QChart* chart)
{
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    return axis ? axis->categories() : QStringList{"none"};
}

// Each test gets its own plug-in folder, questionnaire and analysis object; tables written into
// the folder are what the form loads.
class AnalysisForm : public ::testing::Test {
protected:
    // std::filesystem::copy_file throws when the target already exists, so a test calls this at
    // most once.
    void copyStagedTables()
    {
        for (const char* name : {"ChemBase.dbf", "Analys.dbf"})
            std::filesystem::copy_file(stagedFolder() + "/" + name, folder.path() / name);
    }

    // The delivered analysis of the known questionnaire: the work tables
    // generated from the staged tables.
    void analyseKnownQuestionnaire()
    {
        // The staged tables must be in the folder before Generate reads them to write AnlsRpt and
        // AnlsRptG.
        copyStagedTables();
        fillKnownQuestionnaire(ankety);
        analys.loadAnkety(&ankety);
        TSNBrandel().Generate(&ankety);
    }

    // The pages of the one PDF the form's report prints (none when it does
    // not print exactly one file).
    static std::vector<std::string> printedPages(TAnalysForm* form, bool preview)
    {
        // Only PDFs written while `out` lives are listed.
        ReportPdfFolder out;
        SNShowAnalysReport(form, preview);
        const std::vector<std::string> files = out.files();
        // EXPECT rather than ASSERT because this helper returns a value. An empty result then
        // fails the caller's page-count ASSERT.
        EXPECT_EQ(files.size(), 1u);
        return files.size() == 1 ? pdfPages(files[0]) : std::vector<std::string>();
    }

    PluginFolder folder;
    TSNAnkety ankety;
    TSNAnalys analys;
};

} // namespace

TEST_F(AnalysisForm, EachChartHoldsOneBarPerRowOfItsWorkTable)
{
    analyseKnownQuestionnaire();
    std::unique_ptr<TAnalysForm> form = analys.LoadForm();

    // Each chart is paired with the work table it is loaded from and with its series.
    const struct {
        const char* table;
        QStackedBarSeries* series;
        QChart* chart;
    } charts[] = {
        {"AnlsRpt", form->Series1, form->QRDBChart1},
        {"AnlsRptG", form->BarSeries1, form->QRDBChart2},
    };
    for (const auto& c : charts) {
        SCOPED_TRACE(c.table);
        const std::vector<Row> rows = folder.rows(c.table);
        const std::vector<SNBar> bars = SNBars(c.series);
        ASSERT_EQ(bars.size(), rows.size());
        double largest = 0;
        QStringList numbers;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            // Bar x is the row's R_INDEX, y is its R_VALUE parsed as a number, and the label is
            // its R_TITLE.
            EXPECT_EQ(bars[i].x, plat::strToInt(row.at("R_INDEX")));
            EXPECT_EQ(bars[i].y, double(plat::strToFloat(row.at("R_VALUE")))) << row.at("R_TITLE");
            EXPECT_EQ(bars[i].label.toStdString(), row.at("R_TITLE"));
            // The range is plus and minus the largest absolute value of the chart's bars.
            largest = std::max(largest, std::fabs(bars[i].y));
            // The bottom labels are 1..n by position in the table.
            numbers << QString::number(i + 1);
        }
        EXPECT_EQ(bottomLabels(c.chart), numbers);
        EXPECT_EQ(leftRange(c.chart), std::pair(-largest, largest));
    }
    // The delivered table analyses every line it lists, and the four food
    // groups are charted in their order; the meat of the questionnaire is
    // 250 g 42 times a year, 28.77 g a day against 80 g.
    EXPECT_GE(SNBars(form->Series1).size(), 20u);
    const std::vector<SNBar> groups = SNBars(form->BarSeries1);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].label, "Фрукты и овощи");
    EXPECT_EQ(groups[1].label, "Молоко, кефир, творог");
    // Meat: 250 g × 42 / 365 ≈ 28.77 g a day, which is about 36 % of 80 g. That is a deviation of
    // about -64, so the bar is {3, -64, "Мясо"}.
    EXPECT_EQ(groups[2], (SNBar{3, -64, "Мясо"}));
    EXPECT_EQ(groups[3].label, "Рыба");
}

TEST_F(AnalysisForm, EveryBarIsToldApartByItsNumberInTheLegendAndByItsFill)
{
    // The delivered analysis charts more bars than there are colours: each
    // bar has a fill of its own, and the legend names it by the number
    // under it, so that it is found on paper in black and white too.
    analyseKnownQuestionnaire();
    const std::vector<Row> nutrients = folder.rows("AnlsRpt");
    ASSERT_GE(nutrients.size(), 20u);

    std::unique_ptr<TAnalysForm> form = analys.LoadForm();
    for (QStackedBarSeries* series : {form->Series1, form->BarSeries1}) {
        const QList<QBarSet*> sets = series->barSets();
        // Pairs fail only when both the colour and the fill style match. The same colour with a
        // different pattern is allowed.
        for (qsizetype i = 0; i < sets.size(); ++i)
            for (qsizetype j = i + 1; j < sets.size(); ++j) {
                const QBrush a = sets[i]->brush(), b = sets[j]->brush();
                EXPECT_FALSE(a.color() == b.color() && a.style() == b.style())
                    << sets[i]->label().toStdString() << " and " << sets[j]->label().toStdString();
            }
        // Every bar keeps an outline, so neighbouring bars stay apart in black and white.
        for (const QBarSet* set : sets)
            EXPECT_NE(set->pen().style(), Qt::NoPen) << set->label().toStdString();
    }

    const std::vector<std::string> pages = printedPages(form.get(), false);
    // Title page, nutrient section, title page, group section.
    ASSERT_EQ(pages.size(), 4u);
    // The legend beside the nutrient chart: every row's number and title.
    const std::string chartPage = testsupport::collapseBlanks(pages[1]);
    for (const Row& row : nutrients) {
        const std::string entry = row.at("R_INDEX") + " — " + row.at("R_TITLE");
        // Exactly once: each row's entry is neither missing nor repeated.
        EXPECT_EQ(countOf(chartPage, entry), 1) << entry << "\n" << chartPage;
    }
}

TEST_F(AnalysisForm, EachChartsRangeIsSymmetricAboutZeroFromItsOwnBars)
{
    struct Case {
        std::vector<int> nutrients;
        std::vector<int> groups;
        double nutrientRange;
        double groupRange;
    };
    // The range is the largest absolute bar value. For example, {-30, 12, 80} gives 80 and {-100,
    // -20, 50, 0} gives 100; all zeros or no rows give 0.
    const Case cases[] = {
        {{-30, 12, 80}, {-100, -20, 50, 0}, 80, 100},
        {{-95, 40}, {-100, -20, 50, 0}, 95, 100},
        {{5, 300}, {-10, 7, 3, 2}, 300, 10},
        {{-7}, {0, 0, 0, 0}, 7, 0},
        {{}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.nutrients) + " / " + ::testing::PrintToString(c.groups));
        // Each case writes fresh tables; the files are removed at the end of the loop so the next
        // case starts without them.
        folder.writeTable("AnlsRpt", workTable(c.nutrients, "Вещество"));
        folder.writeTable("AnlsRptG", workTable(c.groups, "Группа"));
        std::unique_ptr<TAnalysForm> form = analys.LoadForm();

        std::vector<SNBar> expected;
        for (size_t i = 0; i < c.nutrients.size(); ++i)
            expected.push_back({int(i) + 1, double(c.nutrients[i]), QString("Вещество %1").arg(i + 1)});
        EXPECT_EQ(SNBars(form->Series1), expected);
        EXPECT_EQ(SNBars(form->BarSeries1).size(), c.groups.size());
        EXPECT_EQ(leftRange(form->QRDBChart1), std::pair(-c.nutrientRange, c.nutrientRange));
        EXPECT_EQ(leftRange(form->QRDBChart2), std::pair(-c.groupRange, c.groupRange));

        std::filesystem::remove(folder.path() / "AnlsRpt.dbf");
        std::filesystem::remove(folder.path() / "AnlsRptG.dbf");
    }
}

TEST_F(AnalysisForm, TheHeaderShowsThePatientWithTheSystemsDateSeparator)
{
    // Empty work tables are enough, because only the header is checked.
    folder.writeTable("AnlsRpt", workTable({}, "x"));
    folder.writeTable("AnlsRptG", workTable({}, "x"));
    fillKnownQuestionnaire(ankety);
    analys.loadAnkety(&ankety);
    struct Case {
        char separator;
        const char* birth;
        const char* survey;
    };
    for (const Case& c : {Case{'.', "15.06.1980", "03.02.2025"}, Case{'/', "15/06/1980", "03/02/2025"},
                          Case{'-', "15-06-1980", "03-02-2025"}}) {
        // Starts from the current settings and changes only the date separator, so the cases
        // differ in that alone.
        plat::FormatSettings settings = plat::formatSettings();
        settings.dateSeparator = c.separator;
        testsupport::ScopedFormatSettings scoped(settings);
        // The form is loaded after the settings change, because the header captions are formatted
        // when the form is built.
        std::unique_ptr<TAnalysForm> form = analys.LoadForm();
        EXPECT_EQ(form->QRBirthdate->caption(), c.birth);
        EXPECT_EQ(form->QRDate->caption(), c.survey);
        // The time, number and name do not depend on the separator.
        EXPECT_EQ(form->QRTime->caption(), "10:15:00");
        EXPECT_EQ(form->QRNumber->caption(), "4521");
        EXPECT_EQ(form->QRFIO->caption(), "Петрова Анна Сергеевна");
    }
}

TEST_F(AnalysisForm, TheHeaderDatesAreDayMonthYearUnderEveryRegionalSetting)
{
    // "dd/mm/yy" with the year in full: day, month and year in this order
    // whatever the region's order, with its date separator.
    folder.writeTable("AnlsRpt", workTable({}, "x"));
    folder.writeTable("AnlsRptG", workTable({}, "x"));
    fillKnownQuestionnaire(ankety);
    // Holds the current date fixed for every regional case.
    testsupport::ScopedClock clock(plat::encodeDate(2026, 12, 12));
    for (const testsupport::RegionalCase& c : testsupport::regionalCases()) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedFormatSettings scoped(c.settings);
        // 1 means the text typed in the region's own format was accepted.
        ASSERT_EQ(ankety.getPersonalData()->setBirthDate(c.birthDateTyped), 1);
        ASSERT_EQ(ankety.getPersonalData()->setDateOpr(c.surveyDateTyped), 1);
        // The questionnaire is loaded again so that the new form takes this case's dates.
        analys.loadAnkety(&ankety);
        std::unique_ptr<TAnalysForm> form = analys.LoadForm();
        const std::string sep(1, c.settings.dateSeparator);
        // The typed dates stand for 31 May 1950 and 12 March 2024, printed day first in every
        // region.
        EXPECT_EQ(form->QRBirthdate->caption().toStdString(), "31" + sep + "05" + sep + "1950");
        EXPECT_EQ(form->QRDate->caption().toStdString(), "12" + sep + "03" + sep + "2024");
    }
}

TEST_F(AnalysisForm, DatesThatWereNotEnteredPrintAsADash)
{
    // An imported questionnaire may come without a birth or survey date:
    // both are day 0 of the calendar, which is no date of the patient.
    folder.writeTable("AnlsRpt", workTable({-20}, "Вещество"));
    folder.writeTable("AnlsRptG", workTable({10}, "Группа"));
    struct Case {
        const char* what;
        bool birth, survey;
    };
    for (const Case& c : {Case{"no birth date", false, true}, Case{"no survey date", true, false},
                          Case{"neither", false, false}}) {
        SCOPED_TRACE(c.what);
        TSNAnkety person;
        fillKnownQuestionnaire(person);
        // "30.12.1899" is day 0; the ASSERTs below confirm the text really became 0.
        if (!c.birth)
            person.getPersonalData()->setBirthDate("30.12.1899");
        if (!c.survey)
            person.getPersonalData()->setDateOpr("30.12.1899");
        // Without this check, a date that failed to parse could let the dash checks pass for the
        // wrong reason.
        ASSERT_EQ(person.getPersonalData()->getBirthDate() == 0, !c.birth);
        ASSERT_EQ(person.getPersonalData()->getDateOpr() == 0, !c.survey);
        analys.loadAnkety(&person);
        std::unique_ptr<TAnalysForm> form = analys.LoadForm();
        const std::vector<std::string> pages = printedPages(form.get(), false);
        ASSERT_EQ(pages.size(), 4u);
        // Pages 0 and 2 are the two title pages.
        for (int title : {0, 2}) {
            const std::string text = testsupport::collapseBlanks(pages[size_t(title)]);
            // No trace of day 0 may reach the page.
            EXPECT_EQ(countOf(text, "1899"), 0) << text;
            EXPECT_EQ(countOf(text, "Дата рождения: —"), c.birth ? 0 : 1) << text;
            EXPECT_EQ(countOf(text, "Дата рождения: 15.06.1980"), c.birth ? 1 : 0) << text;
            // The time still follows the dash when the survey date is missing.
            EXPECT_EQ(countOf(text, "Дата проведения опроса: — 10:15:00"), c.survey ? 0 : 1) << text;
            EXPECT_EQ(countOf(text, "Дата проведения опроса: 03.02.2025 10:15:00"), c.survey ? 1 : 0) << text;
        }
    }
}

TEST_F(AnalysisForm, TheCompositeReportPutsTheTitlePageBeforeEachSection)
{
    TAnalysForm form;
    // QRTitle appears twice, once before each section.
    const QList<TQuickRep*> expected{form.QRTitle, form.QRChemElemAnalys, form.QRTitle, form.QRGroupAnalys};
    form.QRReport->prepare();
    EXPECT_EQ(form.QRReport->reports(), expected);
    // Every print fills the list anew.
    form.QRReport->prepare();
    EXPECT_EQ(form.QRReport->reports(), expected);
}

TEST_F(AnalysisForm, ThePrintedReportHasTheTitlePageBeforeEachSectionAndEveryRow)
{
    analyseKnownQuestionnaire();
    const std::vector<Row> nutrients = folder.rows("AnlsRpt");
    const std::vector<Row> groups = folder.rows("AnlsRptG");

    std::unique_ptr<TAnalysForm> form = analys.LoadForm();
    const std::vector<std::string> pages = printedPages(form.get(), false);
    ASSERT_EQ(pages.size(), 4u);
    // Both title pages carry each header text exactly once.
    for (int title : {0, 2}) {
        SCOPED_TRACE(title);
        for (const char* text : {"Дата проведения опроса:", "03.02.2025 10:15:00", "Номер истории болезни:", "4521",
                                 "ФИО:", "Петрова Анна Сергеевна", "Дата рождения:", "15.06.1980"})
            EXPECT_EQ(countOf(pages[title], text), 1) << text;
        // The title at the top and at the foot, as on every page.
        EXPECT_EQ(countOf(pages[title], "Анализ результатов"), 2);
        // The column caption appears only on section pages.
        EXPECT_EQ(countOf(pages[title], "Диетический фактор"), 0);
    }
    // The page footer numbers each of the four pages "n из 4".
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(countOf(pages[size_t(page)], "Страница " + std::to_string(page + 1) + " из 4"), 1) << page;
    // Each section: the axis title of its chart, the column captions, and
    // one line per row with its figures.
    expectSectionShowsRows(pages[1], nutrients);
    expectSectionShowsRows(pages[3], groups);
}

TEST_F(AnalysisForm, ALongTableContinuesOnANewPageUnderItsColumnCaptions)
{
    std::vector<int> values;
    // 60 rows, with values -30 to 29.
    for (int i = 0; i < 60; ++i)
        values.push_back(i - 30);
    folder.writeTable("AnlsRpt", workTable(values, "Вещество"));
    folder.writeTable("AnlsRptG", workTable({}, "Группа"));
    std::unique_ptr<TAnalysForm> form = analys.LoadForm();
    // The preview path also yields exactly one PDF.
    const std::vector<std::string> pages = printedPages(form.get(), true);
    // The title page, the nutrient section over more than one page, the
    // title page again and the empty food-group section, which still
    // prints its chart and captions.
    ASSERT_GE(pages.size(), 5u);
    // The empty group section fits on one page, so the second title page is the one before the
    // last page.
    const size_t secondTitle = pages.size() - 2;
    EXPECT_EQ(countOf(pages[secondTitle], "Дата проведения опроса:"), 1);
    int rows = 0;
    // Every section page from the first through the continuations repeats the column caption.
    for (size_t page = 1; page < secondTitle; ++page) {
        EXPECT_EQ(countOf(pages[page], "Диетический фактор"), 1) << page;
        for (int i = 1; i <= 60; ++i)
            rows += countOf(pages[page], "Вещество " + std::to_string(i) + " ");
    }
    // Every row printed once.
    EXPECT_EQ(rows, 60);
    EXPECT_EQ(countOf(pages[1], "Вещество 1 "), 1);
    EXPECT_EQ(countOf(pages[secondTitle - 1], "Вещество 60 "), 1);
    // The chart's axis title is printed only with the chart, so it is absent from the continuation
    // page.
    EXPECT_EQ(countOf(pages[2], "отклонение от адекватного в %"), 0);
    EXPECT_EQ(countOf(pages.back(), "Диетический фактор"), 1);
    // No group rows, but the caption is still there.
    EXPECT_EQ(countOf(pages.back(), "Группа"), 0);
}

TEST_F(AnalysisForm, NothingIsBuiltOrShownWithoutAQuestionnaire)
{
    copyStagedTables();
    ReportPdfFolder out;
    // With no questionnaire loaded, both calls answer 0 without creating work tables or a PDF.
    EXPECT_EQ(analys.Preview(), 0);
    EXPECT_EQ(analys.Print(), 0);
    EXPECT_FALSE(folder.hasTableFile("AnlsRpt.dbf"));
    EXPECT_FALSE(folder.hasTableFile("AnlsRptG.dbf"));
    EXPECT_TRUE(out.files().empty());
}

TEST_F(AnalysisForm, AMissingAnalysisTableIsRaisedToTheCaller)
{
    // Only ChemBase.dbf is written and Analys.dbf is absent, so the preview must throw a DbError
    // that names it.
    folder.writeChemBase({{"CALORIES", {{1, 100}}}});
    fillKnownQuestionnaire(ankety);
    analys.loadAnkety(&ankety);
    ReportPdfFolder out;
    try {
        analys.Preview();
        // Reached only when Preview returns without throwing.
        ADD_FAILURE() << "no error";
    } catch (const plat::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("Analys"), std::string::npos) << e.what();
    }
    // The failed preview writes no PDF.
    EXPECT_TRUE(out.files().empty());
}

TEST_F(AnalysisForm, PreviewReturnsOnlyWhenItsPreviewWindowIsClosed)
{
    copyStagedTables();
    fillKnownQuestionnaire(ankety);
    analys.loadAnkety(&ankety);
    int pages = 0;
    QString caption;
    bool wasModal = false;
    bool wasMaximized = false;
    // Preview blocks in the preview dialog's own loop, so a 20 ms timer inspects the active modal
    // widget from inside it.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* preview = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
        // Waits until the pages are rendered before reading them.
        if (!preview || preview->pageCount() == 0)
            return;
        pages = preview->pageCount();
        caption = dialog->windowTitle();
        wasModal = dialog->isModal();
        wasMaximized = dialog->windowState().testFlag(Qt::WindowMaximized);
        // Closing the dialog is what lets Preview return.
        dialog->close();
    });
    watcher.start();
    EXPECT_EQ(analys.Preview(), 0);
    watcher.stop();
    EXPECT_EQ(pages, 4);
    // The program's one preview window, as for the other reports.
    EXPECT_EQ(caption, "Предварительный просмотр: Анализ результатов");
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(wasMaximized);
    // Nothing modal stays open after Preview returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The work tables stay for the plug-in to drop when it is freed.
    EXPECT_TRUE(folder.hasTableFile("AnlsRpt.dbf"));
    EXPECT_TRUE(folder.hasTableFile("AnlsRptG.dbf"));
}

TEST_F(AnalysisForm, PrintAsksThePrinterInThePrintDialogAndACancelPrintsNothing)
{
    copyStagedTables();
    fillKnownQuestionnaire(ankety);
    analys.loadAnkety(&ankety);
    QString caption;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        caption = dialog->windowTitle();
        // Cancels the print dialog; Print still answers 0.
        dialog->reject();
    });
    watcher.start();
    EXPECT_EQ(analys.Print(), 0);
    watcher.stop();
    EXPECT_EQ(caption, "Печать: Анализ результатов");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
