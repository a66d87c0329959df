#pragma once
// A main window created in a temporary folder that is the process's
// current folder for the test (the base folder of the window), with
// scripted message boxes and file dialogs.
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CommonFrame.h"
#include "Main.h"
#include "ScriptedMessageBoxes.h"
#include "Snanketybase.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "ufmAnketySelect.h"

namespace mainwin_test {

// What an operator types on the personal-data page.
struct Typed {
    std::string num = "101";
    std::string fio = "Иванов Иван Иванович";
    std::string birth = "31.05.1970";
    bool man = true;
    std::string height = "176";
    std::string weight = "72";
    std::string talia = "88";
    std::string bedro = "99";
};

class MainWindowFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        QDir(m_dir.path()).mkdir(QStringLiteral("Database"));
        plat::setFileDialogResponder([this](QWidget*, const plat::FileDialogRequest& r) {
            dialogs.push_back(r);
            if (dialogAnswers.empty())
                return std::optional<std::string>();
            auto a = dialogAnswers.front();
            dialogAnswers.pop_front();
            return a;
        });
        form = std::make_unique<TMainForm>();
        form->FormCreate();
    }

    void TearDown() override
    {
        form.reset();
        plat::setFileDialogResponder({});
        QDir::setCurrent(m_oldCwd);
    }

    // The full path of a file in the test's folder.
    std::string path(const std::string& name) const
    {
        return QDir(m_dir.path()).absoluteFilePath(QString::fromStdString(name)).toStdString();
    }

    // "Создать базу..." with the save dialog answering the given file.
    void createDatabase(const std::string& name)
    {
        dialogAnswers.push_back(path(name));
        form->MenuNewClick();
    }

    void type(const Typed& t)
    {
        TCommonFrm* f = form->CommonFrame;
        f->NumEdit->setText(QString::fromStdString(t.num));
        f->FIOEdit->setText(QString::fromStdString(t.fio));
        f->BirthdayEdit->setText(QString::fromStdString(t.birth));
        (t.man ? f->rbtnMan : f->rbtnWomen)->setChecked(true);
        f->HeightEdit->setText(QString::fromStdString(t.height));
        f->WeightEdit->setText(QString::fromStdString(t.weight));
        f->TaliaEdit->setText(QString::fromStdString(t.talia));
        f->BedroEdit->setText(QString::fromStdString(t.bedro));
    }

    // A new questionnaire typed and saved through the commands.
    void enterAndSave(const Typed& t)
    {
        form->ToolNewClick();
        type(t);
        ASSERT_TRUE(form->SaveAnkety());
    }

    // New questionnaires differing only in the name, typed and saved in turn.
    void enterAndSaveNamed(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            Typed t;
            t.fio = name;
            enterAndSave(t);
        }
    }

    // The IDs and names of the rows of a questionnaire table in the test's
    // folder, read apart from the window.
    std::vector<std::pair<int32_t, std::string>> storedRows(const std::string& table) const
    {
        TSNAnketyBase base;
        base.setFolder(path("") + "/");
        base.Open(table);
        base.SelectAll();
        TSNAnkety ankety;
        ISNAnkety* p = &ankety;
        std::vector<std::pair<int32_t, std::string>> rows;
        for (bool more = base.First(p); more; more = base.Next(p))
            rows.emplace_back(ankety.getID(), ankety.getPersonalData()->getFIO());
        return rows;
    }

    TAnketySelectForm* list() const { return form->m_pAnketySelect; }

    // The texts of one list row: caption and the seven sub-items.
    std::vector<std::string> row(int r) const
    {
        std::vector<std::string> texts{list()->itemCaption(r)};
        for (int i = 0; i < 7; ++i)
            texts.push_back(list()->itemSubItem(r, i));
        return texts;
    }

    testsupport::ScriptedMessageBoxes boxes;
    std::deque<std::optional<std::string>> dialogAnswers;
    std::vector<plat::FileDialogRequest> dialogs;
    std::unique_ptr<TMainForm> form;

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
};

} // namespace mainwin_test
