// The commands on databases and questionnaires: create, open, close,
// new, edit, save, delete, back to the list, and the question asked
// before unsaved changes are dropped.
#include <csignal>
#include <functional>
#include <sys/resource.h>

#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "MainWindowFixture.h"
#include "OperatorText.h"
#include "TableHolder.h"
#include "platform/dbase/DbfFile.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"

namespace mainwin_test {
namespace {

// These texts are compared whole with the texts of the boxes shown, so each must match the
// window's message exactly, character for character.
const std::string AskSave = "Данные в текущей анкете были изменены. Сохранить?";
const std::string AskNew = "Данные в текущей анкете будут потерены. Создать новую анкету?";
const std::string AskReplace = "Файл уже существует! Хотите заменить?";
const std::string NoSuchFile = "Файл с таким именем не существует! Выберете другой файл";
const std::string AskDelete = "Вы действительно хотите удалить выбранную анкету?";
const std::string BadNumber = "Неправильный номер!";

class EditingCommands : public MainWindowFixture {
protected:
    // Rows of a questionnaire table in the test's folder, read apart from
    // the window.
    int rowsIn(const std::string& table) const { return static_cast<int>(storedRows(table).size()); }

    // Gives the texts of every box shown so far in the order shown, so one vector comparison fails
    // on a missing, extra or reordered box.
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.boxes())
            texts.push_back(b.text);
        return texts;
    }
};

// ---- The question before unsaved changes are dropped ----

struct Command {
    const char* name;
    // Runs the command; true when the command went through to its end.
    std::function<bool(EditingCommands&)> run;
};

// One scripted reply to the unsaved-changes question together with everything the case expects to
// follow from it.
struct Answer {
    const char* name;
    int answer;
    // Cleared by emptying the typed number, which makes the save that "Yes" starts fail and show
    // BadNumber after the question.
    bool validNumber;   // false: the save that "Yes" starts fails validation
    bool goesOn;        // the command runs to its end
    bool stored;        // the questionnaire reached the table
    std::vector<std::string> boxes;
};

// Runs one command against one answer from the same starting state: database a open, b beside it,
// and a new questionnaire with typed, unsaved changes.
class UnsavedChangesQuestion : public EditingCommands {
protected:
    void check(const Command& command, const Answer& answer)
    {
        SCOPED_TRACE(std::string(command.name) + " / " + answer.name);
        // Cleared so no file choice left from the previous case is taken by this command's dialog.
        dialogAnswers.clear();
        for (const char* name : {"a.dbf", "b.dbf", "c.dbf"})
            QFile::remove(QString::fromStdString(path(name)));
        // b is made first so "open database" has another file to open; a is made last and stays
        // open, so the stored row is counted in a.
        createDatabase("b.dbf");
        createDatabase("a.dbf");
        ASSERT_TRUE(boxes.boxes().empty());
        dialogs.clear();
        form->ToolNewClick();
        Typed t;
        if (!answer.validNumber)
            t.num = "";
        type(t);
        // Without unsaved changes no question would be asked and every check below would test
        // nothing.
        ASSERT_FALSE(form->m_bSaved);

        boxes.answer(answer.answer);
        // Kept so an abandoned command can be shown to have left the open database's file name as
        // it was.
        const std::string fileBefore = form->m_strFileName;
        const bool wentOn = command.run(*this);

        EXPECT_EQ(wentOn, answer.goesOn);
        EXPECT_EQ(boxTexts(), answer.boxes);
        // Asserted before indexing the first box, which must be the question itself.
        ASSERT_GE(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
        EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_YESNOCANCEL | plat::MB_ICONWARNING);
        // Table a was just created empty, so it holds one row only after "Yes" with a save that
        // succeeds, and none in any other case.
        EXPECT_EQ(rowsIn("a"), answer.stored ? 1 : 0);
        if (!answer.goesOn) {
            // Abandoned: the window, the database and the questionnaire stay.
            EXPECT_TRUE(form->m_bEditMode);
            EXPECT_EQ(form->m_strFileName, fileBefore);
            EXPECT_FALSE(form->m_bSaved);
            EXPECT_TRUE(form->LVTB_Save->isEnabled());
            EXPECT_EQ(form->CommonFrame->FIOEdit->text().toStdString(), t.fio);
        }
    }
};

// Each lambda queues its dialog answer before the click and reports whether the command reached
// its end; "close the window" returns what QWidget::close returns, false when the close was
// refused.
const Command Commands[] = {
    {"create database",
     [](EditingCommands& t) {
         t.dialogAnswers.push_back(t.path("c.dbf"));
         t.form->MenuNewClick();
         return t.form->m_strFileName == t.path("c.dbf");
     }},
    {"open database",
     [](EditingCommands& t) {
         t.dialogAnswers.push_back(t.path("b.dbf"));
         t.form->MenuOpenClick();
         return t.form->m_strFileName == t.path("b.dbf");
     }},
    {"close database",
     [](EditingCommands& t) {
         t.form->MenuCloseClick();
         return t.form->m_strFileName.empty() && t.form->m_pAnketySelect == nullptr;
     }},
    {"back to the list",
     [](EditingCommands& t) {
         t.form->LVTB_AnketySelectClick();
         return !t.form->m_bEditMode;
     }},
    {"close the window", [](EditingCommands& t) { return t.form->close(); }},
};

// Cancel stops the command; "Yes" with a failing save stops it too, after BadNumber; a successful
// "Yes" goes on and stores; "No" goes on and stores nothing.
const Answer Answers[] = {
    {"Cancel", plat::IDCANCEL, true, false, false, {AskSave}},
    {"Yes, the save fails", plat::IDYES, false, false, false, {AskSave, BadNumber}},
    {"Yes, the save succeeds", plat::IDYES, true, true, true, {AskSave}},
    {"No", plat::IDNO, true, true, false, {AskSave}},
};

// Covers every command with every answer, twenty cases in all, each in its own window.
TEST_F(UnsavedChangesQuestion, EveryCommandThatDropsChangesAsksFirst)
{
    for (const Command& c : Commands) {
        for (const Answer& a : Answers) {
            check(c, a);
            // A fresh window for the next case.
            form = std::make_unique<TMainForm>();
            form->FormCreate();
            boxes.clear();
            // An ASSERT inside check only leaves check, so a fatal failure is caught here to stop
            // the loop.
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(EditingCommands, NothingIsAskedWhenNothingIsModified)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    form->LVTB_AnketySelectClick();
    form->MenuCloseClick();
    // Asserted before the close so the null check below shows the close released the hints, not
    // that they never existed.
    ASSERT_NE(g_WeightHints, nullptr);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(boxes.boxes().empty());
    // The store and the portion hints are released with the window's close.
    EXPECT_EQ(form->m_pBase, nullptr);
    EXPECT_EQ(g_WeightHints, nullptr);
}

// ---- Create and open ----

TEST_F(EditingCommands, CreateStartsTheSaveDialogInDatabaseOfTheCurrentFolder)
{
    createDatabase("Database/survey.dbf");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, plat::FileDialogKind::Save);
    // The save dialog starts in the relative "Database/", unlike the open dialog, which starts
    // under m_strAppFolder.
    EXPECT_EQ(dialogs[0].initialDir, "Database/");
    EXPECT_EQ(dialogs[0].filter, "dBase files|*.dbf|All files|*.*");
    EXPECT_EQ(dialogs[0].defaultExt, "dbf");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("Database/survey.dbf"))));
    EXPECT_EQ(list()->itemCount(), 0);
}

TEST_F(EditingCommands, CreatingOverAnExistingFileAsksToReplaceIt)
{
    // The table is named by the file's stem, so rowsIn("SURVEY") reads this file.
    createDatabase("SURVEY.DBF");
    enterAndSave({});
    form->LVTB_AnketySelectClick();
    ASSERT_EQ(list()->itemCount(), 1);
    boxes.clear();
    dialogs.clear();

    // No: the dialog comes again; cancelling it leaves everything as it was.
    dialogAnswers = {path("SURVEY.DBF"), std::nullopt};
    boxes.answer(plat::IDNO);
    form->MenuNewClick();
    ASSERT_EQ(boxTexts(), std::vector<std::string>{AskReplace});
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_YESNO | plat::MB_ICONQUESTION);
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(rowsIn("SURVEY"), 1);
    EXPECT_EQ(form->m_strFileName, path("SURVEY.DBF"));

    // Yes: the old file goes and an empty table SURVEY takes its place.
    boxes.clear();
    // This time "Yes" replaces the file, so the stored row is gone and the list shows an empty
    // table.
    dialogAnswers = {path("SURVEY.DBF")};
    boxes.answer(plat::IDYES);
    form->MenuNewClick();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{AskReplace});
    EXPECT_EQ(rowsIn("SURVEY"), 0);
    EXPECT_EQ(list()->itemCount(), 0);
}

// "Создать базу" over a database another operator's program holds: the
// old table is not taken from under it; the window stays as it was.
TEST_F(EditingCommands, ANewDatabaseDoesNotReplaceOneAnotherProgramHolds)
{
    createDatabase("SURVEY.DBF");
    enterAndSave({});
    boxes.clear();
    dialogs.clear();
    form->MenuCloseClick();
    {
        // The path found on disk is the one the operator's text must name.
        const std::string file = plat::findTableFile(path("") + "/", "SURVEY.DBF");
        ASSERT_FALSE(file.empty());
        // Holds the table open as another program would, until release.
        testsupport::TableHolder other(file);
        // Shortened so the create gives up on the held table after 100 ms rather than waiting; set
        // back to 10000 right after the call.
        plat::dbf::setLockTimeoutMs(100);
        dialogAnswers = {path("SURVEY.DBF")};
        boxes.answer(plat::IDYES);
        // Collects what the operator was told while the create ran.
        const std::string said = testsupport::operatorTextOf([&] { form->MenuNewClick(); });
        plat::dbf::setLockTimeoutMs(10000);
        EXPECT_NE(said.find(file), std::string::npos) << said;
        EXPECT_NE(said.find("занята другой программой"), std::string::npos) << said;
        EXPECT_TRUE(other.release());
    }
    EXPECT_EQ(rowsIn("SURVEY"), 1);
    // The close above emptied the file name, and the refused create did not set it.
    EXPECT_TRUE(form->m_strFileName.empty());
    // Free again: replaced by an empty table.
    boxes.clear();
    dialogAnswers = {path("SURVEY.DBF")};
    boxes.answer(plat::IDYES);
    form->MenuNewClick();
    EXPECT_EQ(rowsIn("SURVEY"), 0);
    EXPECT_EQ(form->m_strFileName, path("SURVEY.DBF"));
}

TEST_F(EditingCommands, CancellingTheCreateDialogChangesNothing)
{
    // No answer is queued, so the dialog returns no file, as in a cancel.
    form->MenuNewClick();
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(form->m_strFileName.empty());
    EXPECT_EQ(form->m_pAnketySelect, nullptr);
}

TEST_F(EditingCommands, OpeningAMissingFileSaysSoAndShowsTheDialogAgain)
{
    // A file that does not exist, then a cancel of the dialog that comes again after the message.
    dialogAnswers = {path("Database/nope.dbf"), std::nullopt};
    form->MenuOpenClick();
    ASSERT_EQ(boxTexts(), std::vector<std::string>{NoSuchFile});
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONINFORMATION);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].kind, plat::FileDialogKind::Open);
    EXPECT_EQ(dialogs[0].initialDir, form->m_strAppFolder + "Database/");
    EXPECT_TRUE(form->m_strFileName.empty());
    EXPECT_EQ(form->m_pAnketySelect, nullptr);
}

TEST_F(EditingCommands, OpeningAnotherDatabaseMakesANewListOverIt)
{
    createDatabase("a.dbf");
    enterAndSave({});
    createDatabase("b.dbf");
    EXPECT_EQ(list()->itemCount(), 0);

    // Opening a replaces the list of empty b with a's single row and puts its path into the title.
    dialogAnswers = {path("a.dbf")};
    form->MenuOpenClick();
    EXPECT_EQ(list()->itemCount(), 1);
    EXPECT_EQ(form->windowTitle().toStdString(), "Сонарис - " + path("a.dbf"));
}

// ---- New, save, edit ----

TEST_F(EditingCommands, ANewQuestionnaireSavedTwiceIsInsertedOnceThenUpdated)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    EXPECT_TRUE(form->m_bNewAnkety);
    type({});
    // The first save inserts, and a fresh table gives the row ID 1.
    ASSERT_TRUE(form->SaveAnkety());
    EXPECT_FALSE(form->m_bNewAnkety);
    EXPECT_TRUE(form->m_bSaved);
    EXPECT_FALSE(form->LVTB_Save->isEnabled());
    const int id = form->m_Ankety.getID();
    EXPECT_EQ(id, 1);

    form->CommonFrame->FIOEdit->setText(QStringLiteral("Петрова Анна Сергеевна"));
    EXPECT_TRUE(form->LVTB_Save->isEnabled());
    // The second save updates the same row: the ID stays 1 and the table still holds one row.
    form->LVTB_SaveClick();
    EXPECT_TRUE(form->m_bSaved);
    EXPECT_EQ(form->m_Ankety.getID(), id);
    EXPECT_EQ(rowsIn("a"), 1);

    form->LVTB_AnketySelectClick();
    ASSERT_EQ(list()->itemCount(), 1);
    // Sub-item indices run one behind row(): sub-item 1 is the name (row()[2]) and sub-item 6 is
    // the ID (row()[7]).
    EXPECT_EQ(list()->itemSubItem(0, 1), "Петрова Анна Сергеевна");
    EXPECT_EQ(list()->itemSubItem(0, 6), "1");
}

TEST_F(EditingCommands, NewQuestionnaireWithUnsavedChangesAsksAboutTheLoss)
{
    createDatabase("a.dbf");
    form->ToolNewClick();
    form->CommonFrame->FIOEdit->setText(QStringLiteral("Сидоров"));

    // "No" to AskNew keeps the typed name and the unsaved state; "Yes" through the menu action
    // clears the form.
    boxes.answer(plat::IDNO);
    form->ToolNewClick();
    ASSERT_EQ(boxTexts(), std::vector<std::string>{AskNew});
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_YESNO | plat::MB_ICONWARNING);
    EXPECT_EQ(form->CommonFrame->FIOEdit->text(), QStringLiteral("Сидоров"));
    EXPECT_FALSE(form->m_bSaved);

    boxes.clear();
    boxes.answer(plat::IDYES);
    form->MenuNewAnkety->trigger();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{AskNew});
    EXPECT_TRUE(form->CommonFrame->FIOEdit->text().isEmpty());
    EXPECT_TRUE(form->m_bSaved);
    EXPECT_TRUE(form->m_bNewAnkety);
}

TEST_F(EditingCommands, ANewQuestionnaireIsStampedWithTodayAndTheCurrentTime)
{
    // The clock is fixed only for the stamping and reset straight after, so the rest of the test
    // runs on real time.
    plat::setClock([] { return plat::encodeDate(2024, 3, 12) + plat::encodeTime(9, 5, 30, 0); });
    createDatabase("a.dbf");
    form->ToolNewClick();
    plat::setClock({});
    ISNPersonalData* data = form->m_Ankety.getPersonalData();
    EXPECT_EQ(data->getDateOpr(), plat::encodeDate(2024, 3, 12));
    // The time keeps hours and minutes only: 9:05:30 is stamped "09:05".
    EXPECT_EQ(data->getTimeOpr(), "09:05");
    EXPECT_EQ(form->m_Ankety.getID(), 0);
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
}

TEST_F(EditingCommands, ClearAnketyEmptiesTheQuestionnaireButLeavesSexAndGuid)
{
    createDatabase("a.dbf");
    Typed t;
    t.man = false;
    enterAndSave(t);
    // An answered item is set so the test can show that the clear resets answers as well as the
    // personal data.
    form->m_Ankety.getAnswer(4)->setFrequency(3);
    form->m_Ankety.getAnswer(4)->setPortion(150);
    form->CommonFrame->EditGUID->setText(QStringLiteral("{guid}"));

    form->ToolNewClick();
    TCommonFrm* f = form->CommonFrame;
    for (QLineEdit* e : {f->NumEdit, f->FIOEdit, f->HeightEdit, f->WeightEdit, f->TaliaEdit, f->BedroEdit})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    // An empty birth-date mask is not acceptable input, which is how an emptied date shows.
    EXPECT_FALSE(f->BirthdayEdit->hasAcceptableInput()) << "the birth-date mask is empty";
    EXPECT_TRUE(f->rbtnWomen->isChecked());
    EXPECT_EQ(f->EditGUID->text(), QStringLiteral("{guid}"));
    EXPECT_EQ(form->m_Ankety.getID(), 0);
    EXPECT_EQ(form->m_Ankety.getPersonalData()->getFIO(), "");
    EXPECT_EQ(form->m_Ankety.getAntropometry()->getHeight(), 0);
    EXPECT_FALSE(form->m_Ankety.getAnswer(4)->isAnswered());
    EXPECT_EQ(form->m_Ankety.getAnswer(4)->getPortion(), 0);
}

TEST_F(EditingCommands, EditFromTheListShowsTheStoredQuestionnaire)
{
    createDatabase("a.dbf");
    Typed t;
    t.fio = "Кузнецова Мария";
    t.man = false;
    // Typed with the comma of the regional format and stored as a float.
    t.weight = "70,1";
    t.birth = "01.02.1965";
    enterAndSave(t);
    form->m_Ankety.getPersonalData()->setGD("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    form->LVTB_AnketySelectClick();

    // Edit without a selection does nothing.
    form->LVTB_EditClick();
    EXPECT_FALSE(form->m_bEditMode);

    list()->selectRow(0);
    form->LVTB_EditClick();
    EXPECT_TRUE(form->m_bEditMode);
    EXPECT_FALSE(form->m_bNewAnkety);
    EXPECT_TRUE(form->m_bSaved);
    TCommonFrm* f = form->CommonFrame;
    // 101, 176, 88 and 99 are the Typed values this test left as they were.
    EXPECT_EQ(f->NumEdit->text(), QStringLiteral("101"));
    EXPECT_EQ(f->FIOEdit->text().toStdString(), "Кузнецова Мария");
    EXPECT_EQ(f->BirthdayEdit->text(), QStringLiteral("01.02.1965"));
    EXPECT_TRUE(f->rbtnWomen->isChecked());
    EXPECT_FALSE(f->rbtnMan->isChecked());
    EXPECT_EQ(f->HeightEdit->text(), QStringLiteral("176"));
    // The stored float 70.1 widened and written with 15 digits.
    EXPECT_EQ(f->WeightEdit->text(), QStringLiteral("70,0999984741211"));
    EXPECT_EQ(f->TaliaEdit->text(), QStringLiteral("88"));
    EXPECT_EQ(f->BedroEdit->text(), QStringLiteral("99"));

    // Saved back, the weight stays the same float.
    const float before = form->m_Ankety.getAntropometry()->getWeight();
    f->FIOEdit->setText(QStringLiteral("Кузнецова Мария Ивановна"));
    ASSERT_TRUE(form->SaveAnkety());
    EXPECT_EQ(form->m_Ankety.getAntropometry()->getWeight(), before);
    TSNAnkety reloaded;
    ISNAnkety* p = &reloaded;
    ASSERT_TRUE(form->m_pBase->Load(1, p));
    EXPECT_EQ(reloaded.getAntropometry()->getWeight(), 70.1f);
}

TEST_F(EditingCommands, AFailedUpdateLeavesTheMessageInTheStatusBarAndTheQuestionnaireModified)
{
    createDatabase("a.dbf");
    enterAndSave({});
    // FIO holds 40 characters; the table refuses a longer name.
    form->CommonFrame->FIOEdit->setText(QString(41, QChar(u'Я')));
    boxes.clear();
    EXPECT_FALSE(form->SaveAnkety());
    EXPECT_EQ(form->StatusPanel0->text(), QStringLiteral("Ошибка записи в базу!"));
    EXPECT_FALSE(form->m_bSaved);
    EXPECT_TRUE(form->LVTB_Save->isEnabled());
    EXPECT_FALSE(form->m_bNewAnkety);
    ASSERT_FALSE(boxes.boxes().empty()) << "the window shows the store's error";
    // The mask keeps only the icon part of the flags, so any buttons pass.
    EXPECT_EQ(boxes.boxes().back().flags & 0xF0, plat::MB_ICONERROR);

    // The status text stays until something else writes there.
    form->CommonFrame->FIOEdit->setText(QStringLiteral("Иванов"));
    // A later successful save does not overwrite the status text.
    ASSERT_TRUE(form->SaveAnkety());
    EXPECT_EQ(form->StatusPanel0->text(), QStringLiteral("Ошибка записи в базу!"));
}

// ---- Delete and the list ----

TEST_F(EditingCommands, DeleteWithoutSelectionAsksNothing)
{
    createDatabase("a.dbf");
    enterAndSave({});
    form->LVTB_AnketySelectClick();
    boxes.clear();
    form->LVTB_DelClick();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(rowsIn("a"), 1);
}

// A delete the disk refuses (here: no room for the journal of the change,
// as on a full disk) tells the operator what happened and what to do,
// keeps the technical detail for Error.log and leaves the questionnaire
// listed.
TEST_F(EditingCommands, ADeleteTheDiskRefusesSaysWhatHappenedAndWhatToDo)
{
    createDatabase("a.dbf");
    enterAndSaveNamed({"Первый", "Второй"});
    form->LVTB_AnketySelectClick();
    list()->selectRow(1);
    boxes.clear();
    boxes.answer(plat::IDYES);
    {
        // Files may grow to 2 KB: the log fits, a journal of a row does not.
        struct FileSizeLimit {
            rlimit old {};
            void (*oldHandler)(int);
            // SIGXFSZ is ignored first, so a write past the limit fails with an error instead of
            // ending the test process.
            FileSizeLimit() : oldHandler(std::signal(SIGXFSZ, SIG_IGN))
            {
                ::getrlimit(RLIMIT_FSIZE, &old);
                rlimit small = old;
                small.rlim_cur = 2048;
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            ~FileSizeLimit()
            {
                ::setrlimit(RLIMIT_FSIZE, &old);
                std::signal(SIGXFSZ, oldHandler);
            }
        } limit;
        form->LVTB_DelClick();
    }
    // The first box is AskDelete, answered "Yes"; the second is the error shown to the operator.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    const auto& box = boxes.boxes()[1];
    EXPECT_EQ(box.caption, "Сонарис");
    EXPECT_EQ(box.flags, plat::MB_OK | plat::MB_ICONERROR);
    EXPECT_EQ(box.text.rfind("Анкету не удалось удалить.", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("свободное место"), std::string::npos) << box.text;
    // The operator's text names neither an internal error nor the journal; that detail goes only
    // to Error.log, checked below.
    EXPECT_EQ(box.text.find("внутренней ошибки"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.find("journal"), std::string::npos) << box.text;
    EXPECT_EQ(form->StatusPanel0->text(), QStringLiteral("Ошибка записи в базу!"));
    EXPECT_EQ(rowsIn("a"), 2);
    ASSERT_EQ(list()->itemCount(), 2);
    EXPECT_EQ(row(1)[2], "Второй");
    QFile log(QString::fromStdString(path("Error.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("journal"));
}

TEST_F(EditingCommands, DeleteAsksAndTheListClosesUpItsNumbersKeepingTheIdentifiers)
{
    createDatabase("a.dbf");
    enterAndSaveNamed({"Первый", "Второй", "Третий"});
    form->LVTB_AnketySelectClick();
    ASSERT_EQ(list()->itemCount(), 3);
    boxes.clear();

    // The second row holds ID 2; "No" keeps all three rows.
    list()->selectRow(1);
    EXPECT_EQ(list()->getSelectedID(), 2);
    boxes.answer(plat::IDNO);
    form->LVTB_DelClick();
    ASSERT_EQ(boxTexts(), std::vector<std::string>{AskDelete});
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_YESNO | plat::MB_ICONQUESTION);
    EXPECT_EQ(rowsIn("a"), 3);

    boxes.answer(plat::IDYES);
    form->MenuItem3->trigger(); // the pop-up "Удалить"
    EXPECT_EQ(rowsIn("a"), 2);
    ASSERT_EQ(list()->itemCount(), 2);
    EXPECT_EQ(list()->getSelectedID(), 0) << "a refresh leaves no row selected";
    // After the delete the ordinals in column 0 close up to 1 and 2, while the IDs in row()[7]
    // stay 1 and 3.
    EXPECT_EQ(row(0)[0], "1");
    EXPECT_EQ(row(0)[2], "Первый");
    EXPECT_EQ(row(0)[7], "1");
    EXPECT_EQ(row(1)[0], "2");
    EXPECT_EQ(row(1)[2], "Третий");
    EXPECT_EQ(row(1)[7], "3");
}

TEST_F(EditingCommands, ListRowsShowTheColumnsOfTheTable)
{
    plat::setClock([] { return plat::encodeDate(2024, 3, 12) + plat::encodeTime(14, 30, 0, 0); });
    createDatabase("a.dbf");
    Typed t;
    t.num = "4711";
    t.man = false;
    enterAndSave(t);
    plat::setClock({});
    form->LVTB_AnketySelectClick();
    // row() gives eight values while the model has seven columns: the ID at index 7 is not a
    // column of the view.
    EXPECT_EQ(row(0), (std::vector<std::string>{"1", "4711", "Иванов Иван Иванович", "31.05.1970", "Ж",
                                                "12.03.2024", "14:30", "1"}));
    EXPECT_EQ(list()->AnketyListView->model()->columnCount(), 7) << "the identifier has no column";
}

// Changes declined on leaving a database must not be saved later into the
// database opened in its place: the row of the same ID there belongs to
// another patient.
TEST_F(EditingCommands, ChangesDeclinedOnLeavingADatabaseAreNotSavedIntoTheNextOne)
{
    struct Leave {
        const char* name;
        std::function<void(EditingCommands&)> run;
    };
    // Each way of leaving database a, after its changed questionnaire is declined, is tried in its
    // own fresh window.
    const Leave leaves[] = {
        {"open database", [](EditingCommands& t) { t.dialogAnswers = {t.path("b.dbf")}; t.form->MenuOpenClick(); }},
        {"create database", [](EditingCommands& t) { t.dialogAnswers = {t.path("c.dbf")}; t.form->MenuNewClick(); }},
        {"close database", [](EditingCommands& t) { t.form->MenuCloseClick(); }},
    };
    for (const Leave& leave : leaves) {
        SCOPED_TRACE(leave.name);
        for (const char* name : {"a.dbf", "b.dbf", "c.dbf"})
            QFile::remove(QString::fromStdString(path(name)));
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        // b gets another patient's questionnaire at ID 1, the same ID as a's row, so a stale save
        // into b would overwrite her.
        createDatabase("b.dbf");
        Typed other;
        other.fio = "Петрова Анна Сергеевна";
        enterAndSave(other);
        createDatabase("a.dbf");
        enterAndSave({});
        ASSERT_EQ(form->m_Ankety.getID(), 1);
        form->CommonFrame->FIOEdit->setText(QStringLiteral("Изменённое Имя"));
        ASSERT_FALSE(form->m_bSaved);

        boxes.clear();
        boxes.answer(plat::IDNO);
        leave.run(*this);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{AskSave});

        // Nothing is pending any more: closing the window asks nothing and
        // writes nothing.
        boxes.clear();
        // "Yes" is queued so a question still pending would save; the empty box list shows none
        // was asked.
        boxes.answer(plat::IDYES);
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(boxTexts().empty());
        // Destroying the window lets this test open b through its own store.
        form.reset();

        TSNAnketyBase base;
        base.setFolder(path("") + "/");
        base.Open("b");
        TSNAnkety stored;
        ISNAnkety* p = &stored;
        ASSERT_TRUE(base.Load(1, p));
        EXPECT_EQ(stored.getPersonalData()->getFIO(), "Петрова Анна Сергеевна");
        EXPECT_EQ(rowsIn("a"), 1);
    }
}

// A database that cannot be created leaves the window on the one it has:
// the questionnaire being edited is still saved into its own row there,
// and the list's commands still reach that table.
TEST_F(EditingCommands, AFailedCreateKeepsTheStoreOnTheOpenDatabase)
{
    createDatabase("a.dbf");
    enterAndSave({});
    ASSERT_EQ(form->m_Ankety.getID(), 1);

    dialogAnswers = {path("missing") + "/b.dbf"};
    // A new table in a missing folder throws, and the window keeps a as its database.
    EXPECT_ANY_THROW(form->MenuNewClick()) << "a folder that does not exist refuses the new table";
    EXPECT_EQ(form->m_strFileName, path("a.dbf"));

    boxes.clear();
    form->CommonFrame->FIOEdit->setText(QStringLiteral("Изменённое Имя"));
    // The save goes into a's own row without any message.
    EXPECT_TRUE(form->SaveAnkety());
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_TRUE(form->m_bSaved);

    TSNAnketyBase base;
    base.setFolder(path("") + "/");
    base.Open("a");
    TSNAnkety stored;
    ISNAnkety* p = &stored;
    ASSERT_TRUE(base.Load(1, p));
    EXPECT_EQ(stored.getPersonalData()->getFIO(), "Изменённое Имя");
    // One row, so the save updated row 1 rather than inserting a new one.
    EXPECT_EQ(rowsIn("a"), 1);
}

} // namespace
} // namespace mainwin_test
