// Number conversions: whole and decimal parsing, the general float
// formats, the report tables' 7-digit fixed texts and printf formatting.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <vector>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "ScopedPlatform.h"
#include "platform/core/Convert.h"
#include "platform/core/Errors.h"

using namespace plat;

namespace {

// ---------------------------------------------------------------------------
// Whole numbers

struct IntCase {
    const char* text;
    bool ok;
    int32_t value;
};

// Only spaces may lead, not tabs. An optional sign comes next, then decimal digits with nothing
// after them. '$' starts hexadecimal of at most 32 bits read as a bit pattern, so $FFFFFFFF is -1
// and $100000000 fails.
const IntCase kIntCases[] = {
    {"170", true, 170},
    {"  -45", true, -45},            // leading blanks and a sign
    {"+7", true, 7},
    {"0012", true, 12},
    {"2147483647", true, INT32_MAX},
    {"-2147483648", true, INT32_MIN},
    {"2147483648", false, 0},        // out of range
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"170 ", false, 0},              // trailing blank
    {"170.5", false, 0},             // fraction
    {"170,5", false, 0},
    {"", false, 0},
    {" ", false, 0},
    {"-", false, 0},
    {"+-1", false, 0},
    {"\t5", false, 0},               // only blanks lead
    {"1 7", false, 0},
    {"abc", false, 0},
    {"12a", false, 0},
    {"$1F", true, 31},               // the class library's hexadecimal
    {"$ff", true, 255},
    {"-$10", true, -16},
    {"$FFFFFFFF", true, -1},
    {"$100000000", false, 0},
    {"$", false, 0},
    {"$G", false, 0},
};

TEST(StrToInt, FollowsTheWholeNumberRules)
{
    for (const IntCase& c : kIntCases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // The 12345 sentinel shows whether a failed parse wrote to the target.
        int32_t value = 12345;
        EXPECT_EQ(tryStrToInt(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            // All three entry points must agree: strToInt returns the value or throws
            // ConvertError, and strToIntDef returns the value or the default.
            EXPECT_EQ(strToInt(c.text), c.value);
            EXPECT_EQ(strToIntDef(c.text, -99), c.value);
        } else {
            EXPECT_EQ(value, 12345) << "a failed conversion leaves the target alone";
            EXPECT_THROW(strToInt(c.text), ConvertError);
            EXPECT_EQ(strToIntDef(c.text, -99), -99);
        }
    }
}

TEST(StrToInt, ErrorNamesTheText)
{
    try {
        strToInt("abc");
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        // The message quotes the rejected text.
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

// ---------------------------------------------------------------------------
// Decimal numbers

struct FloatCase {
    const char* text;
    bool ok;
    long double value;
};

// With "," as the separator.
const FloatCase kCommaCases[] = {
    {"72,5", true, 72.5L},
    {"72.5", false, 0},              // the other separator
    {" 72,5 ", true, 72.5L},         // blanks around
    {"-0,25", true, -0.25L},
    {"+3", true, 3},
    {"180", true, 180},
    {",5", true, 0.5L},
    {"5,", true, 5},
    {"1,5E3", true, 1500},
    {"1,5e-2", true, 0.015L},
    {"2E+2", true, 200},
    {"0,1", true, 0.1L},             // the nearest long double
    {",", false, 0},
    {"", false, 0},
    {" ", false, 0},
    {"-", false, 0},
    {"1E", false, 0},
    {"1E+", false, 0},
    {"E5", false, 0},
    {"1,2,3", false, 0},
    {"1 000", false, 0},
    {"12a", false, 0},
    {"0x10", false, 0},
    {"inf", false, 0},
    {"nan", false, 0},
    {"1E5000", false, 0},            // beyond long double
    {"1E-5000", true, 0},            // too small to hold: zero
};

// With ',' as separator, '.' is rejected and blanks may surround the number. An exponent needs
// digits, and hex, inf and nan are refused. Overflow past long double fails, but an underflowing
// exponent gives 0.
TEST(StrToFloat, UsesTheGivenSeparator)
{
    for (const FloatCase& c : kCommaCases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // The 42 sentinel must survive every rejected text.
        long double value = 42;
        EXPECT_EQ(tryStrToFloat(c.text, value, ','), c.ok);
        if (c.ok)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(value, 42);
    }
}

// Without an explicit separator the one in the format settings is used: ',' by default here, then
// '.' while the English settings are in scope.
TEST(StrToFloat, FollowsTheSettingsSeparator)
{
    long double value = 0;
    EXPECT_TRUE(tryStrToFloat("72,5", value));
    EXPECT_EQ(value, 72.5L);
    EXPECT_FALSE(tryStrToFloat("72.5", value));
    EXPECT_THROW(strToFloat("72.5"), ConvertError);

    testsupport::ScopedFormatSettings english(testsupport::englishFormatSettings());
    EXPECT_TRUE(tryStrToFloat("72.5", value));
    EXPECT_EQ(value, 72.5L);
    EXPECT_FALSE(tryStrToFloat("72,5", value));
    EXPECT_EQ(strToFloat("-1.25"), -1.25L);
}

TEST(StrToFloat, ErrorNamesTheText)
{
    try {
        strToFloat("7O");
        FAIL() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'7O' is not a valid floating point value");
    }
}

// "70,0999984741211" is the 15-digit text floatToStr gives for 70.1f. Both it and "70,1" must
// round to the same float, or saving a page would change the stored weight.
TEST(StrToFloat, WeightTextRoundsToTheStoredFloat)
{
    // The weight page stores the text as a 32-bit float.
    long double value = 0;
    ASSERT_TRUE(tryStrToFloat("70,1", value));
    EXPECT_EQ(static_cast<float>(value), 70.1f);
    ASSERT_TRUE(tryStrToFloat("70,0999984741211", value));
    EXPECT_EQ(static_cast<float>(value), 70.1f);
}

// ---------------------------------------------------------------------------
// General float format

struct TextCase {
    long double value;
    const char* text;
};

// 15 significant digits with ',' as separator. Trailing zeros are dropped and negative zero prints
// as "0". An exact half rounds away from zero. The exponent form is used from 1E15 upward and
// below 0.00001, for example 9999999999999995 rounds to 1.00000000000000E16 and prints "1E16".
const TextCase kGeneral15[] = {
    {static_cast<long double>(70.1f), "70,0999984741211"},
    {static_cast<long double>(70.5f), "70,5"},
    {0, "0"},
    {-0.0L, "0"},
    {100, "100"},
    {-3, "-3"},
    {0.1, "0,1"},                     // the double 0.1 is 0.1000000000000000055...
    {1.0L / 3, "0,333333333333333"},
    {2.0L / 3, "0,666666666666667"},
    {1234567890123.125L, "1234567890123,13"}, // an exact half: away from zero
    {-1234567890123.125L, "-1234567890123,13"},
    {999999999999999.0L, "999999999999999"},
    {9999999999999995.0L, "1E16"},    // rounds up into the exponent form
    {1e15L, "1E15"},
    {1.5e20L, "1,5E20"},
    {0.0001L, "0,0001"},
    {0.00001L, "0,00001"},
    {0.0000099L, "9,9E-6"},           // below 0.00001
    {-2.5e-7L, "-2,5E-7"},
    {1e-300L, "1E-300"},
    {INFINITY, "INF"},
    {-INFINITY, "-INF"},
    {NAN, "NAN"},
};

TEST(FloatToStr, GeneralFormatWith15Digits)
{
    for (const TextCase& c : kGeneral15) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(floatToStr(c.value), c.text);
    }
}

// Same rules with 7 significant digits: 12345678 becomes 1,234568E7. 9999999.6 rounds to 10000000,
// which needs 8 digits, so it prints "1E7".
const TextCase kGeneral7[] = {
    {static_cast<long double>(70.5f), "70,5"},
    {static_cast<long double>(70.1f), "70,1"},
    {static_cast<long double>(1234567.8f), "1234568"},
    {12345678.0L, "1,234568E7"},      // more than 7 digits before the separator
    {9999999.6L, "1E7"},
    {9999999.0L, "9999999"},
    {1234.5625L, "1234,563"},         // an exact half: away from zero
    {-1234.5625L, "-1234,563"},
    {0.00001L, "0,00001"},
    {0.000009999999L, "9,999999E-6"},
    {0.0000099999999L, "0,00001"},    // rounds up to 0.00001
    {-0.5L, "-0,5"},
    {0, "0"},
    {static_cast<long double>(2400.1f), "2400,1"},
};

TEST(FloatToStr, GeneralFormatWith7Digits)
{
    for (const TextCase& c : kGeneral7) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(floatToStr7(c.value), c.text);
    }
}

TEST(FloatToStr, TakesTheSeparatorFromTheSettings)
{
    testsupport::ScopedFormatSettings english(testsupport::englishFormatSettings());
    EXPECT_EQ(floatToStr(static_cast<long double>(70.1f)), "70.0999984741211");
    EXPECT_EQ(floatToStr7(70.5L), "70.5");
    EXPECT_EQ(floatToStr7(1.5e-7L), "1.5E-7");
    EXPECT_EQ(fixed7(1.5L, 2), "1.50");
}

// 15 significant digits are more than the 9 a float needs, so every text reads back as the same
// float; 2000 weights from a fixed seed in 0..400 are checked.
TEST(FloatToStr, FifteenDigitsOfAFloatReadBackAsTheSameFloat)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> weights(0.0f, 400.0f);
    for (int i = 0; i < 2000; ++i) {
        float weight = weights(random);
        long double back = 0;
        ASSERT_TRUE(tryStrToFloat(floatToStr(weight), back));
        ASSERT_EQ(static_cast<float>(back), weight) << floatToStr(weight);
    }
}

// ---------------------------------------------------------------------------
// Fixed texts of the report tables

struct FixedCase {
    long double value;
    int decimals;
    const char* text;
};

// Divides in long double, then rounds to float: perDay(547) is about 1.4986, which fixed7 prints
// as "1,50".
float perDay(int timesAYear)
{
    return static_cast<float>(timesAYear / 365.0L);
}

const FixedCase kFixed7[] = {
    {perDay(547), 2, "1,50"},
    {static_cast<float>(150 * static_cast<long double>(perDay(547))), 2, "224,79"},
    {0, 2, "0,00"},
    {0, 1, "0,0"},
    {-0.001L, 2, "0,00"},             // rounds to zero: no sign
    {-0.0L, 2, "0,00"},
    {0.125L, 2, "0,13"},              // exact half: away from zero
    {-0.125L, 2, "-0,13"},
    {0.375L, 2, "0,38"},
    {0.005, 2, "0,01"},               // the double is slightly above 0.005
    {-12.345678L, 2, "-12,35"},
    {12345.678L, 2, "12345,68"},
    {123456.789L, 2, "123456,80"},    // 7 significant digits before 2 decimals
    {1234567.891L, 2, "1234568,00"},
    {1048575.875L, 2, "1048576,00"},
    {12345678.9L, 2, "12345680,00"},
    {33.3333333L, 1, "33,3"},
    {99.96L, 1, "100,0"},             // carry through the digits
    {9.995L, 2, "9,99"},              // the long double lies just below 9.995
    {9.999L, 2, "10,00"},
    {0.0001234567L, 2, "0,00"},
    {100, 1, "100,0"},
};

TEST(Fixed7, RoundsOnceAtTheLastKeptDigit)
{
    for (const FixedCase& c : kFixed7) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fixed7(c.value, c.decimals, ','), c.text);
    }
    // An explicit separator overrides the settings; without one the default ',' is used.
    EXPECT_EQ(fixed7(70.5L, 2, '.'), "70.50");
    EXPECT_EQ(fixed7(70.5L, 2), "70,50");
}

// ---------------------------------------------------------------------------
// Shortest decimal texts

TEST(ShortestDecimal, ReadsBackAsTheSameDouble)
{
    // The expected texts use ',' and never the exponent form: 1e20 is written in full and 1.5e-7
    // as 0,00000015. Negative zero prints as "0".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {70, "70"}, {-3, "-3"}, {0.0, "0"}, {-0.0, "0"}, {0.1, "0,1"},
        {70.5, "70,5"}, {1e20, "100000000000000000000"}, {1.5e-7, "0,00000015"},
        {static_cast<double>(70.1f), "70,0999984741211"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortestDecimal(c.value, ','), c.text);
    }
    // 1000 seeded doubles in ±1e6 must read back exactly through tryStrToFloat with '.'.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> values(-1e6, 1e6);
    for (int i = 0; i < 1000; ++i) {
        double v = values(random);
        long double back = 0;
        ASSERT_TRUE(tryStrToFloat(shortestDecimal(v, '.'), back, '.'));
        ASSERT_EQ(static_cast<double>(back), v);
    }
}

// The store writes the reals of its statements as std::to_chars does; the
// short ways for whole numbers and a few decimals must give that text.
TEST(ShortestText, IsTheTextToCharsWrites)
{
    // The fixed values include exact halves, short decimals, powers of ten around the switch to
    // exponents, widened floats, the largest float, the smallest subnormal, infinity and NaN.
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.25, 11.25, 9.5, 8.0, 24.0, 0.001, -0.001, 0.0001, 0.0009,
                                  0.0025, 0.0125, 0.00015, 99999.0, 99999.5, 99999.9999, 100000.0, 10000.0, 20000.0,
                                  1e-5, 4.35, 2.675, 70.46, 999999999.9999, 1e9, 1e20, -123456.75, 0.1, 0.3,
                                  double(70.7f), double(0.1f), double(1.1f), 3.4e38, 5e-324,
                                  std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; ++i) {
        // Multiples of 1/32 from -1e6 up to just under +1e6, since the divisor is 2 to a power
        // from 0 to 5.
        values.push_back(double(random() % 2000000) / double(1 << (random() % 6)) - 1000000.0); // quarters, halves ...
        // Whole numbers from -1e6 to 1e6 divided by 10000, so up to four decimals within ±100.
        values.push_back(double(int64_t(random() % 2000001) - 1000000) / 10000.0);              // up to four decimals
        values.push_back(double(std::bit_cast<float>(uint32_t(random()))));                     // any float
        // Random 64-bit patterns reach subnormals, huge exponents and NaNs.
        values.push_back(std::bit_cast<double>(random()));                                      // any double
    }
    for (double v : values) {
        char expected[64];
        // std::to_chars without a precision writes the shortest text that reads back as the same
        // double, which is the reference here.
        const auto r = std::to_chars(expected, expected + sizeof expected, v);
        char got[32];
        const size_t n = shortestText(v, got);
        ASSERT_EQ(std::string(got, n), std::string(expected, r.ptr)) << v;
    }
}

// ---------------------------------------------------------------------------
// printf

TEST(FormatC, StoreAndReportNumbers)
{
    // formatC follows C printf on the exact binary value, ties to even: 0.125 is exact and gives
    // 0.12, 0.375 gives 0.38, and 2.5 and 3.5 give 2 and 4.
    EXPECT_EQ(formatC("%2.2f", 70.456), "70.46");
    EXPECT_EQ(formatC("%2.2f", 8.0), "8.00");
    EXPECT_EQ(formatC("%2.2f", -70.5), "-70.50");
    EXPECT_EQ(formatC("%2.2f", 0.125), "0.12");  // exact half: to even
    EXPECT_EQ(formatC("%2.2f", 0.375), "0.38");
    EXPECT_EQ(formatC("%3.0f", 2.5), "  2");
    EXPECT_EQ(formatC("%3.0f", 3.5), "  4");
    // -0.4 rounds to a negative zero, and C prints its sign within the width of 3.
    EXPECT_EQ(formatC("%3.0f", -0.4), " -0");    // C keeps the sign
    EXPECT_EQ(formatC("%3.0f%%", 97.6), " 98%");
    EXPECT_EQ(formatC("%3.0f", -1234.5), "-1234");
    EXPECT_EQ(formatC("%3.0Lf", 2.5L), "  2");
    EXPECT_EQ(formatC("%.1Lf", 0.25L), "0.2");
    EXPECT_EQ(formatC("Q%dF = %d, ", 37, 5), "Q37F = 5, ");
    EXPECT_EQ(formatC("%s|%5s|%-5s|%.2s|%c", "ab", "ab", "ab", "abc", 'z'), "ab|   ab|ab   |ab|z");
    EXPECT_EQ(formatC("100%%"), "100%");
}

TEST(FormatC, DoesNotDependOnTheSettings)
{
    // Even with default format settings in scope, formatC writes '.' because it ignores the
    // settings.
    testsupport::ScopedFormatSettings russian(plat::FormatSettings{});
    EXPECT_EQ(formatC("%2.2f", 70.456), "70.46");
}

// glibc's printf rounds the exact binary value, ties to even: the
// reference for every floating conversion.
std::string reference(const char* format, auto... args)
{
    // The C locale is created once. uselocale changes only this thread, so snprintf writes '.' and
    // the previous locale is restored afterwards.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t previous = uselocale(c);
    char buffer[1024];
    snprintf(buffer, sizeof buffer, format, args...);
    uselocale(previous);
    return buffer;
}

TEST(FormatC, AgreesWithPrintfOnDoubles)
{
    const char* formats[] = {
        "%f", "%.0f", "%.1f", "%2.2f", "%3.0f", "%10.4f", "%-10.3f|", "%+.2f", "% .2f", "%010.2f", "%#.0f",
        "%e", "%.0e", "%.3e", "%E", "%12.4e", "%#.0e",
        "%g", "%.1g", "%.3g", "%.10g", "%.17g", "%#g", "%G", "%#.3g", "%-12g|", "%012g",
    };
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    // Zeros, exact halves, values at the switch between fixed and exponent forms, and the special
    // values come before the random ones.
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 1e-5, 9.9999e-5, 99999.5, 1e21,
                                  123456789.0, 0.1, 70.456, INFINITY, -INFINITY, NAN};
    for (int i = 0; i < 400; ++i)
        values.push_back(std::ldexp(mantissa(random), exponent(random) * 3));
    for (int i = 0; i < 200; ++i)
        values.push_back(std::round(mantissa(random) * 1000) / 8); // exact halves and eighths
    for (const char* format : formats)
        for (double v : values)
            ASSERT_EQ(formatC(format, v), reference(format, v)) << format << " of " << v;
}

TEST(FormatC, AgreesWithPrintfOnLongDoublesAndIntegers)
{
    const char* formats[] = {"%Lf", "%.0Lf", "%.3Le", "%Lg", "%.18Lg", "%3.0Lf"};
    std::mt19937_64 random(5);
    std::uniform_real_distribution<long double> values(-1e6L, 1e6L);
    for (const char* format : formats)
        for (int i = 0; i < 300; ++i) {
            // Dividing by 1 to 7 keeps the values off a single binary grid.
            long double v = values(random) / (i % 7 + 1);
            ASSERT_EQ(formatC(format, v), reference(format, v)) << format;
        }
    const int ints[] = {0, 1, -1, 42, -42, 255, INT_MAX, INT_MIN};
    const char* intFormats[] = {"%d", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%x", "%#X", "%o", "%#o", "%u", "%*d"};
    for (const char* format : intFormats)
        for (int v : ints) {
            // "%*d" takes its width, 6, as an argument before the value.
            if (std::string(format) == "%*d")
                ASSERT_EQ(formatC(format, 6, v), reference(format, 6, v));
            else
                ASSERT_EQ(formatC(format, v), reference(format, v)) << format << " of " << v;
        }
    // %hhd converts 300 to a signed char, 300 - 256 = 44. %lld and %lu need 64-bit values.
    EXPECT_EQ(formatC("%lld|%zu|%hhd|%lu", -9000000000LL, size_t(7), 300, 4000000000UL), "-9000000000|7|44|4000000000");
}

// ---------------------------------------------------------------------------
// Texts

TEST(TextHelpers, Trim)
{
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  Иванов Иван  ", "Иванов Иван"}, {"\t\r\nа\n", "а"}, {"", ""}, {"   ", ""},
        {"a b", "a b"}, {"\x01x\x1F", "x"},
    };
    // Blanks and control bytes such as \x01 and \x1F go from both ends; inner spaces stay.
    for (const auto& c : cases)
        EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
}

TEST(TextHelpers, UpperAndLowerCaseIncludeCyrillic)
{
    const struct {
        const char* lower;
        const char* upper;
    } cases[] = {
        {"ж", "Ж"}, {"м", "М"}, {"ёлка", "ЁЛКА"}, {"abc xyz", "ABC XYZ"},
        {"сонарис 2", "СОНАРИС 2"}, {"", ""}, {"ў і ї є ґ", "Ў І Ї Є Ґ"},
    };
    // Case mapping covers ё and the Ukrainian and Belarusian letters both ways, and it leaves
    // bytes that are not UTF-8 unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(upperCase(c.lower), c.upper) << c.lower;
        EXPECT_EQ(lowerCase(c.upper), c.lower) << c.upper;
    }
    EXPECT_EQ(upperCase("m"), "M");
    EXPECT_NE(upperCase("m"), "М") << "Latin M is not Cyrillic М";
    EXPECT_EQ(upperCase("a\xFF" "b"), "A\xFF" "B") << "bytes that are not UTF-8 stay as they are";
}

TEST(TextHelpers, SameTextIgnoresCase)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"WeightHints", "weighthints", true}, {"Сонарис", "СОНАРИС", true}, {"ёж", "ЁЖ", true},
        {"WH5", "WH05", false}, {"abc", "abcd", false}, {"", "", true}, {"М", "M", false},
        {"a\xFF", "A\xFF", true}, {"a\xFF", "a\xFE", false},
    };
    // Texts of different length or different letters differ. Bytes that are not UTF-8 are compared
    // as they are, while the ASCII around them is still folded.
    for (const auto& c : cases)
        EXPECT_EQ(sameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(TextHelpers, IntToStr)
{
    EXPECT_EQ(intToStr(0), "0");
    EXPECT_EQ(intToStr(-2147483648LL), "-2147483648");
    EXPECT_EQ(intToStr(170), "170");
}

} // namespace

// truncToInt32 cuts toward zero and saturates at the int32 ends; infinities saturate and NaN gives
// 0. The lower end is written -2147483647 - 1 because the literal 2147483648 does not fit an int,
// so -2147483648 would not be an int.
TEST(Convert, TruncationToInt32StopsAtItsEnds)
{
    const std::pair<long double, int32_t> cases[] = {
        {2.9L, 2}, {-2.9L, -2}, {-0.5L, 0}, {2147483647.9L, 2147483647}, {2147483648.0L, 2147483647},
        {1e30L, 2147483647}, {-2147483648.9L, -2147483647 - 1}, {-2147483649.0L, -2147483647 - 1},
        {-1e30L, -2147483647 - 1}, {std::numeric_limits<long double>::infinity(), 2147483647},
        {-std::numeric_limits<long double>::infinity(), -2147483647 - 1},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(plat::truncToInt32(value), expected) << static_cast<double>(value);
}
