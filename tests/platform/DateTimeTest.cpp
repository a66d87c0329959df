// Day counts from 30 December 1899, formatting by pattern, parsing with
// the format settings, and the clock seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "ScopedPlatform.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"

using namespace plat;

namespace {

// Builds a moment from calendar parts by passing encodeDate's day count and encodeTime's day
// fraction to composeDateTime. The defaults give midnight, so at(2024, 3, 12) equals
// encodeDate(2024, 3, 12).
TDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return composeDateTime(encodeDate(year, month, day), encodeTime(hour, minute, second, msec));
}

// ---------------------------------------------------------------------------
// Day counts

TEST(DayCount, EncodesFrom30December1899)
{
    // Each row is checked both ways: encoded to a day count and decoded back. For example, day 2
    // is 1 January 1900, so 1 March is 2 + 31 + 28 = 61, which shows that 1900 gets no 29
    // February.
    const struct {
        int year, month, day;
        double count;
    } cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1899, 12, 29, -1},
        {1900, 3, 1, 61}, {2000, 2, 29, 36585}, {2023, 3, 15, 45000}, {2024, 3, 12, 45363},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1800, 1, 1, -36522},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        // Exact equality works because whole day counts are exact in a double.
        EXPECT_EQ(encodeDate(c.year, c.month, c.day), c.count);
        int y, m, d;
        decodeDate(c.count, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
}

TEST(DayCount, RefusesDatesThatDoNotExist)
{
    // Rows cover 29 February in an ordinary year and in the century year 1900, out-of-range days
    // and months, and years outside 1 to 9999.
    const int invalid[][3] = {
        {2023, 2, 29}, {1900, 2, 29}, {2024, 2, 30}, {2024, 4, 31}, {2024, 13, 1},
        {2024, 0, 1}, {2024, 1, 0}, {0, 1, 1}, {10000, 1, 1},
    };
    for (const auto& date : invalid) {
        // Sentinel value: the try form must leave the output untouched when it refuses a date.
        TDateTime value = 7;
        EXPECT_FALSE(tryEncodeDate(date[0], date[1], date[2], value)) << date[0] << "-" << date[1] << "-" << date[2];
        EXPECT_EQ(value, 7);
        EXPECT_THROW(encodeDate(date[0], date[1], date[2]), ConvertError);
    }
    try {
        encodeDate(2023, 2, 29);
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
    TDateTime value;
    // Each time field is checked one past its highest value: hour 24, minute 60, second 60 and
    // millisecond 1000.
    EXPECT_FALSE(tryEncodeTime(24, 0, 0, 0, value));
    EXPECT_FALSE(tryEncodeTime(0, 60, 0, 0, value));
    EXPECT_FALSE(tryEncodeTime(0, 0, 60, 0, value));
    EXPECT_FALSE(tryEncodeTime(0, 0, 0, 1000, value));
    EXPECT_THROW(encodeTime(-1, 0, 0, 0), ConvertError);
    // The time is milliseconds divided by 86400000. Six hours is 21600000 ms, exactly 0.25, so
    // exact comparison holds.
    EXPECT_EQ(encodeTime(6, 0, 0, 0), 0.25);
    EXPECT_EQ(encodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
}

TEST(DayCount, SplitsDayAndTimeOfDay)
{
    // Before day 0 the day is the whole part toward zero and the time the
    // fraction's absolute value; values are rounded to the millisecond.
    const struct {
        // Fields hold the input value followed by the expected calendar and clock parts.
        TDateTime value;
        int year, month, day, hour, minute, second, msec;
    } cases[] = {
        {-1.25, 1899, 12, 29, 6, 0, 0, 0},
        {-0.75, 1899, 12, 30, 18, 0, 0, 0},
        {0.5, 1899, 12, 30, 12, 0, 0, 0},
        {45363.75, 2024, 3, 12, 18, 0, 0, 0},
        {45363.0 + 0.9999999999, 2024, 3, 13, 0, 0, 0, 0},     // rounds into the next day
        {45363.0 + 1.0 / 86400000 * 1.4, 2024, 3, 12, 0, 0, 0, 1},
        // x / 2048 of a day is x * 42187.5 ms exactly: halves go to the even millisecond
        {1.0 / 2048, 1899, 12, 30, 0, 0, 42, 188},
        {3.0 / 2048, 1899, 12, 30, 0, 2, 6, 562},
        {45363.0 + 5.0 / 2048, 2024, 3, 12, 0, 3, 30, 938},
        {-1.0 - 3.0 / 2048, 1899, 12, 29, 0, 2, 6, 562},
        {-400, 1898, 11, 25, 0, 0, 0, 0},
        {-693594, 0, 0, 0, 0, 0, 0, 0},                         // before year 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int y, mo, d, h, mi, s, ms;
        // Date and time are decoded separately from the same value. For example, -1.25 gives day
        // -1 (29 December 1899) and time 0.25 (06:00).
        decodeDate(c.value, y, mo, d);
        decodeTime(c.value, h, mi, s, ms);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(mo, c.month);
        EXPECT_EQ(d, c.day);
        EXPECT_EQ(h, c.hour);
        EXPECT_EQ(mi, c.minute);
        EXPECT_EQ(s, c.second);
        EXPECT_EQ(ms, c.msec);
    }
    // A negative day count takes the time away from zero, so day -1 at 06:00 is -1.25 rather than
    // -0.75. This matches how the table above decodes it.
    EXPECT_EQ(composeDateTime(-1, 0.25), -1.25);
    EXPECT_EQ(composeDateTime(2, 0.25), 2.25);
}

TEST(DayCount, YearOfADifferenceGivesTheAge)
{
    // The report plug-ins read (today - birth date) as a date and take its
    // year minus 1900.
    auto age = [](TDateTime birth, TDateTime today) {
        int y, m, d;
        decodeDate(today - birth, y, m, d);
        return y - 1900;
    };
    EXPECT_EQ(age(encodeDate(1988, 6, 15), encodeDate(2006, 6, 16)), 17);
    EXPECT_EQ(age(encodeDate(1988, 6, 15), encodeDate(2006, 6, 17)), 18);
    EXPECT_EQ(age(encodeDate(1976, 12, 11), encodeDate(2006, 12, 12)), 29);
    EXPECT_EQ(age(encodeDate(1976, 12, 11), encodeDate(2006, 12, 13)), 30);
    EXPECT_EQ(age(encodeDate(1980, 6, 15), encodeDate(2010, 6, 16)), 29);
    EXPECT_EQ(age(encodeDate(1980, 6, 15), encodeDate(2010, 6, 17)), 30);
    // These rows trace the day-count edges of the lambda directly against a fixed date.
    const TDateTime today = encodeDate(2026, 6, 15);
    EXPECT_EQ(age(today - 2, today), 0);
    EXPECT_EQ(age(today - 1, today), -1);
    EXPECT_EQ(age(today, today), -1);
    EXPECT_EQ(age(today + 1, today), -1);
    EXPECT_EQ(age(today + 400, today), -2);
    EXPECT_EQ(age(today - 366, today), 0);
    EXPECT_EQ(age(today - 367, today), 1);
}

// ---------------------------------------------------------------------------
// Formatting

TEST(FormatDateTime, PatternsUnderRussianSettings)
{
    // The 45 milliseconds check that zzz is padded to three digits ("045").
    const TDateTime morning = at(2024, 3, 5, 9, 5, 7, 45);
    const TDateTime afternoon = at(1980, 6, 15, 15, 0, 0);
    // Under the default settings, "/" in a pattern is written as the settings' date separator ".".
    // Letters the pattern does not know, such as x and q, are copied as written. The last rows
    // show that formatting applies the same before-day-0 split as decodeTime.
    const struct {
        const char* pattern;
        TDateTime value;
        const char* text;
    } cases[] = {
        {"dd/mm/yyyy", morning, "05.03.2024"},
        {"dd/mm/yy", afternoon, "15.06.80"},
        {"d/m/yy", morning, "5.3.24"},
        {"hh:mm", morning, "09:05"},                  // m after an hour is minutes
        {"hh:nn", morning, "09:05"},
        {"h:n:s", morning, "9:5:7"},
        {"hh:mm:ss.zzz", morning, "09:05:07.045"},
        {"dd/mm/yyyy hh:mm", morning, "05.03.2024 09:05"},
        {"HH:MM DD/MM", morning, "09:05 05.03"},       // letters in either case
        {"yyyy-mm-dd'T'hh:nn:ss", morning, "2024-03-05T09:05:07"},
        {"\"dd\" dd", morning, "dd 05"},
        {"c", morning, "05.03.2024 9:05:07"},
        {"c", encodeDate(2024, 3, 5), "05.03.2024"},   // the time left out at midnight
        {"t", morning, "9:05"},
        {"tt", morning, "9:05:07"},
        {"ddddd", morning, "05.03.2024"},
        {"h:nn am/pm", afternoon, "3:00 pm"},
        {"hh:nn A/P", morning, "09:05 A"},
        {"hh:nn AMPM", afternoon, "03:00 PM"},
        {"dd/mm/yyyy", 0, "30.12.1899"},
        {"dd/mm/yyyy", -1.25, "29.12.1899"},
        {"hh:mm", -1.25, "06:00"},
        {"x-q", morning, "x-q"},
    };
    // Each pattern is formatted against its value and compared with the expected text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatDateTime(c.pattern, c.value), c.text);
    }
}

TEST(FormatDateTime, DateTextWithoutAPattern)
{
    // Each value is paired with its expected text under the default settings and under the English
    // settings.
    const struct {
        TDateTime value;
        const char* russian;
        const char* english;
    } cases[] = {
        {45363.0, "12.03.2024", "3/12/2024"},                 // whole day: short date
        {45363.75, "12.03.2024 18:00:00", "3/12/2024 6:00:00 PM"},
        {1.0, "31.12.1899", "12/31/1899"},
        {0.0, "0:00:00", "12:00:00 AM"},                      // below 1: the time alone
        {0.5, "12:00:00", "12:00:00 PM"},
        {-1.25, "6:00:00", "6:00:00 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(dateTimeText(c.value), c.russian);
        // The English settings last only until the end of this iteration. The next row's
        // default-settings check then runs under the default settings again.
        testsupport::ScopedFormatSettings english(testsupport::englishFormatSettings());
        EXPECT_EQ(dateTimeText(c.value), c.english);
    }
    // dateToStr keeps only the date and timeToStr only the time. dateTimeToStr leaves out a
    // midnight time, as dateTimeText does.
    EXPECT_EQ(dateToStr(45363.75), "12.03.2024");
    EXPECT_EQ(timeToStr(45363.75), "18:00:00");
    EXPECT_EQ(dateTimeToStr(45363.0), "12.03.2024");
}

TEST(FormatDateTime, SlashStandsForTheSettingsSeparator)
{
    // The same "/" now becomes the English settings' separator, which is "/" itself.
    testsupport::ScopedFormatSettings english(testsupport::englishFormatSettings());
    EXPECT_EQ(formatDateTime("dd/mm/yy", at(1980, 6, 15)), "15/06/80");
    EXPECT_EQ(formatDateTime("dd/mm/yyyy", 0), "30/12/1899");
}

// ---------------------------------------------------------------------------
// Parsing

class DateParsing : public ::testing::Test {
protected:
    // Today is 15 June 2026: two-digit years fall in 1976 to 2075.
    testsupport::ScopedClock clock{at(2026, 6, 15, 10, 30)};
};

// Rows with ok false carry a value that is never compared.
struct ParseCase {
    const char* text;
    bool ok;
    TDateTime value;
};

TEST_F(DateParsing, DateAndTimeUnderRussianSettings)
{
    // The two-digit year 75 maps to 2075 and 76 to 1976, the edges of the window set by the
    // fixture's clock. A four-digit year is kept as written, even 0080.
    const ParseCase cases[] = {
        {"12.03.2024", true, at(2024, 3, 12)},
        {" 12.03.2024 ", true, at(2024, 3, 12)},
        {"12 . 3 . 2024", true, at(2024, 3, 12)},
        {"5.3.2024", true, at(2024, 3, 5)},
        {"12.03.2024.", true, at(2024, 3, 12)},            // a closing separator
        {"12.03", true, at(2026, 3, 12)},                   // the current year
        {"12.03.24", true, at(2024, 3, 12)},
        {"12.03.76", true, at(1976, 3, 12)},
        {"12.03.75", true, at(2075, 3, 12)},
        {"12.03.0080", true, at(80, 3, 12)},                // four digits: as written
        {"12.03.2024 10:15", true, at(2024, 3, 12, 10, 15)},
        {"12.03.2024 10:15:30", true, at(2024, 3, 12, 10, 15, 30)},
        {"12.03.2024 10", true, at(2024, 3, 12, 10)},
        {"12.03.2024 10:15 PM", true, at(2024, 3, 12, 22, 15)},
        {"29.12.1899 6:00", true, -1.25},                  // before day 0
        {"30.12.1899", true, 0},
        {"10:15", true, encodeTime(10, 15, 0, 0)},          // a time alone is day 0
        {"0:00:00", true, 0},
        {"18:00:00", true, 0.75},
        {"", false, 0},
        {"   ", false, 0},
        {"31.02.2024", false, 0},
        {"12.13.2024", false, 0},
        {"12.03.2024x", false, 0},
        {"12.03.2024 10:15x", false, 0},
        {"12.03.2024 25:00", false, 0},
        {"12.03.2024 10:60", false, 0},
        {"12/03/2024", false, 0},                          // not the settings' separator
        {"12-03-2024", false, 0},
        {"12.03.12345", false, 0},                          // not a year of four digits and an hour
        {"12.03.2024 123:00", false, 0},
        {"abc", false, 0},
        {"12.03.0000", false, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // The sentinel 99 shows that a refused text leaves the output unchanged. Accepted texts
        // must give the same value from both the try form and the throwing form.
        TDateTime value = 99;
        EXPECT_EQ(tryStrToDateTime(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(strToDateTime(c.text), c.value);
        } else {
            EXPECT_EQ(value, 99);
            EXPECT_THROW(strToDateTime(c.text), ConvertError);
        }
    }
}

TEST_F(DateParsing, DateAloneAndTimeAlone)
{
    // tryStrToDate refuses text that carries a time, and tryStrToTime refuses text that carries a
    // date. Each accepts only its own half.
    TDateTime value = 0;
    EXPECT_TRUE(tryStrToDate("12.03.2024", value));
    EXPECT_EQ(value, 45363);
    EXPECT_FALSE(tryStrToDate("12.03.2024 10:15", value));
    EXPECT_FALSE(tryStrToDate("10:15", value));
    EXPECT_TRUE(tryStrToTime("10:15", value));
    EXPECT_EQ(value, encodeTime(10, 15, 0, 0));
    EXPECT_FALSE(tryStrToTime("12.03.2024", value));
    try {
        // The error message quotes the input as given, non-Latin letters included.
        strToDateTime("сегодня");
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'сегодня' is not a valid date and time");
    }
    try {
        strToDate("32.01.2024");
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'32.01.2024' is not a valid date");
    }
}

TEST_F(DateParsing, DateAndTimeUnderEnglishSettings)
{
    testsupport::ScopedFormatSettings english(testsupport::englishFormatSettings());
    // Under the English settings the month comes first, so 13 is refused as a month. 12 AM reads
    // as hour 0 and 12:30 PM as 12:30, and an hour above 12 with PM is refused.
    const ParseCase cases[] = {
        {"3/12/2024", true, at(2024, 3, 12)},               // month first
        {"3/12/2024 6:00 PM", true, at(2024, 3, 12, 18)},
        {"3/12/2024 12:00 AM", true, at(2024, 3, 12)},
        {"3/12/2024 12:30 PM", true, at(2024, 3, 12, 12, 30)},
        {"3/12/2024 13:00 PM", false, 0},
        {"12/31/1899", true, 1},
        {"3/12", true, at(2026, 3, 12)},
        {"12.03.2024", false, 0},
        {"13/12/2024", false, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        TDateTime value = 99;
        EXPECT_EQ(tryStrToDateTime(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 99);
    }
}

TEST_F(DateParsing, DayMonthYearWhateverTheSettingsOrder)
{
    // The fixed pattern "dd/mm/yyyy" is written and read day first under
    // settings that read the month first.
    testsupport::ScopedFormatSettings english(testsupport::englishFormatSettings());
    // dayMonthYearToStr writes day first with "/" whatever the settings' order.
    EXPECT_EQ(dayMonthYearToStr(at(1950, 5, 31)), "31/05/1950");
    EXPECT_EQ(dayMonthYearToStr(at(2024, 3, 12, 18)), "12/03/2024");
    const ParseCase cases[] = {
        {"31/05/1950", true, at(1950, 5, 31)},
        {"12/03/2024", true, at(2024, 3, 12)},              // not 3 December
        {"30/12/1899", true, 0},
        {"5/31/1950", false, 0},                            // the settings' order is not read
        {"31.05.1950", false, 0},                           // nor another separator
        {"31/05/1950 10:15", false, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        TDateTime value = 99;
        // The DateOrder::DMY overload takes its order from the argument rather than the settings,
        // and it still refuses a time part.
        EXPECT_EQ(tryStrToDate(c.text, DateOrder::DMY, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 99);
    }
}

TEST_F(DateParsing, DateTextReadsBackUnderEitherSettings)
{
    // What the store writes as date text it reads back as the same value.
    const TDateTime values[] = {
        0, 1, 2, 0.75, 45363, at(2024, 3, 12, 18, 5, 9), at(1955, 1, 31, 0, 0, 1), at(9999, 12, 31, 23, 59, 59),
    };
    // (A value below 1 is written as its time alone, so days before
    // 31 December 1899 do not come back.)
    const FormatSettings settings[] = {FormatSettings{}, testsupport::englishFormatSettings()};
    // Each settings scope is restored at the end of its iteration, so the default settings apply
    // again after the loop.
    for (const FormatSettings& s : settings) {
        testsupport::ScopedFormatSettings scope(s);
        for (TDateTime v : values) {
            SCOPED_TRACE(dateTimeText(v));
            EXPECT_EQ(strToDateTime(dateTimeText(v)), v);
        }
    }
    // The survey date is stamped with "dd/mm/yyyy" and read back with the
    // Russian short date.
    EXPECT_EQ(strToDateTime(formatDateTime("dd/mm/yyyy", at(2024, 3, 5, 9, 5))), at(2024, 3, 5));
}

// ---------------------------------------------------------------------------
// Clock

TEST(Clock, SeamSetsNowAndToday)
{
    {
        // While the ScopedClock lives, now() returns the fixed moment and today() returns its
        // whole day.
        testsupport::ScopedClock clock(at(2024, 3, 12, 18, 5, 9));
        EXPECT_EQ(now(), at(2024, 3, 12, 18, 5, 9));
        EXPECT_EQ(today(), at(2024, 3, 12));
        EXPECT_EQ(formatDateTime("hh:mm", now()), "18:05");
    }
    // Without the seam: the system's local time.
    std::time_t t = std::time(nullptr);
    // localtime_r fills the broken-down local time for the same instant that now() reads.
    std::tm local{};
    localtime_r(&t, &local);
    // tm_sec can reach 60 at a leap second, which encodeTime refuses (see the second-60 check
    // above), so it is clamped to 59.
    TDateTime expected = at(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            std::min(local.tm_sec, 59));
    // The tolerance is five seconds expressed as a fraction of a day.
    EXPECT_NEAR(now(), expected, 5.0 / 86400);
    // For today's dates the day count is positive, so truncating now() gives its midnight.
    EXPECT_EQ(today(), std::trunc(now()));
}

} // namespace
