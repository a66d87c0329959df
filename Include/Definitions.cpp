#include "Definitions.h"

#include <exception>
#include <filesystem>

#include "platform/core/IniFile.h"

std::unique_ptr<TWeightHints> g_WeightHints;

bool LoadConstants()
{
    return LoadWeightHints();
}

bool LoadWeightHints()
{
    // A fresh array replaces any earlier one; what is read before a failure
    // stays in it.
    g_WeightHints = std::make_unique<TWeightHints>();
    try {
        // The folder current now, not the program's folder.
        const std::filesystem::path file = std::filesystem::current_path() / "WeightHints.ini";
        const plat::IniFile ini(file.string());
        for (int n = 1; n <= g_ProductCount; ++n)
            (*g_WeightHints)[n - 1] = ini.readString("WeightHints", "WH" + std::to_string(n), "");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
