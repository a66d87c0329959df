// Report output into PDF files: the folder SONARIS_REPORT_PDF names and a
// new, unique file in it for each report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>

#include "ScopedEnv.h"
#include "ScopedPlatform.h"
#include "TempFolder.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/core/ReportPdf.h"

namespace fs = std::filesystem;

using testsupport::ScopedEnv;

TEST(ReportPdf, TheFolderIsWhatTheVariableNames)
{
    {
        ScopedEnv unset("SONARIS_REPORT_PDF");
        EXPECT_EQ(plat::reportPdfFolder(), "");
    }
    {
        ScopedEnv empty("SONARIS_REPORT_PDF", "");
        EXPECT_EQ(plat::reportPdfFolder(), "");
    }
    ScopedEnv set("SONARIS_REPORT_PDF", "/tmp/отчеты PDF");
    EXPECT_EQ(plat::reportPdfFolder(), "/tmp/отчеты PDF");
}

TEST(ReportPdf, EachReportGetsANewFileNamedByTheClock)
{
    testsupport::TempFolder folder;
    testsupport::ScopedClock clock(plat::composeDateTime(plat::encodeDate(2025, 2, 3), plat::encodeTime(9, 5, 7, 42)));
    const std::string stem = folder.path() + "/Анализ результатов-20250203-090507-042";
    // The same instant three times: the later ones are numbered; each file
    // exists (empty) as soon as its name is handed out.
    for (const char* suffix : {"", "-2", "-3"}) {
        const std::string file = plat::newReportPdfFile(folder.path(), "Анализ результатов");
        EXPECT_EQ(file, stem + suffix + ".pdf");
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(fs::file_size(file), 0u);
    }
}

TEST(ReportPdf, AMissingFolderIsMadeAndOneThatCannotBeIsReported)
{
    testsupport::TempFolder folder;
    const std::string nested = folder.path() + "/a/b";
    EXPECT_TRUE(fs::is_regular_file(plat::newReportPdfFile(nested, "r")));

    // A folder that cannot be made: its parent is a file.
    const std::string file = folder.path() + "/файл";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    try {
        plat::newReportPdfFile(file + "/pdf", "r");
        ADD_FAILURE() << "no error";
    } catch (const plat::FileError& e) {
        EXPECT_NE(std::string(e.what()).find(file + "/pdf"), std::string::npos) << e.what();
    }
}
