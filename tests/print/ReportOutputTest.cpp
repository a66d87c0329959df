// Where reports go: the PDF folder of SONARIS_REPORT_PDF, or the preview
// and print dialogs (here on the offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <filesystem>

#include "PdfText.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "platform/core/Errors.h"
#include "platform/print/ReportOutput.h"

using namespace plat;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

namespace {

// Draws one line of text on one page.
ReportRenderer textPage(const QString& text, int* calls = nullptr)
{
    return [text, calls](QPrinter& printer) {
        if (calls)
            ++*calls;
        QPainter painter(&printer);
        painter.setFont(QFont("Liberation Sans", 12));
        painter.drawText(QPointF(100, 500), text);
    };
}

// Closes the next modal dialog of the given type once it is shown and
// remembers that it was.
template <class Dialog>
struct DialogCloser {
    bool seen = false;
    QString title;
    DialogCloser()
    {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                seen = true;
                title = dialog->windowTitle();
                dialog->reject();
                timer->deleteLater();
            }
        });
        timer->start(20);
    }
};

} // namespace

TEST(ReportOutput, PreviewAndPrintWriteANewPdfFileIntoTheFolder)
{
    TempFolder temp;
    const std::string folder = temp.file("reports/new"); // made when missing
    ScopedEnv pdf("SONARIS_REPORT_PDF", folder);

    const std::string first = outputReport(ReportAction::Preview, "Отчет", "Test", textPage("Первый отчет"));
    const std::string second = outputReport(ReportAction::Print, "Отчет", "Test", textPage("Второй отчет"));
    EXPECT_EQ(std::filesystem::path(first).parent_path(), folder);
    EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("Test-", 0), 0u) << first;
    EXPECT_NE(first, second);
    EXPECT_NE(testsupport::pdfText(first).find("Первый отчет"), std::string::npos);
    EXPECT_NE(testsupport::pdfText(second).find("Второй отчет"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

TEST(ReportOutput, AnErrorWhileDrawingLeavesNoFile)
{
    TempFolder temp;
    ScopedEnv pdf("SONARIS_REPORT_PDF", temp.path());
    auto failing = [](QPrinter&) { throw Error("Нет данных"); };
    EXPECT_THROW(outputReport(ReportAction::Preview, "Отчет", "Broken", failing), Error);
    EXPECT_THROW(outputReport(ReportAction::Print, "Отчет", "Broken", failing), Error);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 0);
}

TEST(ReportOutput, WithoutThePdfFolderPreviewShowsTheReportInAPreviewWindow)
{
    ScopedEnv pdf("SONARIS_REPORT_PDF", "");
    int calls = 0;
    DialogCloser<QPrintPreviewDialog> closer;
    EXPECT_EQ(outputReport(ReportAction::Preview, "Базовый отчет", "Test", textPage("x", &calls)), "");
    EXPECT_TRUE(closer.seen);
    EXPECT_EQ(closer.title, "Предварительный просмотр: Базовый отчет");
    EXPECT_GE(calls, 1); // the preview drew the pages
}

TEST(ReportOutput, AnErrorWhileThePreviewDrawsClosesItAndComesOutOfTheCall)
{
    ScopedEnv pdf("SONARIS_REPORT_PDF", "");
    auto failing = [](QPrinter&) { throw Error("Нет данных"); };
    try {
        outputReport(ReportAction::Preview, "Отчет", "Test", failing);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Нет данных");
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ReportOutput, WithoutThePdfFolderPrintAsksThePrinterAndACancelPrintsNothing)
{
    ScopedEnv pdf("SONARIS_REPORT_PDF", "");
    int calls = 0;
    DialogCloser<QPrintDialog> closer;
    EXPECT_EQ(outputReport(ReportAction::Print, "Отчет пациента", "Test", textPage("x", &calls)), "");
    EXPECT_TRUE(closer.seen);
    EXPECT_EQ(closer.title, "Печать: Отчет пациента");
    EXPECT_EQ(calls, 0);
}
