/*
 * Adds and removes a plug-in's entry in the registry list of plug-ins. Every registry failure
 * becomes a false result, so Install and Uninstall never raise.
 */
#include "SNExpansionList.h"

#include "platform/registry/Registry.h"

bool RegisterExpansion(const std::string& description, const std::string& libraryPath)
{
    try {
        plat::Registry registry;
        // The second argument asks for the key to be created when it is missing, which both
        // registering and unregistering use.
        if (!registry.openKey(g_ExpansionsKey, true))
            return false;
        registry.writeString(description, libraryPath);
        return true;
    } catch (const plat::RegistryError&) {
        return false;
    }
}

bool UnregisterExpansion(const std::string& description)
{
    try {
        plat::Registry registry;
        if (!registry.openKey(g_ExpansionsKey, true))
            return false;
        registry.deleteValue(description);
        return true;
    } catch (const plat::RegistryError&) {
        return false;
    }
}
