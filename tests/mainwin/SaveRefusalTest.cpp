// A save the table refuses: the operator reads why, Error.log holds the
// detail, and nobody else waits on the table while the box is open.
#include <QFile>
#include <QLabel>
#include <QToolButton>

#include <cstring>

#include "FailingFileOps.h"
#include "FileText.h"
#include "MainWindowFixture.h"
#include "TableLockProbe.h"
#include "platform/core/Errors.h"

namespace mainwin_test {
namespace {

const std::string WriteError =
    "Произошла ошибка записи в базу данных!\n\nЕсли эта ошибка будет проявляться в дальнейшем, "
    "пожайлуста, сообщите о ней разработчикам.";

using SaveRefusals = MainWindowFixture;

TEST_F(SaveRefusals, TheBoxOfARefusedSaveComesWithTheTableFreeAndTheLogWritten)
{
    createDatabase("a.dbf");
    Typed first;
    first.fio = "Первая";
    enterAndSave(first);
    // FIO holds 40 characters: the table refuses a longer name, on an
    // update of the stored questionnaire and on an insert of a new one.
    struct Case {
        const char* name;
        bool asNew;
        const char* headline;
    } cases[] = {{"update", false, "Ошибка при обновлении информации об анкете"},
                 {"insert", true, "Ошибка при записи информации о новой анкете"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asNew) {
            boxes.answer(plat::IDYES); // the changes of the update case go
            form->ToolNewClick();
            ASSERT_TRUE(form->m_bNewAnkety);
        }
        Typed t;
        t.fio = "Константинопольская-Задунайская Анастасия"; // 41 characters
        form->CommonFrame->FIOEdit->setText(QString::fromStdString(t.fio));
        ASSERT_EQ(form->CommonFrame->FIOEdit->text().size(), 41);
        if (c.asNew)
            type(t);
        QFile::remove(QString::fromStdString(plat::errorLogPath()));
        form->StatusPanel0->clear();
        boxes.clear();
        std::vector<std::string> otherWriter, logAtBox;
        boxes.onShow([&](const testsupport::RecordedBox&) {
            otherWriter.push_back(testsupport::tableWriteFromAnotherProcess(path("") + "/", "a"));
            logAtBox.push_back(testsupport::readText(plat::errorLogPath()));
        });
        EXPECT_FALSE(form->SaveAnkety());
        boxes.onShow({});

        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, WriteError);
        EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
        EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_ICONERROR | plat::MB_OK);
        ASSERT_EQ(otherWriter.size(), 1u);
        EXPECT_EQ(otherWriter[0], "") << "the table was still held while the box was shown";
        EXPECT_EQ(logAtBox[0].rfind(c.headline, 0), 0u) << logAtBox[0];
        EXPECT_NE(logAtBox[0].find("FIO"), std::string::npos) << logAtBox[0];

        EXPECT_EQ(form->StatusPanel0->text(), QStringLiteral("Ошибка записи в базу!"));
        EXPECT_FALSE(form->m_bSaved);
        EXPECT_EQ(form->m_bNewAnkety, c.asNew);
        EXPECT_EQ(form->CommonFrame->FIOEdit->text().toStdString(), t.fio);
        EXPECT_EQ(storedRows("a"), (std::vector<std::pair<int32_t, std::string>>{{1, "Первая"}}));
    }
}

// The file system refuses a save (a lock it does not support, an I/O
// error, a full disk): the box comes with the table free and the reason in
// Error.log; the questionnaire stays on screen, the table as it was, and
// the next save stores it.
TEST_F(SaveRefusals, ASaveTheFileSystemRefusesKeepsTheQuestionnaireAndTheTable)
{
    using testsupport::FailingOps;
    const struct {
        const char* name;
        FailingOps::Kind kind;
        int nth;
        int error;
    } failures[] = {
        {"no locks", FailingOps::Lock, 1, ENOLCK},
        {"I/O error on the first write", FailingOps::Write, 1, EIO},
        {"full disk on the second write", FailingOps::Write, 2, ENOSPC},
        {"journal not synced", FailingOps::Sync, 1, EIO},
    };
    int databases = 0;
    for (bool asNew : {true, false})
        for (const auto& f : failures) {
            SCOPED_TRACE(std::string(asNew ? "insert: " : "update: ") + f.name);
            const std::string table = "t" + std::to_string(++databases);
            createDatabase(table + ".dbf");
            Typed first;
            first.fio = "Первая";
            enterAndSave(first);
            if (asNew) {
                boxes.answer(plat::IDYES);
                form->ToolNewClick();
            }
            Typed t;
            t.fio = asNew ? "Вторая" : "Исправленная";
            if (asNew)
                type(t);
            else
                form->CommonFrame->FIOEdit->setText(QString::fromStdString(t.fio));
            boxes.clear();
            std::vector<std::string> otherWriter, logAtBox;
            boxes.onShow([&](const testsupport::RecordedBox&) {
                otherWriter.push_back(testsupport::tableWriteFromAnotherProcess(path("") + "/", table));
                logAtBox.push_back(testsupport::readText(plat::errorLogPath()));
            });
            bool saved = true, failed = false;
            std::string thrown;
            {
                FailingOps ops(f.kind, f.nth, f.error);
                try {
                    saved = form->SaveAnkety();
                } catch (const plat::Error& e) {
                    // Taking the table for a new questionnaire failed: the
                    // error goes on to the application's error box, past
                    // every lock.
                    saved = false;
                    thrown = e.operatorText();
                    otherWriter.push_back(testsupport::tableWriteFromAnotherProcess(path("") + "/", table));
                }
                failed = ops.failed();
            }
            boxes.onShow({});
            if (!failed) // the save makes fewer writes than that
                continue;
            EXPECT_FALSE(saved);
            ASSERT_EQ(otherWriter.size(), 1u);
            EXPECT_EQ(otherWriter[0], "") << "the table was still held while the box was shown";
            EXPECT_EQ(!thrown.empty(), asNew && f.kind == FailingOps::Lock) << thrown;
            if (thrown.empty()) {
                ASSERT_EQ(boxes.boxes().size(), 1u);
                EXPECT_EQ(boxes.boxes()[0].text, WriteError);
                EXPECT_NE(logAtBox[0].find(std::strerror(f.error)), std::string::npos) << logAtBox[0];
            } else {
                EXPECT_TRUE(boxes.boxes().empty());
                EXPECT_NE(thrown.find("не поддерживает блокировку файлов"), std::string::npos) << thrown;
            }
            EXPECT_FALSE(form->m_bSaved);
            EXPECT_EQ(form->CommonFrame->FIOEdit->text().toStdString(), t.fio);
            EXPECT_EQ(storedRows(table), (std::vector<std::pair<int32_t, std::string>>{{1, "Первая"}}));

            boxes.clear();
            EXPECT_TRUE(form->SaveAnkety());
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(storedRows(table), asNew ? (std::vector<std::pair<int32_t, std::string>>{{1, "Первая"}, {2, t.fio}})
                                             : (std::vector<std::pair<int32_t, std::string>>{{1, t.fio}}));
        }
}

// Another operator deletes the questionnaire being edited: saving it tells
// so, keeps everything typed on screen, and stores it as a new
// questionnaire when the operator agrees.
TEST_F(SaveRefusals, SavingAQuestionnaireDeletedMeanwhileKeepsTheEditsAndCanStoreThemAsNew)
{
    createDatabase("a.dbf");
    enterAndSaveNamed({"Первая", "Вторая"});
    form->LVTB_AnketySelectClick();
    list()->selectRow(0);
    form->LVTB_EditClick();
    ASSERT_TRUE(form->m_bEditMode);
    ASSERT_EQ(form->m_Ankety.getID(), 1);
    // Behind the window's back, through a connection of its own.
    TSNAnketyBase other;
    other.setFolder(path("") + "/");
    other.Open("a.dbf");
    other.Delete(1);

    TCommonFrm* f = form->CommonFrame;
    f->FIOEdit->setText(QStringLiteral("Первая Исправленная"));
    f->HeightEdit->setText(QStringLiteral("181"));
    form->m_Ankety.getAnswer(4)->setFrequency(6);
    form->m_Ankety.getAnswer(4)->setPortion(250);
    QFile::remove(QString::fromStdString(plat::errorLogPath()));

    // "No": nothing is stored, the edits stay on screen and unsaved, and
    // the next save asks again.
    const std::string question =
        "Анкета не найдена в базе данных: возможно, её удалил другой пользователь.\n\n"
        "Сохранить её как новую анкету? Всё, что вы ввели, будет записано в базу под новым номером. "
        "Если нет, анкета останется на экране несохранённой.";
    for (int answer : {plat::IDNO, plat::IDYES}) {
        SCOPED_TRACE(answer);
        boxes.clear();
        boxes.answer(answer);
        form->StatusPanel0->clear();
        EXPECT_EQ(form->SaveAnkety(), answer == plat::IDYES);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, question);
        EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
        EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_YESNO | plat::MB_ICONWARNING);
        EXPECT_TRUE(form->m_bEditMode);
        EXPECT_EQ(f->FIOEdit->text(), QStringLiteral("Первая Исправленная"));
        EXPECT_EQ(f->HeightEdit->text(), QStringLiteral("181"));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(plat::errorLogPath())));
        if (answer == plat::IDNO) {
            EXPECT_FALSE(form->m_bSaved);
            EXPECT_TRUE(form->LVTB_Save->isEnabled());
            EXPECT_FALSE(form->m_bNewAnkety);
            EXPECT_EQ(form->StatusPanel0->text(), QStringLiteral("Ошибка записи в базу!"));
            EXPECT_EQ(storedRows("a"), (std::vector<std::pair<int32_t, std::string>>{{2, "Вторая"}}));
        } else {
            EXPECT_TRUE(form->m_bSaved);
            EXPECT_FALSE(form->LVTB_Save->isEnabled());
            EXPECT_FALSE(form->m_bNewAnkety);
            EXPECT_EQ(form->StatusPanel0->text(), QString());
            EXPECT_EQ(form->m_Ankety.getID(), 3);
            EXPECT_EQ(storedRows("a"),
                      (std::vector<std::pair<int32_t, std::string>>{{2, "Вторая"}, {3, "Первая Исправленная"}}));
        }
    }
    // Everything typed is in the new row.
    TSNAnkety stored;
    ISNAnkety* p = &stored;
    ASSERT_TRUE(other.Load(3, p));
    EXPECT_EQ(stored.getAntropometry()->getHeight(), 181);
    EXPECT_EQ(stored.getAnswer(4)->getFrequency(), 6);
    EXPECT_EQ(stored.getAnswer(4)->getPortion(), 250);

    // The next save updates that row, without a question.
    f->HeightEdit->setText(QStringLiteral("182"));
    boxes.clear();
    ASSERT_TRUE(form->SaveAnkety());
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_TRUE(other.Load(3, p));
    EXPECT_EQ(stored.getAntropometry()->getHeight(), 182);
    EXPECT_EQ(storedRows("a").size(), 2u);
}

} // namespace
} // namespace mainwin_test
