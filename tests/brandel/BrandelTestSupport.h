#pragma once
// Helpers of the analysis report's tests: a questionnaire with known
// answers and personal data, the staged plug-in folder, and the text of a
// PDF report page by page.
#include <map>
#include <string>
#include <vector>

#include "TempFolder.h"

class TSNAnkety;

namespace brandeltest {

// Personal data: number 4521, "Петрова Анна Сергеевна", born 15.06.1980,
// surveyed 03.02.2025 at "10:15:00"; fruit, milk, meat, fish, bread and
// oil answered, so every analysis line and food group has a value.
void fillKnownQuestionnaire(TSNAnkety& ankety);

// The staged plug-in folder (build/stage/Brandel).
std::string stagedFolder();

// The text of each page of a PDF file (pdftotext with the page layout);
// fails the test when the file cannot be read.
std::vector<std::string> pdfPages(const std::string& file);

// The PDF files in a folder.
std::vector<std::string> pdfFiles(const std::string& folder);

// Points SONARIS_REPORT_PDF at a fresh folder for the object's lifetime,
// so reports are written there as PDF files.
class ReportPdfFolder {
public:
    ReportPdfFolder();
    ~ReportPdfFolder();
    const std::string& path() const { return m_folder.path(); }
    std::vector<std::string> files() const { return pdfFiles(path()); }

private:
    testsupport::TempFolder m_folder {"sonaris-pdf"};
};

// The lines of a report section's table by the row number that starts
// them: the page's text below the column captions.
std::map<int, std::string> tableRows(const std::string& page);

// Checks a printed section's page: its chart's axis title, the column
// captions, and one table line per work-table row holding the row's
// title, deviation and risk texts.
void expectSectionShowsRows(const std::string& page, const std::vector<std::map<std::string, std::string>>& rows);

// Occurrences of text in page.
int countOf(const std::string& page, const std::string& text);

} // namespace brandeltest
