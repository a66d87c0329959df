// The birth date through the editor under each region's settings: typed,
// saved, shown again from the list and saved again unchanged, it stays the
// day it was.
#include <QTest>
#include <map>

#include "MainWindowFixture.h"
#include "RegionalSettings.h"
#include "ScopedPlatform.h"
#include "platform/core/DateTime.h"

namespace mainwin_test {
namespace {

class RegionalEditor : public MainWindowFixture {};

TEST_F(RegionalEditor, TheBirthDateKeepsItsDayThroughTheEditor)
{
    testsupport::ScopedClock clock(plat::encodeDate(2026, 12, 12) + plat::encodeTime(9, 30, 0, 0));
    const std::map<std::string, std::string> shownInTheEdit = {
        {"C", "31.05.1950"},    {"en_US", "05/31/1950"}, {"en_GB", "31/05/1950"}, {"de_DE", "31.05.1950"},
        {"fr_FR", "31/05/1950"}, {"ja_JP", "1950/05/31"}, {"ru_RU", "31.05.1950"}, {"dd.MM.yy with /", "31/05/1950"},
    };
    int n = 0;
    for (const testsupport::RegionalCase& c : testsupport::regionalCases()) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedFormatSettings scope(c.settings);
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        createDatabase("r" + std::to_string(++n) + ".dbf");
        form->ToolNewClick();
        TCommonFrm* f = form->CommonFrame;
        Typed t;
        t.birth = "";
        type(t);
        // Typed key by key into the mask, as the operator does.
        f->BirthdayEdit->setFocus();
        f->BirthdayEdit->home(false);
        QTest::keyClicks(f->BirthdayEdit, QString::fromLatin1(c.birthDateTyped));
        ASSERT_TRUE(form->SaveAnkety());
        EXPECT_EQ(form->m_Ankety.getPersonalData()->getBirthDate(), plat::encodeDate(1950, 5, 31));
        EXPECT_EQ(form->m_Ankety.getPersonalData()->getDateOpr(), plat::encodeDate(2026, 12, 12));

        form->LVTB_AnketySelectClick();
        list()->selectRow(0);
        form->LVTB_EditClick();
        ASSERT_TRUE(form->m_bEditMode);
        const QString shown = f->BirthdayEdit->text();
        EXPECT_EQ(plat::strToDate(shown.toStdString()), plat::encodeDate(1950, 5, 31)) << shown.toStdString();
        // The mask shows every digit in its place, in the region's order.
        EXPECT_EQ(f->BirthdayEdit->displayText().toStdString(), shownInTheEdit.at(c.name));
        EXPECT_TRUE(f->BirthdayEdit->hasAcceptableInput());
        // The list's fixed pattern "dd/mm/yyyy" is day first whatever the
        // region's order (the editor's short date and the list may differ).
        const std::string sep(1, c.settings.dateSeparator);
        EXPECT_EQ(list()->itemSubItem(0, 2), "31" + sep + "05" + sep + "1950");
        f->FIOEdit->setText(QStringLiteral("Петрова Анна"));
        ASSERT_TRUE(form->SaveAnkety());
        ASSERT_TRUE(form->SaveAnkety());

        TSNAnkety reloaded;
        ISNAnkety* p = &reloaded;
        ASSERT_TRUE(form->m_pBase->Load(1, p));
        EXPECT_EQ(reloaded.getPersonalData()->getBirthDate(), plat::encodeDate(1950, 5, 31));
        EXPECT_EQ(reloaded.getPersonalData()->getDateOpr(), plat::encodeDate(2026, 12, 12));
        EXPECT_EQ(reloaded.getPersonalData()->getFIO(), "Петрова Анна");
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
        form.reset();
    }
}

TEST_F(RegionalEditor, ABirthDateThatWasNotEnteredShowsTheEmptyMask)
{
    // An imported questionnaire without a birth date holds day 0; the edit
    // shows the empty mask, and a save asks for the birth date as for a
    // new questionnaire.
    createDatabase("imported.dbf");
    form->ToolNewClick();
    Typed t;
    type(t);
    ASSERT_TRUE(form->SaveAnkety());
    TSNAnkety imported;
    ISNAnkety* p = &imported;
    ASSERT_TRUE(form->m_pBase->Load(1, p));
    imported.getPersonalData()->setBirthDate("30.12.1899");
    ASSERT_EQ(imported.getPersonalData()->getBirthDate(), 0);
    ASSERT_TRUE(form->m_pBase->Update(p));

    form->LVTB_AnketySelectClick();
    list()->selectRow(0);
    form->LVTB_EditClick();
    ASSERT_TRUE(form->m_bEditMode);
    TCommonFrm* f = form->CommonFrame;
    EXPECT_EQ(f->BirthdayEdit->displayText(), QStringLiteral("__.__.____"));
    EXPECT_FALSE(form->SaveAnkety());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Неправильно введена дата рождения!");
}

} // namespace
} // namespace mainwin_test
