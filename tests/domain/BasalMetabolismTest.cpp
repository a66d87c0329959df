// Age, basal metabolism band and body-mass index.
#include <gtest/gtest.h>

#include "ScopedPlatform.h"
#include "Snimtevaluate.h"
#include "Snosnobmen.h"
#include "platform/core/DateTime.h"

using testsupport::ScopedClock;

namespace {
// value() turns the three ints into the day number from plat::encodeDate, which is the form that
// ScopedClock and the functions under test take.
struct Date {
    int year, month, day;
    double value() const { return plat::encodeDate(year, month, day); }
};
} // namespace

// With a birthday of 15 June, the age is still 17 on the 16th and becomes 18 on the 17th, so the
// year counts from the second day after the birthday. A birth one day back, today or in the future
// gives a negative result, and a birth in 2010 gives -4.
TEST(Age, StepsUpOneOrTwoDaysAfterTheBirthday)
{
    struct Case {
        Date today, birth;
        int age;
    };
    const Case cases[] = {
        {{2006, 6, 15}, {1988, 6, 15}, 17},
        {{2006, 6, 16}, {1988, 6, 15}, 17},
        {{2006, 6, 17}, {1988, 6, 15}, 18},
        {{2006, 12, 12}, {1976, 12, 11}, 29},
        {{2006, 12, 13}, {1976, 12, 11}, 30},
        {{2006, 12, 13}, {2006, 12, 11}, 0},   // two days old
        {{2006, 12, 13}, {2006, 12, 12}, -1},  // one day old
        {{2006, 12, 13}, {2006, 12, 13}, -1},  // born today
        {{2006, 12, 13}, {2007, 3, 1}, -1},    // born in the future
        {{2006, 12, 13}, {2010, 1, 1}, -4},
    };
    for (const Case& c : cases) {
        // Pins the clock that SNAgeInYears reads to c.today for this pass of the loop only.
        ScopedClock today(c.today.value());
        // The message prints both dates as day.month.year, so a failing row can be found in the
        // table.
        EXPECT_EQ(SNAgeInYears(c.birth.value()), c.age)
            << c.birth.day << "." << c.birth.month << "." << c.birth.year << " on " << c.today.day << "."
            << c.today.month << "." << c.today.year;
    }
}

// Each band is a centre from a formula chosen by sex and age, widened by a fixed margin. For a man
// of 25 at 70 kg: 15.1 x 70 + 692 = 1749, and 1749 ± 156 gives 1593..1905. The rows expecting 0
// and 0 are inputs with no band: age 17, empty sex, lower-case letter, future birth.
TEST(OsnObmen, BandsBySexAgeAndWeight)
{
    struct Case {
        Date today, birth;
        const char* sex;
        float weight;
        float down, up;
    };
    const Case cases[] = {
        {{2006, 6, 1}, {1981, 1, 1}, "М", 70.0f, 1593.0f, 1905.0f},   // 25: 15.1 x 70 + 692 = 1749 +- 156
        {{2006, 6, 1}, {1961, 1, 1}, "Ж", 60.0f, 1232.0f, 1456.0f},   // 45: 8.3 x 60 + 846 = 1344 +- 112
        {{2006, 6, 1}, {1981, 1, 1}, "Ж", 60.0f, 1255.0f, 1495.0f},   // 25: 14.8 x 60 + 487 = 1375 +- 120
        {{2006, 12, 12}, {1976, 12, 11}, "М", 80.0f, 1744.0f, 2056.0f}, // still 29: 1900 +- 156
        {{2006, 12, 13}, {1976, 12, 11}, "М", 80.0f, 1626.0f, 1960.0f}, // 30: 11.5 x 80 + 873 = 1793 +- 167
        {{2006, 6, 1}, {1988, 6, 2}, "М", 70.0f, 0.0f, 0.0f},         // 17
        {{2006, 6, 1}, {1981, 1, 1}, "", 70.0f, 0.0f, 0.0f},
        {{2006, 6, 1}, {1981, 1, 1}, "м", 70.0f, 0.0f, 0.0f},         // only the stored capital letters count
        {{2006, 6, 1}, {2007, 1, 1}, "Ж", 60.0f, 0.0f, 0.0f},         // born in the future
    };
    for (const Case& c : cases) {
        ScopedClock today(c.today.value());
        // The band is built from the birth date's day number, the stored sex text and the weight
        // in kilograms.
        TSNOsnObmen band(c.birth.value(), c.sex, c.weight);
        // Both outputs start at -1, so a call that left them untouched would fail even the rows
        // that expect 0.
        float down = -1, up = -1;
        band.getOsnObmen(down, up);
        EXPECT_EQ(down, c.down) << c.sex << " " << c.weight << " born " << c.birth.year;
        EXPECT_EQ(up, c.up) << c.sex << " " << c.weight << " born " << c.birth.year;
    }
}

TEST(OsnObmen, TheCentreIsRoundedToAFloatBeforeTheBounds)
{
    // 15.1 x 89.9 + 692 = 2049.4900... rounds to the float 2049.48999; the
    // lower bound from it is 1893.48999, where the unrounded centre would
    // give 1893.49011.
    ScopedClock today(plat::encodeDate(2006, 6, 1));
    // This is the same man of 25 as in the table, with a margin of 156, so the upper bound is
    // 2049.48999 + 156 = 2205.48999.
    TSNOsnObmen band(plat::encodeDate(1981, 1, 1), "М", 89.9f);
    float down = 0, up = 0;
    band.getOsnObmen(down, up);
    EXPECT_EQ(down, 1893.489990234375f);
    EXPECT_EQ(up, 2205.489990234375f);
}

// Height is in centimetres and is squared in metres: 65 / 1.7² = 22.49135, 80 / 2² = 20, and 1 cm
// gives 1 / 0.0001 = 10000. A zero or negative height yields 0 instead of a division.
TEST(ImtEvaluate, WeightOverHeightInMetresSquared)
{
    EXPECT_EQ(TSNImtEvaluate(170, 65.0f).getImt(), 22.49135f);
    EXPECT_EQ(TSNImtEvaluate(0, 65.0f).getImt(), 0.0f);
    EXPECT_EQ(TSNImtEvaluate(-5, 65.0f).getImt(), 0.0f);
    EXPECT_EQ(TSNImtEvaluate(200, 80.0f).getImt(), 20.0f);
    EXPECT_EQ(TSNImtEvaluate(1, 1.0f).getImt(), 10000.0f);
}
