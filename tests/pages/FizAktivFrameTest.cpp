/*
 * Checks the physical-activity frame on its own: three pages (working day, its evening, day off),
 * each with six time pickers that hold a duration with second 1 added. On each change the frame
 * recomputes the time left to distribute into lbHourRemain and lbMinRemain and enables Next only
 * when nothing is left; a change that would overspend the page's total is undone to the picker's
 * last accepted value. GetHours and SetHours convert the pickers to and from float hours, and
 * Label1 shows a hint for the focused picker or the picture under the pointer.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <array>
#include <memory>

#include "FizAktivFrameEx.h"
#include "PageTestSupport.h"
#include "Snphisicactivity.h"

namespace {

using Hours = std::array<float, 6>;

// A frame as the main window shows it for a new questionnaire: every
// picker at 00:00:01, then shown (page 0 becomes visible).
class FizAktivFrameTest : public ::testing::Test {
protected:
    // SetHours with zeros sets every picker to 00:00:01, the state of a new questionnaire; showing
    // the frame afterwards checks page 0 against it.
    void SetUp() override
    {
        const Hours zero{};
        frame.SetHours(zero.data(), zero.data(), zero.data());
        ASSERT_TRUE(pagetest::showActive(frame));
        // As after a click on a picture: no picker has the focus.
        frame.Panel1->setFocus(Qt::OtherFocusReason);
    }

    // The operator changes a picker to a duration (the held second added).
    static void Enter(QTimeEdit* picker, int hours, int minutes)
    {
        // Set through the widget, so the frame's change check runs as it does for the operator.
        picker->setTime(QTime(hours, minutes, 1));
    }

    static QTime Held(int hours, int minutes) { return QTime(hours, minutes, 1); }

    // Both labels as text, compared with two-digit strings such as "08" and "00".
    std::pair<QString, QString> Remain() const
    {
        return {frame.lbHourRemain->text(), frame.lbMinRemain->text()};
    }

    using Remaining = std::pair<QString, QString>;

    TFizAktiv frame;
};

TEST_F(FizAktivFrameTest, AnEmptyWorkingDayLeavesNothingToDistributeAndLetsTheOperatorOn)
{
    EXPECT_EQ(frame.ActivePage(), 0);
    EXPECT_EQ(Remain(), Remaining("00", "00"));
    EXPECT_TRUE(frame.btnNext->isEnabled());
    EXPECT_EQ(frame.btnNext->text(), QStringLiteral("Дальше >>"));
    EXPECT_TRUE(frame.btnPrev->isHidden());
}

TEST_F(FizAktivFrameTest, WorkHoursBeyondTheWorkingDayPutThePickerBack)
{
    // Page 0 counts from the working day alone: 8 h set and nothing distributed leaves 08:00 and
    // keeps Next disabled.
    Enter(frame.dtWorkDay, 8, 0);
    EXPECT_EQ(Remain(), Remaining("08", "00"));
    EXPECT_FALSE(frame.btnNext->isEnabled());

    // 9 h of very hard work does not fit into an 8 h day, so the picker goes back to 0 and the
    // remainder stays.
    Enter(frame.dtWorkVeryHard, 9, 0);
    EXPECT_EQ(frame.dtWorkVeryHard->time(), Held(0, 0)) << "the very-hard picker returns to its last accepted value";
    EXPECT_EQ(Remain(), Remaining("08", "00"));
    EXPECT_FALSE(frame.btnNext->isEnabled());

    // A value that fits is accepted and becomes the value to return to.
    Enter(frame.dtWorkVeryHard, 3, 30);
    EXPECT_EQ(Remain(), Remaining("04", "30"));
    // 8 h 01 exceeds the day by a minute; the picker returns to 3 h 30, its last accepted value,
    // not to 0.
    Enter(frame.dtWorkVeryHard, 8, 1);
    EXPECT_EQ(frame.dtWorkVeryHard->time(), Held(3, 30));
    EXPECT_EQ(Remain(), Remaining("04", "30"));
}

TEST_F(FizAktivFrameTest, AFilledWorkingDayCannotBeShortened)
{
    Enter(frame.dtWorkDay, 8, 0);
    Enter(frame.dtWorkEasy, 6, 0);
    EXPECT_EQ(Remain(), Remaining("02", "00"));
    EXPECT_FALSE(frame.btnNext->isEnabled());
    Enter(frame.dtWorkRest, 2, 0);
    EXPECT_EQ(Remain(), Remaining("00", "00"));
    EXPECT_TRUE(frame.btnNext->isEnabled());

    // A 7 h 59 day would hold less than the 8 h already distributed, so the day picker goes back
    // to 8 h.
    Enter(frame.dtWorkDay, 7, 59);
    EXPECT_EQ(frame.dtWorkDay->time(), Held(8, 0));
    EXPECT_EQ(Remain(), Remaining("00", "00"));
    EXPECT_TRUE(frame.btnNext->isEnabled());

    // Lengthening it is accepted and leaves time to distribute again.
    Enter(frame.dtWorkDay, 8, 15);
    EXPECT_EQ(Remain(), Remaining("00", "15"));
    EXPECT_FALSE(frame.btnNext->isEnabled());
}

TEST_F(FizAktivFrameTest, TheRestOfANineHourDayIsFifteenHours)
{
    // A 9 h day fully used as normal work; the evening page then has 24 − 9 = 15 h.
    Enter(frame.dtWorkDay, 9, 0);
    Enter(frame.dtWorkNormal, 9, 0);
    ASSERT_TRUE(frame.btnNext->isEnabled());
    frame.btnNext->click();

    EXPECT_EQ(frame.ActivePage(), 1);
    EXPECT_FALSE(frame.btnPrev->isHidden());
    EXPECT_EQ(Remain(), Remaining("15", "00"));
    EXPECT_FALSE(frame.btnNext->isEnabled());

    Enter(frame.dtOtherPath, 1, 30);
    EXPECT_EQ(Remain(), Remaining("13", "30"));
    EXPECT_FALSE(frame.btnNext->isEnabled());
    // 9 h of work and 1 h 30 of travel leave no room for 14 h of rest.
    Enter(frame.dtOtherRest, 14, 0);
    EXPECT_EQ(frame.dtOtherRest->time(), Held(0, 0));
    Enter(frame.dtOtherRest, 13, 30);
    EXPECT_EQ(Remain(), Remaining("00", "00"));
    EXPECT_TRUE(frame.btnNext->isEnabled());
}

TEST_F(FizAktivFrameTest, ADayOffHasTwentyFourHoursToDistribute)
{
    // Button5Click acts as Next: two calls reach page 2, whose remainder starts from a full 24 h.
    frame.Button5Click();
    frame.Button5Click();
    ASSERT_EQ(frame.ActivePage(), 2);
    EXPECT_EQ(Remain(), Remaining("24", "00"));
    EXPECT_FALSE(frame.btnNext->isEnabled());

    // 24 h − 14 h 55 = 9 h 05, so 9 h 06 is a minute too many.
    Enter(frame.dtWeekendSleep, 14, 55);
    EXPECT_EQ(Remain(), Remaining("09", "05"));
    Enter(frame.dtWeekendRest, 9, 6);
    EXPECT_EQ(frame.dtWeekendRest->time(), Held(0, 0)) << "one minute too many";
    Enter(frame.dtWeekendRest, 9, 5);
    EXPECT_EQ(Remain(), Remaining("00", "00"));
    EXPECT_TRUE(frame.btnNext->isEnabled());
}

TEST_F(FizAktivFrameTest, NextOnTheLastPageFinishesWithoutLeavingIt)
{
    frame.Button5Click();
    frame.Button5Click();
    EXPECT_FALSE(frame.m_bFinished);
    frame.Button5Click();
    EXPECT_TRUE(frame.m_bFinished);
    EXPECT_EQ(frame.ActivePage(), 2);
}

TEST_F(FizAktivFrameTest, BackOnTheFirstPageDoesNothing)
{
    Enter(frame.dtWorkDay, 8, 0);
    // Button6Click acts as Back; on page 0 it changes neither the page nor the remainder.
    frame.Button6Click();
    EXPECT_EQ(frame.ActivePage(), 0);
    EXPECT_TRUE(frame.btnPrev->isHidden());
    EXPECT_EQ(Remain(), Remaining("08", "00"));
    EXPECT_FALSE(frame.btnNext->isEnabled());
}

TEST_F(FizAktivFrameTest, BackReturnsToTheWorkingDayAndRechecksIt)
{
    Enter(frame.dtWorkDay, 9, 0);
    Enter(frame.dtWorkNormal, 9, 0);
    frame.btnNext->click();
    ASSERT_EQ(frame.ActivePage(), 1);
    EXPECT_EQ(Remain(), Remaining("15", "00"));

    // Back recomputes page 0 from its pickers: a 9 h day minus 9 h normal work gives 00:00, and
    // Next is enabled again.
    frame.btnPrev->click();
    EXPECT_EQ(frame.ActivePage(), 0);
    EXPECT_TRUE(frame.btnPrev->isHidden());
    EXPECT_EQ(frame.btnNext->text(), QStringLiteral("Дальше >>"));
    EXPECT_EQ(Remain(), Remaining("00", "00"));
    EXPECT_TRUE(frame.btnNext->isEnabled());
}

TEST_F(FizAktivFrameTest, ShowingTheWorkingDayAcceptsThePickersAsTheyAre)
{
    // The host puts a stored questionnaire into the pickers while the
    // frame is hidden; showing page 0 again checks them.
    frame.hide();
    // 10 h of day and 7.5 h of light work leave 2 h 30, shown once the frame becomes visible.
    const Hours work{10, 0, 0, 0, 7.5f, 0};
    const Hours zero{};
    frame.SetHours(work.data(), zero.data(), zero.data());
    frame.show();
    EXPECT_EQ(Remain(), Remaining("02", "30"));
    EXPECT_FALSE(frame.btnNext->isEnabled());
    // 10 h is now the working day to return to.
    Enter(frame.dtWorkEasy, 10, 1);
    EXPECT_EQ(frame.dtWorkEasy->time(), Held(7, 30));
}

TEST_F(FizAktivFrameTest, HoursReachTheQuestionnaireWithTheHeldSecond)
{
    Enter(frame.dtWorkDay, 8, 0);
    Enter(frame.dtWorkEasy, 7, 45);
    float work[6], other[6], weekend[6];
    frame.GetHours(work, other, weekend);
    // 8 h entered with second 1 gives 8 + 1/3600; an untouched picker at 00:00:01 gives 1/3600
    // alone, about 0.000278, not 0.
    EXPECT_EQ(work[0], static_cast<float>(8.0L + 1.0L / 3600));
    EXPECT_NEAR(work[0], 8.000278, 5e-7);
    EXPECT_EQ(work[4], static_cast<float>(7.75L + 1.0L / 3600));
    EXPECT_EQ(work[1], static_cast<float>(1.0L / 3600));
    EXPECT_EQ(weekend[5], static_cast<float>(1.0L / 3600));
}

struct PickerCase {
    float hours;
    QTime shown;
};

TEST_F(FizAktivFrameTest, StoredHoursShowWithTruncatedMinutes)
{
    // Hours become minutes by truncation: 0.999 h is 59.94 minutes, shown as 59; 23.99 h is 23 h
    // 59.4, shown as 23:59; 30 and −2 land on the picker's ends; every case shows second 1.
    const PickerCase cases[] = {
        {7.75f, QTime(7, 45, 1)},
        {0.999f, QTime(0, 59, 1)},   // minutes truncated, not rounded
        {0.0f, QTime(0, 0, 1)},
        {8.000278f, QTime(8, 0, 1)}, // the held second does not show
        {23.99f, QTime(23, 59, 1)},
        {30.0f, QTime(23, 59, 1)},   // beyond a picker: its last value
        {-2.0f, QTime(0, 0, 1)},
    };
    for (const PickerCase& c : cases) {
        // The value goes to a different index in each group, 0 of work, 5 of other and 2 of
        // weekend, read back from dtWorkDay, dtOtherRest and dtWeekendNormal.
        const Hours work{c.hours, 0, 0, 0, 0, 0};
        const Hours other{0, 0, 0, 0, 0, c.hours};
        const Hours weekend{0, 0, c.hours, 0, 0, 0};
        frame.SetHours(work.data(), other.data(), weekend.data());
        EXPECT_EQ(frame.dtWorkDay->time(), c.shown) << c.hours;
        EXPECT_EQ(frame.dtOtherRest->time(), c.shown) << c.hours;
        EXPECT_EQ(frame.dtWeekendNormal->time(), c.shown) << c.hours;
    }
}

TEST_F(FizAktivFrameTest, HoursSurviveTheWayThroughTheQuestionnaireAndBack)
{
    // 8 h 20 = 2 h 05 + 6 h 15, and the evening's 15 h 40 = 0 h 50 + 5 h 33 + 9 h 17; odd minutes
    // check the way back to minutes, e.g. 5 h 33 is 5.55 + 1/3600 h, 333.0167 minutes, truncated
    // to 33.
    Enter(frame.dtWorkDay, 8, 20);
    Enter(frame.dtWorkHard, 2, 5);
    Enter(frame.dtWorkRest, 6, 15);
    ASSERT_TRUE(frame.btnNext->isEnabled());
    frame.btnNext->click();
    Enter(frame.dtOtherPath, 0, 50);
    Enter(frame.dtOtherEasy, 5, 33);
    Enter(frame.dtOtherRest, 9, 17);
    ASSERT_TRUE(frame.btnNext->isEnabled());
    frame.btnNext->click();
    // The day off keeps one minute undistributed; GetHours reads the pickers whether or not Next
    // is enabled.
    Enter(frame.dtWeekendEasy, 16, 0);
    Enter(frame.dtWeekendSleep, 7, 59);

    TSNPhisicActivity activity;
    float work[6], other[6], weekend[6];
    frame.GetHours(work, other, weekend);
    activity.setWork(work);
    activity.setOther(other);
    activity.setWeekend(weekend);

    // A second frame shows the hours that went through TSNPhisicActivity; each of its 3 × 6
    // pickers must match the first frame.
    TFizAktiv shown;
    activity.getWork(work);
    activity.getOther(other);
    activity.getWeekend(weekend);
    shown.SetHours(work, other, weekend);
    for (int group = 0; group < 3; ++group)
        for (int tag = 0; tag < 6; ++tag)
            EXPECT_EQ(shown.Pickers(group)[size_t(tag)]->time(), frame.Pickers(group)[size_t(tag)]->time())
                << "group " << group << " row " << tag;
}

TEST_F(FizAktivFrameTest, SettingPickersFromTheProgramRunsNoCheck)
{
    Enter(frame.dtWorkDay, 8, 0);
    // SetPicker puts 12 h into a picker of an 8 h day without the check, so nothing is undone and
    // the remainder is unchanged.
    TFizAktiv::SetPicker(frame.dtWorkVeryHard, Held(12, 0));
    EXPECT_EQ(frame.dtWorkVeryHard->time(), Held(12, 0));
    EXPECT_EQ(Remain(), Remaining("08", "00"));
}

// ---- Hints ----

void MoveMouse(QWidget* widget, QPoint at)
{
    // The event is sent straight to the widget, so the hover handling runs without moving the real
    // pointer.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

TEST_F(FizAktivFrameTest, APickerExplainsItsLevelWhileItHasTheFocus)
{
    frame.dtWorkEasy->setFocus(Qt::TabFocusReason);
    // dtWorkEasy shows the text of page 0, row 4, and keeps it while it has the focus, whatever
    // picture the pointer crosses.
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(0, 4));
    // While a picker explains, the pictures leave the hint alone.
    MoveMouse(frame.Image1, frame.Image1->rect().center());
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(0, 4));
    MoveMouse(frame.Panel2, QPoint(2, 2));
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(0, 4));

    // The working day has no text: the panel keeps what it shows.
    frame.dtWorkDay->setFocus(Qt::TabFocusReason);
    // Focus leaving the light-work picker clears Label1, and the day picker, having no text,
    // leaves it empty.
    EXPECT_EQ(frame.Label1->text(), QString()) << "leaving the light-work picker empties the panel";
    frame.dtWorkHard->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(0, 2));
    frame.btnNext->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(frame.Label1->text(), QString());
}

TEST_F(FizAktivFrameTest, PicturesExplainTheirLevelUnderThePointer)
{
    // Image3 under the pointer shows row 3 of page 0, as Image2 shows row 2 and Image1 row 1.
    MoveMouse(frame.Image3, frame.Image3->rect().center());
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(0, 3));
    // The picture's outermost pixels count as outside it.
    MoveMouse(frame.Image3, QPoint(0, 5));
    // x = 0 is the picture's outermost column, treated as outside, so the hint clears.
    EXPECT_EQ(frame.Label1->text(), QString());
    MoveMouse(frame.Image2, QPoint(frame.Image2->width() - 2, frame.Image2->height() - 2));
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(0, 2));
    MoveMouse(frame.Panel2, QPoint(3, 3));
    EXPECT_EQ(frame.Label1->text(), QString());
    // A row without a text leaves the panel as it was.
    MoveMouse(frame.Image4, frame.Image4->rect().center());
    // Image5's row has no text, so Label1 keeps row 4's text from Image4.
    MoveMouse(frame.Image5, frame.Image5->rect().center());
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(0, 4));
}

TEST_F(FizAktivFrameTest, HintTextsFollowThePageOfTheRow)
{
    // On page 1 the pictures show page 1's texts.
    frame.Button5Click();
    MoveMouse(frame.Image6, frame.Image6->rect().center());
    EXPECT_EQ(frame.Label1->text(), QStringLiteral("транспорт и ходьба"));
    frame.Button5Click();
    frame.dtWeekendHard->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(2, 1));
    // Daytime rest has an empty text: it clears the panel.
    frame.dtWeekendRest->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(frame.Label1->text(), QString());
    // HintText gives an empty optional for a row with no text at all, here row 5 of page 2, and a
    // value for row 4.
    EXPECT_FALSE(TFizAktiv::HintText(2, 5).has_value());
    EXPECT_TRUE(TFizAktiv::HintText(2, 4).has_value());
}

TEST_F(FizAktivFrameTest, ClickingAPictureTakesTheFocusFromThePicker)
{
    frame.dtWorkHard->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(frame.Label1->text().isEmpty());
    // The click moves the focus to Panel1, which clears Label1 and lets the pictures set it again.
    pagetest::click(frame.Image2);
    EXPECT_EQ(QApplication::focusWidget(), frame.Panel1);
    EXPECT_EQ(frame.Label1->text(), QString());
    // With the lock released, the pictures explain again.
    MoveMouse(frame.Image1, frame.Image1->rect().center());
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(0, 1));
}

TEST_F(FizAktivFrameTest, TheRestPickerOfTheWorkingDaysEveningHoldsNoLock)
{
    frame.btnNext->click();
    // dtOtherRest keeps the focus, yet the picture under the pointer still sets the hint.
    frame.dtOtherRest->setFocus(Qt::TabFocusReason);
    MoveMouse(frame.Image8, frame.Image8->rect().center());
    EXPECT_EQ(frame.Label1->text().toStdString(), *TFizAktiv::HintText(1, 1));
}

// Digits typed after a click into a picker set it, field by field.
TEST_F(FizAktivFrameTest, DigitsTypedAfterAClickSetThePicker)
{
    // Page 2's sleep picker: each case restarts at 7 h, so 24 − 7 = 17 h are left before typing.
    frame.PageControl1->setCurrentIndex(2);
    QTimeEdit* picker = frame.dtWeekendSleep;
    // The QLineEdit inside the QTimeEdit is what receives the click.
    auto* field = picker->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    const struct {
        const char* typed;
        bool intoMinutes; // the click falls on the minutes
        QTime shown;
        Remaining remain;
    } cases[] = {
        {"0830", false, Held(8, 30), {"15", "30"}},
        {"8:30", false, Held(8, 30), {"15", "30"}},
        {"2359", false, Held(23, 59), {"00", "01"}},
        {"45", true, Held(7, 45), {"16", "15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(picker, 7, 0);
        // Moving the focus away first makes each click the one that gives the picker its focus.
        frame.Panel1->setFocus(Qt::OtherFocusReason);
        // A point over the first digit of the hours or of the minutes.
        const int y = field->height() / 2;
        // Index 0 for the hours; for the minutes the character just after ':'.
        const int digit = c.intoMinutes ? field->text().indexOf(QLatin1Char(':')) + 1 : 0;
        int x = 0;
        // x walks right while a click there would put the cursor at or before the target digit; x
        // − 1 is then the last such point, over that digit.
        while (x < field->width() && field->cursorPositionAt(QPoint(x, y)) <= digit)
            ++x;
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(x - 1, y));
        ASSERT_TRUE(picker->hasFocus());
        // Keys go to the focused widget; the ':' in "8:30" moves on to the minutes, so it ends
        // like "0830".
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        EXPECT_EQ(picker->time(), c.shown);
        // 8 h 30 leaves 15 h 30, 23 h 59 leaves one minute, 7 h 45 leaves 16 h 15.
        EXPECT_EQ(Remain(), c.remain) << "the typed time is checked as any change";
    }
}

} // namespace
