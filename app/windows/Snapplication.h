#pragma once
// The process-wide view settings kept in the INI file next to the program
// (the program file's name with the extension ".ini"), section "AppView",
// read from the operator's own copy of it where one exists and written
// only to that copy (platform/core/OperatorStore.h):
// whether the hint panel shows the weight hint, whether it shows a food's
// picture instead, and whether choosing a frequency jumps to the food's
// pictures. Code that depends on a flag reads it directly.
#include <string>

#include "platform/core/IniFile.h"

class TSNApplication {
public:
    explicit TSNApplication(const std::string& iniFile);

    // Reads "GoToBigPicture" (default false), "ShowHints" (default true)
    // and "ShowHintPicture" (default false), in this order. A missing key,
    // or a text that is not a whole number, gives the default; 0 is false,
    // any other number true. Returns true.
    bool Load();
    // Writes the three flags in the same order, "1" or "0", each to the
    // file at once. A file that cannot be written raises plat::FileError
    // "Unable to write to <path>" at the first key; later keys are not
    // written. Returns true.
    bool Save();

    // The file as it is read now: the operator's copy, else the installed file.
    plat::IniFile IniFile() const;

    // Whatever was last loaded or set from the menu; false until the first load.
    bool ShowHints = false;
    bool ShowHintPicture = false;
    bool GoToBigPicture = false;

private:
    std::string m_strIniFile; // the path beside the program
};

// The program file's path with its extension replaced by ".ini"
// ("/opt/velmar/velmar" gives "/opt/velmar/velmar.ini").
std::string ProgramIniPath(const std::string& programFile);

// The settings object of the process, over the INI file next to the running
// program; made at its first use, before the main window reads it.
TSNApplication& SNApplication();
