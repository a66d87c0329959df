// Where the focus goes for an operator who works with the keyboard alone:
// the page or list just shown takes it on its first control and the tool
// bar never does, one Tab leaves a time picker, Tab enters the frequency
// group on the food's own class, F10 and Alt reach the menus the same way
// as the arrow keys do, and Shift+F10 opens the list's context menu.
#include <functional>

#include <QApplication>
#include <QButtonGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QToolBar>

#include "FizAktivFrameEx.h"
#include "FoodPage.h"
#include "MainWindowFixture.h"
#include "ISNAnkety.h"
#include "TabControl.h"

namespace mainwin_test {
namespace {

QWidget* focused()
{
    return QApplication::focusWidget();
}

// A key pressed and released where the focus is, as the operator types it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focused();
    ASSERT_NE(target, nullptr) << "no control has the focus";
    QTest::keyClick(target, key, modifiers);
}

void typeDigits(const char* digits)
{
    for (const char* c = digits; *c; ++c)
        press(Qt::Key(Qt::Key_0 + (*c - '0')));
}

std::string nameOf(const QWidget* w)
{
    return w ? w->objectName().toStdString() + " (" + w->metaObject()->className() + ")" : "nothing";
}

class KeyboardFocus : public MainWindowFixture {
public:
    void showWindow()
    {
        form->resize(900, 700);
        form->show();
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // A new database with a new questionnaire open in the window shown.
    void showNewQuestionnaire()
    {
        createDatabase("a.dbf");
        form->ToolNewClick();
        showWindow();
    }

    // Whether the focus is on one of the tool bar's buttons.
    bool focusOnToolBar() const { return focused() && form->ListViewToolBar->isAncestorOf(focused()); }
};

// ---- The page shown takes the focus ----

TEST_F(KeyboardFocus, EveryPageAndTheListTakeTheFocusOnTheirFirstControlNeverTheToolBar)
{
    createDatabase("a.dbf");
    enterAndSave({});
    showWindow();
    TFizAktiv* frame = form->FizAktivFrame;

    form->LVTB_AnketySelectClick();
    EXPECT_EQ(focused(), list()->AnketyListView) << nameOf(focused());
    // The operator picks the stored questionnaire and opens it.
    press(Qt::Key_Down);
    ASSERT_NE(list()->getSelectedID(), 0);
    form->LVTB_EditClick();
    ASSERT_TRUE(form->m_bEditMode);
    EXPECT_EQ(focused(), form->CommonFrame->NumEdit) << nameOf(focused());

    // Next of the personal-data page: the working day.
    form->CommonFrame->btnNext->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    ASSERT_EQ(form->PageControl1->currentWidget(), form->TabSheet3);
    EXPECT_EQ(focused(), frame->dtWorkDay) << nameOf(focused());

    // Each activity page's Next: the first picker of the next page, also
    // when Next itself is disabled there because the time is not used up.
    const struct {
        std::vector<std::pair<QTimeEdit*, const char*>> typed;  // uses up the page's time
        QTimeEdit* nextFirst;   // the first picker of the page after it
    } pages[] = {
        {{{frame->dtWorkDay, "0800"}, {frame->dtWorkEasy, "0800"}}, frame->dtOtherPath},
        {{{frame->dtOtherRest, "1600"}}, frame->dtWeekendVeryHard},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.nextFirst->objectName().toStdString());
        for (const auto& [picker, digits] : page.typed) {
            picker->setFocus(Qt::TabFocusReason);
            typeDigits(digits);
        }
        ASSERT_TRUE(frame->btnNext->isEnabled());
        frame->btnNext->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        EXPECT_EQ(focused(), page.nextFirst) << nameOf(focused());
        EXPECT_FALSE(focusOnToolBar());
        EXPECT_FALSE(frame->btnNext->isEnabled());
    }

    // Back takes the focus to the first picker of the page before.
    frame->btnPrev->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(focused(), frame->dtOtherPath) << nameOf(focused());
    frame->btnPrev->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(focused(), frame->dtWorkDay) << nameOf(focused());

    // Through to the food page: the frequency of its current food.
    for (int i = 0; i < 2; ++i) {
        frame->btnNext->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
    }
    frame->dtWeekendSleep->setTime(QTime(23, 59, 1));
    frame->dtWeekendRest->setTime(QTime(0, 1, 1));
    frame->btnNext->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    ASSERT_EQ(form->PageControl1->currentWidget(), form->TabSheet4);
    EXPECT_EQ(focused(), form->FoodPage->FreqButtons->checkedButton()) << nameOf(focused());
}

TEST_F(KeyboardFocus, TabNeverLandsOnAToolBarButtonAndSpaceThereStartsNothing)
{
    createDatabase("a.dbf");
    enterAndSave({});
    showWindow();
    struct Place {
        const char* name;
        std::function<void()> show;
    };
    const Place places[] = {
        {"list", [&] { form->LVTB_AnketySelectClick(); }},
        {"personal data", [&] { form->ToolNewClick(); }},
        {"activity", [&] { form->PageControl1->setCurrentIndex(1); }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        place.show();
        ASSERT_NE(focused(), nullptr);
        for (int i = 0; i < 40; ++i) {
            press(Qt::Key_Tab);
            ASSERT_FALSE(focusOnToolBar()) << "after " << i + 1 << " Tabs: " << nameOf(focused());
        }
    }
    EXPECT_TRUE(boxes.boxes().empty()) << "no command was started";
}

// ---- Time pickers ----

struct PickerCase {
    const char* name;
    const char* typed;      // digits typed before the Tab; "" for none
    bool back;              // Shift+Tab instead of Tab
    QTime after;            // the picker left, duration without the second
};

class OneTabLeavesAPicker : public KeyboardFocus, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(OneTabLeavesAPicker, WhateverFieldHoldsTheCursor)
{
    const PickerCase& c = GetParam();
    showNewQuestionnaire();
    form->PageControl1->setCurrentIndex(1);
    TFizAktiv* frame = form->FizAktivFrame;
    TFizAktiv::SetPicker(frame->dtWorkDay, QTime(12, 0, 1));
    frame->dtWorkHard->setFocus(Qt::TabFocusReason);
    typeDigits(c.typed);
    press(c.back ? Qt::Key_Backtab : Qt::Key_Tab, c.back ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(focused(), c.back ? frame->dtWorkVeryHard : frame->dtWorkNormal) << nameOf(focused());
    EXPECT_EQ(frame->dtWorkHard->time(), c.after.addSecs(1));

    // What is typed next goes into the hours of the picker reached.
    typeDigits("0200");
    QTimeEdit* reached = c.back ? frame->dtWorkVeryHard : frame->dtWorkNormal;
    EXPECT_EQ(reached->time(), QTime(2, 0, 1)) << "not 00:02";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneTabLeavesAPicker,
    ::testing::Values(PickerCase{"untouched", "", false, QTime(0, 0)},
                      PickerCase{"hours_typed", "03", false, QTime(3, 0)},
                      PickerCase{"hours_and_minutes_typed", "0330", false, QTime(3, 30)},
                      PickerCase{"untouched_back", "", true, QTime(0, 0)},
                      PickerCase{"typed_back", "0330", true, QTime(3, 30)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardFocus, TabRunsThroughEachActivityPageTopToBottomThenBackBeforeNext)
{
    showNewQuestionnaire();
    form->PageControl1->setCurrentIndex(1);
    TFizAktiv* frame = form->FizAktivFrame;
    for (int group : {TFizAktiv::GroupWork, TFizAktiv::GroupOther, TFizAktiv::GroupWeekend}) {
        SCOPED_TRACE("page " + std::to_string(group));
        if (group > 0) {
            frame->btnNext->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Space);
            // The page's 24 hours used up, so that Next is enabled.
            frame->Pickers(group)[4]->setTime(QTime(0, 1, 1));
            frame->Pickers(group)[5]->setTime(QTime(23, 59, 1));
        }
        ASSERT_EQ(frame->ActivePage(), group);
        ASSERT_TRUE(frame->btnNext->isEnabled());
        std::vector<QWidget*> expected;
        for (QTimeEdit* picker : frame->Pickers(group))
            expected.push_back(picker);
        if (group > 0)
            expected.push_back(frame->btnPrev);
        expected.push_back(frame->btnNext);
        frame->Pickers(group)[0]->setFocus(Qt::TabFocusReason);
        for (size_t i = 1; i < expected.size(); ++i) {
            press(Qt::Key_Tab);
            EXPECT_EQ(focused(), expected[i]) << "step " << i << ": " << nameOf(focused());
        }
        for (size_t i = expected.size() - 1; i > 0; --i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(focused(), expected[i - 1]) << "back step " << i << ": " << nameOf(focused());
        }
    }
}

// ---- The frequency group ----

struct GroupCase {
    const char* name;
    int frequency;   // -1: the food not answered
    int portion;
};

class TabIntoTheFrequencyGroup : public KeyboardFocus, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(TabIntoTheFrequencyGroup, LandsOnTheFoodsClassAndErasesNothing)
{
    const GroupCase& c = GetParam();
    showNewQuestionnaire();
    TFoodPage* page = form->FoodPage;
    // Food 2 answered (or not), shown as the window shows a stored answer.
    ISNAnswer* answer = form->m_Ankety.getAnswer(1);
    if (c.frequency >= 0) {
        answer->setFrequency(c.frequency);
        answer->setPortion(c.portion);
    }
    form->PageControl1->setCurrentIndex(2);
    ASSERT_TRUE(page->SelectRow(2));
    QAbstractButton* own = page->FreqButtons->button(c.frequency >= 0 ? c.frequency : 0);
    ASSERT_TRUE(own->isChecked());

    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "Shift+Tab" : "Tab");
        // From the control before the group (the group tabs), or after it
        // (the next question button).
        (back ? static_cast<QWidget*>(page->NextButton) : page->TabControl1)->setFocus(Qt::TabFocusReason);
        press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(focused(), own) << nameOf(focused());
        // And out again with one key, on the side it was entered from the
        // other way round.
        press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(focused(), back ? static_cast<QWidget*>(page->TabControl1) : page->NextButton) << nameOf(focused());
        EXPECT_EQ(page->m_nFood, 2);
        EXPECT_EQ(answer->isAnswered(), c.frequency >= 0);
        EXPECT_EQ(answer->getFrequency(), std::max(c.frequency, 0));
        EXPECT_EQ(answer->getPortion(), c.frequency >= 0 ? c.portion : 0);
    }
    EXPECT_TRUE(form->m_bSaved) << "entering and leaving the group changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, TabIntoTheFrequencyGroup,
                         ::testing::Values(GroupCase{"once_a_week", 3, 150}, GroupCase{"five_a_day", 7, 40},
                                           GroupCase{"never", 0, 0}, GroupCase{"not_answered", -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardFocus, TheArrowsStillChooseAnotherClassAndTabThenStopsOnIt)
{
    showNewQuestionnaire();
    TFoodPage* page = form->FoodPage;
    form->PageControl1->setCurrentIndex(2);
    page->TabControl1->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), page->FreqButtons->button(0));
    // Down: the next class is chosen and the portion edit opens.
    QTest::keyClick(page->FreqButtons->button(0), Qt::Key_Down);
    ASSERT_EQ(focused(), page->MyEdit);
    typeDigits("90");
    press(Qt::Key_Return);
    ASSERT_EQ(page->m_nFood, 2);
    ASSERT_TRUE(page->SelectRow(1));
    EXPECT_EQ(form->m_Ankety.getAnswer(0)->getFrequency(), 1);
    EXPECT_EQ(form->m_Ankety.getAnswer(0)->getPortion(), 90);
    page->TabControl1->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), page->FreqButtons->button(1)) << nameOf(focused());
}

// ---- Menus ----

TEST_F(KeyboardFocus, F10AndRightBothOpenAMenuOnItsFirstItem)
{
    showNewQuestionnaire();
    form->CommonFrame->NumEdit->setFocus(Qt::TabFocusReason);
    press(Qt::Key_F10);
    ASSERT_EQ(QApplication::activePopupWidget(), form->N1);
    EXPECT_EQ(form->N1->activeAction(), form->MenuNew);
    // Counted Down presses mean the same in a menu opened either way.
    const struct {
        QMenu* menu;
        QAction* second;
    } menus[] = {{form->MenuView1, form->MenuViewHint}, {form->ReportMenu, nullptr}, {form->N2, form->N9}};
    for (const auto& m : menus) {
        SCOPED_TRACE(m.menu->title().toStdString());
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : form->MainMenu1,
                        Qt::Key_Right);
        ASSERT_EQ(form->MainMenu1->activeAction(), m.menu->menuAction());
        // The report menu is empty without installed reports.
        if (!m.second)
            continue;
        ASSERT_EQ(QApplication::activePopupWidget(), m.menu);
        QTest::keyClick(m.menu, Qt::Key_Down);
        EXPECT_EQ(m.menu->activeAction(), m.second);
    }
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : focused(),
                    Qt::Key_Escape);

    // F10, one Down: the second item of "База данных".
    form->CommonFrame->NumEdit->setFocus(Qt::TabFocusReason);
    press(Qt::Key_F10);
    ASSERT_EQ(QApplication::activePopupWidget(), form->N1);
    QTest::keyClick(form->N1, Qt::Key_Down);
    EXPECT_EQ(form->N1->activeAction(), form->MenuNewAnkety);
    QTest::keyClick(form->N1, Qt::Key_Escape);
}

// How the press and release of Alt arrive: as Qt's test events give them
// (the press carrying the Alt modifier), or as an X server may (the press
// without it, the release with it).
struct AltForm {
    const char* name;
    Qt::KeyboardModifiers pressModifiers;
    Qt::KeyboardModifiers releaseModifiers;
};

class AltAlone : public KeyboardFocus, public ::testing::WithParamInterface<AltForm> {
public:
    void alt()
    {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr);
        QTest::simulateEvent(target, true, Qt::Key_Alt, GetParam().pressModifiers, QString(), false);
        QTest::simulateEvent(target, false, Qt::Key_Alt, GetParam().releaseModifiers, QString(), false);
        QCoreApplication::processEvents();
    }
};

TEST_P(AltAlone, TakesTheMenuBarToItsFirstMenuAndAgainLeavesIt)
{
    showNewQuestionnaire();
    QLineEdit* num = form->CommonFrame->NumEdit;
    num->setFocus(Qt::TabFocusReason);
    alt();
    // The first title highlighted by the menu bar's own navigation, or, when
    // that does not start, the first menu dropped down as by F10.
    EXPECT_EQ(form->MainMenu1->activeAction(), form->N1->menuAction());
    if (QWidget* popup = QApplication::activePopupWidget()) {
        EXPECT_EQ(popup, form->N1);
        EXPECT_EQ(form->N1->activeAction(), form->MenuNew);
    }

    // Alt again leaves the menus, the focus back in the edit.
    alt();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(form->MainMenu1->activeAction(), nullptr);
    EXPECT_EQ(focused(), num) << nameOf(focused());

    // Alt with another key is a shortcut, not the menu bar.
    QTest::simulateEvent(num, true, Qt::Key_Alt, GetParam().pressModifiers, QString(), false);
    QTest::simulateEvent(num, true, Qt::Key_X, Qt::AltModifier, QString(), false);
    QTest::simulateEvent(num, false, Qt::Key_X, Qt::AltModifier, QString(), false);
    QTest::simulateEvent(num, false, Qt::Key_Alt, GetParam().releaseModifiers, QString(), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->MainMenu1->activeAction(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, AltAlone,
                         ::testing::Values(AltForm{"press_with_alt", Qt::AltModifier, Qt::NoModifier},
                                           AltForm{"press_without_alt", Qt::NoModifier, Qt::AltModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardFocus, ShiftF10OpensTheListsContextMenuOnTheSelectedQuestionnaire)
{
    createDatabase("a.dbf");
    enterAndSave({});
    enterAndSave({.num = "102", .fio = "Петров Петр Петрович"});
    showWindow();
    form->LVTB_AnketySelectClick();
    ASSERT_EQ(focused(), list()->AnketyListView);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    const int selected = list()->getSelectedID();
    ASSERT_NE(selected, 0);
    press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), form->PopupMenu1);
    EXPECT_EQ(list()->getSelectedID(), selected) << "the menu is for the row selected";
    EXPECT_EQ(form->MainMenu1->activeAction(), nullptr) << "not the menu bar";
    if (QApplication::activePopupWidget())
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

} // namespace
} // namespace mainwin_test
