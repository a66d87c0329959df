// Another account that can write a folder the program writes (a shared
// exchange or database folder) puts links in the place of the program's
// files: plain ones, dangling ones, and ones swapped in and out while the
// program writes. No file outside the folder ever changes or appears.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "FileText.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"

using namespace plat;
using testsupport::readText;

namespace {

// One file the program writes in the folder (the current folder) and the
// write; a write may be refused (an exception or false), never redirected.
struct Write {
    const char* file;
    std::function<void()> write;
};

const Write kWrites[] = {
    {"velmar.ini", [] { IniFile("velmar.ini").writeString("AppView", "ShowHints", "1"); }},
    {"HKEY_CURRENT_USER.reg",
     [] {
         Registry registry;
         if (registry.openKey("\\Software\\Test", true))
             registry.writeString("Name", "value");
     }},
    {"HKEY_CURRENT_USER.reg.lock",
     [] {
         Registry registry;
         if (registry.openKey("\\Software\\Test", true))
             registry.writeString("Name", "value");
     }},
    {"Error.log", [] { writeErrorLog("Ошибка", "detail"); }},
    {"velmar.exe.con",
     [] {
         XmlDocument document;
         document.loadFromText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><exchange output=\"Out/\"/>");
         document.save("velmar.exe.con");
     }},
    {"r_1_guid.xml", [] { replaceFile("r_1_guid.xml", "<result/>"); }},
};

void attempt(const Write& w)
{
    try {
        w.write();
    } catch (const std::exception&) {
        // Refused: that is allowed, writing through the link is not.
    }
}

class PlantedLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::mkdir(m_root.file("shared").c_str(), 0777), 0);
        ASSERT_EQ(::mkdir(m_root.file("victim").c_str(), 0700), 0);
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_root.file("shared"));
    }
    void TearDown() override { std::filesystem::current_path(m_cwd); }

    std::string shared(const std::string& name) const { return m_root.file("shared/" + name); }
    std::string victim(const std::string& name) const { return m_root.file("victim/" + name); }
    // Everything in the victim's folder with its content.
    std::map<std::string, std::string> victimFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_root.file("victim")))
            files[entry.path().filename().string()] = readText(entry.path().string());
        return files;
    }

    testsupport::TempFolder m_root{"sonaris-links", testsupport::fastTempBase()};
    testsupport::ScopedEnv m_registry{"SONARIS_REGISTRY", "HKEY_CURRENT_USER.reg"};
    std::filesystem::path m_cwd;
};

TEST_F(PlantedLinks, NoFileOutsideIsWrittenThroughAPlantedLink)
{
    // Without links, each write makes its file in the folder.
    for (const Write& w : kWrites) {
        SCOPED_TRACE(w.file);
        w.write();
        struct stat info {};
        ASSERT_EQ(::lstat(shared(w.file).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
    }
    for (const Write& w : kWrites) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(w.file) + (dangling ? ", dangling" : ", to a file"));
            std::filesystem::remove_all(m_root.file("shared"));
            ASSERT_EQ(::mkdir(m_root.file("shared").c_str(), 0777), 0);
            std::filesystem::current_path(m_root.file("shared"));
            std::filesystem::remove_all(m_root.file("victim"));
            ASSERT_EQ(::mkdir(m_root.file("victim").c_str(), 0700), 0);
            if (!dangling)
                std::ofstream(victim(".bashrc")) << "victim's own";
            ASSERT_EQ(::symlink(victim(".bashrc").c_str(), shared(w.file).c_str()), 0);
            const auto before = victimFiles();
            attempt(w);
            EXPECT_EQ(victimFiles(), before);
        }
    }
}

TEST_F(PlantedLinks, ALinkSwappedInAndOutWhileTheProgramWritesNeverLeadsOutside)
{
    std::ofstream(victim(".bashrc")) << "victim's own";
    const auto before = victimFiles();
    for (const Write& w : kWrites) {
        SCOPED_TRACE(w.file);
        std::atomic<bool> stop{false};
        const std::string place = shared(w.file);
        const std::string planted = shared(".planted");
        // The other account: a link to the victim's file renamed into the
        // file's place and taken away again, over and over.
        std::thread other([&] {
            while (!stop) {
                ::symlink(victim(".bashrc").c_str(), planted.c_str());
                ::rename(planted.c_str(), place.c_str());
                ::unlink(place.c_str());
            }
        });
        for (int i = 0; i < 150; ++i)
            attempt(w);
        stop = true;
        other.join();
        EXPECT_EQ(victimFiles(), before);
    }
}

} // namespace
