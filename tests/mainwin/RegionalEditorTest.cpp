// The birth date through the editor under each region's settings: typed,
// saved, shown again from the list and saved again unchanged, it stays the
// day it was.
#include <QTest>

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

} // namespace
} // namespace mainwin_test
