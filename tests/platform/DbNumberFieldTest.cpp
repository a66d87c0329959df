// The text of NUMBER fields read back: every form a field can hold gives
// the double that the full decimal conversion gives, bit for bit, and a
// value written by the engine reads back as itself.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/dbase/Database.h"
#include "platform/dbase/DbfFile.h"

namespace {

namespace dbf = plat::dbf;

const dbf::Context kContext{"t", "V"};

dbf::Field numberField()
{
    dbf::Field f;
    f.name = f.key = "V";
    f.type = 'N';
    f.width = dbf::kNumberWidth;
    f.decimals = dbf::kNumberDecimals;
    return f;
}

// The field's text without its blanks, converted in full: a decimal comma
// read as a point and a leading plus dropped, as other writers put them.
// Empty when that conversion refuses the text.
std::optional<double> fullConversion(std::string_view raw)
{
    size_t b = raw.find_first_not_of(std::string_view(" \0", 2));
    size_t e = raw.find_last_not_of(std::string_view(" \0", 2));
    std::string text(raw.substr(b, e + 1 - b));
    for (char& c : text)
        if (c == ',')
            c = '.';
    const char* first = text.data() + (text[0] == '+');
    double v = 0;
    auto r = std::from_chars(first, text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> decoded(std::string_view raw)
{
    double v = 0;
    try {
        if (!dbf::decodeNumber(raw, v, kContext))
            return std::nullopt;
    } catch (const plat::DbValueError&) {
        return std::nullopt;
    }
    return v;
}

// The text right-aligned in a field of 24, as the engine stores it.
std::string inField(std::string_view text)
{
    return std::string(dbf::kNumberWidth - text.size(), ' ') + std::string(text);
}

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

void expectTheFullConversion(const std::string& raw)
{
    SCOPED_TRACE("'" + raw + "'");
    std::optional<double> reference = fullConversion(raw);
    std::optional<double> back = decoded(raw);
    ASSERT_EQ(back.has_value(), reference.has_value());
    if (back) {
        EXPECT_EQ(bits(*back), bits(*reference));
    }
}

// Values of every kind the questionnaires and other tables hold: whole
// numbers, hours and weights with a few decimals, floats widened to
// double, and doubles of any bit pattern.
std::vector<double> manyValues()
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  0.25,
                                  11.25,
                                  70.1,
                                  double(70.1f),
                                  0.1 + 0.2,
                                  1.0 / 3.0,
                                  999999999999999.0,    // 15 digits
                                  -999999999999999.0,
                                  1000000000000000.0,   // 16 digits
                                  9007199254740991.0,   // 2^53 - 1
                                  9007199254740993.0,
                                  0.000000000000001,
                                  0.000000000000009,
                                  0.0000000000000001,
                                  123456789.123456,
                                  12345678901234.5,
                                  1234567890123.45,
                                  0.123456789012345,
                                  2147483647.0,
                                  -2147483648.0,
                                  4294967296.5,
                                  1e-7,
                                  1e22,
                                  1e23,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  double(std::numeric_limits<float>::max()),
                                  double(std::numeric_limits<float>::denorm_min())};
    std::mt19937_64 random(14);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(double(int64_t(random() % 2000001) - 1000000));
        values.push_back(double(int64_t(random() >> 14) - (int64_t(1) << 49)));
        int decimals = int(random() % 16);
        double scaled = double(int64_t(random() % 100000000) - 50000000);
        values.push_back(scaled / std::pow(10.0, decimals));
        values.push_back(double(int64_t(random() % 1000000000000000)) / std::pow(10.0, decimals));
        values.push_back(double(std::bit_cast<float>(uint32_t(random()))));
        values.push_back(std::bit_cast<double>(random()));
        values.push_back(double(float(random() % 2400) / 100.0f)); // hours as the editor keeps them
    }
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    return values;
}

} // namespace

TEST(DbNumberField, EveryValueWrittenReadsBackAsItselfAndAsTheFullConversionOfItsText)
{
    const dbf::Field field = numberField();
    int checked = 0;
    for (double v : manyValues()) {
        char raw[dbf::kNumberWidth];
        try {
            dbf::encodeNumber(v, field, raw, kContext);
        } catch (const plat::DbValueError&) {
            continue; // does not fit the field (very large or very small in fixed form beyond its width)
        }
        std::string_view text(raw, sizeof raw);
        std::optional<double> back = decoded(text);
        std::optional<double> reference = fullConversion(text);
        ASSERT_TRUE(back && reference) << text;
        ASSERT_EQ(bits(*back), bits(*reference)) << "'" << text << "'";
        ASSERT_EQ(bits(*back), bits(v)) << "'" << text << "'";
        ++checked;
    }
    EXPECT_GT(checked, 100000);
}

// The engine's own columns hold the shortest text that reads back as the
// value, the one std::to_chars writes: digits alone for a whole number,
// fixed-point where that fits, the exponent form where it does not. The
// weights and hours of questionnaires (a few decimals) take a short way
// to it, which must give the same text.
TEST(DbNumberField, EveryValueIsWrittenAsTheShortestTextThatReadsBackAsIt)
{
    const dbf::Field field = numberField();
    std::vector<double> values = manyValues();
    for (double v : {0.1, 0.25, -0.5, 4.35, 2.675, 0.0001, -0.0001, 0.00015, 1.2345, 999999999.9999, 999999999.99995,
                     123456789.1234, 1e9 + 0.5, 0.3, 0.7, 1.1, 70.46, 11.25, -0.0, 5.0})
        values.push_back(v);
    int checked = 0;
    for (double v : values) {
        char raw[dbf::kNumberWidth];
        try {
            dbf::encodeNumber(v, field, raw, kContext);
        } catch (const plat::DbValueError&) {
            continue;
        }
        char text[400];
        auto r = std::abs(v) < 9007199254740992.0 && v == std::trunc(v) && !(v == 0 && std::signbit(v))
            ? std::to_chars(text, text + sizeof text, int64_t(v))
            : std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
        if (r.ptr - text > dbf::kNumberWidth)
            r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
        const std::string expected = std::string(size_t(dbf::kNumberWidth - (r.ptr - text)), ' ')
            + std::string(text, r.ptr);
        ASSERT_EQ(std::string(raw, sizeof raw), expected) << v;
        ++checked;
    }
    EXPECT_GT(checked, 100000);
}

TEST(DbNumberField, TextsOfOtherWritersReadAsTheirFullConversionOrAreRefused)
{
    using namespace std::string_view_literals;
    const std::string_view texts[] = {
        "7"sv, "-7"sv, "007"sv, "-0"sv, "0"sv, "0.0"sv, "-0.000"sv, "00.5"sv, "12.50"sv, "1,5"sv, "-1,25"sv, "5."sv,
        "-5."sv, ".5"sv, "-.5"sv, "+5"sv, "+12.75"sv, "+-5"sv, "999999999999999"sv, "-999999999999999"sv,
        "9999999999999999"sv, "99999999999999999"sv, "0.123456789012345"sv, "0.1234567890123456"sv,
        "0.00000000000001"sv, "123456789012.345"sv, "1e5"sv, "1E-3"sv, "-2.5e+2"sv, "0x10"sv, "inf"sv, "-nan"sv,
        "4 2"sv, "1.2.3"sv, "1,2.3"sv, "-"sv, "--5"sv, "5-"sv, "."sv, ","sv, "1..2"sv, "12a"sv, "\x01" "5"sv,
        "1\0" "2"sv};
    for (std::string_view text : texts)
        expectTheFullConversion(inField(text));
    // Left-aligned, among NUL bytes, or filling the field: the same.
    for (const std::string& raw : {std::string("42") + std::string(22, ' '), std::string("\0\0 -3.75\0", 9),
                                   std::string("123456789012345.678901234"), std::string(24, '9'),
                                   std::string("\0 \0 \0 \0 \0 \0 \0 \0 \0 7.5", 21), std::string(17, ' ') + "-1234.5",
                                   std::string(15, ' ') + "12" + std::string(7, ' ')})
        expectTheFullConversion(raw);
}

TEST(DbNumberField, EmptyAndStarredFieldsAreEmptyAndGarbageNamesTheColumn)
{
    double v = 1;
    EXPECT_FALSE(dbf::decodeNumber(inField(""), v, kContext));
    EXPECT_FALSE(dbf::decodeNumber(std::string(24, '\0'), v, kContext));
    EXPECT_FALSE(dbf::decodeNumber(inField("*****"), v, kContext));
    try {
        dbf::decodeNumber(inField("12-5"), v, kContext);
        FAIL() << "no error";
    } catch (const plat::DbValueError& e) {
        EXPECT_NE(std::string(e.what()).find("'12-5'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("V"), std::string::npos) << e.what();
    }
}
