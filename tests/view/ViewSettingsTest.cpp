// The view settings: the registry side, the INI side, their order at start
// and at close, and the first run of a user.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

#include "Main.h"
#include "ScriptedMessageBoxes.h"
#include "Snapplication.h"
#include "ViewSettings.h"
#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"
#include "platform/registry/Registry.h"
#include "platform/version/VersionResource.h"

namespace {

// Fixture for the view settings. It points SONARIS_REGISTRY at a file in a fresh temporary folder,
// so each test starts with no registry values, and it keeps the INI file in the same folder. The
// four menu actions and the tool bar are the objects that ReadViewSettings, ApplyViewSettings and
// WriteViewSettings receive through menu().
class ViewSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Kept so TearDown can put the variable back after each test, including the test that
        // redirects it a second time.
        m_savedRegistry = qgetenv("SONARIS_REGISTRY");
        qputenv("SONARIS_REGISTRY", m_dir.filePath("HKEY_CURRENT_USER.reg").toUtf8());
        // The window's resource state: every item of "Вид" checked.
        for (QAction* a : {&m_toolBarItem, &m_hintItem, &m_goToPicItem, &m_showPicItem}) {
            // QAction ignores setChecked on an action that is not checkable, so this call must
            // come first.
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    void TearDown() override { qputenv("SONARIS_REGISTRY", m_savedRegistry); }

    // Some tests append "/velmar.ini" to this path. Its parent is then a regular file, so nothing
    // can be written there.
    std::string iniPath() const { return m_dir.filePath("velmar.ini").toStdString(); }
    // Truncates, so an empty text leaves a file with no keys, which Load still accepts.
    void writeIni(const char* text)
    {
        QFile f(QString::fromStdString(iniPath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // An unreadable or absent file gives an empty array, so comparing it with the expected text
    // also fails when nothing was written.
    QByteArray iniText() const
    {
        QFile f(QString::fromStdString(iniPath()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes all three integer values under g_ViewSettingsKey, the state after a completed start,
    // so ReadViewSettings takes the regular path.
    static void writeRegistry(int toolBar, int hint, int goToPic)
    {
        plat::Registry r;
        ASSERT_TRUE(r.openKey(g_ViewSettingsKey, true));
        r.writeInteger("MenuViewToolBar", toolBar);
        r.writeInteger("MenuViewHint", hint);
        r.writeInteger("MenuGoToPic", goToPic);
    }
    // Uses EXPECT rather than ASSERT, because ASSERT cannot be used in a helper that returns a
    // value. A failed open is recorded and the read still runs.
    static int registryValue(const char* name)
    {
        plat::Registry r;
        EXPECT_TRUE(r.openKey(g_ViewSettingsKey, false));
        return r.readInteger(name);
    }
    // Gives an empty list when the key cannot be opened, so a first-run check fails instead of
    // passing on nothing.
    static std::vector<std::string> registryNames()
    {
        plat::Registry r;
        return r.openKey(g_ViewSettingsKey, false) ? r.getValueNames() : std::vector<std::string>{};
    }

    // Built fresh on each call, but always from the fixture's own actions and tool bar, so check
    // marks set between calls carry over.
    TViewMenu menu() { return {&m_toolBarItem, &m_hintItem, &m_goToPicItem, &m_showPicItem, m_toolBar}; }
    // Models a start: ReadViewSettings, then ApplyViewSettings, on the same menu objects and the
    // same settings object.
    void start(TSNApplication& settings)
    {
        ReadViewSettings(menu(), settings);
        ApplyViewSettings(menu(), settings);
    }

    QTemporaryDir m_dir;
    QByteArray m_savedRegistry;
    QAction m_toolBarItem, m_hintItem, m_goToPicItem, m_showPicItem;
    QWidget m_window;
    // A child of m_window, so it is deleted with the window. It is declared after m_window, so the
    // parent exists when this initialiser runs.
    QWidget* m_toolBar = new QWidget(&m_window);
};

} // namespace

// Each case rewrites the INI and loads it into a new object. The defaults are GoToBigPicture
// false, ShowHints true and ShowHintPicture false. Texts such as "yes", "no" or "1.5" keep the
// default, "-1" and "7" read as true, and keys outside [AppView] are not read.
TEST_F(ViewSettingsTest, LoadReadsEachFlagWithItsDefault)
{
    const struct {
        const char* ini;
        bool goToBigPicture, showHints, showHintPicture;
    } cases[] = {
        {"", false, true, false},   // no keys: the defaults
        {"[AppView]\nGoToBigPicture=1\nShowHints=0\nShowHintPicture=1\n", true, false, true},
        {"[AppView]\nShowHints=yes\nGoToBigPicture=no\nShowHintPicture=1.5\n", false, true, false},
        {"[AppView]\nShowHints=-1\nGoToBigPicture=7\nShowHintPicture=0\n", true, true, false},
        {"[Other]\nShowHints=0\n", false, true, false},
    };
    for (const auto& c : cases) {
        writeIni(c.ini);
        TSNApplication settings(iniPath());
        // ShowHints is false here although its load default is true, because the constructor does
        // not load the file.
        EXPECT_EQ(settings.ShowHints, false);   // false until the first load
        EXPECT_TRUE(settings.Load());
        EXPECT_EQ(settings.GoToBigPicture, c.goToBigPicture) << c.ini;
        EXPECT_EQ(settings.ShowHints, c.showHints) << c.ini;
        EXPECT_EQ(settings.ShowHintPicture, c.showHintPicture) << c.ini;
    }
}

// Save writes all three keys into a file that did not exist, in a fixed order, with true as "1"
// and false as "0".
TEST_F(ViewSettingsTest, SaveWritesTheThreeKeysInOrderAsOneAndZero)
{
    TSNApplication settings(iniPath());
    settings.GoToBigPicture = true;
    settings.ShowHints = false;
    settings.ShowHintPicture = true;
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(settings.IniFile().readSection("AppView"),
              (std::vector<std::string>{"GoToBigPicture", "ShowHints", "ShowHintPicture"}));
    EXPECT_EQ(settings.IniFile().readString("AppView", "GoToBigPicture", ""), "1");
    EXPECT_EQ(settings.IniFile().readString("AppView", "ShowHints", ""), "0");
    EXPECT_EQ(settings.IniFile().readString("AppView", "ShowHintPicture", ""), "1");
}

// Save must throw plat::FileError whose text is the fixed prefix followed by the full path. FAIL
// is reached only when Save returns normally, and an exception of any other type also fails the
// test.
TEST_F(ViewSettingsTest, AnUnwritableIniFileFailsAtTheFirstKeyNamingTheFile)
{
    // A folder that cannot exist: its parent is a file.
    writeIni("");
    const std::string path = iniPath() + "/velmar.ini";
    TSNApplication settings(path);
    try {
        settings.Save();
        FAIL() << "no error";
    } catch (const plat::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
}

// All three registry values exist, so this is not a first run. The tool bar item takes the
// registry's 0 and the tool bar is hidden, while the hint item takes the INI's 0 over the
// registry's 1.
TEST_F(ViewSettingsTest, ARegularStartTakesTheToolBarFromTheRegistryAndTheRestFromTheIni)
{
    writeRegistry(0, 1, 0);
    writeIni("[AppView]\nGoToBigPicture=1\nShowHints=0\nShowHintPicture=1\n");
    TSNApplication settings(iniPath());
    start(settings);
    EXPECT_FALSE(m_toolBarItem.isChecked());
    EXPECT_TRUE(m_toolBar->isHidden());
    // "Подсказка" follows the INI (0) over the registry (1), and so do the others.
    EXPECT_FALSE(m_hintItem.isChecked());
    EXPECT_TRUE(m_goToPicItem.isChecked());
    EXPECT_TRUE(m_showPicItem.isChecked());
    EXPECT_FALSE(settings.ShowHints);
    EXPECT_TRUE(settings.GoToBigPicture);
    // Nothing was written at start.
    EXPECT_EQ(registryValue("MenuViewHint"), 1);
    EXPECT_EQ(iniText(), "[AppView]\nGoToBigPicture=1\nShowHints=0\nShowHintPicture=1\n");
}

// The registry starts empty. The check marks cleared here are overwritten: the first run writes
// all three values as 1 and checks the tool bar item. The INI's ShowHints=0 and GoToBigPicture=1
// survive, and the absent ShowHintPicture reads as false.
TEST_F(ViewSettingsTest, TheFirstRunSetsTheRegistryAndKeepsAnExistingIni)
{
    writeIni("[AppView]\nShowHints=0\nGoToBigPicture=1\n");
    m_toolBarItem.setChecked(false);
    m_hintItem.setChecked(false);
    TSNApplication settings(iniPath());
    start(settings);
    // The registry side: all three on, written in order.
    EXPECT_EQ(registryNames(), (std::vector<std::string>{"MenuViewToolBar", "MenuViewHint", "MenuGoToPic"}));
    EXPECT_EQ(registryValue("MenuViewToolBar"), 1);
    EXPECT_EQ(registryValue("MenuViewHint"), 1);
    EXPECT_EQ(registryValue("MenuGoToPic"), 1);
    EXPECT_TRUE(m_toolBarItem.isChecked());
    EXPECT_FALSE(m_toolBar->isHidden());
    // The INI side keeps the user's values; the missing key takes its default.
    EXPECT_FALSE(m_hintItem.isChecked());
    EXPECT_TRUE(m_goToPicItem.isChecked());
    EXPECT_FALSE(m_showPicItem.isChecked());
    // A second object reads the file from disk, so this checks the file and not the first object's
    // fields.
    TSNApplication reread(iniPath());
    reread.Load();
    EXPECT_FALSE(reread.ShowHints);
    EXPECT_TRUE(reread.GoToBigPicture);
    EXPECT_FALSE(reread.ShowHintPicture);
}

// With an empty registry and no INI file, the check marks take the INI defaults (true, false,
// false), and the file is created with all three keys in Save's order.
TEST_F(ViewSettingsTest, TheFirstRunWithoutAnIniWritesItsDefaults)
{
    TSNApplication settings(iniPath());
    start(settings);
    EXPECT_TRUE(m_hintItem.isChecked());
    EXPECT_FALSE(m_goToPicItem.isChecked());
    EXPECT_FALSE(m_showPicItem.isChecked());
    EXPECT_EQ(iniText(), "[AppView]\nGoToBigPicture=0\nShowHints=1\nShowHintPicture=0\n");
}

// Each damage leaves the three values at 0 but turns one of them into a string or deletes it. In
// every case the start rewrites all three as 1 and checks the tool bar item, the same as with an
// empty registry.
TEST_F(ViewSettingsTest, AValueOfAnotherTypeOrAMissingValueRunsTheFirstRunFallback)
{
    const std::function<void(plat::Registry&)> damage[] = {
        [](plat::Registry& r) { r.writeString("MenuViewHint", "1"); },
        [](plat::Registry& r) { r.deleteValue("MenuGoToPic"); },
        [](plat::Registry& r) { r.writeString("MenuViewToolBar", "0"); },
    };
    for (const auto& d : damage) {
        // Rewritten in each round, so every damage starts from three integers set to 0.
        writeRegistry(0, 0, 0);
        {
            plat::Registry r;
            ASSERT_TRUE(r.openKey(g_ViewSettingsKey, false));
            d(r);
        }
        writeIni("[AppView]\nShowHints=1\n");
        TSNApplication settings(iniPath());
        start(settings);
        EXPECT_TRUE(m_toolBarItem.isChecked());
        EXPECT_EQ(registryValue("MenuViewToolBar"), 1);
        EXPECT_EQ(registryValue("MenuViewHint"), 1);
        EXPECT_EQ(registryValue("MenuGoToPic"), 1);
    }
}

// The registry cannot be read, so the tool bar item keeps the checked state SetUp gave it and the
// tool bar stays shown. The hint item takes ShowHints=0 and the big-picture item the default
// false. The text written at close shows that the existing key keeps its place and the other two
// are appended after it.
TEST_F(ViewSettingsTest, AnUnusableRegistryLeavesTheCheckMarksAndTheIniDecides)
{
    writeIni("[AppView]\nShowHints=0\n");
    // The registry file's folder cannot exist: its parent is a file.
    qputenv("SONARIS_REGISTRY", (iniPath() + "/HKEY_CURRENT_USER.reg").c_str());
    TSNApplication settings(iniPath());
    start(settings);
    EXPECT_TRUE(m_toolBarItem.isChecked());   // the resource state
    EXPECT_FALSE(m_toolBar->isHidden());
    EXPECT_FALSE(m_hintItem.isChecked());
    EXPECT_FALSE(m_goToPicItem.isChecked());
    // Closing writes the INI all the same.
    m_goToPicItem.setChecked(true);
    settings.GoToBigPicture = true;
    WriteViewSettings(menu(), settings);
    EXPECT_EQ(iniText(), "[AppView]\nShowHints=0\nGoToBigPicture=1\nShowHintPicture=0\n");
}

// The INI path lies below a regular file. The start does not throw: the first run writes the
// registry, and the hint item takes the INI default true. The close then throws plat::FileError
// after storing the cleared tool bar item as 0.
TEST_F(ViewSettingsTest, AnUnwritableIniDoesNotStopTheFirstRunAndFailsTheCloseAfterTheRegistry)
{
    writeIni("");
    TSNApplication settings(iniPath() + "/velmar.ini");
    start(settings);
    EXPECT_EQ(registryValue("MenuViewToolBar"), 1);
    EXPECT_TRUE(m_hintItem.isChecked());   // the INI's default

    m_toolBarItem.setChecked(false);
    EXPECT_THROW(WriteViewSettings(menu(), settings), plat::FileError);
    // The registry was written before the INI failed.
    EXPECT_EQ(registryValue("MenuViewToolBar"), 0);
}

// The registry holds 1 for all three values, but no INI file exists, so the big-picture item takes
// the default false at start. The close then writes MenuGoToPic as 0 beside the two cleared items.
TEST_F(ViewSettingsTest, TheCloseWritesTheCheckMarksAndTheFlags)
{
    writeRegistry(1, 1, 1);
    TSNApplication settings(iniPath());
    start(settings);
    m_toolBarItem.setChecked(false);
    m_hintItem.setChecked(false);
    settings.ShowHints = false;
    m_showPicItem.setChecked(true);
    settings.ShowHintPicture = true;
    WriteViewSettings(menu(), settings);
    EXPECT_EQ(registryValue("MenuViewToolBar"), 0);
    EXPECT_EQ(registryValue("MenuViewHint"), 0);
    EXPECT_EQ(registryValue("MenuGoToPic"), 0);
    EXPECT_EQ(iniText(), "[AppView]\nGoToBigPicture=0\nShowHints=0\nShowHintPicture=1\n");

    // The next start shows what was written.
    for (QAction* a : {&m_toolBarItem, &m_hintItem, &m_goToPicItem, &m_showPicItem})
        a->setChecked(true);
    // The check marks were all set back to true above, so each false below comes from the registry
    // or INI written by the close.
    TSNApplication next(iniPath());
    start(next);
    EXPECT_FALSE(m_toolBarItem.isChecked());
    EXPECT_TRUE(m_toolBar->isHidden());
    EXPECT_FALSE(m_hintItem.isChecked());
    EXPECT_FALSE(m_goToPicItem.isChecked());
    EXPECT_TRUE(m_showPicItem.isChecked());
}

// The extension after the last dot of the file name is replaced, or ".ini" is appended when there
// is none. The dot in the folder name "v.m" is left alone. The last check compares the default
// SNApplication's file with the one derived from the running program's path.
TEST(ProgramIniPath, ReplacesTheProgramFilesExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/velmar/velmar", "/opt/velmar/velmar.ini"},
        {"/opt/velmar/velmar.exe", "/opt/velmar/velmar.ini"},
        {"/home/v.m/bin/velmar", "/home/v.m/bin/velmar.ini"},
    };
    for (const auto& [program, ini] : cases)
        EXPECT_EQ(ProgramIniPath(program), ini);
    EXPECT_EQ(SNApplication().IniFile().fileName(), ProgramIniPath(plat::runningProgramPath()));
}

// Runs the main form end to end with the program's INI path turned into a folder. The start shows
// no box. The first run checks the tool bar item, trigger unchecks it, and close() still returns
// true after showing one stop box captioned with the application title. The final check finds
// MenuViewToolBar at 0 because of that toggle.
TEST_F(ViewSettingsTest, TheWindowReportsAnIniFileThatCannotBeWrittenAndClosesAllTheSame)
{
    // The program's INI file cannot be written: a folder stands in its place.
    const QString ini = QString::fromStdString(SNApplication().IniFile().fileName());
    // Removes any file there so mkpath can make a folder of the same name.
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini));
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    testsupport::ScriptedMessageBoxes boxes;
    // The caption check below compares the box's caption with this title.
    plat::setApplicationTitle("Сонарис");   // as the program's start sets it
    {
        // Scoped so the form is destroyed before the working folder is restored and the folder at
        // the INI path is removed.
        TMainForm form;
        form.FormCreate();   // a first run: the registry is empty
        EXPECT_TRUE(boxes.boxes().empty()) << "the start goes on without a word";
        EXPECT_TRUE(form.MenuViewHint->isChecked());   // the INI's default
        form.MenuViewToolBar->trigger();
        EXPECT_TRUE(form.close());
        // ASSERT, because the checks below index the first box. The text check uses rfind at
        // position 0 as a prefix test, since the engine's text follows the colon.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        // The operator reads which file; the engine's text goes to the log.
        EXPECT_EQ(boxes.boxes()[0].text.rfind("Не удалось записать файл настроек «" + ini.toStdString() + "»: ", 0), 0u)
            << boxes.boxes()[0].text;
        EXPECT_TRUE(testsupport::isOperatorText(boxes.boxes()[0].text)) << boxes.boxes()[0].text;
        EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
        EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONSTOP);
    }
    QDir::setCurrent(before);
    QDir().rmdir(ini);
    // The registry side was written before the INI failed.
    EXPECT_EQ(registryValue("MenuViewToolBar"), 0);
}
