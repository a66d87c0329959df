#pragma once
// The registry list of installed report plug-ins: under HKEY_CURRENT_USER
// one string value per plug-in, named by its display name, holding the
// full file name of its library. Written by the plug-ins' Install and
// Uninstall, read by the program.
#include <string>

inline const std::string g_ExpansionsKey = "\\Software\\Вирмель\\Сонарис\\Components\\Expansions";

// Install: opens the key (creating it when missing) and writes the value.
// False, with nothing written, when the key cannot be opened or written.
bool RegisterExpansion(const std::string& description, const std::string& libraryPath);
// Uninstall: opens the key the same way and deletes the value. False when
// the key cannot be opened or written.
bool UnregisterExpansion(const std::string& description);
