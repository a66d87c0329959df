// A clinic's first session: a database made through the commands, two
// questionnaires entered and saved, the program closed; a second session
// opens the database and finds both with their values.
#include <QFile>
#include <QTabWidget>
#include <QTime>
#include <QTimeEdit>

#include "FizAktivFrameEx.h"
#include "FoodPage.h"

#include "MainWindowFixture.h"
#include "platform/core/DateTime.h"

namespace mainwin_test {
namespace {

using EndToEnd = MainWindowFixture;

TEST_F(EndToEnd, TwoQuestionnairesSurviveClosingAndReopeningTheDatabase)
{
    // The database sits in a subdirectory; m_strFileName holds the full path built by the
    // fixture's path().
    createDatabase("Database/clinic.dbf");
    ASSERT_EQ(form->m_strFileName, path("Database/clinic.dbf"));

    // man = false selects the women's button, and it is read back later as "Ж" in list column 4
    // and as rbtnWomen.
    Typed first;
    first.num = "1001";
    first.fio = "Орлова Елена Павловна";
    first.birth = "14.02.1961";
    first.man = false;
    first.height = "164";
    first.weight = "68";
    first.talia = "79";
    first.bedro = "101";
    form->ToolNewClick();
    type(first);
    // Through the pages: personal data, the three activity pages, the food page.
    form->CommonFrame->btnNext->click();
    // Tab 1 is the activity tab.
    ASSERT_EQ(form->PageControl1->currentIndex(), 1);
    TFizAktiv* activity = form->FizAktivFrame;
    // The same hours as in the editor tests: 8 h work with 8 h light, then 16 h rest, then an 8 +
    // 16 h weekend, with Next pressed after each page.
    TFizAktiv::SetPicker(activity->dtWorkDay, QTime(8, 0, 1));
    TFizAktiv::SetPicker(activity->dtWorkEasy, QTime(8, 0, 1));
    activity->OnWorkChange(activity->dtWorkEasy);
    activity->btnNext->click();
    TFizAktiv::SetPicker(activity->dtOtherRest, QTime(16, 0, 1));
    activity->OnOtherChange(activity->dtOtherRest);
    activity->btnNext->click();
    TFizAktiv::SetPicker(activity->dtWeekendSleep, QTime(8, 0, 1));
    TFizAktiv::SetPicker(activity->dtWeekendRest, QTime(16, 0, 1));
    activity->OnWeekendChange(activity->dtWeekendRest);
    activity->btnNext->click();
    // Tab 2 is the food page.
    ASSERT_EQ(form->PageControl1->currentIndex(), 2);
    form->FoodPage->SetFreqItemIndex(0);
    form->FoodPage->SelectButtonClick(); // food 1: "Не употреблял(а)"
    // Other answers as the food page writes them.
    form->m_Ankety.getAnswer(1)->setFrequency(5);
    form->m_Ankety.getAnswer(1)->setPortion(60);
    form->m_Ankety.getAnswer(71)->setFrequency(1);
    form->m_Ankety.getAnswer(71)->setPortion(50);
    // Saved through the menu; m_bSaved must be set afterwards.
    form->MenuSaveClick();
    ASSERT_TRUE(form->m_bSaved);

    Typed second;
    second.num = "1002";
    second.fio = "Д'Артаньян Шарль";
    second.birth = "03.09.1980";
    second.height = "181";
    second.weight = "90";
    // The second questionnaire is started with the list toolbar's New and saved with its Save;
    // Typed fields left unset take the fixture's defaults.
    form->LVTB_NewClick();
    type(second);
    form->LVTB_SaveClick();
    ASSERT_TRUE(form->m_bSaved);

    // Exit with both questionnaires saved must raise no box; resetting form destroys the window
    // before the next session.
    form->MenuExitClick();
    ASSERT_TRUE(boxes.boxes().empty());
    form.reset();

    // The next session.
    form = std::make_unique<TMainForm>();
    form->FormCreate();
    // Queues the path that the open dialog hands back.
    dialogAnswers.push_back(path("Database/clinic.dbf"));
    form->MenuOpenClick();
    ASSERT_NE(list(), nullptr);
    // Rows come in entry order: column 1 holds the number, 2 the full name, 3 the birth date and 4
    // the sex letter.
    ASSERT_EQ(list()->itemCount(), 2);
    EXPECT_EQ(row(0)[1], "1001");
    EXPECT_EQ(row(0)[2], "Орлова Елена Павловна");
    EXPECT_EQ(row(0)[3], "14.02.1961");
    EXPECT_EQ(row(0)[4], "Ж");
    EXPECT_EQ(row(1)[1], "1002");
    EXPECT_EQ(row(1)[2], "Д'Артаньян Шарль");
    EXPECT_EQ(row(1)[4], "М");

    list()->selectRow(0);
    // A double click opens the selected row in the editor.
    list()->AnketyListViewDblClick();
    ASSERT_TRUE(form->m_bEditMode);
    TCommonFrm* f = form->CommonFrame;
    EXPECT_EQ(f->NumEdit->text(), QStringLiteral("1001"));
    EXPECT_EQ(f->HeightEdit->text(), QStringLiteral("164"));
    EXPECT_EQ(f->WeightEdit->text(), QStringLiteral("68"));
    EXPECT_EQ(f->TaliaEdit->text(), QStringLiteral("79"));
    EXPECT_EQ(f->BedroEdit->text(), QStringLiteral("101"));
    EXPECT_TRUE(f->rbtnWomen->isChecked());
    EXPECT_EQ(form->m_Ankety.getAnswer(0)->getFrequency(), 0);
    EXPECT_TRUE(form->m_Ankety.getAnswer(0)->isAnswered());
    EXPECT_EQ(form->m_Ankety.getAnswer(1)->getFrequency(), 5);
    EXPECT_EQ(form->m_Ankety.getAnswer(1)->getPortion(), 60);
    EXPECT_EQ(form->m_Ankety.getAnswer(71)->getFrequency(), 1);
    EXPECT_EQ(form->m_Ankety.getAnswer(71)->getPortion(), 50);
    // Answer 2 was never set and loads with frequency 0.
    EXPECT_EQ(form->m_Ankety.getAnswer(2)->getFrequency(), 0);
    float work[6];
    form->m_Ankety.getPhisicActivity()->getWork(work);
    // The extra second survives storage, the working-day picker shows 08:00:01 again, and a picker
    // never set reads 00:00:01.
    EXPECT_EQ(work[0], static_cast<float>(8 + 1.0 / 3600));
    EXPECT_EQ(form->FizAktivFrame->dtWorkDay->time(), QTime(8, 0, 1));
    EXPECT_EQ(form->FizAktivFrame->dtWeekendRest->time(), QTime(16, 0, 1));
    EXPECT_EQ(form->FizAktivFrame->dtOtherPath->time(), QTime(0, 0, 1));

    // The second row is opened through Edit; the apostrophe in the full name survives saving and
    // loading, and no box is raised.
    form->LVTB_AnketySelectClick();
    list()->selectRow(1);
    form->LVTB_EditClick();
    EXPECT_EQ(f->FIOEdit->text().toStdString(), "Д'Артаньян Шарль");
    EXPECT_EQ(f->BirthdayEdit->text(), QStringLiteral("03.09.1980"));
    EXPECT_TRUE(f->rbtnMan->isChecked());
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
} // namespace mainwin_test
