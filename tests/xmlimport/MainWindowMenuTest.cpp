// The main window's entries for the import ("Открыть каталог...") and the
// exchange settings ("Настройки обмена"): dialogs made at their first use
// and kept, and the imported database opened in the window.
#include <functional>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include "../mainwin/MainWindowFixture.h"
#include "LoadXML.h"
#include "XmlImportSupport.h"
#include "ufmXMLOption.h"

namespace {

using mainwin_test::MainWindowFixture;
using xmlimport_test::Visit;

class ImportMenu : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        std::filesystem::create_directory(path("in"));
        xmlimport_test::writeFile(path("velmar.exe.con"), xmlimport_test::settingsFile(in()));
    }

    std::string in() const { return path("in") + "/"; }
    void visit(const std::string& surname, const std::string& npol)
    {
        Visit v;
        v.surname = surname;
        v.npol = npol;
        xmlimport_test::writeFile(in() + surname + ".xml", xmlimport_test::visitFile(v));
    }

    // Runs the menu item with the modal dialog of type D answered by act
    // (which sees the dialog once its event loop runs); the dialog seen,
    // null when none was shown.
    template <class D>
    D* runWith(QAction* item, std::function<void(D*)> act)
    {
        D* seen = nullptr;
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!seen)
                return;
            // After the dialog's own work on showing, which is queued.
            QTimer::singleShot(0, [&] {
                act(seen);
                if (seen->isVisible())
                    seen->reject();
            });
        });
        item->trigger();
        // Without a dialog the answer is still pending: let it find none.
        QApplication::processEvents();
        return seen;
    }
};

} // namespace

TEST_F(ImportMenu, ImportOpensTheNewDatabaseInTheWindow)
{
    visit("Петров", "1");
    visit("Сидоров", "2");
    TFormLoadXML* dialog = runWith<TFormLoadXML>(form->MenuOpenXML, [](TFormLoadXML* d) {
        EXPECT_EQ(d->ListBoxXMLFile->count(), 2);
        d->ButtonProcess->click();
    });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), form.get());
    EXPECT_EQ(form->m_strFileName, in() + "anketa.dbf");
    EXPECT_EQ(form->windowTitle().toStdString(), "Сонарис - " + in() + "anketa.dbf");
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->itemCount(), 2);
    EXPECT_TRUE(form->MenuClose->isEnabled());
    EXPECT_TRUE(boxes.boxes().empty());

    // The next use shows the same dialog with its field as it was left.
    TFormLoadXML* again = runWith<TFormLoadXML>(form->MenuOpenXML, [](TFormLoadXML* d) {
        d->EditFolder->setText(QStringLiteral("/typed/"));
    });
    EXPECT_EQ(again, dialog);
    EXPECT_EQ(dialog->EditFolder->text(), QStringLiteral("/typed/"));
    // Closed without "Обработать": the window keeps its database.
    EXPECT_EQ(form->m_strFileName, in() + "anketa.dbf");
}

TEST_F(ImportMenu, ImportReplacesTheDatabaseOpenBefore)
{
    createDatabase("Database/first.dbf");
    enterAndSave({});
    form->LVTB_AnketySelectClick();
    ASSERT_EQ(list()->itemCount(), 1);
    visit("Петров", "1");
    runWith<TFormLoadXML>(form->MenuOpenXML, [](TFormLoadXML* d) { d->ButtonProcess->click(); });
    EXPECT_EQ(form->m_strFileName, in() + "anketa.dbf");
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->itemCount(), 1);
    EXPECT_EQ(row(0)[2], "Петров Иван Иванович");
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ImportMenu, SettingsThatCannotBeReadKeepTheDialogFromOpeningUntilTheyCan)
{
    std::filesystem::remove(path("velmar.exe.con"));
    EXPECT_THROW(form->MenuOpenXMLClick(), plat::XmlError);
    EXPECT_EQ(form->m_pLoadXML, nullptr);

    xmlimport_test::writeFile(path("velmar.exe.con"), xmlimport_test::settingsFile(in()));
    visit("Петров", "1");
    TFormLoadXML* dialog = runWith<TFormLoadXML>(form->MenuOpenXML, [](TFormLoadXML*) {});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->EditFolder->text().toStdString(), in());
    EXPECT_TRUE(form->m_strFileName.empty());
}

TEST_F(ImportMenu, UnsavedChangesAreSettledBeforeTheImport)
{
    createDatabase("Database/first.dbf");
    form->ToolNewClick();
    type({});
    form->CommonFrame->FIOEdit->setText(QStringLiteral("Несохраненная Анна"));
    ASSERT_FALSE(form->m_bSaved);
    visit("Петров", "1");

    // Cancel: no dialog, the editor keeps its questionnaire.
    boxes.answer(plat::IDCANCEL);
    EXPECT_EQ(runWith<TFormLoadXML>(form->MenuOpenXML, [](TFormLoadXML*) {}), nullptr);
    EXPECT_FALSE(form->m_bSaved);
    EXPECT_TRUE(form->m_bEditMode);
    EXPECT_EQ(form->m_strFileName, path("Database/first.dbf"));

    // Yes: saved into the database it belongs to, then imported.
    boxes.answer(plat::IDYES);
    runWith<TFormLoadXML>(form->MenuOpenXML, [](TFormLoadXML* d) { d->ButtonProcess->click(); });
    EXPECT_TRUE(form->m_bSaved);
    EXPECT_EQ(form->m_strFileName, in() + "anketa.dbf");
    EXPECT_EQ(list()->itemCount(), 1);

    TSNAnketyBase first;
    first.setFolder(path("Database") + "/");
    first.Open("first.dbf");
    TSNAnkety a;
    ISNAnkety* p = &a;
    ASSERT_TRUE(first.Load(1, p));
    EXPECT_EQ(a.getPersonalData()->getFIO(), "Несохраненная Анна");
}

TEST_F(ImportMenu, ExchangeSettingsDialogIsKeptAndSavesTheFile)
{
    TFormXMLOption* dialog = runWith<TFormXMLOption>(form->MenuXMLOption, [&](TFormXMLOption* d) {
        EXPECT_EQ(d->EditInput->text().toStdString(), in());
        d->EditGUID->setText(QStringLiteral("GUID-7"));
        d->ButtonOK->click();
    });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), form.get());
    plat::XmlDocument doc;
    doc.load(path("velmar.exe.con"));
    EXPECT_EQ(plat::attributeValue(doc.documentElement(), "sysguid").value_or("(none)"), "GUID-7");

    TFormXMLOption* again = runWith<TFormXMLOption>(form->MenuXMLOption, [](TFormXMLOption* d) {
        EXPECT_EQ(d->EditGUID->text(), QStringLiteral("GUID-7"));
    });
    EXPECT_EQ(again, dialog);
    // Enabled without a database as with one.
    EXPECT_TRUE(form->MenuXMLOption->isEnabled());
    EXPECT_TRUE(form->MenuOpenXML->isEnabled());
}

// An empty input folder is the current folder: the import builds its
// database there and the window opens that database, in which the
// operator can go on saving questionnaires.
TEST_F(ImportMenu, AnEmptyInputFolderOpensTheDatabaseOfTheCurrentFolder)
{
    xmlimport_test::writeFile(path("velmar.exe.con"), xmlimport_test::settingsFile(""));
    Visit v;
    v.surname = "Петров";
    v.npol = "1";
    xmlimport_test::writeFile(path("Петров.xml"), xmlimport_test::visitFile(v));

    TFormLoadXML* dialog = runWith<TFormLoadXML>(form->MenuOpenXML, [](TFormLoadXML* d) {
        EXPECT_EQ(d->EditFolder->text(), QString());
        EXPECT_EQ(d->ListBoxXMLFile->count(), 1);
        d->ButtonProcess->click();
    });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(form->m_strFileName, path("anketa.dbf"));
    EXPECT_TRUE(std::filesystem::exists(path("anketa.dbf")));
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->itemCount(), 1);
    EXPECT_EQ(row(0)[2], "Петров Иван Иванович");

    mainwin_test::Typed t;
    t.num = "2";
    enterAndSave(t);
    form->LVTB_AnketySelectClick();
    EXPECT_EQ(list()->itemCount(), 2);
    for (const auto& b : boxes.boxes())
        ADD_FAILURE() << b.text;
}
