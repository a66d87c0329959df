#pragma once
// Dates as day counts from 30 December 1899 in double precision, the time
// of day as the fraction (the class library's TDateTime).
#include <string>
#include <string_view>

namespace plat {

using TDateTime = double;

TDateTime encodeDate(int year, int month, int day);           // throws ConvertError on an invalid date
bool tryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime encodeTime(int hour, int minute, int second, int msec);
void decodeDate(TDateTime value, int& year, int& month, int& day);
void decodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// Formatting by pattern, as the class library's FormatDateTime: d dd
// (day), m mm (month, or minutes right after an hour), M MM (same), yy
// yyyy, h hh, n nn (minutes), s ss, z zzz, "/" the date separator, ":"
// the time separator, 'quoted' and "quoted" literals, c (short date and
// long time, the time left out at midnight), t / tt (short / long time),
// ddddd (short date). Letters are not case-sensitive.
std::string formatDateTime(std::string_view pattern, TDateTime value);

std::string dateToStr(TDateTime value);      // short date
std::string timeToStr(TDateTime value);      // long time
std::string dateTimeToStr(TDateTime value);  // short date, blank, long time; the time left out at midnight

// Date and time parsing with the settings' short date format and
// separators, as StrToDateTime: a date ("12.03.2024", two-digit years
// windowed at 50 years around today), a date followed by a time
// ("12.03.2024 10:15", seconds optional), or a time alone (day 0).
// Blanks around the parts are allowed; anything else fails.
bool tryStrToDateTime(std::string_view text, TDateTime& value);
TDateTime strToDateTime(std::string_view text); // throws ConvertError "'x' is not a valid date and time"
bool tryStrToDate(std::string_view text, TDateTime& value);
TDateTime strToDate(std::string_view text);     // throws ConvertError "'x' is not a valid date"

// "Date text without a pattern": 1.0 or more without a fraction gives the
// short date, with a fraction the date and time, below 1.0 the time alone.
std::string dateTimeText(TDateTime value);

} // namespace plat
