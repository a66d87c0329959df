// The main window's start, its three states and what each enables, the
// caption, the layout rule, the help window.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include "FizAktivFrameEx.h"
#include "HelpForm.h"
#include "MainWindowFixture.h"

namespace mainwin_test {
namespace {

// What the state table sets, read back from the window.
struct StateView {
    // One flag for each menu, toolbar button, window part and state flag that the state table
    // sets.
    bool viewMenu, reportMenu, controlBar;
    bool menuClose, menuNewAnkety, menuExport, menuSave;
    bool lvtbNew, lvtbBaseReport, lvtbEdit, lvtbDel, lvtbSave, lvtbAnketySelect;
    bool workspaceColour, pageControl, listShown, editMode, saved;

    // The defaulted comparison checks every field, and the operator<< below prints them all, so a
    // failed EXPECT_EQ shows the whole state.
    bool operator==(const StateView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const StateView& s)
{
    return os << "view " << s.viewMenu << " report " << s.reportMenu << " bar " << s.controlBar << " close "
              << s.menuClose << " newAnkety " << s.menuNewAnkety << " export " << s.menuExport << " save "
              << s.menuSave << " | new " << s.lvtbNew << " report " << s.lvtbBaseReport << " edit " << s.lvtbEdit
              << " del " << s.lvtbDel << " save " << s.lvtbSave << " back " << s.lvtbAnketySelect
              << " | workspace " << s.workspaceColour << " pages " << s.pageControl << " list " << s.listShown
              << " editMode " << s.editMode << " saved " << s.saved;
}

// Reads back from the window each setting that the state table controls.
StateView view(TMainForm& f)
{
    // A button's own setting, whatever the dock it sits in.
    auto on = [&](QToolButton* b) { return b->isEnabledTo(f.ControlBar1); };
    // The window colour of the client panel. It is compared with grey (0xAB each) to fill
    // workspaceColour.
    const QColor panel = f.Panel101->palette().color(QPalette::Window);
    return {f.MenuView1->menuAction()->isVisible(),
            f.ReportMenu->menuAction()->isVisible(),
            f.ControlBar1->isEnabled(),
            f.MenuClose->isEnabled(),
            f.MenuNewAnkety->isEnabled(),
            f.MenuExport->menuAction()->isEnabled(),
            f.MenuSave->isEnabled(),
            on(f.LVTB_New),
            on(f.LVTB_BaseReport),
            on(f.LVTB_Edit),
            on(f.LVTB_Del),
            on(f.LVTB_Save),
            on(f.LVTB_AnketySelect),
            panel == QColor(0xAB, 0xAB, 0xAB),
            !f.PageControl1->isHidden(),
            f.m_pAnketySelect && !f.m_pAnketySelect->isHidden(),
            f.m_bEditMode,
            f.m_bSaved};
}

//                       view   report bar    close  newA   export save   new    report edit   del    save   back   wspace pages  list   edit   saved
const StateView Closed{false, false, false, false, false, false, false, false, false, false, false, false, false, true, false, false, false, true};
// In the list state, the save menu, the save button and the back-to-list button are off. The list
// is shown and the pages are hidden.
const StateView List{true, true, true, true, true, true, false, true, true, true, true, false, false, false, false, true, false, true};
// In the editor state, edit and delete are off, and the save button stays off until the
// questionnaire is modified. The back button, the pages and edit mode are on.
const StateView Editor{true, true, true, true, true, true, true, true, true, false, false, false, true, false, true, false, true, true};

using WindowState = MainWindowFixture;

TEST_F(WindowState, StartsClosedWithTheBareCaptionInAnEightHundredBySixHundredWindow)
{
    EXPECT_EQ(view(*form), Closed);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Сонарис"));
    EXPECT_EQ(form->size(), QSize(800, 600));
    // The window can be narrowed to 680 but not made lower than 600.
    EXPECT_EQ(form->minimumSize(), QSize(680, 600));
    EXPECT_EQ(form->m_pAnketySelect, nullptr);
    EXPECT_TRUE(form->m_strFileName.empty());
    // The application folder is the current folder with a trailing slash.
    EXPECT_EQ(form->m_strAppFolder, QDir::currentPath().toStdString() + "/");
    // Commands that work without a database stay available.
    for (QAction* a : {form->MenuNew, form->MenuOpen, form->MenuOpenXML, form->MenuXMLOption, form->MenuExit})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Without WeightHints.ini the program starts normally.
    EXPECT_FALSE(form->m_bTerminate);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(WindowState, HintsThatCannotBeReadEndTheProgramAfterTheBox)
{
    // The hints are read from the current folder; a folder that has gone
    // makes the reading fail.
    const QString gone = QDir::current().absoluteFilePath(QStringLiteral("gone"));
    // Creating the folder, entering it and removing it leaves a current folder that no longer
    // exists.
    ASSERT_TRUE(QDir().mkdir(gone));
    ASSERT_TRUE(QDir::setCurrent(gone));
    ASSERT_TRUE(QDir().rmdir(gone));
    // This is a second window on the stack, separate from the fixture's form, so the box it shows
    // is the only one recorded.
    TMainForm doomed;
    doomed.FormCreate();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Файл констант поврежден! Приложение будет закрыто.");
    EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONERROR);
    // The box only marks the window for ending; FormCreate still returns normally.
    EXPECT_TRUE(doomed.m_bTerminate);
    // Creation still runs to its end.
    EXPECT_EQ(view(doomed), Closed);
}

TEST_F(WindowState, EachTransitionOfTheStateTableSetsItsColumn)
{
    createDatabase("survey.dbf");
    EXPECT_EQ(view(*form), List) << "after creating a database";

    // A new questionnaire from the list switches to the editor on its first page.
    form->ToolNewClick();
    EXPECT_EQ(view(*form), Editor) << "new questionnaire from the list";
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);

    form->LVTB_AnketySelectClick();
    EXPECT_EQ(view(*form), List) << "back to the list";

    form->ToolNewClick();
    form->MenuCloseClick();
    StateView closedFromEditor = Closed;
    closedFromEditor.editMode = true; // the closed state leaves the flag as it was
    EXPECT_EQ(view(*form), closedFromEditor) << "closing the database from the editor";
    EXPECT_EQ(form->m_pAnketySelect, nullptr);

    // The queued path is what the open dialog returns to MenuOpenClick.
    dialogAnswers.push_back(path("survey.dbf"));
    form->MenuOpenClick();
    EXPECT_EQ(view(*form), List) << "after opening a database";
    form->MenuCloseClick();
    EXPECT_EQ(view(*form), Closed) << "closing the database from the list";
}

TEST_F(WindowState, ModifyingTheQuestionnaireEnablesSaveAndTheListStateKeepsItDisabled)
{
    createDatabase("survey.dbf");
    form->ToolNewClick();
    EXPECT_FALSE(form->LVTB_Save->isEnabled());
    // Setting the text alone marks the questionnaire modified and enables Save.
    form->CommonFrame->FIOEdit->setText(QStringLiteral("П"));
    EXPECT_TRUE(form->LVTB_Save->isEnabled());
    EXPECT_FALSE(form->m_bSaved);

    // "No" to the save question: back in the list with the changes unsaved.
    boxes.answer(plat::IDNO);
    form->LVTB_AnketySelectClick();
    // Leaving the editor with "No" shows the list but keeps m_bSaved false; every other list
    // setting is unchanged.
    StateView listUnsaved = List;
    listUnsaved.saved = false;
    EXPECT_EQ(view(*form), listUnsaved);
}

TEST_F(WindowState, CaptionNamesTheOpenDatabaseWithItsFullPath)
{
    // The name is kept exactly as given, capitals included, both in the caption and in
    // m_strFileName.
    const std::string file = path("Database/SURVEY.DBF");
    dialogAnswers.push_back(file);
    form->MenuNewClick();
    EXPECT_EQ(form->windowTitle().toStdString(), "Сонарис - " + file);
    EXPECT_EQ(form->m_strFileName, file);

    form->MenuCloseClick();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Сонарис"));
    EXPECT_TRUE(form->m_strFileName.empty());
}

TEST_F(WindowState, UpdateCaption)
{
    const struct {
        const char* path;
        const char* caption;
    } cases[] = {
        {"", "Сонарис"},
        {"/home/clinic/Database/anketa.dbf", "Сонарис - /home/clinic/Database/anketa.dbf"},
        {"/data/Анкеты 2024/a.dbf", "Сонарис - /data/Анкеты 2024/a.dbf"},
    };
    // An empty path gives the bare caption. Any other path, including one with non-ASCII letters
    // and blanks, is appended after " - " unchanged.
    for (const auto& c : cases) {
        form->UpdateCaption(c.path);
        EXPECT_EQ(form->windowTitle().toStdString(), c.caption);
    }
}

TEST_F(WindowState, ExportIsOfferedOnlyInTheListWithQuestionnaires)
{
    createDatabase("survey.dbf");
    // N1Click sets whether the export submenu is enabled for the current state and list.
    form->N1Click();
    EXPECT_FALSE(form->ChemExportMenu->isEnabled()) << "an empty list";

    // Saving leaves the editor shown, so export stays off even though a row now exists.
    enterAndSave({});
    form->N1Click();
    EXPECT_FALSE(form->ChemExportMenu->isEnabled()) << "the editor is shown";

    form->LVTB_AnketySelectClick();
    form->N1Click();
    EXPECT_TRUE(form->ChemExportMenu->isEnabled()) << "the list with one questionnaire";
}

TEST_F(WindowState, TheReportEntriesCarryTheirTags)
{
    // The tag tells the report entries apart: the toolbar button and N5 carry 1, and MenuItem5
    // carries 2.
    EXPECT_EQ(form->LVTB_BaseReport->property("Tag").toInt(), 1);
    EXPECT_EQ(form->N5->property("Tag").toInt(), 1);
    EXPECT_EQ(form->MenuItem5->property("Tag").toInt(), 2);
    EXPECT_EQ(form->MenuNew->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(form->MenuOpen->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(form->MenuSave->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
}

TEST_F(WindowState, LayoutRuleCentresBothFramesInTheirPagesRoundingHalvesTowardZero)
{
    const struct {
        QWidget* page;
        QWidget* frame;
    } frames[] = {{form->TabSheet5, form->CommonFrame}, {form->TabSheet3, form->FizAktivFrame}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame->objectName().toStdString());
        // A wide frame keeps the page sizes below positive; they are the frame size minus 3 or 5.
        ASSERT_GT(f.frame->width(), 100) << "the frame keeps the size of its content";
        const struct {
            int pageW, pageH;
        } sizes[] = {{801, 601}, {f.frame->width() + 3, f.frame->height() + 1},
                     {f.frame->width() - 3, f.frame->height() - 5}};
        for (const auto& s : sizes) {
            f.page->resize(s.pageW, s.pageH);
            // FormCanResize applies the centring rule after each page resize.
            form->FormCanResize();
            // C++ division truncates toward zero, as the rule wants: -3 / 2 is -1.
            EXPECT_EQ(f.frame->x(), (s.pageW - f.frame->width()) / 2) << s.pageW;
            EXPECT_EQ(f.frame->y(), (s.pageH - f.frame->height()) / 2) << s.pageH;
        }
        // The last size applied leaves the frame at (-1, -2): -1.5 and -2.5 are truncated toward
        // zero.
        EXPECT_EQ(f.frame->x(), -1);
        EXPECT_EQ(f.frame->y(), -2);
    }
}

TEST_F(WindowState, TheListFillsTheClientPanel)
{
    createDatabase("survey.dbf");
    form->Panel101->resize(700, 500);
    form->FormCanResize();
    // The list takes exactly the panel's size when the layout is applied.
    EXPECT_EQ(form->m_pAnketySelect->size(), QSize(700, 500));
}

TEST_F(WindowState, HelpShowsTheStartPageOfTheHelpFolder)
{
    // The help start page is looked up under the application folder, in Help/index.html.
    QDir(QString::fromStdString(form->m_strAppFolder)).mkdir(QStringLiteral("Help"));
    QFile page(QString::fromStdString(form->m_strAppFolder + "Help/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>Справка</h1><p>Работа с базами анкет</p></body></html>");
    page.close();

    form->N8Click();
    ASSERT_NE(form->m_pHelp, nullptr);
    EXPECT_EQ(form->m_pHelp->HelpBrowser->source().toLocalFile().toStdString(),
              form->m_strAppFolder + "Help/index.html");
    EXPECT_TRUE(form->m_pHelp->HelpBrowser->toPlainText().contains(QStringLiteral("Работа с базами анкет")));
    // The help window is owned by the main form.
    EXPECT_EQ(form->m_pHelp->parent(), form.get());
}

TEST_F(WindowState, HelpWithoutItsFilesSaysSoInTheHelpWindow)
{
    form->N8Click();
    ASSERT_NE(form->m_pHelp, nullptr);
    // When the page is missing, the help window itself names index.html in its text, and no
    // message box is shown.
    EXPECT_TRUE(form->m_pHelp->HelpBrowser->toPlainText().contains(QStringLiteral("index.html")));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(HelpStartPage, IsIndexHtmlInTheFolderOfTheHelpFile)
{
    // The file name is replaced by index.html in the same folder; a bare file name gives the bare
    // "index.html".
    EXPECT_EQ(THelpForm::startPageFor("/opt/sonaris/Help/Sonaris.chm"), "/opt/sonaris/Help/index.html");
    EXPECT_EQ(THelpForm::startPageFor("Sonaris.chm"), "index.html");
}

} // namespace
} // namespace mainwin_test
