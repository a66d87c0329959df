// The personal-data and anthropometry page: applying the typed texts, the
// four messages, Enter moving through the fields, the modified state.
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "MainWindowFixture.h"
#include "platform/core/DateTime.h"

namespace mainwin_test {
namespace {

// Each test starts from a new questionnaire in the editor of a freshly created database. The
// window is shown and active so the focus checks can pass, and the recorded boxes are emptied so
// only the test's own boxes are counted.
class PersonalDataPage : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        createDatabase("a.dbf");
        // The database has to exist first: ToolNewClick opens the editor for the database that
        // createDatabase has just made.
        form->ToolNewClick();
        // Focus needs a shown, active window (on the offscreen platform).
        form->show();
        QApplication::setActiveWindow(form.get());
        // If the window never becomes active, this ASSERT stops the test, because every check of
        // QApplication::focusWidget below would fail for that reason alone.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // This drops any box recorded while the database was created and the editor opened.
        boxes.clear();
    }

    TCommonFrm* page() const { return form->CommonFrame; }
};

// One refused case: the values typed, the expected message, and the button flags (the warning icon
// is added when checked). The last field is a pointer to member that names the edit expected to
// get the focus back.
struct Refusal {
    const char* name;
    Typed typed;
    const char* message;
    int flags;
    // It is applied with ->* to the current page inside the loop, so the table can name the field
    // before any page object exists.
    QLineEdit* TCommonFrm::*focus;
};

// Returns a default Typed with one field replaced. For example, with(&Typed::num, "") is the
// defaults with an empty number, so each case refuses on exactly one field.
Typed with(std::string Typed::*field, const char* value)
{
    Typed t;
    t.*field = value;
    return t;
}

TEST_F(PersonalDataPage, EachRefusedFieldStopsNextWithItsMessage)
{
    // A trailing blank is refused here, while a leading blank (" 42" in the next test) is accepted
    // and trimmed.
    const Refusal cases[] = {
        {"empty number", with(&Typed::num, ""), "Неправильный номер!", plat::MB_OK, &TCommonFrm::NumEdit},
        {"number with a trailing blank", with(&Typed::num, "12 "), "Неправильный номер!", plat::MB_OK,
         &TCommonFrm::NumEdit},
        {"number with letters", with(&Typed::num, "12a"), "Неправильный номер!", plat::MB_OK, &TCommonFrm::NumEdit},
        {"empty birth date", with(&Typed::birth, ""), "Неправильно введена дата рождения!", plat::MB_OK,
         &TCommonFrm::BirthdayEdit},
        {"31 April", with(&Typed::birth, "31.04.1990"), "Неправильно введена дата рождения!", plat::MB_OK,
         &TCommonFrm::BirthdayEdit},
        {"day only", with(&Typed::birth, "12"), "Неправильно введена дата рождения!", plat::MB_OK,
         &TCommonFrm::BirthdayEdit},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is cleared on each pass, so the size check counts only this case's box.
        boxes.clear();
        type(c.typed);
        // Moving to page 2 before the click makes the index-0 check prove that the refusal brings
        // the page back, not just leaves it where it was.
        form->PageControl1->setCurrentIndex(2);
        page()->btnNext->click();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.message);
        EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
        EXPECT_EQ(boxes.boxes()[0].flags, c.flags | plat::MB_ICONWARNING);
        EXPECT_EQ(form->PageControl1->currentIndex(), 0) << "the page stays (or comes back)";
        EXPECT_EQ(QApplication::focusWidget(), page()->*c.focus);
    }
}

TEST_F(PersonalDataPage, AValidPageMovesOnToTheActivityPageWithTheValuesApplied)
{
    Typed t;
    // The leading blank is trimmed when the number is applied, so getNum() gives 42.
    t.num = " 42";
    // Blanks are trimmed on both sides of the name before it is stored.
    t.fio = "  Смирнов Олег  ";
    t.birth = "07.11.1958";
    // Unchecking "man" stores the sex as "Ж".
    t.man = false;
    t.height = "250"; // out of range: stored without a word
    t.weight = "30";
    t.talia = "80";
    t.bedro = "";     // empty: the previous value stays
    type(t);
    page()->btnNext->click();
    // Neither the out-of-range height nor the empty hip field raises a box.
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(form->PageControl1->currentIndex(), 1);

    ISNPersonalData* data = form->m_Ankety.getPersonalData();
    ISNAntropometry* body = form->m_Ankety.getAntropometry();
    EXPECT_EQ(data->getNum(), 42);
    EXPECT_EQ(data->getFIO(), "Смирнов Олег");
    EXPECT_EQ(data->getBirthDate(), plat::encodeDate(1958, 11, 7));
    EXPECT_EQ(data->getSex(), "Ж");
    EXPECT_EQ(body->getHeight(), 250);
    EXPECT_EQ(body->getWeight(), 30.0f);
    EXPECT_EQ(body->getTalia(), 80);
    // The empty field keeps the value the new questionnaire already held, which is 0.
    EXPECT_EQ(body->getBedro(), 0);
}

TEST_F(PersonalDataPage, AnEmptyNameIsQuestionedAndYesKeepsThePreviousName)
{
    Typed t;
    // The first Next applies the default name, so there is a previous name for the blank one to
    // fall back on.
    type(t);
    page()->btnNext->click();
    ASSERT_EQ(form->m_Ankety.getPersonalData()->getFIO(), t.fio);
    // Next moved the page to 1, so the test returns to page 0 to edit again.
    form->PageControl1->setCurrentIndex(0);

    // A name of blanks only is treated as empty and questioned.
    page()->FIOEdit->setText(QStringLiteral("   "));
    page()->NumEdit->setText(QStringLiteral("43"));
    // "No" to the question keeps the page and puts the focus on the name edit.
    boxes.answer(plat::IDNO);
    page()->btnNext->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Правильно ли введено ФИО?");
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_YESNO | plat::MB_ICONWARNING);
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), page()->FIOEdit);
    // Values accepted before the refusal stay applied.
    EXPECT_EQ(form->m_Ankety.getPersonalData()->getNum(), 43);

    boxes.clear();
    // On "Yes" the page moves on, but the blank name is not applied, so the name from the first
    // pass stays.
    boxes.answer(plat::IDYES);
    page()->btnNext->click();
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(form->PageControl1->currentIndex(), 1);
    EXPECT_EQ(form->m_Ankety.getPersonalData()->getFIO(), t.fio);
}

TEST_F(PersonalDataPage, ASaveWithARefusedFieldWritesNothing)
{
    // SaveAnkety validates the page first. A refused field makes it return false before anything
    // is written, so the questionnaire stays new and unsaved.
    type(with(&Typed::num, ""));
    EXPECT_FALSE(form->SaveAnkety());
    EXPECT_TRUE(form->m_bNewAnkety);
    EXPECT_FALSE(form->m_bSaved);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Неправильный номер!");
    EXPECT_TRUE(form->StatusPanel0->text().isEmpty()) << "a validation failure is not a write error";
}

TEST_F(PersonalDataPage, EnterMovesTheFocusToTheNextField)
{
    TCommonFrm* f = page();
    // The expected target depends on which sex button is checked: Enter on the birth date goes to
    // the checked one.
    struct Step {
        QWidget* from;
        bool womanChosen;
        QWidget* to;
    };
    const Step steps[] = {
        {f->NumEdit, false, f->FIOEdit},       {f->FIOEdit, false, f->BirthdayEdit},
        {f->BirthdayEdit, false, f->rbtnMan},  {f->BirthdayEdit, true, f->rbtnWomen},
        {f->rbtnMan, false, f->HeightEdit},    {f->rbtnWomen, true, f->HeightEdit},
        {f->HeightEdit, false, f->WeightEdit}, {f->WeightEdit, false, f->TaliaEdit},
        {f->TaliaEdit, false, f->BedroEdit},   {f->BedroEdit, false, f->btnNext},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from->objectName().toStdString());
        (s.womanChosen ? f->rbtnWomen : f->rbtnMan)->setChecked(true);
        s.from->setFocus();
        // The key must go to a widget that really has the focus; otherwise the move would not be
        // tested.
        ASSERT_EQ(QApplication::focusWidget(), s.from);
        QTest::keyClick(s.from, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), s.to)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
    // Other keys leave the focus where it is.
    f->NumEdit->setFocus();
    // A key other than Enter is typed as usual, as the text "5" shows.
    QTest::keyClick(f->NumEdit, Qt::Key_5);
    EXPECT_EQ(QApplication::focusWidget(), f->NumEdit);
    EXPECT_EQ(f->NumEdit->text(), QStringLiteral("5"));
}

TEST_F(PersonalDataPage, TypingOrClickingASexButtonMarksTheQuestionnaireModified)
{
    TCommonFrm* f = page();
    QWidget* inputs[] = {f->NumEdit, f->FIOEdit, f->BirthdayEdit, f->HeightEdit,
                         f->WeightEdit, f->TaliaEdit, f->BedroEdit};
    for (QWidget* w : inputs) {
        boxes.answer(plat::IDYES); // the loss of the last field's change
        // Each pass starts a new, unmodified questionnaire, checked by the disabled Save button.
        // The IDYES answers the question about dropping the previous pass's change.
        form->ToolNewClick();
        ASSERT_FALSE(form->LVTB_Save->isEnabled());
        w->setFocus();
        QTest::keyClick(w, Qt::Key_1);
        EXPECT_TRUE(form->LVTB_Save->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(form->m_bSaved);
    }
    for (QRadioButton* r : {f->rbtnWomen, f->rbtnMan}) {
        boxes.answer(plat::IDYES);
        form->ToolNewClick();
        // A click on a radio button marks the questionnaire modified just as typing does.
        r->click();
        EXPECT_TRUE(form->LVTB_Save->isEnabled()) << r->objectName().toStdString();
    }
    // Nothing is applied by typing alone.
    EXPECT_EQ(form->m_Ankety.getPersonalData()->getNum(), 0);
}

TEST_F(PersonalDataPage, AnthropometryFieldsTakeThreeTypedCharactersButShowLongerStoredValues)
{
    QLineEdit* weight = page()->WeightEdit;
    weight->clear();
    weight->setFocus();
    // Only three characters are taken, so the fourth, "5", is dropped and "72," remains.
    QTest::keyClicks(weight, QStringLiteral("72,5"));
    EXPECT_EQ(weight->text(), QStringLiteral("72,"));

    // A stored weight is shown whole and can be shortened, not lengthened.
    weight->setText(QStringLiteral("70,0999984741211"));
    EXPECT_EQ(weight->text(), QStringLiteral("70,0999984741211"));
    // The cursor moves to the end without selecting, so the key that follows would append.
    weight->end(false);
    // The stored text is already longer than three characters, so the added digit is rejected.
    QTest::keyClick(weight, Qt::Key_9);
    EXPECT_EQ(weight->text(), QStringLiteral("70,0999984741211"));
    // Shortening stays possible: Backspace removes the last digit.
    QTest::keyClick(weight, Qt::Key_Backspace);
    EXPECT_EQ(weight->text(), QStringLiteral("70,099998474121"));
}

TEST_F(PersonalDataPage, TheBirthDateMaskTakesDigitsAndKeepsTheSeparators)
{
    QLineEdit* birth = page()->BirthdayEdit;
    birth->clear();
    birth->setFocus();
    // Typing starts at the first mask position.
    birth->home(false);
    // The mask skips over its separators and rejects the "x", so "3105x1970" becomes "31.05.1970".
    QTest::keyClicks(birth, QStringLiteral("3105x1970"));
    EXPECT_EQ(birth->text(), QStringLiteral("31.05.1970"));
    // This is a Qt input mask: "0" is an optional digit, "9" a required digit, the separator is
    // escaped with a backslash, and ";_" makes "_" the blank character. The true argument orders
    // the mask year first.
    EXPECT_EQ(TCommonFrm::birthDateMask('/'), QStringLiteral("09\\/09\\/9999;_"));
    EXPECT_EQ(TCommonFrm::birthDateMask('-', true), QStringLiteral("9999\\-09\\-09;_"));
}

} // namespace
} // namespace mainwin_test
