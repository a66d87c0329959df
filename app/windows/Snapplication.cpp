#include "Snapplication.h"

#include <filesystem>

#include "platform/version/VersionResource.h"

namespace {
const char kSection[] = "AppView";
}

TSNApplication::TSNApplication(const std::string& iniFile) : m_pIniFile(std::make_unique<plat::IniFile>(iniFile))
{
}

bool TSNApplication::Load()
{
    GoToBigPicture = m_pIniFile->readBool(kSection, "GoToBigPicture", false);
    ShowHints = m_pIniFile->readBool(kSection, "ShowHints", true);
    ShowHintPicture = m_pIniFile->readBool(kSection, "ShowHintPicture", false);
    return true;
}

bool TSNApplication::Save()
{
    m_pIniFile->writeBool(kSection, "GoToBigPicture", GoToBigPicture);
    m_pIniFile->writeBool(kSection, "ShowHints", ShowHints);
    m_pIniFile->writeBool(kSection, "ShowHintPicture", ShowHintPicture);
    return true;
}

std::string ProgramIniPath(const std::string& programFile)
{
    return std::filesystem::path(programFile).replace_extension(".ini").string();
}

TSNApplication& SNApplication()
{
    static TSNApplication settings(ProgramIniPath(plat::runningProgramPath()));
    return settings;
}
