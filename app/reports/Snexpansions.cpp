/*
 * Both lookups open the expansions key, make one read and close it again. When the key cannot be
 * opened, the path lookup answers an empty string and the name lookup answers false.
 */
#include "Snexpansions.h"

#include "SNExpansionList.h"
#include "platform/registry/Registry.h"

std::string GetExpansionPath(const std::string& name)
{
    plat::Registry registry;
    if (!registry.openKey(g_ExpansionsKey, true))
        return {};
    std::string path = registry.readString(name);
    registry.closeKey();
    return path;
}

bool GetExpansionNames(std::vector<std::string>& names)
{
    plat::Registry registry;
    if (!registry.openKey(g_ExpansionsKey, true))
        return false;
    names = registry.getValueNames();
    registry.closeKey();
    return true;
}
