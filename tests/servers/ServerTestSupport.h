#pragma once
// Helpers of the report-server tests: the real servers registered through
// the staged regsvr32 into the test's temporary registry, and a PDF folder.
#include <QProcess>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PdfText.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "TempRegistry.h"
#include "platform/com/Com.h"

namespace servertest {

inline std::string stage()
{
    const char* s = std::getenv("SONARIS_STAGE");
    return s ? s : "";
}

// regsvr32 [/u] /s <library> run from the library's folder, as the stage
// script and the plug-in's installer run it; its exit code.
inline int regsvr32(const std::string& folder, const std::string& library, bool unregister = false)
{
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(stage() + "/" + folder));
    QStringList args;
    if (unregister)
        args << "/u";
    args << "/s" << QString::fromStdString(library);
    p.start(QString::fromStdString(stage() + "/regsvr32"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// A temporary registry, COM on this thread and an empty PDF folder named
// by SONARIS_REPORT_PDF.
struct ServerScope {
    testsupport::TempRegistry registry;
    testsupport::TempFolder pdf {"sonaris-pdf"};
    testsupport::ScopedEnv env {"SONARIS_REPORT_PDF", pdf.path()};
    ServerScope() { plat::CoInitialize(nullptr); }
    ~ServerScope() { plat::CoUninitialize(); }

    // The full name of the one PDF file written since the last call
    // ("" when there is none or more than one), which must be named
    // "<stem>-....pdf".
    std::string nextPdf(const std::string& stem)
    {
        std::vector<std::string> fresh;
        for (const auto& e : std::filesystem::directory_iterator(pdf.path()))
            if (e.path().extension() == ".pdf" && !m_seen.count(e.path().string()))
                fresh.push_back(e.path().string());
        for (const std::string& f : fresh)
            m_seen.insert(f);
        if (fresh.size() != 1)
            return {};
        const std::string name = std::filesystem::path(fresh[0]).filename().string();
        return name.rfind(stem + "-", 0) == 0 ? fresh[0] : std::string();
    }

    // The text of that file with its blanks collapsed (PdfText.h); a test
    // failure when there is no such file.
    std::string nextPdfText(const std::string& stem)
    {
        const std::string file = nextPdf(stem);
        EXPECT_FALSE(file.empty()) << "no new " << stem << "-*.pdf";
        return file.empty() ? std::string() : testsupport::collapseBlanks(testsupport::pdfText(file));
    }

private:
    std::set<std::string> m_seen;
};

} // namespace servertest
