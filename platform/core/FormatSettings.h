#pragma once
// The system's format settings: decimal and date separators, short date
// and time formats. One object for the whole process, filled from the
// user's locale at start-up; tests pin the Russian settings.
#include <string>

class QLocale;

namespace plat {

struct FormatSettings {
    char decimalSeparator = ',';
    char dateSeparator = '.';
    char timeSeparator = ':';
    // Patterns in the class library's notation (see DateTime.h):
    // "dd.MM.yyyy", "H:mm:ss". Letters are not case-sensitive; m after an
    // hour means minutes.
    std::string shortDateFormat = "dd.MM.yyyy";
    std::string longTimeFormat = "H:mm:ss";
    std::string shortTimeFormat = "H:mm";
};

// The process-wide settings object.
FormatSettings& formatSettings();

// Russian settings: ",", ".", "dd.MM.yyyy", "H:mm:ss", "H:mm".
void useRussianFormatSettings();

// The settings a Windows machine of the locale's region has, in the class
// library's notation: a numeric short date with a four-digit year in the
// region's order ("MMM" becomes "MM", "yy" becomes "yyyy") and the
// separator that pattern uses; hours, minutes and seconds with the
// region's time separator ("h:mm:ss AM/PM" where the region uses a 12-hour
// clock); the region's decimal separator. The C locale has no region and
// gives the Russian settings.
FormatSettings formatSettingsFor(const QLocale& locale);

// Fills the settings from the user's locale (QLocale::system()).
void loadFormatSettingsFromLocale();

} // namespace plat
