// Format settings taken from a locale: what a Windows machine of the
// region has, whatever Qt's own patterns look like.
#include <gtest/gtest.h>

#include <QLocale>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RegionalSettings.h"
#include "ScopedPlatform.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

using namespace plat;

namespace {

TEST(FormatSettings, TakenFromALocale)
{
    const struct {
        const char* locale;
        char decimal, date, time;
        const char* shortDate;
        const char* longTime;
        const char* shortTime;
        const char* dateTimeText;   // of 12 March 2024, 18:05:09
    } cases[] = {
        // Qt's own short dates in the comments; C has no region: the Russian settings.
        {"C", ',', '.', ':', "dd.MM.yyyy", "H:mm:ss", "H:mm", "12.03.2024 18:05:09"},   // d MMM yyyy
        {"ru_RU", ',', '.', ':', "dd.MM.yyyy", "HH:mm:ss", "HH:mm", "12.03.2024 18:05:09"},
        {"en_US", '.', '/', ':', "M/d/yyyy", "h:mm:ss AM/PM", "h:mm AM/PM", "3/12/2024 6:05:09 PM"}, // M/d/yy
        {"en_GB", '.', '/', ':', "dd/MM/yyyy", "HH:mm:ss", "HH:mm", "12/03/2024 18:05:09"},
        {"de_DE", ',', '.', ':', "dd.MM.yyyy", "HH:mm:ss", "HH:mm", "12.03.2024 18:05:09"},      // dd.MM.yy
        {"fr_FR", ',', '/', ':', "dd/MM/yyyy", "HH:mm:ss", "HH:mm", "12/03/2024 18:05:09"},
        // yyyy/MM/dd, H時mm分ss秒
        {"ja_JP", '.', '/', ':', "yyyy/MM/dd", "H:mm:ss", "H:mm", "2024/03/12 18:05:09"},
        // yyyy. MM. dd.
        {"hu_HU", ',', '.', ':', "yyyy.MM.dd", "H:mm:ss", "H:mm", "2024.03.12 18:05:09"},
        // d.MM.yy 'г'., H:mm:ss 'ч'.
        {"bg_BG", ',', '.', ':', "d.MM.yyyy", "H:mm:ss", "H:mm", "12.03.2024 18:05:09"},
        // yy. M. d., AP h시 m분 s초
        {"ko_KR", '.', '.', ':', "yyyy.M.d", "h:mm:ss AM/PM", "h:mm AM/PM", "2024.3.12 6:05:09 PM"},
        // d.M.yyyy, H.mm.ss
        {"fi_FI", ',', '.', '.', "d.M.yyyy", "H:mm:ss", "H:mm", "12.3.2024 18.05.09"},
        {"sv_SE", ',', '-', ':', "yyyy-MM-dd", "HH:mm:ss", "HH:mm", "2024-03-12 18:05:09"},
        // d‏/M‏/yyyy with right-to-left marks; a decimal mark of its own script
        {"ar_EG", ',', '/', ':', "d/M/yyyy", "h:mm:ss AM/PM", "h:mm AM/PM", "12/3/2024 6:05:09 PM"},
    };
    testsupport::ScopedClock clock(encodeDate(2026, 6, 15));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        FormatSettings s = formatSettingsFor(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(s.decimalSeparator, c.decimal);
        EXPECT_EQ(s.dateSeparator, c.date);
        EXPECT_EQ(s.timeSeparator, c.time);
        EXPECT_EQ(s.shortDateFormat, c.shortDate);
        EXPECT_EQ(s.longTimeFormat, c.longTime);
        EXPECT_EQ(s.shortTimeFormat, c.shortTime);

        testsupport::ScopedFormatSettings scope(s);
        const TDateTime value = encodeDate(2024, 3, 12) + encodeTime(18, 5, 9, 0);
        EXPECT_EQ(dateTimeText(value), c.dateTimeText);
        EXPECT_EQ(strToDateTime(dateTimeText(value)), value);
        EXPECT_EQ(fullDateToStr(value), dateToStr(value));
    }
}

// The full-year date text reads back as the same day under every settings
// of the table, also where the short date itself keeps two year digits.
TEST(FormatSettings, FullYearDateTextReadsBackAsTheSameDay)
{
    testsupport::ScopedClock clock(encodeDate(2026, 12, 12));
    const TDateTime days[] = {encodeDate(1950, 5, 31), encodeDate(2024, 3, 12), encodeDate(1899, 12, 30),
                              encodeDate(1885, 1, 2), encodeDate(2080, 12, 1)};
    for (const testsupport::RegionalCase& c : testsupport::regionalCases()) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedFormatSettings scope(c.settings);
        EXPECT_EQ(strToDate(c.birthDateTyped), days[0]);
        EXPECT_EQ(strToDate(c.surveyDateTyped), days[1]);
        for (TDateTime day : days) {
            SCOPED_TRACE(day);
            EXPECT_EQ(strToDateTime(fullDateToStr(day)), day);
            EXPECT_EQ(strToDateTime(fullDateTimeText(day)), day);
            const TDateTime withTime = composeDateTime(day, encodeTime(14, 5, 0, 0));
            EXPECT_EQ(strToDateTime(fullDateTimeText(withTime)), withTime);
        }
        EXPECT_EQ(fullDateTimeText(0), timeToStr(0));
        EXPECT_EQ(strToDateTime(fullDateTimeText(encodeTime(9, 30, 0, 0))), encodeTime(9, 30, 0, 0));
    }
    testsupport::ScopedFormatSettings handMade(testsupport::handMadeFormatSettings());
    EXPECT_EQ(dateToStr(days[0]), "31.05.50");
    EXPECT_EQ(fullDateToStr(days[0]), "31/05/1950");
}

// The day read back from the full-year text without making the text is
// the day the text reads back as, refusals included: under the regional
// settings and under separators the reader cannot part numbers by (a
// blank, a digit) or shares with the time, for whole days inside and
// outside the years 1 to 9999, -0, days with a time, and values that are
// no day at all.
TEST(FormatSettings, DayReadBackFromTheFullYearTextIsTheDayTheTextReadsAs)
{
    testsupport::ScopedClock clock(encodeDate(2026, 12, 12));
    std::vector<std::pair<std::string, FormatSettings>> settings;
    for (const testsupport::RegionalCase& c : testsupport::regionalCases())
        settings.emplace_back(c.name, c.settings);
    auto with = [](const char* shortDate, char date, char time) {
        FormatSettings s;
        s.shortDateFormat = shortDate;
        s.dateSeparator = date;
        s.timeSeparator = time;
        return s;
    };
    settings.emplace_back("blank", with("dd MM yyyy", ' ', ':'));
    settings.emplace_back("digit", with("dd1MM1yyyy", '1', ':'));
    settings.emplace_back("zero byte", with("dd.MM.yyyy", '\0', ':'));
    settings.emplace_back("time separator", with("d.M.yyyy", '.', '.'));
    settings.emplace_back("year first, time separator", with("yyyy-MM-dd", '-', '-'));
    settings.emplace_back("letter", with("MMAddAyyyy", 'A', ':'));

    const TDateTime first = encodeDate(1, 1, 1), last = encodeDate(9999, 12, 31);
    std::vector<TDateTime> values = {first, last, first - 1, last + 1, first - 0.5, last + 0.9999,
                                     0.0, -0.0, 1.0, -1.0, 0.25, -1.25, 45000.5, 45000.9999999999,
                                     -0.0000000001, 1e-300, 3e6, -7e5, 1e15, -1e15, 1e300, -1e300,
                                     9007199254740992.0, std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN()};
    std::mt19937 random(14);
    std::uniform_int_distribution<int> anyDay(int(first) - 1000, int(last) + 1000);
    for (int i = 0; i < 2000; ++i)
        values.push_back(anyDay(random));
    for (const auto& [name, s] : settings) {
        SCOPED_TRACE(name);
        testsupport::ScopedFormatSettings scope(s);
        for (TDateTime value : values) {
            SCOPED_TRACE(value);
            TDateTime expected = 12345.0, day = 12345.0;
            const bool read = tryStrToDateTime(fullDateToStr(value), expected);
            ASSERT_EQ(tryReadBackFullDate(value, day), read);
            ASSERT_EQ(std::bit_cast<uint64_t>(day), std::bit_cast<uint64_t>(expected));
        }
    }
}

} // namespace
