// A questionnaire entered the way an operator enters it, through the
// activity page and the food page of the main window, saved, and opened
// again in a new session: the same answers and hours come back.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>

#include "../mainwin/MainWindowFixture.h"
#include "DrawGrid.h"
#include "FizAktivFrameEx.h"
#include "FoodPage.h"
#include "PageTestSupport.h"
#include "TabControl.h"

namespace {

using Hours = std::array<float, 6>;

// Drives a whole main window through its pages with real clicks and key presses; every helper acts
// on the form the fixture holds, so the helpers work only while a form exists.
class FilledThroughThePages : public mainwin_test::MainWindowFixture {
protected:
    void Show()
    {
        ASSERT_TRUE(pagetest::showActive(*form));
    }
    TFoodPage* Page() const { return form->FoodPage; }
    // The picker gets second 1 on top of the duration, as the activity frame's pickers show it.
    static void Enter(QTimeEdit* picker, int hours, int minutes) { picker->setTime(QTime(hours, minutes, 1)); }
    void Choose(int cls) { pagetest::click(Page()->FreqButtons->button(cls)); }
    void TypePortion(const char* digits)
    {
        QTest::keyClicks(Page()->MyEdit, QString::fromLatin1(digits));
        QTest::keyClick(Page()->MyEdit, Qt::Key_Return);
    }
    void ClickTab(int index)
    {
        QTest::mouseClick(Page()->TabControl1, Qt::LeftButton, Qt::KeyboardModifiers(),
                          Page()->TabControl1->tabRect(index).center());
    }
    void ClickRow(int row)
    {
        const QRect cell = Page()->DrawGrid1->CellRect(1, row);
        ASSERT_FALSE(cell.isEmpty());
        QTest::mouseClick(Page()->DrawGrid1->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(), cell.center());
    }
    // Stored hours are hours plus minutes over 60 plus one second, summed in long double and
    // rounded once to float so EXPECT_EQ can compare exactly; Held(6, 30) is 6.5 + 1/3600, about
    // 6.500278.
    static float Held(int hours, int minutes)
    {
        return static_cast<float>((long double)hours + (long double)minutes / 60 + 1.0L / 3600);
    }
};

TEST_F(FilledThroughThePages, AnswersAndHoursComeBackFromTheDatabase)
{
    createDatabase("Database/survey.dbf");
    Show();
    form->ToolNewClick();
    type({});

    // The activity page: a working day, its evening, a day off.
    form->PageControl1->setCurrentIndex(1);
    TFizAktiv* frame = form->FizAktivFrame;
    // An 8 h working day split as 6 h 30 light work and 1 h 30 rest leaves nothing to distribute,
    // so Next is enabled.
    Enter(frame->dtWorkDay, 8, 0);
    Enter(frame->dtWorkEasy, 6, 30);
    Enter(frame->dtWorkRest, 1, 30);
    ASSERT_TRUE(frame->btnNext->isEnabled());
    pagetest::click(frame->btnNext);
    // The evening holds 24 − 8 = 16 h: 1 h + 2 h 15 + 12 h 45.
    Enter(frame->dtOtherPath, 1, 0);
    Enter(frame->dtOtherNormal, 2, 15);
    Enter(frame->dtOtherRest, 12, 45);
    ASSERT_TRUE(frame->btnNext->isEnabled());
    pagetest::click(frame->btnNext);
    // The day off holds 24 h: 3 + 5 + 16.
    Enter(frame->dtWeekendNormal, 3, 0);
    Enter(frame->dtWeekendRest, 5, 0);
    Enter(frame->dtWeekendSleep, 16, 0);
    ASSERT_TRUE(frame->btnNext->isEnabled());
    pagetest::click(frame->btnNext);
    ASSERT_EQ(form->PageControl1->currentIndex(), 2) << "the last Next leads to the food page";

    // The food page: food 1 eaten, food 2 not, food 9 by its tab, food 72.
    ASSERT_EQ(Page()->m_nFood, 1);
    // Class 5 opens the portion edit; 60 and Return store the portion and move on to food 2.
    Choose(5);
    TypePortion("60");
    ASSERT_EQ(Page()->m_nFood, 2);
    // Not eaten needs no portion and moves straight on to food 3.
    Choose(0);
    ASSERT_EQ(Page()->m_nFood, 3);
    // Tab 1 is the second group, which begins at food 9.
    ClickTab(1);
    ASSERT_EQ(Page()->m_nFood, 9);
    Choose(3);
    TypePortion("250");
    // Row 8 of the tenth group is food 72, the last food, so its confirmed portion leaves the page
    // where it is.
    ClickTab(9);
    ClickRow(8);
    ASSERT_EQ(Page()->m_nFood, 72);
    Choose(1);
    TypePortion("500");
    EXPECT_EQ(Page()->m_nFood, 72);
    // No refusal box: every class above 0 got its portion before the page moved on.
    EXPECT_TRUE(boxes.boxes().empty());

    EXPECT_FALSE(form->m_bSaved);
    form->MenuSaveClick();
    ASSERT_TRUE(form->m_bSaved);
    form->MenuExitClick();
    // Destroying the form ends the first session; the next one has only the saved database to go
    // by.
    form.reset();

    // The next session opens the questionnaire again.
    form = std::make_unique<TMainForm>();
    form->FormCreate();
    dialogAnswers.push_back(path("Database/survey.dbf"));
    form->MenuOpenClick();
    ASSERT_NE(list(), nullptr);
    ASSERT_EQ(list()->itemCount(), 1);
    list()->selectRow(0);
    form->LVTB_EditClick();
    ASSERT_TRUE(form->m_bEditMode);

    struct Expected {
        int food;
        int frequency;
        int portion;
    };
    // Food 3 was only visited, never answered, and still reads back frequency 0 and portion 0;
    // getAnswer takes a zero-based index.
    for (const Expected e : {Expected{1, 5, 60}, Expected{2, 0, 0}, Expected{3, 0, 0}, Expected{9, 3, 250},
                             Expected{72, 1, 500}}) {
        ISNAnswer* answer = form->m_Ankety.getAnswer(e.food - 1);
        EXPECT_EQ(answer->getFrequency(), e.frequency) << "food " << e.food;
        EXPECT_EQ(answer->getPortion(), e.portion) << "food " << e.food;
    }
    // The food page of the reopened form shows the loaded answers as text.
    EXPECT_EQ(Page()->PortionText(9), QStringLiteral("250"));
    EXPECT_EQ(Page()->FrequencyText(72), QStringLiteral("1-2 раза в месяц"));

    Hours work{}, other{}, weekend{};
    form->m_Ankety.getPhisicActivity()->getWork(work.data());
    form->m_Ankety.getPhisicActivity()->getOther(other.data());
    form->m_Ankety.getPhisicActivity()->getWeekend(weekend.data());
    // Pickers left untouched kept 00:00:01, so their rows come back as Held(0, 0), one second
    // rather than zero.
    EXPECT_EQ(work, (Hours{Held(8, 0), Held(0, 0), Held(0, 0), Held(0, 0), Held(6, 30), Held(1, 30)}));
    EXPECT_EQ(other, (Hours{Held(1, 0), Held(0, 0), Held(0, 0), Held(2, 15), Held(0, 0), Held(12, 45)}));
    EXPECT_EQ(weekend, (Hours{Held(0, 0), Held(0, 0), Held(3, 0), Held(0, 0), Held(5, 0), Held(16, 0)}));
    // And the pickers show them as they were entered.
    EXPECT_EQ(form->FizAktivFrame->dtWorkEasy->time(), QTime(6, 30, 1));
    EXPECT_EQ(form->FizAktivFrame->dtOtherRest->time(), QTime(12, 45, 1));
    EXPECT_EQ(form->FizAktivFrame->dtWeekendSleep->time(), QTime(16, 0, 1));
}

} // namespace
