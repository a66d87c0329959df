#include "platform/print/ReportOutput.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <exception>

#include "platform/core/Errors.h"
#include "platform/core/ReportPdf.h"

namespace plat {

namespace {

// A4 portrait with 15 mm margins, as the clinic's forms are printed.
void setUpPage(QPrinter& printer, const QString& title)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(title);
    printer.setCreator(QStringLiteral("Сонарис"));
}

} // namespace

std::string outputReport(ReportAction action, const QString& title, const std::string& name,
                         const ReportRenderer& render)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Error(OperatorText{"Отчет \"" + title.toStdString() + "\" не может быть показан: приложение не запущено."});

    const std::string folder = reportPdfFolder();
    if (!folder.empty()) {
        const std::string file = newReportPdfFile(folder, name);
        QPrinter printer(QPrinter::HighResolution);
        setUpPage(printer, title);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file));
        bool written = false;
        try {
            render(printer);
            written = printer.printerState() != QPrinter::Error;
        } catch (...) {
            QFile::remove(QString::fromStdString(file));
            throw;
        }
        if (!written) {
            QFile::remove(QString::fromStdString(file));
            throw FileError(OperatorText{"Не удалось записать отчет в файл \"" + file + "\"."});
        }
        return file;
    }

    QPrinter printer(QPrinter::HighResolution);
    setUpPage(printer, title);
    QWidget* owner = QApplication::activeWindow();
    if (action == ReportAction::Print) {
        QPrintDialog dialog(&printer, owner);
        dialog.setWindowTitle(QStringLiteral("Печать: ") + title);
        if (dialog.exec() == QDialog::Accepted) {
            render(printer);
            if (printer.printerState() == QPrinter::Error)
                throw Error(OperatorText{"Не удалось напечатать отчет \"" + title.toStdString() + "\"."});
        }
        return {};
    }
    QPrintPreviewDialog preview(&printer, owner);
    preview.setWindowTitle(QStringLiteral("Предварительный просмотр: ") + title);
    // An error while the pages are drawn must not cross the event loop:
    // it closes the window and is raised once the window is gone.
    std::exception_ptr failure;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) {
        if (failure)
            return;
        try {
            render(*p);
        } catch (...) {
            failure = std::current_exception();
            QMetaObject::invokeMethod(&preview, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
    if (failure)
        std::rethrow_exception(failure);
    return {};
}

} // namespace plat
