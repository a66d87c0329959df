// sntables SOURCE-FOLDER TABLE-FOLDER TABLE...
// Writes each named reference table from SOURCE-FOLDER/<TABLE>.csv as
// TABLE-FOLDER/<TABLE>.dbf. Used by the build to put the tables into the
// plug-in folders of the staged installation.
#include <cstdio>
#include <exception>

#include "TableText.h"
#include "TableWriter.h"
#include "platform/core/FormatSettings.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: sntables SOURCE-FOLDER TABLE-FOLDER TABLE...\n");
        return 2;
    }
    // The tables hold numbers, not texts of numbers: no setting affects
    // them, but pin the settings all the same so every build is alike.
    plat::useRussianFormatSettings();
    const std::filesystem::path source = argv[1];
    const std::filesystem::path target = argv[2];
    try {
        for (int i = 3; i < argc; ++i)
            tabletext::writeTable(tabletext::readTable(source / (std::string(argv[i]) + ".csv")), target);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sntables: %s\n", e.what());
        return 1;
    }
    return 0;
}
