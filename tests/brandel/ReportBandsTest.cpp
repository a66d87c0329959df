// The band report components on their own: a word-wrapped field makes
// its band grow, and an output that cannot be opened is reported.
#include <gtest/gtest.h>

#include <QPrinter>

#include "ReportBands.h"
#include "TempFolder.h"
#include "platform/core/Errors.h"

namespace {

QFont arial8()
{
    // 8 points is the size the growth bounds in the first test assume (about 3.3 mm a line).
    QFont font("Arial");
    font.setPointSizeF(8);
    return font;
}

} // namespace

TEST(ReportBands, AWordWrappedFieldMakesItsBandGrowByTheLinesItNeeds)
{
    testsupport::TempFolder folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(folder.file("bands.pdf")));
    // newPage opens the PDF output, as the second test shows by catching its error.
    TQRPrintJob job(&printer);
    job.newPage(QPageSize(QPageSize::A4));

    QObject owner;
    TQuickRep report(&owner, "report", nullptr, arial8(), 10);
    const QString text = "Полиненасыщенные жирные кислоты, % энергии";
    struct Case {
        double width;  // mm
        bool wordWrap;
        bool grows;
    };
    // A wide wrapped field fits on one line, a narrow field without wrapping keeps the band at its
    // height, and only a narrow wrapped field makes it grow.
    for (const Case& c : {Case{120, true, false}, Case{25, false, false}, Case{25, true, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + (c.wordWrap ? " wrapped" : ""));
        // The band is 5.5 mm high; the field's top 0.6 plus height 4.3 fits inside it.
        TQRBand band(&report, "band", TQRBand::Detail, 5.5);
        new TQRLabel(&band, "field", QRectF(1, 0.6, c.width, 4.3), text, arial8(), Qt::AlignLeft, c.wordWrap);
        const double height = band.printHeight(job.canvas());
        if (c.grows) {
            // Three or four lines of 8 points (about 3.3 mm each).
            EXPECT_GT(height, 5.5 + 4);
            EXPECT_LT(height, 5.5 + 12);
        } else {
            EXPECT_EQ(height, 5.5);
        }
    }
    job.finish();
}

TEST(ReportBands, AnOutputThatCannotBeOpenedIsReportedWithItsFile)
{
    testsupport::TempFolder folder;
    // The subfolder is never created, so the file cannot be opened; the Cyrillic path also shows
    // that the message keeps non-ASCII text.
    const std::string file = folder.file("нет такой папки/отчет.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    TQRPrintJob job(&printer);
    try {
        job.newPage(QPageSize(QPageSize::A4));
        // Reached only when newPage does not throw.
        ADD_FAILURE() << "no error";
    } catch (const plat::Error& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
}
