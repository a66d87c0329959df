#pragma once
// The regional settings every date path is checked under: those of the
// regions below, built from Qt's locale data (never from the machine's
// installed locales), and one settings object made by hand whose short
// date has a two-digit year and whose pattern and separator disagree.
// With each, the texts an operator of that region types for the birth
// date 31 May 1950 and the survey date 12 March 2024.
#include <QLocale>
#include <string>
#include <vector>

#include "platform/core/FormatSettings.h"

namespace testsupport {

struct RegionalCase {
    const char* name;
    plat::FormatSettings settings;
    const char* birthDateTyped;   // 31 May 1950
    const char* surveyDateTyped;  // 12 March 2024
};

inline plat::FormatSettings handMadeFormatSettings()
{
    plat::FormatSettings s;
    s.shortDateFormat = "dd.MM.yy";
    s.dateSeparator = '/';
    return s;
}

inline std::vector<RegionalCase> regionalCases()
{
    auto of = [](QLocale::Language language, QLocale::Territory territory) {
        return plat::formatSettingsFor(QLocale(language, territory));
    };
    return {
        {"C", plat::formatSettingsFor(QLocale::c()), "31.05.1950", "12.03.2024"},
        {"en_US", of(QLocale::English, QLocale::UnitedStates), "5/31/1950", "3/12/2024"},
        {"en_GB", of(QLocale::English, QLocale::UnitedKingdom), "31/05/1950", "12/03/2024"},
        {"de_DE", of(QLocale::German, QLocale::Germany), "31.05.1950", "12.03.2024"},
        {"fr_FR", of(QLocale::French, QLocale::France), "31/05/1950", "12/03/2024"},
        {"ja_JP", of(QLocale::Japanese, QLocale::Japan), "1950/05/31", "2024/03/12"},
        {"ru_RU", of(QLocale::Russian, QLocale::Russia), "31.05.1950", "12.03.2024"},
        {"dd.MM.yy with /", handMadeFormatSettings(), "31/05/1950", "12/03/2024"},
    };
}

} // namespace testsupport
