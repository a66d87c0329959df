// Format settings taken from a locale.
#include <gtest/gtest.h>

#include <QLocale>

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
        {"ru_RU", ',', '.', ':', "dd.MM.yyyy", "HH:mm:ss", "HH:mm", "12.03.2024 18:05:09"},
        {"en_US", '.', '/', ':', "M/d/yy", "h:mm:ss AM/PM", "h:mm AM/PM", "3/12/24 6:05:09 PM"},
        {"de_DE", ',', '.', ':', "dd.MM.yy", "HH:mm:ss", "HH:mm", "12.03.24 18:05:09"},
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
    }
}

} // namespace
