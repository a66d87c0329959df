// The under-reporting check and the diet question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "CorvinaTestSupport.h"
#include "ScopedPlatform.h"
#include "Snfilter.h"
#include "platform/core/Errors.h"
#include "ufmDietQuestion.h"

using namespace corvinatest;
using testsupport::ScopedClock;

namespace {

class UnderReporting : public ::testing::Test {
protected:
    // The fixed date keeps anything the filter derives from the birth date independent of today's
    // date.
    UnderReporting() : clock(date(2010, 6, 1)) {}

    // Each test gets its own plug-in folder, from which the filter reads its tables.
    testsupport::PluginFolder folder;
    ScopedClock clock;
};

} // namespace

TEST_F(UnderReporting, TheBandRoundsEachDaysNeedToAFloat)
{
    struct Case {
        const char* sex;
        const char* weight;
        float work, weekend;
        int down, up;
    };
    // An empty sex gives no band, so both bounds come back as 0.
    const Case cases[] = {
        {"Ж", "60", 1.5f, 1.2f, 1742, 2059},  // band 1232 / 1456
        // Band 1396 / 1730: 1.9 x 1730 rounds to the float 3287, so the
        // upper bound is 2941 (2940 from the unrounded needs).
        {"М", "60", 1.9f, 1.2f, 2373, 2941},
        {"М", "56", 1.9f, 1.2f, 2295, 2862},  // 2294 unrounded
        {"", "60", 1.5f, 1.2f, 0, 0},
    };
    for (const Case& c : cases) {
        TestAnkety ankety;
        ankety.setPerson(c.sex, "01.01.1965", c.weight, "170", c.work, c.weekend);
        TSNFilter filter(&ankety, folder.path().string());
        // -5 marks the outputs as unwritten; each case expects CalcEnergPotr to overwrite both of
        // them.
        int down = -5, up = -5;
        filter.CalcEnergPotr(down, up);
        EXPECT_EQ(down, c.down) << c.sex << " " << c.weight;
        EXPECT_EQ(up, c.up) << c.sex << " " << c.weight;
    }
}

TEST_F(UnderReporting, IntakeStrictlyBelowTheMeanOfTheBand)
{
    struct Case {
        const char* sex;
        const char* weight;
        float work;
        double calories;
        bool under;
    };
    // The cases sit on either side of each band's integer mean; intake counts as under-reported
    // only when it is strictly below the mean.
    const Case cases[] = {
        {"Ж", "60", 1.5f, 1899.9, true},   // mean (1742 + 2059) / 2 = 1900; 1899.9 truncates to 1899
        {"Ж", "60", 1.5f, 1900.0, false},
        {"Ж", "60", 1.5f, 2500.0, false},
        {"М", "60", 1.9f, 2656.0, true},   // mean (2373 + 2941) / 2 = 2657
        {"М", "60", 1.9f, 2657.0, false},
        {"М", "56", 1.9f, 2577.0, true},   // odd sum: (2295 + 2862) / 2 = 2578
        {"М", "56", 1.9f, 2578.0, false},
        {"", "60", 1.5f, 0.0, false},      // no band, mean 0: never asked
    };
    for (const Case& c : cases) {
        TestAnkety ankety;
        ankety.setPerson(c.sex, "01.01.1965", c.weight, "170", c.work, 1.2f);
        // Rewriting ChemBase for each case changes the daily calories without changing the band.
        setDailyIntakes(folder, ankety, {{"CALORIES", c.calories}});
        TSNFilter filter(&ankety, folder.path().string());
        int calories = -5;
        filter.CalcCalories(calories);
        // CalcCalories truncates, so 1899.9 comes back as 1899.
        EXPECT_EQ(calories, static_cast<int>(c.calories)) << c.calories;
        EXPECT_EQ(filter.isUnderestimated(), c.under) << c.sex << " " << c.weight << " " << c.calories;
    }
}

TEST_F(UnderReporting, WithoutAQuestionnaireNothingIsCheckedOrChanged)
{
    // With a null questionnaire, CalcEnergPotr leaves the outputs at their earlier values, 7 and
    // 9.
    TSNFilter filter(nullptr, folder.path().string());
    int down = 7, up = 9;
    filter.CalcEnergPotr(down, up);
    EXPECT_EQ(down, 7);
    EXPECT_EQ(up, 9);
    EXPECT_FALSE(filter.isUnderestimated());
}

TEST_F(UnderReporting, AMissingNutrientTableIsAnError)
{
    TestAnkety ankety;
    ankety.setPerson("Ж", "01.01.1965", "60", "170", 1.5f, 1.2f);
    TSNFilter filter(&ankety, folder.path().string());
    // Nothing has written ChemBase into this folder, so the check throws.
    EXPECT_THROW(filter.isUnderestimated(), plat::Error);
}

// ---- The diet question ----

namespace {

// Runs the dialog modally; 'act' runs once it is shown.
int runDialog(TFilterFrm& form, std::function<void(TFilterFrm&)> act)
{
    // Fires once the dialog's event loop runs, and acts only if this form is the active modal
    // widget, so a form that never showed is left alone.
    QTimer::singleShot(0, [&form, act] {
        if (QApplication::activeModalWidget() == &form)
            act(form);
    });
    // Tied to the form as its context, so it cannot fire after the form is gone; 99 marks a dialog
    // that nobody answered.
    QTimer::singleShot(2000, &form, [&form] { form.done(99); });  // never hang a test
    // exec returns the code the dialog ends with: 1 or 2 from the answers, or 99 from the guard.
    return form.exec();
}

} // namespace

TEST(DietQuestion, TextsAndControls)
{
    TFilterFrm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Фильтр"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("ВЫ СОБЛЮДАЕТЕ СПЕЦИАЛЬНУЮ ДИЕТУ ДЛЯ СНИЖЕНИЯ МАССЫ ТЕЛА? "));
    EXPECT_TRUE(form.Label1->wordWrap());
    EXPECT_EQ(form.Label1->font().pixelSize(), 13);
    EXPECT_EQ(form.FilterFrm->text(), QStringLiteral("Да"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Нет"));
    // Each control must be found under its own object name, so a lookup by name reaches these very
    // objects.
    for (QObject* member : {static_cast<QObject*>(form.Label1), static_cast<QObject*>(form.Bevel1),
                            static_cast<QObject*>(form.FilterFrm), static_cast<QObject*>(form.Button2)})
        EXPECT_EQ(form.findChild<QObject*>(member->objectName()), member) << member->objectName().toStdString();
    // Tab moves from Да to Нет.
    EXPECT_EQ(form.FilterFrm->nextInFocusChain(), form.Button2);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(DietQuestion, ModalResults)
{
    struct Case {
        const char* what;
        std::function<void(TFilterFrm&)> act;
        int result;
    };
    // Да ends the dialog with 1 and Нет with 2; closing the window counts as Нет.
    const Case cases[] = {
        {"Да", [](TFilterFrm& f) { f.FilterFrm->click(); }, 1},
        {"Нет", [](TFilterFrm& f) { f.Button2->click(); }, 2},
        {"closed from the title bar", [](TFilterFrm& f) { f.close(); }, 2},
    };
    for (const Case& c : cases) {
        TFilterFrm form;
        EXPECT_EQ(runDialog(form, c.act), c.result) << c.what;
    }
}

TEST(DietQuestion, EscapeDoesNotAnswer)
{
    TFilterFrm form;
    int result = runDialog(form, [](TFilterFrm& f) {
        // Escape goes straight to the form; the second timer then clicks Да only if the form is
        // still visible. A result of 1 therefore shows that Escape left the dialog open.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&f, &escape);
        QTimer::singleShot(0, &f, [&f] {
            if (f.isVisible())
                f.FilterFrm->click();
        });
    });
    EXPECT_EQ(result, 1);  // still open after Escape, answered "Да" afterwards
}
