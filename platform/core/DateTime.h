#pragma once
// Dates as day counts from 30 December 1899 in double precision, the time
// of day as the fraction (the class library's TDateTime).
//
// A value is split into its day and time of day after rounding it to the
// millisecond: the day is the whole part (toward zero), the time of day
// the fraction's absolute value. So -1.25 is 29 December 1899, 6:00, and
// -0.75 is 30 December 1899, 18:00.
#include <string>
#include <string_view>

namespace plat {

using TDateTime = double;

// Years 1 to 9999. Throws ConvertError "Invalid argument to date encode".
TDateTime encodeDate(int year, int month, int day);
bool tryEncodeDate(int year, int month, int day, TDateTime& out);
// Hours 0 to 23, minutes and seconds 0 to 59, milliseconds 0 to 999.
// Throws ConvertError "Invalid argument to time encode".
TDateTime encodeTime(int hour, int minute, int second, int msec);
bool tryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
// A day and a time of day as one value: before day 0 the time is
// subtracted, so that the value decodes to that day and time.
TDateTime composeDateTime(TDateTime date, TDateTime time);
// A value before 1 January of year 1 decodes as 0, 0, 0.
void decodeDate(TDateTime value, int& year, int& month, int& day);
void decodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// Formatting by pattern, as the class library's FormatDateTime: d dd
// (day), m mm (month, or minutes when the letter before was an hour), yy
// (two-digit year) yyyy, h hh, n nn (minutes), s ss, z zzz, "/" the date
// separator, ":" the time separator, 'quoted' and "quoted" literals, c
// (short date and long time, the time left out when hours, minutes and
// seconds are 0), t / tt (short / long time), ddddd (short date), am/pm
// and a/p (and a 12-hour clock for h). Letters are not case-sensitive;
// any other character stands for itself. Day and month names are not
// kept in the settings: ddd, dddd, mmm and mmmm write numbers.
std::string formatDateTime(std::string_view pattern, TDateTime value);

std::string dateToStr(TDateTime value);      // short date
std::string timeToStr(TDateTime value);      // long time
std::string dateTimeToStr(TDateTime value);  // short date, blank, long time; the time left out at midnight

// The order in which a date's numbers are read and written: that of the
// settings' short date, by its first day, month or year letter.
enum class DateOrder { DMY, MDY, YMD };
DateOrder dateOrder();

// Date and time parsing with the settings' short date format (its order
// of day, month and year) and separators, as StrToDateTime: a date
// ("12.03.2024"; day and month alone take the current year; two-digit
// years fall in the 100 years from 50 years before today), a date
// followed by a time ("12.03.2024 10:15", minutes and seconds optional,
// AM/PM allowed), or a time alone (day 0). Blanks around the numbers are
// allowed; anything else fails, as does a day, month or time out of range.
bool tryStrToDateTime(std::string_view text, TDateTime& value);
TDateTime strToDateTime(std::string_view text); // throws ConvertError "'x' is not a valid date and time"
bool tryStrToDate(std::string_view text, TDateTime& value);
TDateTime strToDate(std::string_view text);     // throws ConvertError "'x' is not a valid date"
// The same with the numbers read in the given order, whatever the short
// date's: a text written by a fixed pattern such as "dd/mm/yyyy".
bool tryStrToDate(std::string_view text, DateOrder order, TDateTime& value);
bool tryStrToTime(std::string_view text, TDateTime& value);
TDateTime strToTime(std::string_view text);     // throws ConvertError "'x' is not a valid time"

// "Date text without a pattern": 1.0 or more without a fraction gives the
// short date, with a fraction the date and time, below 1.0 the time alone.
std::string dateTimeText(TDateTime value);

// A date as the program writes it for itself or another module to read
// back with the settings: the day, month and year in the order the date
// parser reads them, day and month with the short date's digits, the year
// with four, the date separator between them. Under the Russian settings
// this is the short date ("31.05.1950"); under "dd.MM.yy" with "/" as the
// separator it is "31/05/1950". Reads back as the same day whatever the
// settings, where the short date may have lost the century.
std::string fullDateToStr(TDateTime value);
// A date by the fixed pattern "dd/mm/yyyy": two-digit day and month and
// the four-digit year in this order whatever the settings' order, the date
// separator between them ("31.05.1950", "31/05/1950"). Reads back with
// tryStrToDate(text, DateOrder::DMY, ...).
std::string dayMonthYearToStr(TDateTime value);
// What tryStrToDateTime reads back from fullDateToStr(value), without the
// text where the settings make that plain: a whole day of the years 1 to
// 9999 reads back as itself (day 0 for -0) when the date separator parts
// the numbers. false where the text reads as no date or time.
bool tryReadBackFullDate(TDateTime value, TDateTime& day);
// Date text without a pattern with the date written by fullDateToStr:
// from 0.0 up to 1.0 the long time alone (day 0); a whole day the date; a
// date with a fraction the date, a blank and the long time. Days before
// day 0 are dates as well, so they keep their day.
std::string fullDateTimeText(TDateTime value);

} // namespace plat
