// The questionnaire list: what its rows show, what a refresh keeps when the
// database cannot be opened, an edit of a row that has gone.
#include <QDir>
#include <QFile>
#include <QTableView>

#include "MainWindowFixture.h"
#include "platform/core/Errors.h"

namespace mainwin_test {
namespace {

// The helper writes rows straight into Database/clinic.dbf through its own TSNAnketyBase, separate
// from the window's connection.
class QuestionnaireList : public MainWindowFixture {
public:
    // A questionnaire written straight through the store, as the XML import
    // writes it: personal data only, no survey date or time.
    void insertImported(const std::string& fio)
    {
        TSNAnketyBase base;
        base.setFolder(path("Database") + "/");
        base.Open("clinic.dbf");
        TSNAnkety ankety;
        ankety.getPersonalData()->setFIO(fio);
        ankety.getPersonalData()->setNum("7");
        ankety.getPersonalData()->setGD("{0D4A7E4C-1B7B-4F0A-9A51-3C7E0C2B9F11}");
        // An ASSERT failing inside this helper returns only from the helper; the calling test
        // carries on.
        ASSERT_TRUE(base.Insert(&ankety));
    }
};

TEST_F(QuestionnaireList, AnImportedQuestionnaireShowsTheZeroSurveyDateAndNoTime)
{
    createDatabase("Database/clinic.dbf");
    insertImported("Соколова Вера");
    form->ShowList();
    ASSERT_EQ(list()->itemCount(), 1);
    // The imported row has no birth date and no survey date, so both date columns show day 0 as
    // 30.12.1899, and the time column is empty.
    EXPECT_EQ(row(0), (std::vector<std::string>{"1", "7", "Соколова Вера", "30.12.1899", "", "30.12.1899", "", "1"}));
}

TEST_F(QuestionnaireList, AnEmptyTableGivesAnEmptyListAndNoSelection)
{
    createDatabase("Database/clinic.dbf");
    EXPECT_EQ(list()->itemCount(), 0);
    EXPECT_EQ(list()->getSelectedID(), 0);
    // Selecting a row that does not exist still gives ID 0, and an edit click on it does not enter
    // edit mode.
    list()->selectRow(0);
    EXPECT_EQ(list()->getSelectedID(), 0);
    form->LVTB_EditClick();
    EXPECT_FALSE(form->m_bEditMode);
}

TEST_F(QuestionnaireList, ARefreshThatCannotOpenTheDatabaseKeepsThePreviousRows)
{
    createDatabase("Database/clinic.dbf");
    insertImported("Первая");
    insertImported("Вторая");
    form->ShowList();
    ASSERT_EQ(list()->itemCount(), 2);
    list()->selectRow(1);

    // Removing the folder makes the open fail. RefreshList then throws plat::Error, and the rows
    // already shown are left untouched.
    ASSERT_TRUE(QDir(QString::fromStdString(path("Database"))).removeRecursively());
    EXPECT_THROW(list()->RefreshList(), plat::Error);
    EXPECT_EQ(list()->itemCount(), 2);
    EXPECT_EQ(list()->itemSubItem(1, 1), "Вторая");
}

// The table's file gone from its folder: the list says why it is empty in
// the plain message dialog, and Error.log keeps the detail.
TEST_F(QuestionnaireList, ARefreshThatCannotReadTheTableSaysWhyTheListIsEmpty)
{
    createDatabase("Database/clinic.dbf");
    insertImported("Первая");
    form->ShowList();
    ASSERT_EQ(list()->itemCount(), 1);
    // The error log is removed as well, so the read at the end sees only what this refresh wrote.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path("Database/clinic.dbf"))));
    QFile::remove(QString::fromStdString(plat::errorLogPath()));
    boxes.clear();
    list()->RefreshList();
    EXPECT_EQ(list()->itemCount(), 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const std::string& text = boxes.boxes()[0].text;
    // rfind with position 0 returns 0 only when the text begins with the prefix.
    EXPECT_EQ(text.rfind("SelectAnketyInfo - ", 0), 0u) << text;
    EXPECT_NE(text.find("clinic"), std::string::npos) << text;
    // The text after the prefix has to be operator-readable text.
    EXPECT_TRUE(testsupport::isOperatorText(text.substr(std::string("SelectAnketyInfo - ").size()))) << text;
    EXPECT_EQ(boxes.boxes()[0].caption, plat::applicationTitle());
    QFile log(QString::fromStdString(plat::errorLogPath()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("clinic"));
}

TEST_F(QuestionnaireList, EditingARowThatHasGoneShowsTheEditorWithTheQuestionnaireAsItWas)
{
    createDatabase("Database/clinic.dbf");
    insertImported("Первая");
    insertImported("Вторая");
    form->ShowList();
    list()->selectRow(0);
    form->LVTB_EditClick();
    ASSERT_EQ(form->m_Ankety.getPersonalData()->getFIO(), "Первая");
    // The test goes back to the list with the first questionnaire loaded into m_Ankety.
    form->LVTB_AnketySelectClick();

    // Another program removes the second questionnaire meanwhile.
    TSNAnketyBase other;
    other.setFolder(path("Database") + "/");
    other.Open("clinic");
    // The second questionnaire goes away through another connection, while the window's list still
    // shows its row.
    other.Delete(2);

    list()->selectRow(1);
    // The edit of the gone row leaves the editor in edit mode with the questionnaire loaded before
    // it, "Первая", both in m_Ankety and in the name edit.
    list()->EditSelected();
    EXPECT_TRUE(form->m_bEditMode);
    EXPECT_EQ(form->m_Ankety.getPersonalData()->getFIO(), "Первая");
    EXPECT_EQ(form->CommonFrame->FIOEdit->text().toStdString(), "Первая");
}

TEST_F(QuestionnaireList, TheColumnsHaveTheirCaptionsAndWidths)
{
    createDatabase("Database/clinic.dbf");
    QTableView* view = list()->AnketyListView;
    const char* captions[] = {"№", "Номер ИБ", "ФИО", "Дата рождения", "Пол", "Дата", "Время"};
    // The widths are given in the same column order as the captions.
    const int widths[] = {30, 80, 220, 115, 40, 75, 70};
    ASSERT_EQ(view->model()->columnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString().toStdString(), captions[c]);
        EXPECT_EQ(view->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
}

} // namespace
} // namespace mainwin_test
