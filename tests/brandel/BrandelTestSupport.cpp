/*
 * Builds the analysis report's test inputs and checks its printed output. fillKnownQuestionnaire
 * fills a questionnaire through its personal data and testsupport::setAnswers. ReportPdfFolder
 * redirects report output through the SONARIS_REPORT_PDF environment variable. To check a printed
 * PDF, pdfPages runs pdftotext once and splits its text at form feeds; tableRows cuts a page below
 * the column captions into lines keyed by their leading number; expectSectionShowsRows matches
 * those lines against the work-table rows. The environment variables are the state these helpers
 * share with the code under test.
 */
#include "BrandelTestSupport.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

#include "PluginFolder.h"
#include "Snankety.h"
#include "platform/core/Convert.h"

namespace brandeltest {

void fillKnownQuestionnaire(TSNAnkety& ankety)
{
    ISNPersonalData* person = ankety.getPersonalData();
    person->setNum("4521");
    person->setFIO("Петрова Анна Сергеевна");
    person->setBirthDate("15.06.1980");
    person->setDateOpr("03.02.2025");
    person->setTimeOpr("10:15:00");
    // Food numbers of the shared list: 14-33 fruit and vegetables, 43-53
    // meat, 54-55 fish, 56-63 milk products.
    testsupport::setAnswers(ankety, {
                                        {1, 150, 6},   // bread, daily
                                        {5, 200, 4},
                                        {14, 150, 5},  // fruit and vegetables
                                        {20, 100, 4},
                                        {30, 200, 3},
                                        {43, 250, 2},  // meat, 42 times a year
                                        {54, 150, 3},  // fish
                                        {56, 200, 6},  // milk
                                        {60, 100, 4},
                                        {66, 20, 7},
                                        {70, 30, 5},
                                    });
}

std::string stagedFolder()
{
    // Without SONARIS_STAGE the folder is relative to the current folder, giving "./Brandel".
    const char* stage = std::getenv("SONARIS_STAGE");
    return std::string(stage ? stage : ".") + "/Brandel";
}

std::vector<std::string> pdfPages(const std::string& file)
{
    QProcess process;
    // -layout keeps each table row on one text line, which tableRows relies on to key a row by its
    // leading number; "-" sends the text to standard output.
    process.start("pdftotext", {"-layout", "-enc", "UTF-8", QString::fromStdString(file), "-"});
    std::vector<std::string> pages;
    // A 60-second timeout, a crash or a non-zero exit records a non-fatal failure and returns no
    // pages, so the caller gets an empty vector and the test goes on.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << file << ": " << process.readAllStandardError().toStdString();
        return pages;
    }
    const std::string text = process.readAllStandardOutput().toStdString();
    size_t start = 0;
    // pdftotext ends each page with a form feed, so each piece before a feed is one page: "A\fB\f"
    // gives {"A", "B"}, and any text after the last feed is dropped.
    for (size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    return pages;
}

std::vector<std::string> pdfFiles(const std::string& folder)
{
    std::vector<std::string> files;
    // The error_code overload makes a missing folder yield an empty list instead of throwing.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".pdf")
            files.push_back(entry.path().string());
    // Directory order is unspecified, so the names are sorted to give the tests a stable order.
    std::sort(files.begin(), files.end());
    return files;
}

// m_folder is built before this body runs, so its path exists when the variable is set; the 1
// overwrites any value already there.
ReportPdfFolder::ReportPdfFolder()
{
    ::setenv("SONARIS_REPORT_PDF", m_folder.path().c_str(), 1);
}

// The variable is removed altogether, so a value it had before the object was made is not there
// afterwards.
ReportPdfFolder::~ReportPdfFolder()
{
    ::unsetenv("SONARIS_REPORT_PDF");
}

std::map<int, std::string> tableRows(const std::string& page)
{
    std::map<int, std::string> rows;
    // The search starts at the last column caption; the first getline below consumes the rest of
    // that caption line. A page without the caption gives an empty map.
    const size_t captions = page.find("Избытка");
    if (captions == std::string::npos)
        return rows;
    std::istringstream in(page.substr(captions));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        int32_t index = 0;
        std::string text = plat::trim(line);
        // Only lines whose first word tryStrToInt accepts are kept, keyed by that number; a later
        // line with the same number replaces the earlier one.
        if (plat::tryStrToInt(text.substr(0, text.find(' ')), index))
            rows[index] = text;
    }
    return rows;
}

void expectSectionShowsRows(const std::string& page, const std::vector<std::map<std::string, std::string>>& rows)
{
    // Each caption must appear exactly once on the page.
    for (const char* caption :
         {"Диетический фактор", "% адекватности*", "Риск", "Недостатка", "Избытка", "отклонение от адекватного в %"})
        EXPECT_EQ(countOf(page, caption), 1) << caption;
    const std::map<int, std::string> lines = tableRows(page);
    // With equal counts, a row number missing from the page makes lines.at throw, which also fails
    // the test.
    ASSERT_EQ(lines.size(), rows.size());
    for (const auto& row : rows) {
        const std::string& line = lines.at(plat::strToInt(row.at("R_INDEX")));
        // The value is trimmed so that its padding does not have to match the printed spacing.
        for (const std::string& text :
             {row.at("R_TITLE"), plat::trim(row.at("R_VALUE")), row.at("R_RISK_NED"), row.at("R_RISK_IZB")})
            EXPECT_NE(line.find(text), std::string::npos) << text << " in " << line;
    }
}

int countOf(const std::string& page, const std::string& text)
{
    int n = 0;
    // Each search resumes after the previous match, so matches never overlap: "aaa" holds "aa"
    // once.
    for (size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + text.size()))
        ++n;
    return n;
}

} // namespace brandeltest
