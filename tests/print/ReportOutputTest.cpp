// Where reports go: the PDF folder of SONARIS_REPORT_PDF, or the preview
// and print dialogs (here on the offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <set>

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
    // The lambda copies the text and the counter pointer, so the pointer must outlive the
    // renderer. The counter is raised on every call, which lets a test tell whether the preview or
    // a print ever ran the drawing.
    return [text, calls](QPrinter& printer) {
        if (calls)
            ++*calls;
        // The painter begins on the printer and ends when the lambda returns, finishing the single
        // page. The drawn text is what the tests later look for in the written PDF.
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
        // The timer is parented to qApp and polls every 20 ms. A modal dialog runs its own nested
        // event loop, so the timer still fires while outputReport is blocked inside the dialog.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                seen = true;
                title = dialog->windowTitle();
                // Rejecting ends the dialog as a cancel, so the call under test returns as if the
                // user had closed it.
                dialog->reject();
                // Uses deleteLater rather than delete because this code runs inside the timer's
                // own timeout slot. The timer stops only once a matching dialog has been seen.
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
    // The folder is two levels under the temporary folder and does not exist yet, so the call must
    // create it.
    const std::string folder = temp.file("reports/new"); // made when missing
    ScopedEnv pdf("SONARIS_REPORT_PDF", folder);

    // With the folder set, Preview and Print both write a PDF there and return its path instead of
    // opening a dialog.
    const std::string first = outputReport(ReportAction::Preview, "Отчет", "Test", textPage("Первый отчет"));
    const std::string second = outputReport(ReportAction::Print, "Отчет", "Test", textPage("Второй отчет"));
    EXPECT_EQ(std::filesystem::path(first).parent_path(), folder);
    // rfind with position 0 is a starts-with test: the file name must begin with the third
    // argument and a dash, for example "Test-…".
    EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("Test-", 0), 0u) << first;
    // The two reports need different names, otherwise the second would overwrite the first.
    EXPECT_NE(first, second);
    EXPECT_NE(testsupport::pdfText(first).find("Первый отчет"), std::string::npos);
    EXPECT_NE(testsupport::pdfText(second).find("Второй отчет"), std::string::npos);
    // Exactly two entries: besides the two reports, the folder holds no extra or temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

TEST(ReportOutput, AnErrorWhileDrawingLeavesNoFile)
{
    TempFolder temp;
    ScopedEnv pdf("SONARIS_REPORT_PDF", temp.path());
    auto failing = [](QPrinter&) { throw Error("Нет данных"); };
    EXPECT_THROW(outputReport(ReportAction::Preview, "Отчет", "Broken", failing), Error);
    EXPECT_THROW(outputReport(ReportAction::Print, "Отчет", "Broken", failing), Error);
    // Zero entries: a file begun before the renderer threw must not remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 0);
}

TEST(ReportOutput, WithoutThePdfFolderPreviewShowsTheReportInAPreviewWindow)
{
    ScopedEnv pdf("SONARIS_REPORT_PDF", "");
    int calls = 0;
    // The closer is created before the call because the call blocks inside the dialog's exec until
    // the closer rejects it.
    DialogCloser<QPrintPreviewDialog> closer;
    EXPECT_EQ(outputReport(ReportAction::Preview, "Базовый отчет", "Test", textPage("x", &calls)), "");
    EXPECT_TRUE(closer.seen);
    EXPECT_EQ(closer.title, "Предварительный просмотр: Базовый отчет");
    // Checked as at least one because the preview may draw the pages more than once.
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
    // The failed preview must not leave a modal window behind.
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
    // A cancelled print dialog means the renderer is never run.
    EXPECT_EQ(calls, 0);
}

// ---- The preview from the keyboard ----

namespace {

// Two pages, each saying which it is.
void twoPages(QPrinter& printer)
{
    QPainter painter(&printer);
    painter.setFont(QFont("Liberation Sans", 12));
    painter.drawText(QPointF(100, 500), QStringLiteral("Страница один"));
    // newPage ends page one and starts page two on the same painter, so one renderer call yields
    // both pages.
    printer.newPage();
    painter.drawText(QPointF(100, 500), QStringLiteral("Страница два"));
}

// The print dialog answered without a window: printing goes into a PDF
// file (or the dialog is cancelled); each question is remembered.
class AnsweredPrintDialog {
public:
    // The responder stands in for the real print dialog. Because the lambda captures this, the
    // object must stay where it is while installed. The destructor installs an empty responder.
    explicit AnsweredPrintDialog(bool accept) : m_accept(accept)
    {
        setPrintDialogResponder([this](QPrinter& printer, QWidget* owner, const QString& title) {
            ++asked;
            this->owner = owner;
            this->title = title;
            // Routing the print to a PDF file in the temp folder lets the test read back what was
            // printed.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            // The returned flag is the dialog's answer: true prints, false cancels.
            return m_accept;
        });
    }
    ~AnsweredPrintDialog() { setPrintDialogResponder({}); }

    // temp is declared before pdf on purpose. Members are initialised in declaration order, and
    // pdf's initialiser calls temp.file.
    TempFolder temp;
    const std::string pdf = temp.file("printed.pdf");
    int asked = 0;
    QWidget* owner = nullptr;
    QString title;

private:
    bool m_accept;
};

// Runs the steps on the preview once it is shown; closes it afterwards if
// the steps left it open, and remembers whether they did.
struct PreviewSteps {
    bool ran = false;
    bool leftOpen = false;
    explicit PreviewSteps(std::function<void(QPrintPreviewDialog&)> steps)
    {
        auto* timer = new QTimer(qApp);
        // Steps are captured by value, so the caller's function object may go out of scope. The
        // timer polls until a preview is the active modal widget.
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, steps] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->deleteLater();
            ran = true;
            // On the offscreen platform the preview must be made the active window before key
            // clicks reach its focus widget. If it never becomes active, the test fails and the
            // preview is closed so the call can return.
            QApplication::setActiveWindow(dialog);
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog)) {
                ADD_FAILURE() << "the preview did not become active";
                dialog->reject();
                return;
            }
            steps(*dialog);
            // Steps that left the preview open are recorded, and the preview is rejected so
            // outputReport can return.
            if (dialog->isVisible()) {
                leftOpen = true;
                dialog->reject();
            }
        });
        timer->start(20);
    }
};

QWidget* focused()
{
    return QApplication::focusWidget();
}

// The preview's tool buttons a test may press: all but page setup and
// print, the last two, which open dialogs.
std::vector<QToolButton*> plainToolButtons(QPrintPreviewDialog& dialog)
{
    // Only the first QToolBar found is used, and it must exist.
    std::vector<QToolButton*> buttons;
    auto* bar = dialog.findChild<QToolBar*>();
    const QList<QAction*> actions = bar->actions();
    // The condition i + 2 < size leaves out the last two actions. Actions without a QToolButton,
    // such as separators, give a null cast and are skipped.
    for (int i = 0; i + 2 < actions.size(); ++i)
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(actions[i])))
            buttons.push_back(button);
    return buttons;
}

} // namespace

TEST(ReportPreviewKeyboard, TabReachesEveryToolButtonAndSpaceOrEnterPressesIt)
{
    ScopedEnv pdf("SONARIS_REPORT_PDF", "");
    AnsweredPrintDialog printDialog(true);
    int reached = 0;
    int pressed = 0;
    PreviewSteps steps([&](QPrintPreviewDialog& dialog) {
        auto* bar = dialog.findChild<QToolBar*>();
        ASSERT_NE(bar, nullptr);
        std::set<QWidget*> visited;
        // Eighty Tab presses are taken to be enough to cycle through every focusable widget. Each
        // widget that receives focus is collected in the set.
        for (int i = 0; i < 80; ++i) {
            // Keys go to the current focus widget, or to the dialog when nothing has focus yet.
            QTest::keyClick(focused() ? focused() : &dialog, Qt::Key_Tab);
            visited.insert(focused());
        }
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            // Only visible, enabled buttons that carry an action are counted.
            if (!button->isVisible() || !button->isEnabled() || !button->defaultAction())
                continue;
            EXPECT_TRUE(visited.count(button)) << button->defaultAction()->text().toStdString();
            ++reached;
        }
        // Each plain button pressed from the keyboard does what a click does.
        int n = 0;
        for (QToolButton* button : plainToolButtons(dialog)) {
            if (!button->isEnabled())
                continue;
            // Alternates the keys by press count: n = 0 uses Space, n = 1 uses Return, n = 2 uses
            // Space again.
            const Qt::Key key = n++ % 2 ? Qt::Key_Return : Qt::Key_Space;
            SCOPED_TRACE(button->defaultAction()->text().toStdString() + (key == Qt::Key_Space ? ", Space" : ", Enter"));
            button->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(focused(), button);
            QSignalSpy triggered(button->defaultAction(), &QAction::triggered);
            QTest::keyClick(button, key);
            EXPECT_EQ(triggered.count(), 1);
            // None of the plain buttons may close the preview.
            EXPECT_TRUE(dialog.isVisible());
            ++pressed;
        }
    });
    EXPECT_EQ(outputReport(ReportAction::Preview, "Отчет", "Test", twoPages), "");
    EXPECT_TRUE(steps.ran);
    // The steps never close the preview themselves, so PreviewSteps must have closed it.
    EXPECT_TRUE(steps.leftOpen);
    EXPECT_GE(reached, 10) << "fit, zoom, orientation, pages, view and print buttons";
    EXPECT_GE(pressed, 8);
    // The print button is left out, so pressing the others must never reach the print dialog.
    EXPECT_EQ(printDialog.asked, 0);
}

TEST(ReportPreviewKeyboard, TheNextPageButtonFromTheKeyboardTurnsThePage)
{
    ScopedEnv pdf("SONARIS_REPORT_PDF", "");
    PreviewSteps steps([&](QPrintPreviewDialog& dialog) {
        auto* pages = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_EQ(pages->pageCount(), 2);
        ASSERT_EQ(pages->currentPage(), 1);
        // The buttons that change the page: the one that moves on is the
        // one after which the current page is 2.
        int turned = 0;
        for (QToolButton* button : plainToolButtons(dialog)) {
            // Only buttons pressed while on page 1 can show a turn. The page is reset to 1 after
            // every press.
            if (!button->isEnabled() || pages->currentPage() != 1)
                continue;
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
            if (pages->currentPage() == 2)
                ++turned;
            // Pending events from the press are processed before the page is set back.
            QCoreApplication::processEvents();
            pages->setCurrentPage(1);
        }
        EXPECT_EQ(turned, 2) << "next page and last page";
    });
    outputReport(ReportAction::Preview, "Отчет", "Test", twoPages);
    EXPECT_TRUE(steps.ran);
}

TEST(ReportPreviewKeyboard, CtrlPPrintsEveryPageThroughThePrintDialogAndClosesThePreview)
{
    ScopedEnv pdf("SONARIS_REPORT_PDF", "");
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "printed" : "print dialog cancelled");
        // A fresh responder is installed for each pass, so the asked count and the PDF path start
        // anew.
        AnsweredPrintDialog printDialog(accept);
        QWidget* shown = nullptr;
        PreviewSteps steps([&](QPrintPreviewDialog& dialog) {
            shown = &dialog;
            QTest::keyClick(focused() ? focused() : &dialog, Qt::Key_P, Qt::ControlModifier);
            // An accepted print closes the preview; a cancelled one leaves it open.
            EXPECT_EQ(dialog.isVisible(), !accept);
        });
        EXPECT_EQ(outputReport(ReportAction::Preview, "Базовый отчет", "Test", twoPages), "");
        ASSERT_TRUE(steps.ran);
        EXPECT_EQ(steps.leftOpen, !accept);
        EXPECT_EQ(printDialog.asked, 1);
        // The print dialog must be owned by the preview it was started from.
        EXPECT_EQ(printDialog.owner, shown);
        // The responder receives the bare report title. The "Печать: " prefix seen in the plain
        // print dialog is not part of it.
        EXPECT_EQ(printDialog.title, "Базовый отчет");
        if (accept) {
            const std::string text = testsupport::pdfText(printDialog.pdf);
            EXPECT_NE(text.find("Страница один"), std::string::npos) << text;
            EXPECT_NE(text.find("Страница два"), std::string::npos) << text;
        } else {
            // A cancel writes nothing.
            EXPECT_FALSE(std::filesystem::exists(printDialog.pdf));
        }
    }
}

TEST(ReportPreviewKeyboard, EscapeClosesThePreviewWhereverTheFocusIs)
{
    ScopedEnv pdf("SONARIS_REPORT_PDF", "");
    const struct {
        const char* name;
        std::function<QWidget*(QPrintPreviewDialog&)> place;
    } places[] = {
        {"pages", [](QPrintPreviewDialog& d) -> QWidget* { return d.findChild<QPrintPreviewWidget*>(); }},
        {"zoom box", [](QPrintPreviewDialog& d) -> QWidget* { return d.findChild<QComboBox*>(); }},
        {"page number", [](QPrintPreviewDialog& d) -> QWidget* {
             // The page number field is the line edit that does not belong to a combo box; the
             // zoom box's own editor has the combo as its parent.
             for (QLineEdit* edit : d.findChildren<QLineEdit*>())
                 if (!qobject_cast<QComboBox*>(edit->parentWidget()))
                     return edit;
             return nullptr;
         }},
        {"a tool button", [](QPrintPreviewDialog& d) -> QWidget* { return plainToolButtons(d).front(); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        PreviewSteps steps([&](QPrintPreviewDialog& dialog) {
            QWidget* target = place.place(dialog);
            ASSERT_NE(target, nullptr);
            target->setFocus(Qt::TabFocusReason);
            // Focus may land on a child of the target, such as the zoom box's editor, which is why
            // an ancestor also counts.
            ASSERT_TRUE(target->hasFocus() || target->isAncestorOf(focused()));
            QTest::keyClick(focused(), Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible());
        });
        outputReport(ReportAction::Preview, "Отчет", "Test", twoPages);
        EXPECT_TRUE(steps.ran);
        // Escape must have closed the preview, so PreviewSteps had nothing left to close.
        EXPECT_FALSE(steps.leftOpen);
    }
}
