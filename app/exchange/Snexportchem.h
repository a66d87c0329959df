#pragma once
// The writer of the Excel export: one row per questionnaire in a workbook
// made from the template "Expansions/CmnRpt.xltx" with named cells. Every
// named cell but "BaseName" stands in the row of "N", the first data row;
// each further questionnaire is written one row lower, into a row inserted
// below the ones written so far, so that whatever stands below them moves
// down.
#include <memory>
#include <optional>
#include <string>

#include "platform/xlsx/Spreadsheet.h"

struct REPORT_EXPORT;

class TSNExportChem {
public:
    TSNExportChem();
    // A workbook neither shown nor quit is discarded.
    ~TSNExportChem();
    TSNExportChem(const TSNExportChem&) = delete;
    TSNExportChem& operator=(const TSNExportChem&) = delete;

    // The full path of the open database, written into "BaseName" by Open.
    void setBaseName(const std::string& name);
    // Starts the spreadsheet application, opens the template under the base
    // folder (ending in "/") and writes "BaseName"; false, after an error
    // box, when the application or the workbook is not ready.
    bool Open(const std::string& baseFolder);
    // What a row holds: the whole record; the questionnaire's own data
    // without the figures (left empty, never written as zeros, when they
    // could not be computed); the running number alone (a questionnaire
    // that could not be read).
    enum class Row { Whole, WithoutFigures, Unread };
    // Inserts a row and writes one questionnaire's record.
    void AddRow(const REPORT_EXPORT& record, Row content = Row::Whole);
    // Makes the workbook visible: it is saved as a new file and opened in
    // the desktop's spreadsheet application.
    void Show();
    // Discards the workbook and releases the application.
    void Quit();

    // Rows written since Open.
    int rowCount() const { return m_nRow; }

private:
    int m_nRow = 0;
    std::string m_strBaseName;
    std::unique_ptr<plat::SpreadsheetApplication> m_Excel;
    std::optional<plat::Worksheet> m_Sheet;
};
