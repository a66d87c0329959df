/*
 * Loads and saves the three view flags of section "AppView" in the INI file beside the program,
 * and makes the one settings object of the process. Reads go through the store's path for reading
 * and writes through its path for writing, so the two may name different files.
 */
#include "Snapplication.h"

#include <filesystem>

#include "platform/core/OperatorStore.h"
#include "platform/version/VersionResource.h"

namespace {
const char kSection[] = "AppView";
}

TSNApplication::TSNApplication(const std::string& iniFile) : m_strIniFile(iniFile) {}

plat::IniFile TSNApplication::IniFile() const
{
    // Built anew at each call, from the path the store picks for reading at that moment.
    return plat::IniFile(plat::pathToRead(m_strIniFile, plat::StoreKind::Config));
}

bool TSNApplication::Load()
{
    const plat::IniFile ini = IniFile();
    GoToBigPicture = ini.readBool(kSection, "GoToBigPicture", false);
    ShowHints = ini.readBool(kSection, "ShowHints", true);
    ShowHintPicture = ini.readBool(kSection, "ShowHintPicture", false);
    return true;
}

bool TSNApplication::Save()
{
    // Writes use their own path, so a later Load sees these values only when the read path
    // resolves to the same file.
    plat::IniFile ini(plat::pathToWrite(m_strIniFile, plat::StoreKind::Config));
    ini.writeBool(kSection, "GoToBigPicture", GoToBigPicture);
    ini.writeBool(kSection, "ShowHints", ShowHints);
    ini.writeBool(kSection, "ShowHintPicture", ShowHintPicture);
    return true;
}

std::string ProgramIniPath(const std::string& programFile)
{
    // Only the last extension is replaced, and a name without one gains ".ini".
    return std::filesystem::path(programFile).replace_extension(".ini").string();
}

TSNApplication& SNApplication()
{
    // A function-local static: made once at the first call and kept until the process ends.
    static TSNApplication settings(ProgramIniPath(plat::runningProgramPath()));
    return settings;
}
