#pragma once
// The spreadsheet application as a program drives it (the role of an
// automation object): open a workbook from a template, take a worksheet,
// find a named range, read its row, move it by an offset, write its value,
// insert a row, make the application visible, quit.
//
// The workbook is a Workbook (Workbook.h): the rows of a long export do
// not stay in memory. Making the application
// visible saves it as a new .xlsx file and opens that with the desktop's
// spreadsheet application; quitting discards it, and so does destroying
// the object without either.
//
// Where a shown workbook goes: a new file named after the template with a
// running number ("CmnRpt1.xlsx", "CmnRpt2.xlsx", ...; an existing file is
// never replaced) in the user's documents folder (XDG_DOCUMENTS_DIR, as Qt
// finds it; the home folder when there is none). The folder survives a
// restart, unlike the temporary folder, so the workbook the user sees is
// not lost when it is edited and saved in place.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/xlsx/Workbook.h"

namespace plat {

class SpreadsheetApplication;

// Where shown workbooks are saved and how they are opened.
struct SpreadsheetDesktop {
    // The folder of shown workbooks; empty for the user's documents folder.
    std::string folder;
    // Opens a saved workbook; false when nothing could open it. Empty for
    // QDesktopServices::openUrl.
    std::function<bool(const std::string& file)> open;
};

// A worksheet of the open workbook (WorkSheets(n)).
class Worksheet {
public:
    Worksheet(SpreadsheetApplication* application, int index) : m_application(application), m_index(index) {}
    // Makes it the active sheet (Select).
    void select();
    std::string name() const;
    int index() const { return m_index; }

private:
    SpreadsheetApplication* m_application;
    int m_index;  // 0-based
};

// A rectangle of cells (Range).
class Range {
public:
    Range(SpreadsheetApplication* application, CellRange cells) : m_application(application), m_cells(cells) {}
    // Row / column of its first cell (Row, Column).
    int row() const { return m_cells.first.row; }
    int column() const { return m_cells.first.column; }
    // The same rectangle moved by rows and columns (Offset); throws when
    // it leaves the sheet.
    Range offset(int rows, int columns = 0) const;
    // Value = text or number, into every cell of the rectangle. A text is
    // taken as typed input: one that reads as a number under the format
    // settings (sign, digits, their decimal separator, an exponent)
    // becomes a number cell holding the text's digits; one that reads as
    // a date under their short date becomes a date cell shown as day,
    // month and four-digit year; any other text stays text (an empty text
    // empties the cells).
    void setValue(const std::string& text);
    void setValue(int32_t number);
    // A text written as text, whatever it reads as.
    void setText(const std::string& text);
    // A calendar day (days since 30 December 1899) as a date cell shown
    // with the pattern (the class library's letters, "/" the settings'
    // date separator: "dd/mm/yyyy"). A day the spreadsheet's calendar
    // does not count alike (before 1 March 1900) or a workbook without
    // styles gets the pattern's text instead; the result says which.
    bool setDate(double day, const std::string& pattern);
    const CellRange& cells() const { return m_cells; }

private:
    SpreadsheetApplication* m_application;
    CellRange m_cells;
};

class SpreadsheetApplication {
public:
    explicit SpreadsheetApplication(SpreadsheetDesktop desktop = {});
    ~SpreadsheetApplication();
    SpreadsheetApplication(const SpreadsheetApplication&) = delete;
    SpreadsheetApplication& operator=(const SpreadsheetApplication&) = delete;

    // WorkBooks.Open: a new workbook made from the template (or workbook)
    // file; its first sheet is active. Throws SpreadsheetError.
    void openWorkbook(const std::string& path);
    // WorkSheets(n), n from 1. Throws when there is no such sheet.
    Worksheet worksheets(int n);
    // Range(name) with a defined name, looked up for the active sheet.
    Range range(const std::string& name);
    // Rows(row).Insert on the active sheet.
    void insertRow(int row);
    // Visible = true saves the workbook and opens it with the desktop's
    // spreadsheet application (once); throws SpreadsheetError naming the
    // file when it cannot be written or opened.
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    // Quit: the workbook is discarded (nothing is written).
    void quit();

    // The file the shown workbook was saved as; empty before.
    const std::string& savedFile() const { return m_savedFile; }

    // The workbook and the active sheet (for Worksheet and Range).
    Workbook& workbook();
    int activeSheet() const { return m_activeSheet; }
    void setActiveSheet(int sheet);

private:
    void save();

    SpreadsheetDesktop m_desktop;
    std::unique_ptr<Workbook> m_workbook;
    std::string m_templateName;
    int m_activeSheet = 0;
    bool m_visible = false;
    std::string m_savedFile;
};

// Creates the application object. Tests replace the way it is made; the
// maker may throw, as a missing application would.
std::unique_ptr<SpreadsheetApplication> startSpreadsheetApplication();
using SpreadsheetStarter = std::function<std::unique_ptr<SpreadsheetApplication>()>;
// An empty function restores the usual one.
void setSpreadsheetStarter(SpreadsheetStarter starter);

} // namespace plat
