// The base report's options dialog, on the offscreen platform: its
// sections and standards, what a preview or print hands to the plug-in
// object, and the dialog's life from Open to Close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "SNModule.h"
#include "Snbasereport.h"
#include "TesmarTestSupport.h"
#include "platform/ui/MessageBox.h"
#include "ufmBaseForm.h"

using namespace tesmartest;

namespace {

// Fixture: every test gets a PluginScope, a woman's questionnaire with its foods answered, and a
// report object that already holds that questionnaire. Members are built in declaration order
// (scope, ankety, report) and destroyed in reverse, so the report and the questionnaire go before
// the scope they depend on.
class BaseForm : public ::testing::Test {
protected:
    // The two factors are the work and weekend coefficients; the host run sends them as
    // setWorkCoef(1.5) and setWeekendCoef(1.25).
    BaseForm() : ankety(1.5f, 1.25f)
    {
        // The answers have to be in place before loadAnkety, so that any dialog built from the
        // report sees the finished questionnaire.
        fill(ankety, kWoman);
        answerWomansFoods(ankety);
        report.loadAnkety(&ankety);
    }

    // Item texts in list order, so a test compares the whole list, order included; a box with no
    // items gives an empty list.
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    // The six section boxes in the order their settings reach the object (setShowAntropometry
    // through setShowAnalys); tests index this vector by position against their caption and name
    // lists.
    static std::vector<QCheckBox*> sections(TBaseForm& form)
    {
        return {form.AntrCheckBox, form.EnrgEvalCheckBox, form.FoodCheckBox,
                form.FreqCheckBox, form.ChemCheckBox,     form.cbShowAnalys};
    }

    // Runs f inside the modal loop of the next Open.
    static void duringOpen(std::function<void()> f)
    {
        // A zero-delay shot fires only once an event loop runs, which for Open is the dialog's
        // modal loop; each call queues one shot. f is copied into the lambda, but anything it
        // captures by reference must still be alive when the shot fires.
        QTimer::singleShot(0, [f] { f(); });
    }

    // The last n calls the base report server recorded; with fewer than n it returns them all, so
    // a short record fails the comparison instead of reading out of range. Example: 10 calls and n
    // = 8 gives calls 2 to 9.
    std::vector<std::string> lastCalls(size_t n)
    {
        auto calls = baseCalls(*scope.recorder);
        return calls.size() < n ? calls : std::vector<std::string>(calls.end() - n, calls.end());
    }

    PluginScope scope;
    TestAnkety ankety;
    TSNBaseReport report;
};

} // namespace

TEST_F(BaseForm, ShowsEverySectionTickedAndTheStandardsOfTheTable)
{
    TBaseForm form(nullptr, &report, &ankety);
    EXPECT_EQ(form.windowTitle(), "Базовый отчет");
    EXPECT_EQ(form.GroupBox1->title(), "Включить в отчет");
    EXPECT_EQ(form.GroupBox2->title(), "Сравнение со стандартами");
    const QStringList captions = {"Антропометрия", "Оценка потребности в энергии", "Продукты",
                                  "Частота потребления", "Химический состав", "Графический анализ"};
    const QStringList names = {"AntrCheckBox", "EnrgEvalCheckBox", "FoodCheckBox",
                               "FreqCheckBox", "ChemCheckBox",     "cbShowAnalys"};
    auto boxes = sections(form);
    // Six sections, each ticked and each placed inside the "include in report" group box.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(captions[i].toStdString());
        EXPECT_EQ(boxes[i]->text(), captions[i]);
        EXPECT_EQ(boxes[i]->objectName(), names[i]);
        EXPECT_TRUE(boxes[i]->isChecked());
        EXPECT_EQ(boxes[i]->parentWidget(), form.GroupBox1);
    }
    EXPECT_EQ(form.PreviewButton->text(), "Просмотр...");
    EXPECT_EQ(form.PrintButton->text(), "Печать");
    EXPECT_EQ(form.CloseButton->text(), "Закрыть");
    EXPECT_EQ(form.PrintButton->objectName(), "PrintButton");

    // The list holds four standards but none is chosen: index -1 and empty text until the user
    // picks or types one.
    EXPECT_TRUE(form.StandartComboBox->isEditable());
    EXPECT_EQ(items(form.StandartComboBox), (QStringList {"Стандарт на 1800 ккал", "Стандарт на 2100 ккал",
                                                          "Стандарт на 2500 ккал", "Стандарт на 3000 ккал"}));
    EXPECT_EQ(form.StandartComboBox->currentIndex(), -1);
    EXPECT_EQ(form.StandartComboBox->currentText(), "");
    // Reading the standards table successfully shows no message box.
    EXPECT_TRUE(scope.boxes.boxes().empty());
    // Building the dialog does not make the tables stale.
    report.m_bTablesBuilt = true;
    // A second dialog on the same report checks that construction leaves the object's built-tables
    // flag as it was.
    TBaseForm again(nullptr, &report, &ankety);
    EXPECT_TRUE(report.m_bTablesBuilt);
}

TEST_F(BaseForm, StandardsThatCannotBeReadAreReportedAndTheDesignedItemsStay)
{
    struct Case {
        const char* name;
        std::function<void()> damage;
        QStringList items;
        bool box;
    };
    // "missing": with no table, one stop box names the table and the combo keeps the items
    // designed into the form. "empty": a table holding only its header gives no items and no box.
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(scope.folder.path() / "standart.dbf"); },
         {"Первый стандарт", "Второй стандарт"}, true},
        {"empty", [&] { scope.folder.writeTable("standart", "TITLE:CHAR(40),Q1C:NUMBER\n"); }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the box count checks this case alone.
        scope.boxes.clear();
        // Each case starts with no table file; the damage then removes or rewrites it.
        std::filesystem::remove(scope.folder.path() / "standart.dbf");
        c.damage();
        TBaseForm form(nullptr, &report, &ankety);
        EXPECT_EQ(items(form.StandartComboBox), c.items);
        EXPECT_EQ(form.StandartComboBox->currentText(), "");
        ASSERT_EQ(scope.boxes.boxes().size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(scope.boxes.boxes()[0].caption, "Сонарис");
            EXPECT_EQ(scope.boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONSTOP);
            EXPECT_NE(scope.boxes.boxes()[0].text.find("standart"), std::string::npos)
                << scope.boxes.boxes()[0].text;
            EXPECT_TRUE(testsupport::isOperatorText(scope.boxes.boxes()[0].text)) << scope.boxes.boxes()[0].text;
        }
    }
}

TEST_F(BaseForm, PreviewHandsTheTicksAndTheTypedStandardToTheObjectAndStaysOpen)
{
    TBaseForm form(nullptr, &report, &ankety);
    // Shown, so that the visibility check after Preview means the dialog really stayed open.
    form.show();
    form.FoodCheckBox->setChecked(false);
    form.cbShowAnalys->setChecked(false);
    // Text inserted into the line edit without picking an item, as a user typing would.
    form.StandartComboBox->lineEdit()->insert("Мой стандарт"); // typed
    QTest::mouseClick(form.PreviewButton, Qt::LeftButton);

    EXPECT_EQ(report.m_strStandard, "Мой стандарт");
    EXPECT_TRUE(report.m_bShowAntropometry);
    EXPECT_TRUE(report.m_bShowEnergy);
    EXPECT_FALSE(report.m_bShowFood);
    EXPECT_TRUE(report.m_bShowFrequency);
    EXPECT_TRUE(report.m_bShowChemistry);
    EXPECT_FALSE(report.m_bShowAnalys);
    EXPECT_TRUE(form.isVisible());
    // A title no standard carries: every food against 0 under the typed title.
    const auto calls = baseCalls(*scope.recorder);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setStandardTitle(\"Мой стандарт\")"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setProductStandard(71, 0)"), calls.end());
    // The six ticks in section order, then setShowStandard(1) because a standard text was given
    // (the host run with no standard sends 0), then Preview as the last call.
    EXPECT_EQ(lastCalls(8), (std::vector<std::string> {"setShowAntropometry(1)", "setShowEnergy(1)",
                                                         "setShowFood(0)", "setShowFrequency(1)",
                                                         "setShowChemistry(1)", "setShowAnalys(0)",
                                                         "setShowStandard(1)", "Preview()"}));
    EXPECT_TRUE(scope.boxes.boxes().empty());
}

TEST_F(BaseForm, OnlyAChangeOfTheStandardMakesTheTablesStale)
{
    TBaseForm form(nullptr, &report, &ankety);
    report.m_bTablesBuilt = true;
    // Clicking toggles every section, yet the built tables stay valid.
    for (QCheckBox* box : sections(form))
        box->click();
    EXPECT_TRUE(report.m_bTablesBuilt);

    // Picking an item counts as a change of standard.
    form.StandartComboBox->setCurrentIndex(2); // chosen from the list
    EXPECT_FALSE(report.m_bTablesBuilt);
    report.m_bTablesBuilt = true;
    // Typing counts too; the key is appended to the text of the item picked before.
    QTest::keyClicks(form.StandartComboBox->lineEdit(), "x"); // typed
    EXPECT_FALSE(report.m_bTablesBuilt);
    EXPECT_EQ(form.StandartComboBox->currentText(), "Стандарт на 2500 ккалx");
}

TEST_F(BaseForm, AnErrorWhilePreviewingIsShownAndTheDialogStaysWithItsSettings)
{
    TBaseForm form(nullptr, &report, &ankety);
    form.show();
    // Without Base.dbf the print run fails partway through.
    std::filesystem::remove(scope.folder.path() / "Base.dbf");
    form.ChemCheckBox->setChecked(false);
    form.PrintButton->click();
    ASSERT_EQ(scope.boxes.boxes().size(), 1u);
    EXPECT_EQ(scope.boxes.boxes()[0].caption, "Сонарис");
    EXPECT_EQ(scope.boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONSTOP);
    EXPECT_TRUE(form.isVisible());
    // The failure keeps the dialog open with the user's ticks, and the report had already taken
    // the new setting before the failure.
    EXPECT_FALSE(form.ChemCheckBox->isChecked());
    EXPECT_FALSE(report.m_bShowChemistry);
}

TEST_F(BaseForm, PrintEndsTheModalDialogWhichLivesUntilClose)
{
    bool previewed = false;
    // Queued before Open, so this runs inside the modal loop Open starts. Preview leaves the
    // dialog visible; Print ends the loop.
    duringOpen([&] {
        ASSERT_TRUE(report.m_pBaseForm);
        EXPECT_EQ(QApplication::activeModalWidget(), report.m_pBaseForm.data());
        report.m_pBaseForm->ChemCheckBox->setChecked(false);
        report.m_pBaseForm->PreviewButton->click();
        previewed = report.m_pBaseForm->isVisible();
        report.m_pBaseForm->PrintButton->click();
    });
    EXPECT_EQ(report.Open(qApp), 0);
    EXPECT_TRUE(previewed);
    // Print hides the dialog but does not destroy it, so the dialog still counts as open.
    EXPECT_TRUE(report.isDialogOpen());
    ASSERT_TRUE(report.m_pBaseForm);
    EXPECT_FALSE(report.m_pBaseForm->isVisible());
    const auto ops = operations(baseCalls(*scope.recorder));
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "Preview"), 1);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "Print"), 1);
    EXPECT_EQ(ops.back(), "Print");
    // Both rounds sent every row.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "setProductCount"), 2);

    // A guarded pointer, so the test can see Close destroy the dialog.
    QPointer<TBaseForm> dialog = report.m_pBaseForm.data();
    EXPECT_EQ(report.Close(), 0);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(report.isDialogOpen());
    // Close with no dialog left returns 1.
    EXPECT_EQ(report.Close(), 1);

    // Open again: a fresh dialog, all ticked; the object keeps the last
    // settings until the next preview or print.
    duringOpen([&] {
        for (QCheckBox* box : sections(*report.m_pBaseForm))
            EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(report.m_bShowChemistry);
        // The close button sends nothing, so the object keeps the chemistry setting of the last
        // print.
        report.m_pBaseForm->CloseButton->click();
    });
    report.Open(qApp);
    EXPECT_FALSE(report.m_bShowChemistry);
    EXPECT_TRUE(report.isDialogOpen());
    EXPECT_EQ(report.Close(), 0);
}

TEST_F(BaseForm, TheDialogIsOwnedByTheApplicationsMainWindow)
{
    QMainWindow main;
    // The main window is shown before Open, and the dialog is expected to take it as its parent.
    main.show();
    duringOpen([&] {
        EXPECT_EQ(report.m_pBaseForm->parentWidget(), &main);
        EXPECT_TRUE(report.m_pBaseForm->isModal());
        report.m_pBaseForm->CloseButton->click();
    });
    report.Open(qApp);
    EXPECT_EQ(report.Close(), 0);
}

TEST_F(BaseForm, OpenAgainShowsTheSameDialogWithItsSettings)
{
    duringOpen([&] {
        report.m_pBaseForm->FreqCheckBox->setChecked(false);
        report.m_pBaseForm->StandartComboBox->setEditText("Стандарт на 2100 ккал");
        // reject hides the dialog without destroying it, so the next Open finds the same one.
        report.m_pBaseForm->reject(); // the title-bar close icon
    });
    report.Open(qApp);
    QPointer<TBaseForm> first = report.m_pBaseForm.data();
    duringOpen([&] {
        EXPECT_EQ(report.m_pBaseForm.data(), first.data());
        EXPECT_FALSE(report.m_pBaseForm->FreqCheckBox->isChecked());
        EXPECT_EQ(report.m_pBaseForm->StandartComboBox->currentText(), "Стандарт на 2100 ккал");
        report.m_pBaseForm->CloseButton->click();
    });
    report.Open(qApp);
    // Closing alone hands nothing to the object.
    EXPECT_TRUE(report.m_bShowFrequency);
    EXPECT_EQ(report.m_strStandard, "");
    EXPECT_TRUE(baseCalls(*scope.recorder).empty());
    // Close destroys the dialog kept since the first Open.
    report.Close();
}
