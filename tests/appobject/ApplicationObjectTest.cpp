// The program's application object: an error leaving an event handler is
// shown by the error box and the message loop goes on; Qt's standard
// buttons speak Russian.
#include <memory>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "Application.h"
#include "HelpForm.h"
#include "Main.h"
#include "ScriptedMessageBoxes.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"

namespace {

// Fixture that shares one VelmarApplication across the suite. It is created once in SetUpTestSuite
// and dropped in TearDownTestSuite, because Qt allows only one application object per process.
class ApplicationObject : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The platform must be set before the application object is built, because Qt picks its
        // platform plugin at construction. With "offscreen" the windows can be shown, exposed and
        // activated without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because Qt's application object keeps referring to argc and argv for as long as
        // it lives.
        static int argc = 1;
        static char name[] = "appobject_tests";
        static char* argv[] = {name, nullptr};
        s_app = std::make_unique<VelmarApplication>(argc, argv);
        // Every error box in these tests is expected to carry this title as its caption.
        plat::setApplicationTitle("Сонарис");
    }
    static void TearDownTestSuite() { s_app.reset(); }

    static std::unique_ptr<VelmarApplication> s_app;
};

std::unique_ptr<VelmarApplication> ApplicationObject::s_app;

// Only the first click throws. The second click then shows whether the button still reaches its
// handler after the error was caught.
TEST_F(ApplicationObject, AnErrorInAClickHandlerIsShownAndTheWindowGoesOnWorking)
{
    // Collects each message box raised while it lives, so the test can read its text, caption and
    // flags.
    testsupport::ScriptedMessageBoxes boxes;
    QPushButton button(QStringLiteral("Сохранить"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        if (clicks == 1)
            throw plat::Error("Таблица anketa: файл заблокирован другой программой", "anketa.dbf: locked");
    });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    QTest::mouseClick(&button, Qt::LeftButton);
    // Exactly one box: the application object caught the error leaving the handler and reported it
    // once.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The box shows the error's first text. The second text ("anketa.dbf: locked") is not what the
    // user sees.
    EXPECT_EQ(boxes.boxes()[0].text, "Таблица anketa: файл заблокирован другой программой");
    EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONSTOP);

    // The button is usable again: the next click reaches its handler.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    // Still one box, so the second click raised nothing.
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The error comes from a timer callback rather than a widget handler, inside the loop started by
// exec below.
TEST_F(ApplicationObject, TheMessageLoopGoesOnAfterAnError)
{
    testsupport::ScriptedMessageBoxes boxes;
    bool later = false;
    // Fires first. strToInt throws on text that is not a whole number, and its message is the
    // expected box text.
    QTimer::singleShot(0, [] { plat::strToInt("abc"); });
    // Runs only if the loop survived the error at 0 ms, and it ends the loop with 0.
    QTimer::singleShot(10, [&] {
        later = true;
        QCoreApplication::quit();
    });
    // Watchdog: if the loop hangs, exec answers 1 instead of 0 and the test fails rather than
    // blocking.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(later);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "«abc» не является целым числом.");
}

TEST_F(ApplicationObject, ItsWindowsFollowTheKeyboardConventions)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(QStringLiteral("Иванов"), &window);
    auto* weight = new QLineEdit(QStringLiteral("72"), &window);
    auto* button = new QPushButton(QStringLiteral("Дальше >>"), &window);
    layout->addWidget(first);
    layout->addWidget(weight);
    layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Focus goes through the first edit and then the weight edit. The expected "80", rather than
    // "7280", means the weight text was selected on taking focus, so the typing replaced it.
    first->setFocus();
    weight->setFocus();
    QTest::keyClicks(weight, QStringLiteral("80"));
    EXPECT_EQ(weight->text(), QStringLiteral("80"));

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    button->setFocus();
    // Return on the focused button must click it once.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ApplicationObject, ADialogJustShownSelectsItsFirstEditButComingBackLeavesTheCursor)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* folder = new QLineEdit(QStringLiteral("Exchange/In/"), &dialog);
    layout->addWidget(folder);
    folder->setFocus();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(folder->hasFocus());
    // On the dialog's first showing, the whole text of its focused edit is selected.
    EXPECT_EQ(folder->selectedText(), folder->text());

    // The operator places the cursor, another window takes over and goes.
    QTest::mouseClick(folder, Qt::LeftButton, Qt::NoModifier, QPoint(folder->width() - 2, folder->height() / 2));
    // Puts the cursor at the end without selecting, so the later checks start with no selection.
    folder->end(false);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.hide();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Coming back from another window keeps the cursor and selects nothing, so the typing below
    // appends to the text.
    EXPECT_FALSE(folder->hasSelectedText());
    QTest::keyClicks(folder, QStringLiteral("2026/"));
    EXPECT_EQ(folder->text(), QStringLiteral("Exchange/In/2026/"));

    // Shown again later: selected again.
    dialog.hide();
    // Hiding and showing again counts as a fresh showing, so the text is selected again.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(folder->selectedText(), folder->text());
}

TEST_F(ApplicationObject, StandardButtonsReadInRussian)
{
    // Answers true only when the translations were installed into this application object.
    ASSERT_TRUE(installRussianTranslations(*s_app));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Сонарис"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The '&' mnemonic marker is removed before comparing, because a translated text may carry it.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
}

} // namespace

namespace {

TEST_F(ApplicationObject, ClosingTheMainWindowEndsTheProgramAlsoWithTheHelpWindowOpen)
{
    testsupport::ScriptedMessageBoxes boxes;
    // FormCreate runs before show, as the program runs them.
    TMainForm form;
    form.FormCreate();
    form.show();
    // After this call the help window must exist and be visible, as asserted below.
    form.N8Click();
    ASSERT_NE(form.m_pHelp, nullptr);
    ASSERT_TRUE(form.m_pHelp->isVisible());
    // Queued so that the exit runs inside the loop started by exec.
    QTimer::singleShot(0, [&] { form.MenuExitClick(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    // 0 means closing the main window ended the loop even with the help window still open; the
    // watchdog would give 1.
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the message loop ended with the main window";
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
