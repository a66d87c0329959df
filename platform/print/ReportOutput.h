#pragma once
// Where a laid-out report goes. On screen: a modal print preview, from
// which the user prints it or saves it as a PDF; to the printer: the print
// dialog, then the pages. When the environment variable SONARIS_REPORT_PDF
// names a folder (tests, machines without a display or printer), preview
// and print both write the report there as a new PDF file instead
// (platform/core/ReportPdf.h names it).
#include <functional>
#include <string>

class QPrinter;
class QString;
class QWidget;

namespace plat {

enum class ReportAction { Preview, Print };

// Draws the report on the printer's pages (QPainter on the printer, newPage
// between pages). Called once for the PDF file or the printer, and again
// whenever the preview needs the pages.
using ReportRenderer = std::function<void(QPrinter& printer)>;

// Asks where and how to print (the print dialog, owned by owner and
// captioned with title) and sets the printer up accordingly; false when
// the user cancels.
using PrintDialogResponder = std::function<bool(QPrinter& printer, QWidget* owner, const QString& title)>;

// Replaces the print dialog of outputReport (tests answer it without a
// window); an empty responder brings the real dialog back.
void setPrintDialogResponder(PrintDialogResponder responder);

// Shows, prints or writes the report. The preview is worked from the
// keyboard as well: Tab reaches every button of its tool bar (Space or
// Enter presses it), Ctrl+P prints (through the print dialog, then the
// preview closes) and Escape closes it. title: the preview window's caption
// and the document's title; name: the stem of the PDF file. Returns the
// PDF file written, or "" on screen or printer (also when the user closes
// the print dialog without printing). An error of render, also one raised
// while the preview draws its pages, comes out of the call (the preview
// is closed first); a PDF file it left unfinished is removed. Needs a
// running QApplication; throws Error when there is none, FileError when
// the PDF cannot be written.
std::string outputReport(ReportAction action, const QString& title, const std::string& name,
                         const ReportRenderer& render);

} // namespace plat
