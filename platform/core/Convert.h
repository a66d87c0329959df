#pragma once
// Number conversions with the class library's rules. None of them depends
// on the C library's locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Whole number, signed 32-bit: leading blanks and a sign are allowed;
// anything after the digits (a blank, a fraction, a letter) fails, as
// does an empty text or a value out of range. "$" hex is accepted as the
// class library does ("$1F").
bool tryStrToInt(std::string_view text, int32_t& value);
int32_t strToInt(std::string_view text);          // throws ConvertError "'abc' is not a valid integer value"
int32_t strToIntDef(std::string_view text, int32_t fallback);

// Decimal number with the settings' decimal separator (or the one given):
// leading and trailing blanks allowed, sign, digits, one separator,
// optional exponent. Any other character fails (a "." where the separator
// is "," fails).
bool tryStrToFloat(std::string_view text, long double& value);
bool tryStrToFloat(std::string_view text, long double& value, char decimalSeparator);
long double strToFloat(std::string_view text);    // throws ConvertError "'x' is not a valid floating point value"

// General float format of the class library (FloatToStr): 15 significant
// digits, no trailing zeros, the settings' decimal separator, exponent
// form ("1,5E20", "1E-5") when the exponent is below -5 or the digits do
// not fit; "0" for zero.
std::string floatToStr(long double value);
std::string floatToStr(long double value, char decimalSeparator);
// The same with 7 significant digits (single-precision general format).
std::string floatToStr7(long double value);
std::string floatToStr7(long double value, char decimalSeparator);

// Shortest decimal text that reads back as the same double, with the
// given separator; integral values without a separator ("70", "-3").
std::string shortestDecimal(double value, char decimalSeparator);

// C printf formatting without the C locale: formatC("%2.2f", 70.456) ==
// "70.46". Supports %d, %i, %u, %f, %e, %g, %s with flags, width and
// precision; a double argument is rounded as C's printf does.
std::string formatC(const char* format, ...);

// Integer to decimal text.
std::string intToStr(long long value);

// Text helpers of the class library.
std::string trim(std::string_view text);           // blanks and control characters at both ends
std::string upperCase(std::string_view utf8);      // locale-aware, Cyrillic included (AnsiUpperCase)
std::string lowerCase(std::string_view utf8);
bool sameText(std::string_view a, std::string_view b); // equal without regard to case (Cyrillic included)

} // namespace plat
