// The exchange settings: reading the attributes of "velmar.exe.con" in the
// current folder, and the dialog "Настройки обмена" that edits them.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "SNExchangeSettings.h"
#include "ScriptedMessageBoxes.h"
#include "XmlImportSupport.h"
#include "ufmXMLOption.h"

using namespace xmlimport_test;

namespace {

// Each test runs with a fresh temporary folder as the current folder, which is where the settings
// file is looked up.
class ExchangeSettings : public InTempFolder {};

class XMLOptionDialog : public InTempFolder {
protected:
    // Reads the settings file's raw bytes from the temporary folder.
    std::string settings() const { return readFile(file("velmar.exe.con")); }
    static std::string text(const QLineEdit* edit) { return edit->text().toStdString(); }
    // setText stands in for typing. It replaces the whole text and does not emit the edit's
    // editing signals.
    static void type(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }
};

// Delivered settings with content the program does not read.
const std::string Rich = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                         "<!-- обмен с внешней системой -->\n"
                         "<Обмен version=\"2\" input=\"/srv/Входящие/\" output=\"/srv/out/\" sysguid=\"{A1}\">\n"
                         "  <note>не трогать</note>\n"
                         "</Обмен>\n";

} // namespace

TEST_F(ExchangeSettings, AttributesOfTheRootReadAsTexts)
{
    // Written as Windows-1251 bytes, matching the encoding the declaration names.
    writeFile(file("velmar.exe.con"), plat::utf8ToCp1251(Rich));
    plat::XmlDocument doc;
    // Loads the settings file from the current folder into doc.
    LoadExchangeSettings(doc);
    EXPECT_EQ(ReadExchangeSetting(doc, g_ExchangeInput), "/srv/Входящие/");
    EXPECT_EQ(ReadExchangeSetting(doc, g_ExchangeOutput), "/srv/out/");
    EXPECT_EQ(ReadExchangeSetting(doc, g_ExchangeSysGuid), "{A1}");

    // An empty attribute is a text; a missing one is a conversion error.
    writeFile(file("velmar.exe.con"), "<x input=\"\" output=\"/o/\"/>");
    // The same document is loaded again after the file changed, and it reads the new content.
    LoadExchangeSettings(doc);
    EXPECT_EQ(ReadExchangeSetting(doc, g_ExchangeInput), "");
    try {
        // sysguid is absent from this root, so reading it throws ConvertError rather than
        // returning an empty text.
        ReadExchangeSetting(doc, g_ExchangeSysGuid);
        ADD_FAILURE() << "no error";
    } catch (const plat::ConvertError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The exchange settings file 'velmar.exe.con' has no attribute 'sysguid' on its root element, so "
                  "the setting cannot be read as a text.");
    }

    // Each access looks in the current folder of that moment.
    std::filesystem::create_directory(file("elsewhere"));
    // The temporary folder is restored as the current folder in TearDown, so this change stays
    // within the test.
    std::filesystem::current_path(file("elsewhere"));
    // The file is looked up relative to the new current folder, where it does not exist.
    EXPECT_THROW(LoadExchangeSettings(doc), plat::XmlError);
    // After the failed load, reading from doc throws XmlError instead of returning the values
    // loaded earlier.
    EXPECT_THROW(ReadExchangeSetting(doc, g_ExchangeInput), plat::XmlError);
}

// Checks the captions and that the four controls exist under the object names the other tests and
// the menu use.
TEST_F(XMLOptionDialog, Components)
{
    TFormXMLOption d(nullptr);
    EXPECT_EQ(d.windowTitle().toStdString(), "Настройки обмена");
    EXPECT_EQ(d.Label1->text().toStdString(), "Входящий каталог");
    EXPECT_EQ(d.Label2->text().toStdString(), "Исходящий каталог");
    EXPECT_EQ(d.Label3->text().toStdString(), "GUID системы");
    EXPECT_EQ(d.ButtonOK->text().toStdString(), "Сохранить");
    for (const char* name : {"EditInput", "EditOutput", "EditGUID", "ButtonOK"})
        EXPECT_NE(d.findChild<QWidget*>(name), nullptr) << name;
}

// FormActivate fills the edits from the file in the current folder.
TEST_F(XMLOptionDialog, SaveWritesTheTextsAsTypedAndKeepsTheRest)
{
    writeFile(file("velmar.exe.con"), plat::utf8ToCp1251(Rich));
    TFormXMLOption d(nullptr);
    d.FormActivate();
    EXPECT_EQ(text(d.EditInput), "/srv/Входящие/");
    EXPECT_EQ(text(d.EditOutput), "/srv/out/");
    EXPECT_EQ(text(d.EditGUID), "{A1}");

    // The text is saved exactly as typed, with no trimming and no trailing slash added.
    type(d.EditInput, " /data/Новые");   // no trailing slash, a leading blank: kept as typed
    type(d.EditOutput, "");
    type(d.EditGUID, "id \"7\" & <8>");
    d.show();
    // The click saves the three texts and accepts the dialog, which hides it.
    d.ButtonOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    // The expected output keeps the declaration, comment, version attribute and child element. In
    // sysguid, quote, ampersand and less-than are escaped, but greater-than is left as is.
    EXPECT_EQ(settings(), plat::utf8ToCp1251("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                                             "<!-- обмен с внешней системой -->\n"
                                             "<Обмен version=\"2\" input=\" /data/Новые\" output=\"\" "
                                             "sysguid=\"id &quot;7&quot; &amp; &lt;8>\">\n"
                                             "  <note>не трогать</note>\n"
                                             "</Обмен>\n"));

    plat::XmlDocument doc;
    LoadExchangeSettings(doc);
    EXPECT_EQ(ReadExchangeSetting(doc, g_ExchangeInput), " /data/Новые");
    EXPECT_EQ(ReadExchangeSetting(doc, g_ExchangeOutput), "");
    // Reading back restores the typed texts, escapes included.
    EXPECT_EQ(ReadExchangeSetting(doc, g_ExchangeSysGuid), "id \"7\" & <8>");
}

TEST_F(XMLOptionDialog, MissingAttributeStopsTheFillAndSaveMakesTheFileWhole)
{
    // The root has no sysguid attribute.
    writeFile(file("velmar.exe.con"), "<?xml version=\"1.0\"?><cfg input=\"/in/\" output=\"/out/\"/>");
    TFormXMLOption d(nullptr);
    type(d.EditGUID, "typed before");
    // The fill goes input, output, sysguid and stops at the missing one. The first two edits are
    // already set, and the GUID edit keeps its earlier text.
    EXPECT_THROW(d.FormActivate(), plat::ConvertError);
    EXPECT_EQ(text(d.EditInput), "/in/");
    EXPECT_EQ(text(d.EditOutput), "/out/");
    EXPECT_EQ(text(d.EditGUID), "typed before");

    type(d.EditGUID, "G-1");
    // Saving adds the missing attribute at the end of the root, keeping the rest of the file byte
    // for byte.
    d.ButtonOKClick();
    EXPECT_EQ(settings(), "<?xml version=\"1.0\"?><cfg input=\"/in/\" output=\"/out/\" sysguid=\"G-1\"/>");
}

TEST_F(XMLOptionDialog, WithoutAFileNothingIsShownOrWritten)
{
    TFormXMLOption d(nullptr);
    d.show();
    // With no file, FormActivate throws XmlError and leaves the edits empty.
    EXPECT_THROW(d.FormActivate(), plat::XmlError);
    EXPECT_EQ(text(d.EditInput), "");
    type(d.EditInput, "/typed/");
    try {
        // The save fails with an XmlError whose operator text names the file, and it creates no
        // file.
        d.ButtonOKClick();
        ADD_FAILURE() << "no error";
    } catch (const plat::XmlError& e) {
        EXPECT_NE(std::string(e.what()).find("velmar.exe.con"), std::string::npos) << e.what();
        EXPECT_EQ(e.operatorText(), "Настройки обмена не загружены из файла «velmar.exe.con».");
    }
    // Even though the save failed, the dialog is accepted and hidden.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(std::filesystem::exists(file("velmar.exe.con")));
}

TEST_F(XMLOptionDialog, ALaterLoadErrorLeavesNothingToSave)
{
    // After the file went from the current folder, the document read at an
    // earlier showing is not saved over anything.
    writeFile(file("velmar.exe.con"), settingsFile("/in/"));
    TFormXMLOption d(nullptr);
    // The first showing loads the file while it is in the current folder.
    d.FormActivate();
    std::filesystem::create_directory(file("other"));
    std::filesystem::current_path(file("other"));
    // The failed reload keeps the edit texts from the earlier showing.
    EXPECT_THROW(d.FormActivate(), plat::XmlError);
    EXPECT_EQ(text(d.EditInput), "/in/");
    // The document loaded earlier is dropped, so saving throws instead of writing into the new
    // folder or over the original file.
    EXPECT_THROW(d.ButtonOKClick(), plat::XmlError);
    EXPECT_FALSE(std::filesystem::exists(file("other/velmar.exe.con")));
    // The original file in the first folder is unchanged.
    EXPECT_EQ(readFile(file("velmar.exe.con")), settingsFile("/in/"));
}

TEST_F(XMLOptionDialog, UnwritableFileFailsTheSaveAndTheDialogStillCloses)
{
    writeFile(file("velmar.exe.con"), settingsFile("/in/"));
    TFormXMLOption d(nullptr);
    d.FormActivate();
    // The file becomes something that cannot be replaced.
    std::filesystem::remove(file("velmar.exe.con"));
    // A folder with the file's name makes writing fail.
    std::filesystem::create_directory(file("velmar.exe.con"));
    type(d.EditInput, "/new/");
    d.show();
    try {
        d.ButtonOKClick();
        ADD_FAILURE() << "no error";
    } catch (const plat::XmlError& e) {
        // The technical message begins with the full path and "cannot be written". The operator
        // text adds the reason after a fixed Russian prefix.
        EXPECT_EQ(std::string(e.what()).rfind("The XML file '" + file("velmar.exe.con") + "' cannot be written", 0), 0u)
            << e.what();
        EXPECT_EQ(e.operatorText().rfind("Настройки обмена не сохранены. XML-файл «" + file("velmar.exe.con")
                                             + "» не удалось записать: ", 0), 0u)
            << e.operatorText();
        EXPECT_TRUE(testsupport::isOperatorText(e.operatorText())) << e.operatorText();
    }
    // A failed write still accepts the dialog, and the folder standing in the file's place stays.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(std::filesystem::is_directory(file("velmar.exe.con")));
}

TEST_F(XMLOptionDialog, EachShowingRefillsTheEditsAndClosingDoesNotSave)
{
    writeFile(file("velmar.exe.con"), settingsFile("/in/", "/out/", "S-1"));
    TFormXMLOption d(nullptr);
    // Showing queues the fill, so it happens only once events are processed.
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(text(d.EditInput), "/in/");
    EXPECT_EQ(text(d.EditGUID), "S-1");

    type(d.EditInput, "/changed/");
    // Closing through the window's close box rejects the dialog and writes nothing.
    d.close();   // the close box
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(settings(), settingsFile("/in/", "/out/", "S-1"));

    // The file changed meanwhile: the next showing shows it.
    writeFile(file("velmar.exe.con"), settingsFile("/in2/", "/out/", "S-2"));
    // Each new showing reloads the file, so edits made before a close do not carry over.
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(text(d.EditInput), "/in2/");
    EXPECT_EQ(text(d.EditGUID), "S-2");
    d.close();
}

TEST(DeliveredExchangeSettings, TheStagedFileCarriesTheThreeSettingsAndItsFoldersExist)
{
    // The staged program folder comes from the SONARIS_STAGE environment variable, and the test
    // fails when it is not set.
    const std::string stage = qEnvironmentVariable("SONARIS_STAGE").toStdString();
    ASSERT_FALSE(stage.empty());
    plat::XmlDocument doc;
    // The file is loaded from the stage folder directly, not from the current folder.
    doc.load(stage + "/" + g_ExchangeSettingsFile);
    EXPECT_EQ(doc.saveEncoding(), "windows-1251");
    // The two folder settings must be non-empty, end in a slash and exist as folders under the
    // stage.
    for (const std::string& name : {g_ExchangeInput, g_ExchangeOutput}) {
        const std::string folder = ReadExchangeSetting(doc, name);
        ASSERT_FALSE(folder.empty()) << name;
        EXPECT_EQ(folder.back(), '/') << name;
        EXPECT_TRUE(std::filesystem::is_directory(stage + "/" + folder)) << folder;
    }
    // sysguid only has to be present; it may be empty.
    EXPECT_NO_THROW(ReadExchangeSetting(doc, g_ExchangeSysGuid));
}

// The settings are filled once the dialog is up; the first edit, which has
// the focus by then, holds its text selected, so what the operator types
// replaces the folder instead of being appended to it.
TEST_F(XMLOptionDialog, TypingIntoTheFirstEditReplacesTheLoadedFolder)
{
    writeFile(file("velmar.exe.con"), plat::utf8ToCp1251(Rich));
    TFormXMLOption d(nullptr);
    d.show();
    d.activateWindow();
    // Waits until the window is active, so the focus and the queued fill can happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Polls for up to about one second, 100 times 10 ms, for the queued fill to set the first
    // edit.
    for (int i = 0; i < 100 && d.EditInput->text().isEmpty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(text(d.EditInput), "/srv/Входящие/");
    ASSERT_TRUE(d.EditInput->hasFocus());
    // Because the loaded text is selected, typing replaces it rather than adding to it.
    QTest::keyClicks(d.EditInput, "/data/in/");
    EXPECT_EQ(text(d.EditInput), "/data/in/");
    d.close();
}
