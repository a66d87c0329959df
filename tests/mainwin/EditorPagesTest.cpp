// The window's side of the activity page (hours into and out of the
// pickers, Next moving them into the questionnaire), the report entries
// and the about box.
#include <QApplication>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>

#include "About.h"
#include "FizAktivFrameEx.h"
#include "FoodPage.h"
#include "Snapplication.h"
#include "MainWindowFixture.h"
#include "platform/registry/Registry.h"

namespace mainwin_test {
namespace {

// Registry key whose string values pair a report menu caption with a library path; the fixture
// deletes it both before and after each test, so no entries carry over from one test to the next.
const char* const ExpansionsKey = "\\Software\\Вирмель\\Сонарис\\Components\\Expansions";

class EditorPages : public MainWindowFixture {
public:
    // The key is cleared before the base SetUp runs, so nothing the base fixture builds can read
    // entries left behind by an earlier run.
    void SetUp() override
    {
        clearExpansions();
        MainWindowFixture::SetUp();
    }
    // The base teardown runs first and the key is deleted after it, so the entries written by the
    // report menu test do not outlast that test.
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        clearExpansions();
    }

    static void clearExpansions()
    {
        plat::Registry reg;
        reg.deleteKey(ExpansionsKey);
    }

    // Reads the times of one activity group's pickers, in the order Pickers returns them; the
    // tests compare the result with six-element vectors.
    std::vector<QTime> pickers(int group) const
    {
        std::vector<QTime> times;
        for (QTimeEdit* p : form->FizAktivFrame->Pickers(group))
            times.push_back(p->time());
        return times;
    }

    // The editor showing a stored questionnaire with these hours.
    void editStored(const float work[6], const float other[6], const float weekend[6])
    {
        // A fresh database and a new questionnaire filled with the fixture's default values from
        // type({}).
        createDatabase("a.dbf");
        form->ToolNewClick();
        type({});
        // The hours go straight into the questionnaire's activity object, bypassing the pickers,
        // and are saved with it.
        ISNPhisicActivity* activity = form->m_Ankety.getPhisicActivity();
        activity->setWork(work);
        activity->setOther(other);
        activity->setWeekend(weekend);
        ASSERT_TRUE(form->SaveAnkety());
        // Back in the list, the only row is selected and edited, so the editor reloads the hours
        // from storage rather than from memory.
        form->LVTB_AnketySelectClick();
        list()->selectRow(0);
        form->LVTB_EditClick();
        ASSERT_TRUE(form->m_bEditMode);
    }
};

// Stored non-zero hours must not carry over: after New, each picker in all three groups reads
// 00:00:01, with the extra second these tests expect in every picker.
TEST_F(EditorPages, ANewQuestionnaireSetsEveryPickerToZeroPlusTheHeldSecond)
{
    const float hours[6] = {8, 1, 1, 1, 4, 1};
    editStored(hours, hours, hours);
    form->ToolNewClick();
    for (int g : {TFizAktiv::GroupWork, TFizAktiv::GroupOther, TFizAktiv::GroupWeekend})
        EXPECT_EQ(pickers(g), std::vector<QTime>(6, QTime(0, 0, 1))) << "group " << g;
}

// Hours are stored as fractions and shown as hours and whole minutes, with minutes truncated
// rather than rounded: 7.75 gives 07:45, 0.999 gives 00:59 (59.94 min), and 12.9 as a float is
// 12.8999996, or 12 h 53.99 min, which gives 12:53.
TEST_F(EditorPages, StoredHoursShowInThePickersWithTruncatedMinutes)
{
    const float work[6] = {7.75f, 0.999f, 0, 0, 6.5f, 1.25f};
    const float other[6] = {1, 0, 0, 2.1f, 0, 12.9f};
    const float weekend[6] = {0, 0, 0.5f, 0, 16, 8};
    editStored(work, other, weekend);
    EXPECT_EQ(pickers(TFizAktiv::GroupWork),
              (std::vector<QTime>{QTime(7, 45, 1), QTime(0, 59, 1), QTime(0, 0, 1), QTime(0, 0, 1), QTime(6, 30, 1),
                                  QTime(1, 15, 1)}));
    // 2.1 as a float lies below 2.1: 2 h 5.99... min shows 02:05.
    EXPECT_EQ(pickers(TFizAktiv::GroupOther),
              (std::vector<QTime>{QTime(1, 0, 1), QTime(0, 0, 1), QTime(0, 0, 1), QTime(2, 5, 1), QTime(0, 0, 1),
                                  QTime(12, 53, 1)}));
    EXPECT_EQ(pickers(TFizAktiv::GroupWeekend),
              (std::vector<QTime>{QTime(0, 0, 1), QTime(0, 0, 1), QTime(0, 30, 1), QTime(0, 0, 1), QTime(16, 0, 1),
                                  QTime(8, 0, 1)}));
    // Loading a questionnaire into the pickers leaves m_bSaved set.
    EXPECT_TRUE(form->m_bSaved) << "showing a questionnaire is no change";
}

// Only Next writes the pickers into the questionnaire, and it writes the extra second too:
// 08:00:01 becomes 8 + 1/3600 hours.
TEST_F(EditorPages, NextOnTheActivityPagesMovesTheHoursIntoTheQuestionnaire)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    TFizAktiv* frame = form->FizAktivFrame;
    form->PageControl1->setCurrentIndex(1);
    // An 8-hour working day with 8 hours of light work; SetPicker does not run the page's change
    // handler, so OnWorkChange is called explicitly afterwards.
    TFizAktiv::SetPicker(frame->dtWorkDay, QTime(8, 0, 1));
    TFizAktiv::SetPicker(frame->dtWorkEasy, QTime(8, 0, 1));
    frame->OnWorkChange(frame->dtWorkEasy);

    // Changing the pickers alone changes nothing.
    EXPECT_TRUE(form->m_bSaved);
    float hours[6];
    form->m_Ankety.getPhisicActivity()->getWork(hours);
    EXPECT_EQ(hours[0], 0.0f);

    // Next must be enabled; clicking it stores the hours, clears m_bSaved and enables Save.
    ASSERT_TRUE(frame->btnNext->isEnabled());
    frame->btnNext->click();
    EXPECT_FALSE(form->m_bSaved);
    EXPECT_TRUE(form->LVTB_Save->isEnabled());
    form->m_Ankety.getPhisicActivity()->getWork(hours);
    // Index 0 holds the working-day picker and index 4 the light-work picker, both 8 h 0 min 1 s.
    EXPECT_EQ(hours[0], static_cast<float>(8 + 1.0 / 3600)) << "the held second travels along";
    EXPECT_EQ(hours[4], static_cast<float>(8 + 1.0 / 3600));
    // Next moves the frame to its second inner page while the window's tab stays on the activity
    // tab.
    EXPECT_EQ(frame->PageControl1->currentIndex(), 1);
    EXPECT_EQ(form->PageControl1->currentIndex(), 1);

    // Page 1 (16 h left) and page 2 (24 h), then on to the food page.
    TFizAktiv::SetPicker(frame->dtOtherRest, QTime(16, 0, 1));
    // Sixteen hours of rest fill what the 8-hour working day leaves on this page.
    frame->OnOtherChange(frame->dtOtherRest);
    frame->btnNext->click();
    EXPECT_EQ(frame->PageControl1->currentIndex(), 2);
    // On the weekend page, 23:59:01 plus 00:01:01 is 24 h 2 s, and Next still leads on to the food
    // page.
    TFizAktiv::SetPicker(frame->dtWeekendSleep, QTime(23, 59, 1));
    TFizAktiv::SetPicker(frame->dtWeekendRest, QTime(0, 1, 1));
    frame->OnWeekendChange(frame->dtWeekendRest);
    frame->btnNext->click();
    EXPECT_EQ(form->PageControl1->currentIndex(), 2) << "the food page";
    // The last Next does not set m_bFinished, even though the window has moved to the food page.
    EXPECT_FALSE(frame->m_bFinished);
    form->m_Ankety.getPhisicActivity()->getWeekend(hours);
    // Index 5 holds the weekend sleep value: 23 + 59/60 + 1/3600 hours.
    EXPECT_EQ(hours[5], static_cast<float>(23 + 59 / 60.0 + 1.0 / 3600));
}

// The frame's inner page is reset to 0 both by New from the list and by creating another database.
TEST_F(EditorPages, TheEditorAndANewDatabaseStartTheActivityFrameOnItsFirstPage)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    form->FizAktivFrame->PageControl1->setCurrentIndex(2);
    form->LVTB_AnketySelectClick();
    form->ToolNewClick();
    EXPECT_EQ(form->FizAktivFrame->PageControl1->currentIndex(), 0);
    form->FizAktivFrame->PageControl1->setCurrentIndex(1);
    createDatabase("b.dbf");
    EXPECT_EQ(form->FizAktivFrame->PageControl1->currentIndex(), 0);
}

// ---- Reports ----

TEST_F(EditorPages, TheReportMenuListsTheInstalledPluginsInRegistryOrder)
{
    {
        // The block ends the Registry object's lifetime before a new window reads the key.
        plat::Registry reg;
        ASSERT_TRUE(reg.openKey(ExpansionsKey, true));
        // Each value name becomes a menu caption and its data a library path; the paths do not
        // exist, yet the menu still lists them.
        reg.writeString("Базовый отчет", "/nowhere/Tesmar.so");
        reg.writeString("Отчет для пациента", "/nowhere/Corvina.so");
        reg.writeString("Анализ", "/nowhere/Brandel.so");
    }
    // A new window is built so that FormCreate reads the entries; the expected captions follow the
    // order written, not alphabetical order.
    form = std::make_unique<TMainForm>();
    form->FormCreate();
    std::vector<std::string> captions;
    for (QAction* a : form->ReportMenu->actions())
        captions.push_back(a->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"Базовый отчет", "Отчет для пациента", "Анализ"}));
}

TEST_F(EditorPages, AReportRunsOnlyOnASelectedQuestionnaireOrTheEditorsOne)
{
    createDatabase("a.dbf");
    enterAndSave({});
    form->LVTB_AnketySelectClick();
    // The recorded message boxes are cleared so that only those raised by the report commands are
    // counted.
    boxes.clear();

    // The list without a selection: no library is loaded, nothing is said.
    form->LVTB_BaseReport->click();
    EXPECT_TRUE(boxes.boxes().empty());

    // With a selection the base report is looked for; it is not installed
    // for this account, which the operator is told in Russian.
    list()->selectRow(0);
    // With row 0 selected there is exactly one box, with the program's caption and a text naming
    // the report as not installed, and without the loader's "cannot open" text.
    form->N5->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
    EXPECT_EQ(boxes.boxes()[0].text.find("cannot open"), std::string::npos) << boxes.boxes()[0].text;
    EXPECT_NE(boxes.boxes()[0].text.find("Отчет \"Базовый отчет\" не установлен"), std::string::npos)
        << boxes.boxes()[0].text;

    // "Анализ результатов" names no report.
    boxes.clear();
    form->MenuItem5->trigger();
    EXPECT_TRUE(boxes.boxes().empty());

    // In the editor the report runs on the questionnaire being edited.
    form->LVTB_EditClick();
    // In the editor, with no list selection, the same missing report is reported for the
    // questionnaire being edited.
    form->LVTB_BaseReport->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.boxes()[0].text.find("Отчет \"Базовый отчет\" не установлен"), std::string::npos)
        << boxes.boxes()[0].text;
}

// The about box is modal, so trigger blocks; the zero-delay timer runs inside the dialog's event
// loop, records the title and parent of the active modal widget, then closes it so that trigger
// returns.
TEST_F(EditorPages, AboutOpensTheAboutBoxOwnedByTheWindow)
{
    QString caption;
    QObject* owner = nullptr;
    QTimer::singleShot(0, [&] {
        if (auto* about = qobject_cast<TAboutForm*>(QApplication::activeModalWidget())) {
            caption = about->windowTitle();
            owner = about->parent();
            about->close();
        }
    });
    form->N9->trigger();
    EXPECT_EQ(caption, QStringLiteral("О программе..."));
    EXPECT_EQ(owner, form.get());
}

} // namespace
} // namespace mainwin_test

namespace mainwin_test {
namespace {

// ---- View settings ----

class ViewSettingsOfTheWindow : public MainWindowFixture {
public:
    // Writes three view settings, with only the toolbar flag taken from the argument.
    static void writeSettings(int toolBar)
    {
        plat::Registry reg;
        ASSERT_TRUE(reg.openKey("\\Software\\Вирмель\\Сонарис\\Settings", true));
        reg.writeInteger("MenuViewToolBar", toolBar);
        reg.writeInteger("MenuViewHint", 1);
        reg.writeInteger("MenuGoToPic", 1);
    }
};

TEST_F(ViewSettingsOfTheWindow, AHiddenToolBarIsRememberedAndItsItemShowsItAgain)
{
    writeSettings(0);
    // The window is built after the settings are written, so FormCreate reads a hidden toolbar.
    form = std::make_unique<TMainForm>();
    form->FormCreate();
    EXPECT_FALSE(form->MenuViewToolBar->isChecked());
    EXPECT_TRUE(form->ListViewToolBar->isHidden());

    form->MenuViewToolBar->trigger();
    EXPECT_TRUE(form->MenuViewToolBar->isChecked());
    EXPECT_FALSE(form->ListViewToolBar->isHidden());

    // The second trigger hides the toolbar again; close must succeed, and the value 0 is read back
    // only after it, since the test expects it to be written at close.
    form->MenuViewToolBar->trigger();
    ASSERT_TRUE(form->close());
    plat::Registry reg;
    ASSERT_TRUE(reg.openKey("\\Software\\Вирмель\\Сонарис\\Settings", false));
    EXPECT_EQ(reg.readInteger("MenuViewToolBar"), 0) << "written at close";
    // The toolbar flag is set back to 1 for windows built in later tests.
    writeSettings(1);
}

} // namespace
} // namespace mainwin_test

namespace mainwin_test {
namespace {

// ---- Food page ----

using FoodPageInTheWindow = EditorPages;

// Class 0 answers food 1 (answer index 0) and moves m_nFood on to 2; the questionnaire becomes
// unsaved and Save is enabled.
TEST_F(FoodPageInTheWindow, AChosenFrequencyGoesIntoTheQuestionnaireAndMarksItModified)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    ASSERT_TRUE(form->m_bSaved);
    form->FoodPage->SetFreqItemIndex(0);
    form->FoodPage->SelectButtonClick();
    EXPECT_FALSE(form->m_bSaved);
    EXPECT_TRUE(form->LVTB_Save->isEnabled());
    EXPECT_TRUE(form->m_Ankety.getAnswer(0)->isAnswered());
    EXPECT_EQ(form->FoodPage->m_nFood, 2) << "class 0 moves on to the next food";
}

TEST_F(FoodPageInTheWindow, ANewQuestionnaireStartsAtFoodOneWithoutAskingForTheOldPortion)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    // Per the assertion, a frequency chosen on group 3's first food lands in answer index 11.
    ASSERT_TRUE(form->FoodPage->SelectGroup(3));
    form->FoodPage->SetFreqItemIndex(4);
    form->FoodPage->SelectButtonClick(); // a frequency, no portion yet
    ASSERT_EQ(form->m_Ankety.getAnswer(11)->getFrequency(), 4);
    boxes.clear();

    // IDYES is queued for the one confirmation New asks while the questionnaire holds unsaved
    // data; afterwards the page is back at group 1, food 1, and answer 11 is cleared.
    boxes.answer(plat::IDYES);
    form->ToolNewClick();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Данные в текущей анкете будут потерены. Создать новую анкету?");
    EXPECT_EQ(form->FoodPage->m_nGroup, 1);
    EXPECT_EQ(form->FoodPage->m_nFood, 1);
    EXPECT_FALSE(form->m_Ankety.getAnswer(11)->isAnswered());
}

TEST_F(FoodPageInTheWindow, EditingAStoredQuestionnaireShowsTheAnswerOfTheCurrentFood)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    type({});
    // Answer 0 is given frequency 5 and portion 60 directly, then saved; New then resets the
    // frequency index to 0.
    form->m_Ankety.getAnswer(0)->setFrequency(5);
    form->m_Ankety.getAnswer(0)->setPortion(60);
    ASSERT_TRUE(form->SaveAnkety());
    form->ToolNewClick();
    EXPECT_EQ(form->FoodPage->FreqItemIndex(), 0);

    form->LVTB_AnketySelectClick();
    list()->selectRow(0);
    form->LVTB_EditClick();
    // Editing reloads food 1 with its stored frequency index 5 and the portion text "60" in row 1.
    EXPECT_EQ(form->FoodPage->m_nFood, 1);
    EXPECT_EQ(form->FoodPage->FreqItemIndex(), 5);
    EXPECT_EQ(form->FoodPage->PortionText(1), QStringLiteral("60"));
}

TEST_F(FoodPageInTheWindow, TheViewItemsDecideWhatTheFoodPageDoesAtOnce)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    int pictureRequests = 0;
    QObject::connect(form->FoodPage, &TFoodPage::ShowPictures, [&] { ++pictureRequests; });
    // Sets a frequency class and presses the select button, as the operator would.
    auto choose = [&](int cls) {
        form->FoodPage->SetFreqItemIndex(cls);
        form->FoodPage->SelectButtonClick();
    };

    // "Переходить к картинке": a frequency other than class 0 opens the
    // pictures of the food.
    form->MenuGoToPic->setChecked(false);
    // Unchecking before trigger makes the trigger switch the item on whatever setting was stored;
    // the application-wide flag must follow it.
    form->MenuGoToPic->trigger();
    ASSERT_TRUE(SNApplication().GoToBigPicture);
    choose(3);
    EXPECT_EQ(pictureRequests, 1);
    // The second trigger switches the item off.
    form->MenuGoToPic->trigger();
    choose(4);
    EXPECT_EQ(pictureRequests, 1) << "the item switched off opens nothing";

    // "Показывать картинку в окне подсказки": the hint panel of food 1 (one
    // picture) shows the picture at once, and the weight hint once off.
    int loads = 0;
    // A counter replaces the picture loader and reports success only for food 1, so no image file
    // is needed.
    form->FoodPage->LoadHintPicture = [&](QLabel*, int food) {
        ++loads;
        return food == 1;
    };
    // The same off-then-trigger pattern: switched on, the picture loads once, the image shows and
    // Memo1 hides; switched off, nothing loads and the memo returns.
    form->MenuShowPic->setChecked(false);
    form->MenuShowPic->trigger();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(form->FoodPage->FoodImage->isHidden());
    EXPECT_TRUE(form->FoodPage->Memo1->isHidden());
    form->MenuShowPic->trigger();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(form->FoodPage->FoodImage->isHidden());
    EXPECT_FALSE(form->FoodPage->Memo1->isHidden());

    // Checked and then triggered, the hint item turns off and hides the memo; a second trigger
    // shows it again.
    form->MenuViewHint->setChecked(true);
    form->MenuViewHint->trigger();
    EXPECT_TRUE(form->FoodPage->Memo1->isHidden());
    form->MenuViewHint->trigger();
    EXPECT_FALSE(form->FoodPage->Memo1->isHidden());
}

} // namespace
} // namespace mainwin_test
