/*
 * Tests the food-frequency page against a TSNAnkety of its own, through clicks, keys and some
 * direct calls. Foods 1 to 72 sit in ten groups shown as tabs, each a grid with header row 0;
 * m_nFood, m_nGroup and m_nRow name the current food. Choosing a class records it, and a class
 * above 0 opens MyEdit over the portion cell. A food with a class but no portion cannot be left: a
 * warning, recorded by ScriptedMessageBoxes, keeps the page there. The fixture saves and restores
 * the process-wide view flags.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QGroupBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Definitions.h"
#include "DrawGrid.h"
#include "FoodPage.h"
#include "PageTestSupport.h"
#include "TabControl.h"
#include "ScriptedMessageBoxes.h"
#include "Snapplication.h"
#include "Snankety.h"
#include "platform/ui/MessageBox.h"

namespace {

class FoodPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page reads the view flags from the process's settings; each
        // test starts with both off and leaves them as it found them.
        SNApplication().GoToBigPicture = false;
        SNApplication().ShowHintPicture = false;
        // The page records into this very ankety, which Answer reads back.
        page = std::make_unique<TFoodPage>(ankety);
        page->resize(820, 560);
        ASSERT_TRUE(pagetest::showActive(*page));
    }

    // The operator clicks a frequency.
    void Choose(int cls) { pagetest::click(page->FreqButtons->button(cls)); }
    void Type(const char* keys) { QTest::keyClicks(page->MyEdit, QString::fromLatin1(keys)); }
    void PressEnter() { QTest::keyClick(page->MyEdit, Qt::Key_Return); }
    void ClickCell(int col, int row)
    {
        const QRect cell = page->DrawGrid1->CellRect(col, row);
        ASSERT_FALSE(cell.isEmpty()) << "cell " << col << ", " << row << " is not on screen";
        QTest::mouseClick(page->DrawGrid1->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(), cell.center());
    }
    void ClickTab(int index)
    {
        QTest::mouseClick(page->TabControl1, Qt::LeftButton, Qt::KeyboardModifiers(),
                          page->TabControl1->tabRect(index).center());
    }
    // Foods count from 1, answers from 0.
    ISNAnswer* Answer(int food) { return ankety.getAnswer(food - 1); }
    void ExpectAt(int food, int group, int row)
    {
        EXPECT_EQ(page->m_nFood, food);
        EXPECT_EQ(page->m_nGroup, group);
        EXPECT_EQ(page->m_nRow, row);
        // The tab index is the group minus 1, and the grid has one row per food of the group plus
        // the header row.
        EXPECT_EQ(page->TabControl1->currentIndex(), group - 1);
        EXPECT_EQ(page->TableHeader->text().toStdString(), g_GroupNames[group - 1]);
        EXPECT_EQ(page->DrawGrid1->RowCount(), g_GroupSizes[group - 1] + 1);
    }
    bool FocusInFrequencyGroup() const { return pagetest::hasFocusWithin(page->FreqRadioGroup); }

    void TearDown() override
    {
        // The page goes first, while the flags still hold the test's values, and only then are
        // they restored.
        page.reset();
        SNApplication().GoToBigPicture = m_savedGoTo;
        SNApplication().ShowHintPicture = m_savedHintPicture;
    }

    // Read when the fixture is constructed, before SetUp clears the flags.
    const bool m_savedGoTo = SNApplication().GoToBigPicture;
    const bool m_savedHintPicture = SNApplication().ShowHintPicture;
    // Records each message box with its text, caption and flags in place of showing it.
    testsupport::ScriptedMessageBoxes boxes;
    TSNAnkety ankety;
    std::unique_ptr<TFoodPage> page;
};

TEST_F(FoodPageTest, StartsAtTheFirstFood)
{
    ExpectAt(1, 1, 1);
    EXPECT_FALSE(page->PrevButton->isEnabled());
    EXPECT_TRUE(page->NextButton->isEnabled());
    EXPECT_EQ(page->FreqItemIndex(), 0);
    EXPECT_TRUE(page->MyEdit->isHidden());
    // The current row is 30 pixels tall and the grid's own selection starts in column 4.
    EXPECT_EQ(page->DrawGrid1->RowHeight(1), 30);
    EXPECT_EQ(page->DrawGrid1->Col(), 4);
    EXPECT_EQ(page->FreqRadioGroup->title(), QStringLiteral("Частота"));
    for (int cls = 0; cls < g_FreqCount; ++cls)
        EXPECT_EQ(page->FreqButtons->button(cls)->text().toStdString(), g_FreqNames[cls]);
}

TEST_F(FoodPageTest, NotEatenOnTheLastFoodOfAGroupGoesOnToTheNextGroup)
{
    // Group 1 holds foods 1 to 8, so not eaten on its row 8 moves to food 9, row 1 of group 2,
    // whose three foods give four grid rows.
    ASSERT_TRUE(page->SelectRow(8));
    QSignalSpy modified(page.get(), &TFoodPage::AnketyModified);
    Choose(0);

    ExpectAt(9, 2, 1);
    EXPECT_EQ(page->TableHeader->text(), QStringLiteral("Каши, макароны"));
    EXPECT_EQ(page->DrawGrid1->RowCount(), 4);
    EXPECT_TRUE(Answer(8)->isAnswered());
    EXPECT_EQ(Answer(8)->getFrequency(), 0);
    EXPECT_EQ(Answer(8)->getPortion(), 0);
    EXPECT_FALSE(Answer(9)->isAnswered());
    EXPECT_GE(modified.count(), 1);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(page->PrevButton->isEnabled());
}

TEST_F(FoodPageTest, NotEatenDropsAPortionTheFoodHad)
{
    // A class of 4 with a portion of 90; not eaten must zero both.
    Answer(1)->setFrequency(4);
    Answer(1)->setPortion(90);
    ASSERT_TRUE(page->SelectRow(1));
    Choose(0);
    EXPECT_EQ(Answer(1)->getFrequency(), 0);
    EXPECT_EQ(Answer(1)->getPortion(), 0);
    EXPECT_EQ(page->m_nFood, 2);
}

struct EnterCase {
    const char* name;
    bool nextAnswered;
    bool focusOnFrequency;
};

TEST_F(FoodPageTest, APortionTypedAndConfirmedIsStoredAndTheNextFoodFollows)
{
    const EnterCase cases[] = {
        {"next food unanswered", false, true},
        {"next food answered", true, false},
    };
    for (const EnterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Foods 1 and 2 are cleared each round; food 2's state decides where the focus goes after
        // Enter.
        ankety.getAnswer(0)->Clear();
        ankety.getAnswer(1)->Clear();
        if (c.nextAnswered) {
            Answer(2)->setFrequency(3);
            Answer(2)->setPortion(40);
        }
        ASSERT_TRUE(page->SelectRow(1));
        QSignalSpy modified(page.get(), &TFoodPage::AnketyModified);

        Choose(5);
        EXPECT_EQ(Answer(1)->getFrequency(), 5);
        ASSERT_TRUE(page->MyEdit->isVisible());
        EXPECT_TRUE(page->MyEdit->hasFocus());
        EXPECT_EQ(page->MyEdit->text(), QStringLiteral("0"));
        // The edit sits 6 pixels inside the portion cell and is 5 pixels smaller each way, in page
        // coordinates: a cell at (100, 40) sized 80 × 30 gives an edit at origin + (106, 46), 75 ×
        // 25.
        const QRect cell = page->DrawGrid1->CellRect(2, 1);
        const QPoint origin = page->DrawGrid1->pos() + page->DrawGrid1->viewport()->pos();
        EXPECT_EQ(page->MyEdit->geometry(), QRect(origin.x() + cell.left() + 6, origin.y() + cell.top() + 6,
                                                   cell.width() - 5, cell.height() - 5));
        EXPECT_EQ(modified.count(), 1);

        Type("150");
        PressEnter();
        EXPECT_EQ(Answer(1)->getPortion(), 150);
        EXPECT_EQ(Answer(1)->getFrequency(), 5);
        EXPECT_EQ(page->m_nFood, 2);
        EXPECT_TRUE(page->MyEdit->isHidden());
        EXPECT_EQ(page->MyEdit->text(), QString());
        // After Enter the focus returns to the frequency group only when the next food is
        // unanswered; for an answered one FreqItemIndex shows its stored class 3.
        EXPECT_EQ(FocusInFrequencyGroup(), c.focusOnFrequency);
        EXPECT_EQ(page->m_bFreqFocused, c.focusOnFrequency);
        EXPECT_EQ(page->FreqItemIndex(), c.nextAnswered ? 3 : 0);
        EXPECT_GE(modified.count(), 2);
        EXPECT_EQ(page->PortionText(1), QStringLiteral("150"));
        EXPECT_EQ(page->FrequencyText(1), QStringLiteral("1-2 раза в день"));
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

TEST_F(FoodPageTest, ArrowKeysChooseAFrequencyAndLeadIntoThePortionAsAClickDoes)
{
    // The operator reaches the group with the keyboard: item 0 of food 1.
    page->FreqButtons->button(0)->setFocus(Qt::TabFocusReason);
    // Focus reaching a frequency button through the keyboard sets m_bFreqFocused, which lets a
    // check count as an answer.
    ASSERT_TRUE(page->m_bFreqFocused);

    const struct {
        Qt::Key key;
        int cls;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.cls);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // From the portion edit back into the group, as Shift+Tab does.
        if (focused == page->MyEdit)
            page->FreqButtons->button(page->FreqItemIndex())->setFocus(Qt::BacktabFocusReason);
        // Each arrow checks the neighbouring class and opens the portion edit, which takes the
        // focus, so the next step first puts it back on the checked button.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(Answer(1)->getFrequency(), step.cls);
        EXPECT_EQ(page->FreqItemIndex(), step.cls);
        ASSERT_TRUE(page->MyEdit->isVisible()) << "the portion edit stays open";
        EXPECT_TRUE(page->MyEdit->hasFocus());
    }
    Type("150");
    EXPECT_EQ(page->MyEdit->displayText().trimmed(), QStringLiteral("150"));
    PressEnter();
    EXPECT_EQ(Answer(1)->getFrequency(), 1);
    EXPECT_EQ(Answer(1)->getPortion(), 150);
    EXPECT_EQ(page->m_nFood, 2);
    EXPECT_TRUE(FocusInFrequencyGroup());
    EXPECT_TRUE(boxes.boxes().empty());

    // Up on the first item and Down on the last choose nothing new.
    page->FreqButtons->button(0)->setFocus(Qt::TabFocusReason);
    // Up from class 0 has no item above: food 2 stays unanswered.
    QTest::keyClick(page->FreqButtons->button(0), Qt::Key_Up);
    EXPECT_FALSE(Answer(2)->isAnswered());
    EXPECT_EQ(page->m_nFood, 2);
}

TEST_F(FoodPageTest, AnOpenedPortionEditSelectsItsPortionSoTypingReplacesIt)
{
    Answer(1)->setFrequency(4);
    Answer(1)->setPortion(72);
    ASSERT_TRUE(page->SelectRow(1));
    // Opening the edit over a stored 72 selects it, so typed digits replace it: 80, not 7280.
    ClickCell(2, 1);
    ASSERT_TRUE(page->MyEdit->hasFocus());
    Type("80");
    PressEnter();
    EXPECT_EQ(Answer(1)->getPortion(), 80) << "not 7280";
}

struct RefusedMove {
    const char* name;
    std::function<void()> act;
};

TEST_F(FoodPageTest, LeavingAFoodWithAFrequencyButNoPortionIsRefused)
{
    // Each move tries to leave food 9 with class 3 and no portion, by mouse, by button or by
    // Enter.
    const RefusedMove moves[] = {
        {"click on another row", [this] { ClickCell(1, 3); }},
        {"click on another tab", [this] { ClickTab(4); }},
        {"previous question into the previous group", [this] { pagetest::click(page->PrevButton); }},
        {"next question", [this] { pagetest::click(page->NextButton); }},
        {"Enter without a portion", [this] { PressEnter(); }},
    };
    for (const RefusedMove& move : moves) {
        SCOPED_TRACE(move.name);
        // Food 9 and the box list are reset so each move starts alike.
        Answer(9)->Clear();
        boxes.clear();
        ASSERT_TRUE(page->SelectGroup(2));
        Choose(3);
        ASSERT_TRUE(page->MyEdit->hasFocus());

        move.act();

        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Должен быть указан размер порции!");
        EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
        // A single OK button with a warning icon.
        EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONWARNING);
        ExpectAt(9, 2, 1);
        EXPECT_TRUE(page->MyEdit->isVisible());
        EXPECT_TRUE(page->MyEdit->hasFocus());
        EXPECT_EQ(Answer(9)->getFrequency(), 3);
        EXPECT_EQ(Answer(9)->getPortion(), 0);

        // The portion typed now is kept and the questions go on.
        Type("200");
        PressEnter();
        EXPECT_EQ(Answer(9)->getPortion(), 200);
        EXPECT_EQ(page->m_nFood, 10);
        // The accepted portion brings no second box.
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
}

TEST_F(FoodPageTest, QuestionButtonsStopAtTheFirstAndLastFood)
{
    // Next from food 1 with class 2 and no portion is refused; Prev is disabled at food 1.
    Choose(2);
    pagetest::click(page->NextButton);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(page->m_nFood, 1);
    EXPECT_FALSE(page->PrevButton->isEnabled());
    EXPECT_TRUE(page->NextButton->isEnabled());

    Type("30");
    PressEnter();
    // Group 10, row 8 is food 72, the last food, so Next is disabled there.
    ASSERT_TRUE(page->SelectGroup(10));
    ASSERT_TRUE(page->SelectRow(8));
    EXPECT_EQ(page->m_nFood, 72);
    EXPECT_FALSE(page->NextButton->isEnabled());
    EXPECT_TRUE(page->PrevButton->isEnabled());

    Choose(2);
    pagetest::click(page->PrevButton);
    EXPECT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(page->m_nFood, 72);
    EXPECT_FALSE(page->NextButton->isEnabled());
    EXPECT_TRUE(page->PrevButton->isEnabled());

    // At the last food, "next" has nowhere to go and asks nothing.
    page->NextQuestion();
    EXPECT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(page->m_nFood, 72);
}

TEST_F(FoodPageTest, QuestionsRunAcrossGroupsBothWays)
{
    ASSERT_TRUE(page->SelectGroup(2));
    // Prev from the first food of group 2 goes to the last of group 1, food 8 on row 8.
    pagetest::click(page->PrevButton);
    ExpectAt(8, 1, 8);
    pagetest::click(page->NextButton);
    ExpectAt(9, 2, 1);
    pagetest::click(page->NextButton);
    ExpectAt(10, 2, 2);
    pagetest::click(page->PrevButton);
    ExpectAt(9, 2, 1);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(FoodPageTest, TheHeaderOfOilsAndFatsIsSmaller)
{
    // Walking the tabs from 10 down to 1 checks that each tab lands on its group's first food.
    for (int group = 10; group >= 1; --group) {
        SCOPED_TRACE(group);
        ClickTab(group - 1);
        ExpectAt(g_GroupFirst[group - 1], group, 1);
        // Group 6 gets a 14-point header, every other group 18 points.
        EXPECT_EQ(page->TableHeader->font().pointSize(), group == 6 ? 14 : 18);
    }
    EXPECT_EQ(page->TableHeader->font().family(), QStringLiteral("Times New Roman"));
}

TEST_F(FoodPageTest, ScrollingTheGridStoresTheTypedPortion)
{
    // 160 pixels is too short for group 3, so the grid must scroll.
    page->DrawGrid1->setMaximumHeight(160);
    ASSERT_TRUE(page->SelectGroup(3));
    ASSERT_GT(page->DrawGrid1->verticalScrollBar()->maximum(), 0) << "the grid must be able to scroll";
    // Group 3 starts at food 12; the portion 75 is typed but not confirmed.
    Choose(5);
    Type("75");
    ASSERT_EQ(Answer(12)->getPortion(), 0);

    // From row 1, the first row below the fixed header, two steps give TopRow 3; the scroll stores
    // the typed portion and closes the edit, keeping food 12.
    page->DrawGrid1->verticalScrollBar()->setValue(2);

    EXPECT_EQ(page->DrawGrid1->TopRow(), 3);
    EXPECT_TRUE(page->MyEdit->isHidden());
    EXPECT_EQ(Answer(12)->getPortion(), 75);
    EXPECT_EQ(page->MyEdit->text(), QString());
    EXPECT_EQ(page->m_nFood, 12);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(FoodPageTest, TheCurrentQuestionIsScrolledIntoView)
{
    page->DrawGrid1->setMaximumHeight(160);
    ASSERT_TRUE(page->SelectGroup(3));
    // Unanswered foods pass freely: 14 steps from food 12 reach food 26, row 26 − 12 + 1 = 15 of
    // group 3, whose portion cell must then be on screen.
    for (int i = 0; i < 14; ++i)
        page->NextQuestion();
    ASSERT_EQ(page->m_nFood, 26);
    EXPECT_FALSE(page->DrawGrid1->CellRect(2, 15).isEmpty());
}

TEST_F(FoodPageTest, KeysOnTheGridMoveOnlyItsHiddenSelection)
{
    page->DrawGrid1->setFocus(Qt::OtherFocusReason);
    // Two Downs from row 1 give Row() 3 and Left stays on column 4, while the current food and row
    // do not follow.
    QTest::keyClick(page->DrawGrid1, Qt::Key_Down);
    QTest::keyClick(page->DrawGrid1, Qt::Key_Down);
    QTest::keyClick(page->DrawGrid1, Qt::Key_Left);
    EXPECT_EQ(page->DrawGrid1->Row(), 3);
    EXPECT_EQ(page->DrawGrid1->Col(), 4);
    EXPECT_EQ(page->m_nFood, 1);
    EXPECT_EQ(page->m_nRow, 1);
}

TEST_F(FoodPageTest, ClicksOnTheCurrentRowOpenThePortionOrThePictures)
{
    Answer(1)->setFrequency(3);
    Answer(1)->setPortion(120);
    Answer(2)->setFrequency(0);
    QSignalSpy pictures(page.get(), &TFoodPage::ShowPictures);

    // Food 1 has class 3 and portion 120; a click on its portion cell opens the edit holding 120.
    ClickCell(2, 1);
    ASSERT_TRUE(page->MyEdit->isVisible());
    EXPECT_TRUE(page->MyEdit->hasFocus());
    EXPECT_EQ(page->MyEdit->text(), QStringLiteral("120"));
    // A click on the name column asks for the pictures and closes the edit, keeping the portion.
    ClickCell(1, 1);
    EXPECT_EQ(pictures.count(), 1);
    EXPECT_TRUE(page->MyEdit->isHidden());
    EXPECT_EQ(Answer(1)->getPortion(), 120);

    // Another row is selected first; its portion opens only with a frequency.
    ClickCell(2, 2);
    EXPECT_EQ(page->m_nFood, 2);
    // The first click only selected food 2; this one opens nothing because food 2 is not eaten.
    ClickCell(2, 2);
    EXPECT_TRUE(page->MyEdit->isHidden());
    // The header row is no question.
    ClickCell(1, 0);
    EXPECT_EQ(page->m_nRow, 2);
    EXPECT_EQ(pictures.count(), 1);
}

struct CursorCase {
    const char* name;
    int food;
    int frequency; // -1: unanswered
    int col;
    int rowOffset; // 0 the current row, 1 the row below
    Qt::CursorShape shape;
};

TEST_F(FoodPageTest, ThePointerShowsWhatAClickWouldDo)
{
    // Only the current row's portion cell with a class above 0 shows an I-beam, and only the
    // current food's name with pictures shows a hand; food 1 has pictures, food 7 none.
    const CursorCase cases[] = {
        {"portion of a food with a frequency", 1, 3, 2, 0, Qt::IBeamCursor},
        {"portion of a food not eaten", 1, 0, 2, 0, Qt::ArrowCursor},
        {"portion of an unanswered food", 1, -1, 2, 0, Qt::ArrowCursor},
        {"name of a food with pictures", 1, -1, 1, 0, Qt::PointingHandCursor},
        {"name of a food without pictures", 7, -1, 1, 0, Qt::ArrowCursor},
        {"portion in another row", 1, 3, 2, 1, Qt::ArrowCursor},
        {"name in another row", 5, -1, 1, 1, Qt::ArrowCursor},
        {"frequency column", 1, 3, 3, 0, Qt::ArrowCursor},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.food)->Clear();
        if (c.frequency >= 0) {
            Answer(c.food)->setFrequency(c.frequency);
            // A class above 0 gets portion 50, class 0 none.
            Answer(c.food)->setPortion(c.frequency ? 50 : 0);
        }
        ASSERT_TRUE(page->SelectRow(c.food));
        const QRect cell = page->DrawGrid1->CellRect(c.col, c.food + c.rowOffset);
        // The handler is called directly with the cell's centre in viewport coordinates.
        page->DrawGrid1MouseMove(cell.center());
        EXPECT_EQ(page->DrawGrid1->viewport()->cursor().shape(), c.shape);
    }
}

TEST_F(FoodPageTest, SelectionsTheProgramMakesAreNotAnswers)
{
    page->NextButton->setFocus(Qt::OtherFocusReason);
    // The program clicks the button while another widget has the focus, so m_bFreqFocused stays
    // false and no answer is recorded.
    page->FreqButtons->button(4)->click();
    EXPECT_FALSE(page->m_bFreqFocused);
    EXPECT_FALSE(Answer(1)->isAnswered());
    EXPECT_TRUE(page->MyEdit->isHidden());
}

struct CellTextCase {
    const char* name;
    int frequency; // -1: unanswered
    int portion;
    const char* portionText;
    const char* frequencyText;
};

TEST_F(FoodPageTest, CellsShowWhatTheAnswerHolds)
{
    // An unanswered food shows nothing even with a portion set; class 0 shows its label and no
    // portion; class 7 with portion 0 shows "0".
    const CellTextCase cases[] = {
        {"unanswered shows neither", -1, 50, "", ""},
        {"not eaten shows its label but no portion", 0, 0, "", "Не употреблял(а)"},
        {"eaten shows both", 3, 150, "150", "2-3 раза в неделю"},
        {"eaten without a portion yet", 7, 0, "0", "5 и более раз в день"},
    };
    for (const CellTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ISNAnswer* answer = Answer(20);
        answer->Clear();
        answer->setPortion(c.portion);
        if (c.frequency >= 0)
            answer->setFrequency(c.frequency);
        EXPECT_EQ(page->PortionText(20), QString::fromUtf8(c.portionText));
        EXPECT_EQ(page->FrequencyText(20), QString::fromUtf8(c.frequencyText));
    }
}

TEST_F(FoodPageTest, TheCurrentRowIsDrawnWhiteAndTheOthersGrey)
{
    ASSERT_TRUE(page->SelectRow(2));
    const QImage image = page->DrawGrid1->viewport()->grab().toImage();
    const auto at = [&](int col, int row) {
        const QRect cell = page->DrawGrid1->CellRect(col, row);
        // Colours are sampled one pixel in from each cell's bottom-right corner.
        return image.pixelColor(cell.right() - 1, cell.bottom() - 1);
    };
    EXPECT_EQ(at(0, 2), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(at(0, 1), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(at(3, 3), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(at(0, 0), page->DrawGrid1->FixedColor());
    const QRect portion = page->DrawGrid1->CellRect(2, 2);
    // The current row's portion cell has #AAAAFF at its left edge.
    EXPECT_EQ(image.pixelColor(portion.left(), portion.center().y()), QColor(0xAA, 0xAA, 0xFF));
    EXPECT_EQ(page->DrawGrid1->RowHeight(2), 30);
    // 30 pixels for the current row, 24 for the others.
    EXPECT_EQ(page->DrawGrid1->RowHeight(1), 24);
}

TEST_F(FoodPageTest, RowHeightsBelongToPositions)
{
    // Heights stay with grid rows, not foods: row 8 of group 10 stays 30 tall after being left,
    // row 3 drops to 24 once row 5 is chosen, and in group 2 row 1 becomes current while rows 5
    // and 8 keep their heights although the group has only three foods.
    ASSERT_TRUE(page->SelectGroup(10));
    ASSERT_TRUE(page->SelectRow(8));
    ASSERT_TRUE(page->SelectRow(3));
    // Leaving the last food keeps its row tall.
    EXPECT_EQ(page->DrawGrid1->RowHeight(8), 30);
    EXPECT_EQ(page->DrawGrid1->RowHeight(3), 30);
    ASSERT_TRUE(page->SelectRow(5));
    EXPECT_EQ(page->DrawGrid1->RowHeight(3), 24);
    ASSERT_TRUE(page->SelectGroup(2));
    EXPECT_EQ(page->DrawGrid1->RowHeight(5), 24);
    EXPECT_EQ(page->DrawGrid1->RowHeight(8), 30);
    EXPECT_EQ(page->DrawGrid1->RowHeight(1), 30);
}

TEST_F(FoodPageTest, TheColumnsFillTheWidthOfTheLeftPanel)
{
    page->resize(900, 560);
    // Column 1 takes what the fixed widths leave: with Panel1 500 pixels wide it gets 500 − 32 −
    // 73 − 119 − 8 = 268.
    EXPECT_EQ(page->DrawGrid1->ColWidth(1), page->Panel1->width() - 32 - 73 - 119 - 8);
    // Column 4, where the grid's own selection stays, is 0 pixels wide.
    EXPECT_EQ(page->DrawGrid1->ColWidth(4), 0);
}

// ---- Hint panel ----

class FoodPageHintTest : public FoodPageTest {
protected:
    void SetUp() override
    {
        // Filled before the base SetUp builds the page; each food N gets the text "порция продукта
        // N".
        g_WeightHints = std::make_unique<TWeightHints>();
        for (int food = 1; food <= g_ProductCount; ++food)
            (*g_WeightHints)[size_t(food - 1)] = "порция продукта " + std::to_string(food);
        FoodPageTest::SetUp();
        // Installed after construction: the loader records each food asked for, checks it is given
        // FoodImage, and either fails or sets a 40 × 30 red picture.
        page->LoadHintPicture = [this](QLabel* image, int food) {
            loads.push_back(food);
            EXPECT_EQ(image, page->FoodImage);
            if (!pictureLoads)
                return false;
            QPixmap picture(40, 30);
            picture.fill(Qt::red);
            image->setPixmap(picture);
            return true;
        };
    }
    // The base TearDown destroys the page before the hints it reads are released.
    void TearDown() override
    {
        FoodPageTest::TearDown();
        g_WeightHints.reset();
    }

    std::vector<int> loads;
    bool pictureLoads = true;
};

TEST_F(FoodPageHintTest, WithoutPicturesTheWeightHintShows)
{
    ASSERT_TRUE(page->SelectRow(3));
    EXPECT_TRUE(page->FoodImage->isHidden());
    EXPECT_FALSE(page->Memo1->isHidden());
    EXPECT_EQ(page->Memo1->toPlainText(), QStringLiteral("порция продукта 3"));
    // With ShowHintPicture off the loader is never asked.
    EXPECT_TRUE(loads.empty()) << "pictures in the hint are off";
}

TEST_F(FoodPageHintTest, TheFirstPictureReplacesTheHintForFoodsThatHaveOne)
{
    SNApplication().ShowHintPicture = true;
    ASSERT_TRUE(page->SelectRow(6));
    // Food 6 has a picture: the loader is asked once and the picture replaces the text.
    EXPECT_EQ(loads, std::vector<int>{6});
    EXPECT_FALSE(page->FoodImage->isHidden());
    EXPECT_TRUE(page->Memo1->isHidden());

    // Food 7 has no picture: the hint comes back, the loader is not asked.
    ASSERT_TRUE(page->SelectRow(7));
    EXPECT_EQ(loads, std::vector<int>{6});
    EXPECT_TRUE(page->FoodImage->isHidden());
    EXPECT_EQ(page->Memo1->toPlainText(), QStringLiteral("порция продукта 7"));
}

TEST_F(FoodPageHintTest, APictureThatCannotBeLoadedLeavesTheHint)
{
    SNApplication().ShowHintPicture = true;
    // The loader fails for food 8, so the text stays.
    pictureLoads = false;
    ASSERT_TRUE(page->SelectRow(8));
    EXPECT_EQ(loads, std::vector<int>{8});
    EXPECT_TRUE(page->FoodImage->isHidden());
    EXPECT_FALSE(page->Memo1->isHidden());
    EXPECT_EQ(page->Memo1->toPlainText(), QStringLiteral("порция продукта 8"));
}

TEST_F(FoodPageHintTest, AClickOnThePictureAsksForTheViewer)
{
    SNApplication().ShowHintPicture = true;
    // UpdateHint is called directly so the flag set just above applies to the current food 1.
    page->UpdateHint();
    ASSERT_TRUE(page->FoodImage->isVisible());
    QSignalSpy pictures(page.get(), &TFoodPage::ShowPictures);
    pagetest::click(page->FoodImage);
    EXPECT_EQ(pictures.count(), 1);
}

TEST_F(FoodPageHintTest, GoingToThePictureOpensTheViewerOnAFrequency)
{
    QSignalSpy pictures(page.get(), &TFoodPage::ShowPictures);
    // With GoToBigPicture off a class asks for no pictures.
    Choose(2);
    EXPECT_EQ(pictures.count(), 0);
    Type("50");
    PressEnter();
    SNApplication().GoToBigPicture = true;
    // With it on, class 2 on food 2 asks for the viewer once and the portion edit still takes the
    // focus.
    Choose(2);
    EXPECT_EQ(pictures.count(), 1);
    EXPECT_TRUE(page->MyEdit->hasFocus());
    Type("60");
    PressEnter();
    Choose(0);
    EXPECT_EQ(pictures.count(), 1) << "not eaten opens no picture";
}

// ---- Portion edit ----

struct PortionTextCase {
    const char* name;
    const char* programText;
    const char* typed; // typed after the program's text, at its end
    bool backspaces;   // then everything erased
    bool empty;
    int32_t value;
};

TEST(PortionEdit, ReadsTheDigitsItHolds)
{
    // A text the program emptied is empty; typed then erased with 12 backspaces is not empty but
    // reads 0; ten nines exceed 32 bits and read as 2147483647.
    const PortionTextCase cases[] = {
        {"emptied by the program", "", "", false, true, 0},
        {"set by the program", "42", "", false, false, 42},
        {"typed", "", "150", false, false, 150},
        {"typed and erased: a text of blanks", "", "7", true, false, 0},
        {"ten digits beyond the largest portion", "", "9999999999", false, false, 2147483647},
        {"the largest portion", "", "2147483647", false, false, 2147483647},
    };
    for (const PortionTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh edit for each case.
        TPortionEdit edit;
        ASSERT_TRUE(pagetest::showActive(edit));
        edit.SetText(QString::fromLatin1(c.programText));
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        if (c.backspaces)
            for (int i = 0; i < 12; ++i)
                QTest::keyClick(&edit, Qt::Key_Backspace);
        EXPECT_EQ(edit.isTextEmpty(), c.empty);
        EXPECT_EQ(edit.digitsValue(), c.value);
    }
}

TEST(PortionEdit, TakesOnlyDigits)
{
    TPortionEdit edit;
    ASSERT_TRUE(pagetest::showActive(edit));
    // The letter and the comma are dropped as they are typed, leaving 125.
    QTest::keyClicks(&edit, QStringLiteral("1a2,5"));
    EXPECT_EQ(edit.text(), QStringLiteral("125"));
    EXPECT_EQ(edit.digitsValue(), 125);
}

} // namespace
