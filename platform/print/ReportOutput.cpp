/*
 * Sends a report renderer to one of three places: a new PDF file when reportPdfFolder names a
 * folder, otherwise the printer chosen in the print dialog, otherwise a maximised modal print
 * preview. Every printer is set up the same way first. An installed responder replaces the print
 * dialog both for direct printing and for the preview's print button. An error from the renderer
 * always leaves outputReport as an exception; in the preview it is caught inside the paint
 * handler, kept, and rethrown after exec returns.
 */
#include "platform/print/ReportOutput.h"

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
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

PrintDialogResponder& printDialogResponder()
{
    // One responder for the whole program, empty until setPrintDialogResponder fills it; an empty
    // std::function tests false, so askPrinter then falls back to the real dialog.
    static PrintDialogResponder responder;
    return responder;
}

bool askPrinter(QPrinter& printer, QWidget* owner, const QString& title)
{
    if (const PrintDialogResponder& responder = printDialogResponder())
        return responder(printer, owner, title);
    QPrintDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("Печать: ") + title);
    return dialog.exec() == QDialog::Accepted;
}

// The preview's tool bar from the keyboard: every button takes the focus
// from Tab, and its print button (the last one) prints through askPrinter
// on Ctrl+P as well.
void makePreviewKeyboardReady(QPrintPreviewDialog& preview, QPrinter& printer, const QString& title)
{
    auto* bar = preview.findChild<QToolBar*>();
    auto* pages = preview.findChild<QPrintPreviewWidget*>();
    // Without the expected tool bar, preview widget or actions, the preview keeps its own keyboard
    // behaviour.
    if (!bar || !pages || bar->actions().isEmpty())
        return;
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::TabFocus);
    QAction* print = bar->actions().constLast();
    // Dropping the preview's own connections to the print action keeps its built-in print handling
    // from running alongside the handler connected below.
    QObject::disconnect(print, &QAction::triggered, &preview, nullptr);
    QObject::connect(print, &QAction::triggered, &preview, [&preview, &printer, pages, title] {
        if (!askPrinter(printer, &preview, title))
            return;
        // Prints the preview's pages on the printer the dialog has just set up, then closes the
        // preview, which makes exec in outputReport return.
        pages->print();
        preview.accept();
    });
    print->setShortcut(QKeySequence::Print);
    print->setShortcutContext(Qt::WindowShortcut);
    print->setToolTip(print->text() + QStringLiteral(" (") + print->shortcut().toString(QKeySequence::NativeText) +
                      QLatin1Char(')'));
}

} // namespace

void setPrintDialogResponder(PrintDialogResponder responder)
{
    printDialogResponder() = std::move(responder);
}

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
            // render can finish without throwing while the printer has failed; the printer's state
            // tells the two cases apart.
            written = printer.printerState() != QPrinter::Error;
        } catch (...) {
            // A partly written file is removed before the error goes on, so the folder only
            // receives finished reports.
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
        // Nothing is rendered when the user cancels the dialog; the empty result is then the same
        // as after printing.
        if (askPrinter(printer, owner, title)) {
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
        // The preview may ask for its pages more than once; after one failure, those requests draw
        // nothing until the queued reject closes the window.
        if (failure)
            return;
        try {
            render(*p);
        } catch (...) {
            failure = std::current_exception();
            // Queued, so the dialog closes from the event loop after this paint request has
            // returned, not in the middle of the preview's drawing.
            QMetaObject::invokeMethod(&preview, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    makePreviewKeyboardReady(preview, printer, title);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
    if (failure)
        std::rethrow_exception(failure);
    return {};
}

} // namespace plat
