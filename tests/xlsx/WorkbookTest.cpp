// Workbooks read from a template, changed and saved: what a spreadsheet
// finds in the saved file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <functional>

#include "SampleWorkbook.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "XlsxReader.h"
#include "platform/xlsx/Workbook.h"

using namespace xlsxtest;
using plat::SpreadsheetError;
using plat::Workbook;

namespace {

// Each test gets its own temporary folder, and every template and saved copy it writes goes there.
class WorkbookTest : public ::testing::Test {
protected:
    // Packs the given parts into a zip under `name` in the test's folder and returns its path. The
    // default name is the one the error-message checks later look for.
    std::string makeTemplate(const Parts& parts, const std::string& name = "sample.xltx")
    {
        const std::string path = m_folder.file(name);
        writeZip(path, parts);
        return path;
    }

    Book saved(Workbook& book)
    {
        // Each save gets a new numbered file (saved1.xlsx, saved2.xlsx, …), so a test that saves
        // twice still reads each save on its own.
        const std::string path = m_folder.file("saved" + std::to_string(++m_saves) + ".xlsx");
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before readBook opens the file.
        std::ofstream(path, std::ios::binary) << book.saveToBytes();
        return readBook(path);
    }

    testsupport::TempFolder m_folder{"sonaris-xlsx"};
    int m_saves = 0;
};

} // namespace

TEST_F(WorkbookTest, ATemplateIsSavedAsAnOrdinaryWorkbookWithEveryOtherPartKept)
{
    Workbook book(makeTemplate(sampleParts()));
    EXPECT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheetName(0), "Данные");
    EXPECT_EQ(book.sheetName(1), "Итоги");

    Book out = saved(book);
    // The content-types part has to come first in the saved package, as a spreadsheet expects.
    EXPECT_EQ(out.partNames.front(), "[Content_Types].xml");
    const std::string& types = out.parts["[Content_Types].xml"];
    // The template's main content type is replaced by the ordinary workbook's type, and no
    // template type is left anywhere.
    EXPECT_NE(types.find("spreadsheetml.sheet.main+xml"), std::string::npos);
    EXPECT_EQ(types.find("template.main"), std::string::npos);
    // A part the workbook layer does not touch keeps its exact bytes.
    EXPECT_EQ(out.parts["docProps/custom.xml"], SampleCustomPart);
    // Nothing moved: the calculation chain stays.
    EXPECT_TRUE(out.parts.count("xl/calcChain.xml"));
    EXPECT_EQ(out.text("A1"), "Номер");
    EXPECT_EQ(out.text("A4"), "Итого");
    EXPECT_EQ(out.cell("B4").formula, "SUM(B2:B3)");
    EXPECT_EQ(out.names.at("Total"), "Данные!$B$4");
}

TEST_F(WorkbookTest, InsertedRowsMoveWhatStandsBelowAndEverythingThatRefersToIt)
{
    Workbook book(makeTemplate(sampleParts()));
    // The template writes rows 1, 2, 4 and 6 on its first sheet, so row 3 has no row element.
    // Inserting at 3 and then at 4 puts both new rows between the data row and the total.
    book.insertRow(0, 3);  // below the data row, above the total
    book.insertRow(0, 4);
    Book out = saved(book);

    // The total and the note moved two rows down; the rows above stayed.
    EXPECT_EQ(out.text("A1"), "Номер");
    EXPECT_EQ(out.text("A6"), "Итого");
    // The sum's end row is at or below each insertion point, so it grows. Inserting at 3 turns
    // B2:B3 into B2:B4, and inserting at 4 turns that into B2:B5.
    EXPECT_EQ(out.cell("B6").formula, "SUM(B2:B5)");  // the sum took the new rows in
    EXPECT_EQ(out.text("A8"), "Примечание");
    EXPECT_EQ(out.text("A4"), "");
    // Rows 3 and 4 are written although they hold no values, because they carry copied formats.
    // Rows 5 and 7 never had row elements.
    EXPECT_EQ(out.sheets[0].rowOrder, (std::vector<int>{1, 2, 3, 4, 6, 8}));

    // Names, the other sheet's formula, merged cells, the conditional
    // format, the hyperlink and the sheet's bounds followed.
    EXPECT_EQ(out.names.at("N"), "Данные!$A$2");
    EXPECT_EQ(out.names.at("Total"), "Данные!$B$6");
    EXPECT_EQ(out.names.at("Row2"), "Данные!$A$2:$C$2");
    EXPECT_EQ(out.names.at("_xlnm.Print_Area"), "Данные!$A$1:$C$8");
    // A name local to the other sheet points at that sheet, so inserting rows on the first sheet
    // leaves it as it was.
    EXPECT_EQ(out.names.at("Local"), "Итоги!$A$1");
    // The other sheet's formula pointed at the first sheet's B4, so it follows the total to B6.
    EXPECT_EQ(out.cell("A1", 1).formula, "Данные!B6*2");
    const std::string& xml = out.sheets[0].xml;
    EXPECT_NE(xml.find(R"(<mergeCell ref="A8:C8"/>)"), std::string::npos);
    EXPECT_NE(xml.find(R"(sqref="B2:B5")"), std::string::npos);
    // The conditional format's reference is escaped as &gt; in the sheet XML and follows the total
    // like any other reference.
    EXPECT_NE(xml.find(R"(<formula>B2&gt;Данные!$B$6</formula>)"), std::string::npos);
    EXPECT_NE(xml.find(R"(<hyperlink ref="A8")"), std::string::npos);
    EXPECT_NE(xml.find(R"(<dimension ref="A1:C8"/>)"), std::string::npos);

    // The new rows took the formats of the data row above them.
    for (int r : {3, 4}) {
        EXPECT_EQ(out.sheets[0].rows[r]["s"], "2") << r;
        EXPECT_EQ(out.sheets[0].rows[r]["ht"], "20") << r;
        EXPECT_EQ(out.cell("A" + std::to_string(r)).style, "3") << r;
        EXPECT_EQ(out.cell("B" + std::to_string(r)).style, "4") << r;
        // Only formats are copied, never values, so the cells have no type.
        EXPECT_EQ(out.cell("B" + std::to_string(r)).type, "") << r;
    }

    // Moved formulas: the stale calculation chain is gone and the workbook
    // is recalculated when opened.
    EXPECT_FALSE(out.parts.count("xl/calcChain.xml"));
    EXPECT_EQ(out.parts["[Content_Types].xml"].find("calcChain"), std::string::npos);
    EXPECT_EQ(out.parts["xl/_rels/workbook.xml.rels"].find("calcChain"), std::string::npos);
    // The workbook must carry this exact calcPr element with full recalculation on load, because
    // the chain that told a spreadsheet what to recalculate was dropped.
    EXPECT_NE(out.parts["xl/workbook.xml"].find(R"(<calcPr calcId="191029" fullCalcOnLoad="1"/>)"), std::string::npos);
}

TEST_F(WorkbookTest, ARowInsertedAtTheTopOrPastTheEndTakesNoFormat)
{
    Workbook book(makeTemplate(sampleParts()));
    // Nothing stands above row 1 to copy formats from. Inserting there pushes the header to row 2.
    book.insertRow(0, 1);
    // Row 20 lies past the last written row (7 by now), so nothing moves and no row element is
    // written for it.
    book.insertRow(0, 20);
    Book out = saved(book);
    EXPECT_EQ(out.text("A2"), "Номер");
    EXPECT_EQ(out.names.at("N"), "Данные!$A$3");
    // Only the top insertion shifted the rows: 1, 2, 4, 6 became 2, 3, 5, 7.
    EXPECT_EQ(out.sheets[0].rowOrder, (std::vector<int>{2, 3, 5, 7}));
}

TEST_F(WorkbookTest, NamedRangesAreFoundForTheActiveSheet)
{
    Workbook book(makeTemplate(sampleParts()));
    // "total" finds the name defined as "Total", so the lookup ignores case. Rows and columns are
    // 1-based: B4 gives row 4 and column 2.
    const plat::CellRange total = book.namedRange("total", 0);
    EXPECT_EQ(total.sheet, 0);
    EXPECT_EQ(total.first.row, 4);
    EXPECT_EQ(total.first.column, 2);
    EXPECT_EQ(total.last.row, 4);
    const plat::CellRange row = book.namedRange("Row2", 0);
    EXPECT_EQ(row.last.column, 3);
    // A name local to sheet 1 is found when sheet 1 is asked for.
    EXPECT_EQ(book.namedRange("Local", 1).sheet, 1);

    const struct {
        const char* name;
        int sheet;
        const char* message;
    } failures[] = {
        {"Local", 0, "нет имени «Local»"},
        {"Missing", 0, "нет имени «Missing»"},
        {"Rate", 0, "имя «Rate» указывает не на ячейки листа (0.5)"},
    };
    for (const auto& f : failures) {
        const std::string message = errorOf([&] { book.namedRange(f.name, f.sheet); });
        EXPECT_NE(message.find(f.message), std::string::npos) << message;
        // Every message also names the template file the workbook was read from.
        EXPECT_NE(message.find("sample.xltx"), std::string::npos) << message;
    }
    // Names still resolve after rows moved.
    book.insertRow(0, 2);
    // Inserting at a name's own row moves the name: N was $A$2 and is now row 3.
    EXPECT_EQ(book.namedRange("N", 0).first.row, 3);
}

TEST_F(WorkbookTest, ValuesAreWrittenAsTextsAndNumbersKeepingTheCellFormat)
{
    Workbook book(makeTemplate(sampleParts()));
    // The arguments are sheet, row and column, both 1-based (column 2 is B). "70,5" is given as
    // text and stays an inline string, not a number.
    book.setText(0, 2, 2, "70,5");
    book.setNumber(0, 2, 1, 3);
    // Negative zero is saved so that it reads back as a plain "0".
    book.setNumber(0, 3, 3, -0.0);
    book.setNumber(0, 3, 2, 1234.5);
    // Row 9 lies past the template's last row, so it is added at the end of the row order.
    book.setText(0, 9, 5, "Иванов Иван");   // a new row past the end
    // Column 26 is Z. This is what stretches the sheet's dimension to A1:Z9.
    book.setText(0, 1, 26, "Z");             // a new cell after the others
    // An empty text clears both the value and the type of A6, while row 6 itself stays in the
    // file.
    book.setText(0, 6, 1, "");               // empties the note
    book.setNumber(0, 4, 2, 7);              // replaces the formula
    Book out = saved(book);

    EXPECT_EQ(out.cell("B2").type, "inlineStr");
    EXPECT_EQ(out.text("B2"), "70,5");
    EXPECT_EQ(out.cell("B2").style, "4");
    EXPECT_EQ(out.cell("A2").type, "n");
    EXPECT_EQ(out.text("A2"), "3");
    EXPECT_EQ(out.cell("A2").style, "3");
    EXPECT_EQ(out.text("C3"), "0");
    EXPECT_EQ(out.text("B3"), "1234.5");
    EXPECT_EQ(out.text("E9"), "Иванов Иван");
    EXPECT_EQ(out.text("Z1"), "Z");
    EXPECT_EQ(out.cell("A6").type, "");
    EXPECT_EQ(out.text("A6"), "");
    EXPECT_EQ(out.cell("B4").formula, "");
    EXPECT_EQ(out.text("B4"), "7");
    // Row 3 appears because C3 and B3 were written. Row 9 comes from the write past the end.
    EXPECT_EQ(out.sheets[0].rowOrder, (std::vector<int>{1, 2, 3, 4, 6, 9}));
    // A formula overwritten: the chain goes.
    EXPECT_FALSE(out.parts.count("xl/calcChain.xml"));
    EXPECT_NE(out.sheets[0].xml.find(R"(<dimension ref="A1:Z9"/>)"), std::string::npos);
}

TEST_F(WorkbookTest, TextsComeBackAsTheyWereGiven)
{
    // The texts cover edge spaces, control characters, XML specials and Cyrillic. They also
    // include a literal "_x0041_", which the test reader would turn into one letter unless the
    // saved file escapes its underscore.
    const std::string texts[] = {
        "  leading and trailing  ",
        "line\nbreak",
        "carriage\r\nreturn",
        "tab\there",
        std::string("bell\x07 and escape\x1b"),
        "_x0041_ stays as written",
        "<&> \"quoted\" 'single'",
        "Ёжик № 5 — «тест»",
    };
    Workbook book(makeTemplate(sampleParts()));
    // Writing starts at row 10, below every row of the template.
    int row = 10;
    for (const auto& t : texts)
        book.setText(0, row++, 1, t);
    book.setText(0, row, 1, std::string("bad \xff byte"));
    Book out = saved(book);
    row = 10;
    for (const auto& t : texts)
        EXPECT_EQ(out.text("A" + std::to_string(row++)), t);
    // A byte that is not valid UTF-8 comes back as U+FFFD, the replacement character, whose UTF-8
    // form is EF BF BD.
    EXPECT_EQ(out.text("A" + std::to_string(row)), "bad \xEF\xBF\xBD byte");
}

TEST_F(WorkbookTest, ARowCannotBeInsertedWhenTheLastRowHoldsAValue)
{
    Workbook book(makeTemplate(sampleParts()));
    // With the sheet's last row holding a value, any insertion would push that value off the
    // sheet.
    book.setText(0, plat::SpreadsheetMaxRow, 1, "last");
    const std::string message = errorOf([&] { book.insertRow(0, 3); });
    EXPECT_NE(message.find("последняя строка листа «Данные» занята"), std::string::npos) << message;
    Book out = saved(book);
    // The refused insertion moved nothing: the total is still on row 4.
    EXPECT_EQ(out.text("A4"), "Итого");
}

TEST_F(WorkbookTest, FilesThatAreNoWorkbookAreRefusedWithTheirName)
{
    const std::string notZip = m_folder.file("plain.xltx");
    std::ofstream(notZip) << "not a workbook";
    // A template with macros.
    std::string types = SampleContentTypes;
    const std::string plain = "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
    // Only the main content type changes, to the macro-enabled template's, so every other part
    // stays valid.
    types.replace(types.find(plain), plain.size(), "application/vnd.ms-excel.template.macroEnabled.main+xml");
    const std::string macro = makeTemplate(withPart(sampleParts(), "[Content_Types].xml", types), "macro.xltm");
    const std::string brokenSheet =
        makeTemplate(withPart(sampleParts(), "xl/worksheets/sheet1.xml", "<worksheet><sheetData>"), "broken.xltx");
    // A package holding only the content-types part, so the first part the reader looks for is
    // missing.
    const std::string noWorkbook = makeTemplate({{"[Content_Types].xml", SampleContentTypes}}, "empty.xltx");
    // A package whose sheet claims 3.75 GB once unpacked (the sizes of its
    // local and central headers forged).
    const std::string bomb = makeTemplate(sampleParts(), "bomb.xltx");
    {
        std::ifstream in(bomb, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string sheet = "xl/worksheets/sheet1.xml";
        // In a ZIP local header (PK 03 04) the uncompressed size sits at offset 22 and the name at
        // 30. In a central directory header (PK 01 02) they sit at 24 and 46. Every header of the
        // sheet gets the forged size, and the search resumes 4 bytes past each match.
        for (const auto& [signature, sizeAt] : {std::pair<std::string, size_t>{"PK\x03\x04", 22},
                                                std::pair<std::string, size_t>{"PK\x01\x02", 24}})
            for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
                const size_t nameAt = at + (signature[2] == '\x03' ? 30 : 46);
                if (bytes.compare(nameAt, sheet.size(), sheet) == 0)
                    bytes.replace(at + sizeAt, 4, std::string("\x00\x00\x00\xF0", 4));
            }
        // The forged bytes replace the whole file, so truncation is needed.
        std::ofstream(bomb, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string pipe = m_folder.file("pipe.xltx");
    // A FIFO with no writer: opening it for reading would wait for ever.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string zero = m_folder.file("zero.xltx");
    // A link to an endless device, which a reader would never finish.
    std::filesystem::create_symlink("/dev/zero", zero);

    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {m_folder.file("missing.xltx"), "не найден"},
        {notZip, "не является рабочей книгой Office Open XML"},
        {macro, "это не книга и не шаблон Office Open XML без макросов"},
        {brokenSheet, "часть «xl/worksheets/sheet1.xml» повреждена"},
        {noWorkbook, "нет части «_rels/.rels»"},
        {bomb, "часть «xl/worksheets/sheet1.xml» больше допустимого"},
        // Neither blocks nor is read without end.
        {pipe, "не является файлом рабочей книги"},
        {zero, "не является файлом рабочей книги"},
        {m_folder.path(), "не является файлом рабочей книги"},
    };
    for (const auto& c : cases) {
        // Every case must throw while the workbook is being constructed, and its message must
        // contain the path it was given.
        const std::string message = errorOf([&] { Workbook book(c.path); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.path << ": " << message;
        EXPECT_NE(message.find(c.path), std::string::npos) << message;
    }
}

namespace {

// Rows written as the export writes them: a row inserted below the data
// row, then values into the row above it, `count` times from row 2 of the
// sample's first sheet. The texts are long enough that a few thousand rows
// pass through the temporary file of written-out rows.
void writeRun(Workbook& book, int count, int from = 0)
{
    // Inserting at 3+i always lands just below row 2+i, so each filled row is the empty row made
    // one step earlier and copies the data row's formats. For i = 0, row 3 is inserted and row 2
    // is filled.
    for (int i = from; i < from + count; ++i) {
        book.insertRow(0, 3 + i);
        book.setNumber(0, 2 + i, 1, i + 1);
        book.setText(0, 2 + i, 2, "строка " + std::to_string(i) + std::string(200, 'x'));
    }
}

// The sheet after `count` rows of writeRun: every row's values and the
// formats its row took, and what stood below moved down.
void expectRun(const Book& out, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string r = std::to_string(2 + i);
        ASSERT_EQ(out.text("A" + r), std::to_string(i + 1)) << r;
        ASSERT_EQ(out.text("B" + r), "строка " + std::to_string(i) + std::string(200, 'x')) << r;
        ASSERT_EQ(out.cell("B" + r).style, "4") << r;
        ASSERT_EQ(out.sheets[0].rows.at(2 + i).at("ht"), "20") << r;
    }
    // The expected order is rows 1 to 2+count, the last of them inserted but left empty, then the
    // total and the note moved down by count. For count = 1 that gives {1, 2, 3, 5, 7}.
    std::vector<int> order;
    for (int r = 1; r <= 2 + count; ++r)
        order.push_back(r);
    order.push_back(4 + count);
    order.push_back(6 + count);
    EXPECT_EQ(out.sheets[0].rowOrder, order);
    const std::string total = std::to_string(4 + count);
    const std::string note = std::to_string(6 + count);
    EXPECT_EQ(out.text("A" + total), "Итого");
    // The sum's end, row 3, grows by one with each insertion, to 3+count.
    EXPECT_EQ(out.cell("B" + total).formula, "SUM(B2:B" + std::to_string(3 + count) + ")");
    EXPECT_EQ(out.text("A" + note), "Примечание");
    EXPECT_EQ(out.names.at("Total"), "Данные!$B$" + total);
    EXPECT_EQ(out.names.at("_xlnm.Print_Area"), "Данные!$A$1:$C$" + note);
    EXPECT_EQ(out.cell("A1", 1).formula, "Данные!B" + total + "*2");
    EXPECT_NE(out.sheets[0].xml.find("<mergeCell ref=\"A" + note + ":C" + note + "\"/>"), std::string::npos);
    EXPECT_NE(out.sheets[0].xml.find("<dimension ref=\"A1:C" + note + "\"/>"), std::string::npos);
}

} // namespace

TEST_F(WorkbookTest, ALongRunOfInsertedRowsIsSavedWholeAndNamesFollowItAsItGrows)
{
    Workbook book(makeTemplate(sampleParts()));
    // This many rows are meant to pass through the temporary file of written-out rows. The names
    // are checked after every thousandth row.
    const int count = 6000;
    for (int i = 0; i < count; ++i) {
        writeRun(book, 1, i);
        if (i % 1000 == 999) {
            // After i+1 insertions the total has moved from row 4 to 5+i. For example, at i = 999
            // it is on row 1004.
            EXPECT_EQ(book.namedRange("Total", 0).first.row, 5 + i);
            // Row2 and N stand above every insertion point, so they never move.
            EXPECT_EQ(book.namedRange("Row2", 0).last.row, 2);
            EXPECT_EQ(book.namedRange("N", 0).first.row, 2);
        }
    }
    expectRun(saved(book), count);
    // Saving took nothing away: the run goes on and is saved again.
    writeRun(book, 100, count);
    expectRun(saved(book), count + 100);
}

TEST_F(WorkbookTest, WithoutAUsableTemporaryFolderALongRunStaysInMemoryAndIsSavedWhole)
{
    Workbook book(makeTemplate(sampleParts()));
    {
        // TMPDIR points at a folder that does not exist only while the run is written. It is
        // restored before the save.
        testsupport::ScopedEnv tmp("TMPDIR", m_folder.file("missing"));
        writeRun(book, 6000);
    }
    expectRun(saved(book), 6000);
}

TEST_F(WorkbookTest, RowsOfALongRunComeBackWhenTheyAreChangedOrMoved)
{
    // With 3000 rows, the last one holds "строка 2999" and lies on row 3001.
    const int count = 3000;  // the checks name its last row's text
    const struct {
        const char* what;
        std::function<void(Workbook&)> change;
        std::function<void(const Book&)> check;
    } cases[] = {
        {"a value into an early row",
         [](Workbook& b) { b.setText(0, 12, 2, "заменено"); },
         [&](const Book& out) {
             EXPECT_EQ(out.text("B12"), "заменено");
             // Row 12 was filled at i = 10, so column A holds 11. Column B of that row was
             // replaced, and row 13 is untouched.
             EXPECT_EQ(out.text("A12"), "11");
             EXPECT_EQ(out.text("B13"), "строка 11" + std::string(200, 'x'));
             EXPECT_EQ(out.text("A" + std::to_string(4 + count)), "Итого");
             EXPECT_EQ(out.text("B" + std::to_string(1 + count)), "строка 2999" + std::string(200, 'x'));
         }},
        {"a row inserted above the run",
         [](Workbook& b) { b.insertRow(0, 3); },
         [&](const Book& out) {
             EXPECT_EQ(out.text("A2"), "1");
             // The new row 3 is empty, and the run below it moved down by one: the old row 3 with
             // value 2 is now row 4.
             EXPECT_EQ(out.text("A3"), "");
             EXPECT_EQ(out.text("A4"), "2");
             EXPECT_EQ(out.text("A" + std::to_string(2 + count)), std::to_string(count));
             EXPECT_EQ(out.text("B" + std::to_string(2 + count)), "строка 2999" + std::string(200, 'x'));
             EXPECT_EQ(out.text("A" + std::to_string(5 + count)), "Итого");
             EXPECT_EQ(out.names.at("Total"), "Данные!$B$" + std::to_string(5 + count));
         }},
        {"a row inserted on the other sheet",
         [](Workbook& b) { b.insertRow(1, 1); },
         [&](const Book& out) {
             EXPECT_EQ(out.text("A" + std::to_string(1 + count)), std::to_string(count));
             EXPECT_EQ(out.text("B" + std::to_string(1 + count)), "строка 2999" + std::string(200, 'x'));
             EXPECT_EQ(out.cell("A2", 1).formula, "Данные!B" + std::to_string(4 + count) + "*2");
             EXPECT_EQ(out.names.at("Local"), "Итоги!$A$2");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh workbook with the full run written.
        Workbook book(makeTemplate(sampleParts()));
        writeRun(book, count);
        c.change(book);
        const Book out = saved(book);
        c.check(out);
    }
}

TEST_F(WorkbookTest, NamesPushedPastTheLastRowByARunReadAsTheSheetWouldShowThem)
{
    std::string workbook = SampleWorkbookXml;
    // Near sits one row above the end that Span reads as once saved (1048576). Span reaches down
    // to that same row.
    const std::string extra = R"(<definedName name="Near">Данные!$A$1048575</definedName>)"
                              R"(<definedName name="Span">Данные!$A$5:$A$1048575</definedName>)";
    workbook.insert(workbook.find("</definedNames>"), extra);
    Workbook book(makeTemplate(withPart(sampleParts(), "xl/workbook.xml", workbook)));
    book.insertRow(0, 3);
    // One insertion below row 4 pushes Near onto the sheet's last row.
    EXPECT_EQ(book.namedRange("Near", 0).first.row, plat::SpreadsheetMaxRow);
    book.insertRow(0, 4);
    // A second insertion pushes Near past the last row, so it reads as a #REF! reference and
    // lookup fails.
    const std::string message = errorOf([&] { book.namedRange("Near", 0); });
    EXPECT_NE(message.find("имя «Near» указывает не на ячейки листа (Данные!#REF!)"), std::string::npos) << message;
    const plat::CellRange span = book.namedRange("Span", 0);
    // Span's start moved from 5 to 7, while its end stays clamped at the last row rather than
    // failing.
    EXPECT_EQ(span.first.row, 7);
    EXPECT_EQ(span.last.row, plat::SpreadsheetMaxRow);
    // A third insertion after the names were read moves Span's start to 8. The total moves from
    // row 4 to row 7.
    book.insertRow(0, 5);  // the run goes on after the names were read
    Book out = saved(book);
    EXPECT_EQ(out.names.at("Near"), "Данные!#REF!");
    EXPECT_EQ(out.names.at("Span"), "Данные!$A$8:$A$1048576");
    EXPECT_EQ(out.names.at("Total"), "Данные!$B$7");
}
