// The layout of printable reports: text that reaches the PDF, tables that
// break across pages with their caption row repeated, page numbers, bar
// charts.
#include <gtest/gtest.h>

#include <QPainter>
#include <QImage>
#include <QPrinter>
#include <algorithm>

#include "PdfText.h"
#include "TempFolder.h"
#include "platform/print/ReportDocument.h"

using namespace plat;
using testsupport::collapseBlanks;
using testsupport::pdfPageCount;
using testsupport::pdfText;
using testsupport::TempFolder;

namespace {

struct PdfPrinter {
    QPrinter printer {QPrinter::HighResolution};
    std::string file;
    explicit PdfPrinter(const TempFolder& temp)
    {
        file = temp.file("doc.pdf");
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
    }
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(ReportDocument, EveryPartReachesThePage)
{
    TempFolder temp;
    PdfPrinter out(temp);
    {
        ReportDocument doc(out.printer);
        doc.title("Оценка фактического питания");
        doc.fields({{"Номер истории болезни:", "1234"}, {"ФИО:", "Иванова Анна Петровна"}});
        doc.heading("Потребление продуктов");
        doc.table({{"Продукт", 60, Qt::AlignLeft}, {"г/сут", 0, Qt::AlignRight}},
                  {{"Хлеб ржаной", "224,79"}, {"Молоко", "0,00"}});
        doc.note("Сведения могут быть неполными.", true);
        doc.print();
    }
    const std::string text = collapseBlanks(pdfText(out.file));
    for (const char* expected : {"Оценка фактического питания", "Номер истории болезни: 1234",
                                 "ФИО: Иванова Анна Петровна", "Потребление продуктов", "Продукт г/сут",
                                 "Хлеб ржаной 224,79", "Молоко 0,00", "Сведения могут быть неполными.",
                                 "Страница 1 из 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(pdfPageCount(out.file), 1);
}

TEST(ReportDocument, ALongTableGoesOnOverPagesWithItsCaptionRowOnEachPage)
{
    TempFolder temp;
    PdfPrinter out(temp);
    int pages = 0;
    {
        ReportDocument doc(out.printer);
        doc.title("Длинный отчет");
        std::vector<std::vector<QString>> rows;
        for (int i = 1; i <= 150; ++i)
            rows.push_back({QString("Строка %1").arg(i), QString::number(i * 10)});
        doc.table({{"Наименование строки", 70, Qt::AlignLeft}, {"Значение", 0, Qt::AlignRight}}, rows);
        pages = doc.pageCount();
        doc.print();
    }
    ASSERT_GE(pages, 3);
    EXPECT_EQ(pdfPageCount(out.file), pages);
    int rowsSeen = 0;
    for (int p = 1; p <= pages; ++p) {
        const std::string text = pdfText(out.file, p, p);
        EXPECT_EQ(count(text, "Наименование строки"), 1u) << "page " << p;
        const std::string footer = "Страница " + std::to_string(p) + " из " + std::to_string(pages);
        EXPECT_NE(text.find(footer), std::string::npos) << footer;
        EXPECT_NE(text.find("Длинный отчет"), std::string::npos) << "page " << p;
        for (int i = 1; i <= 150; ++i)
            if (text.find("Строка " + std::to_string(i) + " ") != std::string::npos)
                ++rowsSeen;
    }
    // Every row on exactly one page: none lost at a page break, none twice.
    EXPECT_EQ(rowsSeen, 150);
}

TEST(ReportDocument, BarChartWritesItsLabelsValuesAndScale)
{
    TempFolder temp;
    PdfPrinter out(temp);
    {
        ReportDocument doc(out.printer);
        doc.barChart({{"Хлеб", -100, "−100 %"}, {"Овощи", 35, "35 %"}, {"Сахар и конд. изд", 240, "240 %"}});
        doc.print();
    }
    const std::string text = collapseBlanks(pdfText(out.file));
    for (const char* expected : {"Хлеб", "−100 %", "Овощи", "35 %", "Сахар и конд. изд", "240 %",
                                 "−100", "250"}) // scale from −100 to 250 in steps of 50
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(ReportDocument, AHeadingNeverStandsAloneAtTheFootOfAPage)
{
    // A first table of growing length pushes the heading, its note and the
    // second table over the page's foot at every possible point.
    int movedOn = 0;
    for (int rows = 38; rows <= 52; ++rows) {
        TempFolder temp;
        PdfPrinter out(temp);
        {
            ReportDocument doc(out.printer);
            std::vector<std::vector<QString>> first(size_t(rows), {"строка", "1"});
            doc.table({{"Столбец А", 50, Qt::AlignLeft}, {"Значение", 0, Qt::AlignRight}}, first);
            doc.heading("Второй раздел");
            doc.note("Пояснение к разделу.");
            doc.table({{"Столбец Б", 50, Qt::AlignLeft}, {"Значение", 0, Qt::AlignRight}}, {{"x", "2"}});
            doc.print();
        }
        // pdftotext ends each page with a form feed.
        const std::string all = pdfText(out.file);
        int headingPage = 0, notePage = 0, tablePage = 0;
        size_t start = 0;
        for (int p = 1; start < all.size(); ++p) {
            const size_t end = std::min(all.find('\f', start), all.size());
            const std::string text = all.substr(start, end - start);
            start = end + 1;
            if (text.find("Второй раздел") != std::string::npos)
                headingPage = p;
            if (text.find("Пояснение к разделу.") != std::string::npos)
                notePage = p;
            if (text.find("Столбец Б") != std::string::npos)
                tablePage = p;
        }
        EXPECT_EQ(headingPage, tablePage) << rows << " rows";
        EXPECT_EQ(notePage, tablePage) << rows << " rows";
        movedOn += headingPage == 2 ? 1 : 0;
    }
    // The range covers the page break: some runs have the section on page 2.
    EXPECT_GT(movedOn, 0);
    EXPECT_LT(movedOn, 15);
}

namespace {

// The text of each page of a PDF file (pdftotext ends each with a form feed).
std::vector<std::string> pageTexts(const std::string& file)
{
    std::vector<std::string> pages;
    const int n = pdfPageCount(file);
    for (int p = 1; p <= n; ++p)
        pages.push_back(pdfText(file, p, p));
    return pages;
}

// The 1-based numbers of the pages whose text holds what.
std::vector<int> pagesWith(const std::vector<std::string>& pages, const std::string& what)
{
    std::vector<int> found;
    for (size_t p = 0; p < pages.size(); ++p)
        if (pages[p].find(what) != std::string::npos)
            found.push_back(int(p) + 1);
    return found;
}

} // namespace

TEST(ReportDocument, AHeadingGoesOnWithAChartThatDoesNotFitBelowIt)
{
    // A table of growing length leaves less and less room under the heading
    // for a chart of twenty bars, which the layout then puts on the next
    // page: the heading and its note go with it, never left at the foot.
    std::vector<ReportDocument::Bar> bars;
    for (int i = 1; i <= 20; ++i)
        bars.push_back({QString("Показатель %1").arg(i), double(i * 10 - 100), QString("%1 %").arg(i * 10 - 100)});
    int chartOnPageTwo = 0;
    for (int rows = 10; rows <= 58; rows += 4) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        TempFolder temp;
        PdfPrinter out(temp);
        {
            ReportDocument doc(out.printer);
            doc.title("Базовый отчет");
            std::vector<std::vector<QString>> first(size_t(rows), {"строка", "1"});
            doc.table({{"Столбец А", 50, Qt::AlignLeft}, {"Значение", 0, Qt::AlignRight}}, first);
            doc.heading("Анализ рациона");
            doc.note("Отклонение потребления от оптимального, %.");
            doc.barChart(bars);
            doc.print();
        }
        const std::vector<std::string> pages = pageTexts(out.file);
        const std::vector<int> chart = pagesWith(pages, "Показатель 1 ");
        ASSERT_EQ(chart.size(), 1u);
        std::string all;
        for (size_t p = 0; p < pages.size(); ++p)
            all += "--- page " + std::to_string(p + 1) + "\n" + pages[p];
        EXPECT_EQ(pagesWith(pages, "Анализ рациона"), chart) << all;
        EXPECT_EQ(pagesWith(pages, "Отклонение потребления от оптимального"), chart);
        EXPECT_EQ(pagesWith(pages, "Показатель 20 "), chart);
        chartOnPageTwo += chart.front() == 2 ? 1 : 0;
    }
    // The range covers the page break.
    EXPECT_GT(chartOnPageTwo, 0);
    EXPECT_LT(chartOnPageTwo, 13);
}

TEST(ReportDocument, EachPageHoldsOnlyItsOwnText)
{
    // Every kind of content, long enough for several pages: each text
    // reaches exactly one page (hidden copies of other pages' text would
    // be found by search and copy).
    TempFolder temp;
    PdfPrinter out(temp);
    {
        ReportDocument doc(out.printer);
        doc.title("Длинный отчет");
        for (int section = 1; section <= 6; ++section) {
            // Sections 3 and 5 open a page: their first line starts
            // exactly where the previous page ends.
            if (section % 2 == 1 && section > 1)
                doc.pageBreak();
            doc.heading(QString("Раздел %1").arg(section));
            doc.note(QString("Пояснение %1.").arg(section));
            std::vector<std::pair<QString, QString>> fields;
            for (int i = 1; i <= 4; ++i)
                fields.push_back({QString("Поле %1-%2:").arg(section).arg(i), QString::number(i)});
            doc.fields(fields);
            std::vector<ReportDocument::Bar> bars;
            for (int i = 1; i <= 8; ++i)
                bars.push_back({QString("Столбик %1-%2").arg(section).arg(i), double(i), QString::number(i)});
            doc.barChart(bars);
            std::vector<std::vector<QString>> rows;
            for (int i = 1; i <= 12; ++i)
                rows.push_back({QString("Строка %1-%2").arg(section).arg(i), QString::number(i)});
            doc.table({{"Наименование", 70, Qt::AlignLeft}, {"Значение", 0, Qt::AlignRight}}, rows);
        }
        doc.print();
    }
    const std::vector<std::string> pages = pageTexts(out.file);
    ASSERT_GE(pages.size(), 3u);
    for (int section = 1; section <= 6; ++section) {
        const std::string s = std::to_string(section);
        std::vector<std::string> texts = {"Раздел " + s, "Пояснение " + s + "."};
        for (int i = 1; i <= 4; ++i)
            texts.push_back("Поле " + s + "-" + std::to_string(i) + ":");
        for (int i = 1; i <= 8; ++i)
            texts.push_back("Столбик " + s + "-" + std::to_string(i));
        for (int i = 1; i <= 12; ++i)
            texts.push_back("Строка " + s + "-" + std::to_string(i) + " ");
        for (const std::string& text : texts) {
            size_t total = 0;
            for (const std::string& page : pages)
                total += count(page, text);
            EXPECT_EQ(total, 1u) << text;
        }
    }
}

TEST(ReportDocument, GroupedCaptionsPicturesAndPageBreaks)
{
    TempFolder temp;
    PdfPrinter out(temp);
    std::vector<QRectF> drawn;
    int pages = 0;
    {
        ReportDocument doc(out.printer);
        doc.title("Анализ результатов");
        doc.pageBreak();
        doc.picture(50, [&](QPainter& painter, const QRectF& rect) {
            drawn.push_back(rect);
            painter.drawText(rect, Qt::AlignCenter, "Рисунок");
        });
        std::vector<std::vector<QString>> rows;
        for (int i = 1; i <= 120; ++i)
            rows.push_back({QString::number(i), QString("Вещество %1").arg(i), "н/о", "н/о"});
        doc.table({{"№", 8, Qt::AlignHCenter},
                   {"Диетический фактор", 0, Qt::AlignLeft},
                   {"Недостатка", 18, Qt::AlignHCenter, "Риск"},
                   {"Избытка", 18, Qt::AlignHCenter, "Риск"}},
                  rows, 8);
        pages = doc.pageCount();
        doc.print();
    }
    const std::vector<std::string> texts = pageTexts(out.file);
    ASSERT_EQ(int(texts.size()), pages);
    ASSERT_GE(pages, 3);
    // The page break: the picture opens page 2, drawn there once, the width
    // of the text and 50 mm high.
    EXPECT_EQ(pagesWith(texts, "Рисунок"), std::vector<int> {2});
    ASSERT_EQ(drawn.size(), 1u);
    const double dotsPerMm = out.printer.resolution() / 25.4;
    EXPECT_NEAR(drawn[0].height() / dotsPerMm, 50, 0.5);
    EXPECT_NEAR(drawn[0].width(), out.printer.pageRect(QPrinter::DevicePixel).width(), 1);
    // Both caption rows on every page of the table: the group above its
    // columns' own captions.
    for (int p = 2; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const std::string& text = texts[size_t(p - 1)];
        EXPECT_EQ(count(text, "Риск"), 1u);
        EXPECT_EQ(count(text, "Диетический фактор"), 1u);
        const size_t group = text.find("Риск"), own = text.find("Недостатка");
        ASSERT_NE(own, std::string::npos);
        EXPECT_LT(group, own);
        EXPECT_EQ(count(text, "Избытка"), 1u);
    }
}

namespace {

// The rows "Строка N" of a table of `rows` rows printed after a title, a
// heading and `filler` label-value lines, page by page: the numbers on
// each page, and how often the caption row stands on it.
struct PrintedTable {
    std::vector<std::vector<int>> rowsOnPage;
    std::vector<int> captionsOnPage;
    std::string file;
};

PrintedTable printTable(const TempFolder& temp, int filler, int rows, const char* name = "doc.pdf")
{
    PdfPrinter out(temp);
    out.file = temp.file(name);
    out.printer.setOutputFileName(QString::fromStdString(out.file));
    {
        ReportDocument doc(out.printer);
        doc.title("Отчет");
        std::vector<std::pair<QString, QString>> lines;
        for (int i = 1; i <= filler; ++i)
            lines.push_back({QString("Поле %1:").arg(i), QString::number(i)});
        doc.fields(lines);
        doc.heading("Таблица");
        std::vector<std::vector<QString>> body;
        for (int i = 1; i <= rows; ++i)
            body.push_back({QString("Строка %1").arg(i), QString::number(i)});
        doc.table({{"Наименование", 70, Qt::AlignLeft}, {"Значение", 0, Qt::AlignRight}}, body);
        doc.print();
    }
    PrintedTable printed;
    printed.file = out.file;
    for (const std::string& page : pageTexts(out.file)) {
        printed.rowsOnPage.emplace_back();
        printed.captionsOnPage.push_back(int(count(page, "Наименование")));
        for (int i = 1; i <= rows; ++i)
            if (page.find("Строка " + std::to_string(i) + " ") != std::string::npos)
                printed.rowsOnPage.back().push_back(i);
    }
    return printed;
}

} // namespace

TEST(ReportDocument, ALongTableIsCutBetweenPagesUnderItsCaptionsAndNoPageHoldsOneRowAlone)
{
    // Tables of growing length end just before, at and after the foot of a
    // page: one row that does not fit goes on together with the row before.
    int alone = 0;
    for (int rows : {40, 42, 43, 44, 45, 46, 47, 48, 88, 89, 90, 91, 92, 93, 94, 150}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        TempFolder temp;
        const PrintedTable t = printTable(temp, 0, rows);
        std::vector<int> all;
        for (size_t p = 0; p < t.rowsOnPage.size(); ++p) {
            const std::vector<int>& on = t.rowsOnPage[p];
            all.insert(all.end(), on.begin(), on.end());
            if (on.empty())
                continue;
            // Every part under the caption row, and no page with one row of
            // a table that has more.
            EXPECT_EQ(t.captionsOnPage[p], 1) << "page " << p + 1;
            EXPECT_GE(on.size(), size_t(ReportDocument::kRowsTogether)) << "page " << p + 1;
        }
        // Every row once, in order.
        std::vector<int> expected(static_cast<size_t>(rows), 0);
        for (int i = 0; i < rows; ++i)
            expected[size_t(i)] = i + 1;
        EXPECT_EQ(all, expected);
        alone += t.rowsOnPage.size() > 1 && t.rowsOnPage.back().size() == size_t(ReportDocument::kRowsTogether) ? 1 : 0;
    }
    // The range covers the case that would have left one row alone.
    EXPECT_GT(alone, 0);
}

TEST(ReportDocument, ATableThatFitsOnAPageIsKeptWholeWithItsHeading)
{
    // Label-value lines of growing number push a heading and a table of
    // twelve rows over the foot of the first page: the table is never cut,
    // and its heading goes with it.
    int onPageTwo = 0;
    for (int filler = 30; filler <= 48; filler += 2) {
        SCOPED_TRACE(std::to_string(filler) + " lines before");
        TempFolder temp;
        const PrintedTable t = printTable(temp, filler, 12);
        const std::vector<std::string> pages = pageTexts(t.file);
        int pagesWithRows = 0;
        for (size_t p = 0; p < t.rowsOnPage.size(); ++p) {
            if (t.rowsOnPage[p].empty())
                continue;
            ++pagesWithRows;
            EXPECT_EQ(t.rowsOnPage[p].size(), 12u);
            EXPECT_EQ(pagesWith(pages, "Таблица"), std::vector<int>{int(p) + 1});
            onPageTwo += p == 1 ? 1 : 0;
        }
        EXPECT_EQ(pagesWithRows, 1);
    }
    EXPECT_GT(onPageTwo, 0);
    EXPECT_LT(onPageTwo, 10);
}

namespace {

// The picture's grey level at (x, y): 0 black, 255 white.
int grey(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

// Checks the framed table on a rendered page: its left rule (the longest
// dark vertical run in the left quarter of the page) must end where a
// horizontal rule runs across most of the text width, and begin at one.
void expectClosedTable(const QImage& page, int number)
{
    SCOPED_TRACE("page " + std::to_string(number));
    ASSERT_FALSE(page.isNull());
    const int dark = 160;
    int bestX = -1, bestTop = 0, bestEnd = 0;
    for (int x = 0; x < page.width() / 4; ++x)
        for (int y = 0; y < page.height();) {
            if (grey(page, x, y) >= dark) {
                ++y;
                continue;
            }
            const int top = y;
            while (y < page.height() && grey(page, x, y) < dark)
                ++y;
            if (y - top > bestEnd - bestTop) {
                bestX = x;
                bestTop = top;
                bestEnd = y;
            }
        }
    ASSERT_GE(bestX, 0);
    ASSERT_GT(bestEnd - bestTop, page.height() / 10) << "no table rule";
    auto ruleAcross = [&](int y) {
        int longest = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            const int row = std::clamp(y + dy, 0, page.height() - 1);
            int run = 0;
            for (int x = bestX; x < page.width(); ++x) {
                run = grey(page, x, row) < dark ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return longest;
    };
    const int width = page.width() - 2 * bestX;
    EXPECT_GT(ruleAcross(bestTop), width * 6 / 10) << "no top rule at " << bestTop;
    EXPECT_GT(ruleAcross(bestEnd - 1), width * 6 / 10) << "no bottom rule at " << bestEnd;
}

} // namespace

TEST(ReportDocument, EveryPagesPartOfATableIsClosedByItsBottomRule)
{
    TempFolder temp;
    const PrintedTable t = printTable(temp, 5, 120);
    ASSERT_GE(t.rowsOnPage.size(), 3u);
    for (int p = 1; p <= int(t.rowsOnPage.size()); ++p)
        expectClosedTable(QImage(QString::fromStdString(testsupport::pdfPageImage(t.file, p, 100))), p);
}
