// The files of the input folder as the import finds and opens them: names
// that are not UTF-8, entries that are no regular files, an input folder
// left empty in the settings.
#include <algorithm>
#include <functional>

#include <QListWidget>
#include <sys/stat.h>

#include "LoadXML.h"
#include "ScriptedMessageBoxes.h"
#include "Snanketybase.h"
#include "XmlImportSupport.h"
#include "platform/dbase/Database.h"

using namespace xmlimport_test;

namespace {

// The surnames of the rows of "anketa.dbf" in the folder, sorted.
std::vector<std::string> importedSurnames(const std::string& folder)
{
    plat::DbConnection connection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder
                                  + ";Extended Properties=dBASE 5.0");
    plat::DbQuery q(&connection);
    q.setSql("select * from anketa");
    q.open();
    std::vector<std::string> surnames;
    for (q.first(); q.recordCount() > 0 && !q.eof(); q.next()) {
        const std::string fio = q.fieldByName("FIO").asString();
        surnames.push_back(fio.substr(0, fio.find(' ')));
    }
    std::sort(surnames.begin(), surnames.end());
    return surnames;
}

Visit patient(const std::string& surname)
{
    Visit v;
    v.surname = surname;
    return v;
}

class ImportFiles : public InTempFolder {
protected:
    void SetUp() override
    {
        InTempFolder::SetUp();
        std::filesystem::create_directory(file("in"));
        m_base.setFolder(folder());
    }
    std::string in() const { return folder() + "in/"; }

    testsupport::ScriptedMessageBoxes m_boxes;
    TSNAnketyBase m_base;
};

} // namespace

TEST_F(ImportFiles, ANameThatIsNotUtf8IsShownReadablyAndItsFileImported)
{
    writeFile(file("velmar.exe.con"), settingsFile(in()));
    // "Иванов.xml" named in Windows-1251, as archives from Windows systems
    // name it, beside a file named in UTF-8.
    writeFile(in() + plat::utf8ToCp1251("Иванов.xml"), visitFile(patient("Иванов")));
    writeFile(in() + "Петров.xml", visitFile(patient("Петров")));

    TFormLoadXML d(nullptr, &m_base);
    std::vector<std::string> shown;
    for (int i = 0; i < d.ListBoxXMLFile->count(); ++i)
        shown.push_back(d.ListBoxXMLFile->item(i)->text().toStdString());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Иванов.xml", "Петров.xml"}));

    d.ButtonProcessClick();
    EXPECT_EQ(importedSurnames(in()), (std::vector<std::string>{"Иванов", "Петров"}));
    EXPECT_EQ(displayedFileName("plain.xml"), "plain.xml");
}

TEST_F(ImportFiles, OnlyRegularFilesAreRead)
{
    writeFile(file("velmar.exe.con"), settingsFile(in()));
    writeFile(in() + "visit.xml", visitFile(patient("Первый")));
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        // Would block the import for ever.
        {"named pipe", "pipe.XML", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        // Would be read until memory runs out.
        {"link to a device", "zero.XML", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"folder", "archive.xml", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = in() + c.name;
        c.make(path);
        TFormLoadXML d(nullptr, &m_base);
        ASSERT_EQ(d.ListBoxXMLFile->count(), 2);
        try {
            d.ButtonProcessClick();
            ADD_FAILURE() << "no error";
        } catch (const plat::XmlError& e) {
            EXPECT_NE(std::string(e.what()).find("'" + path + "' is not a regular file"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(d.result(), QDialog::Accepted);
        std::filesystem::remove(path);
    }
    // A link to a visit file is read as the file.
    std::filesystem::create_symlink(in() + "visit.xml", in() + "link.xml");
    TFormLoadXML d(nullptr, &m_base);
    d.ButtonProcessClick();
    EXPECT_EQ(importedSurnames(in()), (std::vector<std::string>{"Первый", "Первый"}));
}

TEST_F(ImportFiles, AnEmptyInputFolderIsTheCurrentFolderForTheListAndTheImport)
{
    writeFile(file("velmar.exe.con"), settingsFile(""));
    writeFile(file("visit.xml"), visitFile(patient("Текущий")));
    TFormLoadXML d(nullptr, &m_base);
    ASSERT_EQ(d.ListBoxXMLFile->count(), 1);
    EXPECT_EQ(d.ListBoxXMLFile->item(0)->text().toStdString(), "visit.xml");
    d.ButtonProcessClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(importedSurnames(folder()), std::vector<std::string>{"Текущий"});
}
