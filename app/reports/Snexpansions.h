#pragma once
// Looking up installed report plug-ins in the registry list
// (\Software\Вирмель\Сонарис\Components\Expansions under HKEY_CURRENT_USER).
#include <string>
#include <vector>

// The library path registered under the display name; "" when the name is
// not registered or the key cannot be opened. A value of another type than
// text is an error (plat::RegistryError).
std::string GetExpansionPath(const std::string& name);

// The display names of the installed plug-ins in the registry's order;
// false, names untouched, when the key cannot be opened.
bool GetExpansionNames(std::vector<std::string>& names);
