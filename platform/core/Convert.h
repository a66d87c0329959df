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
// class library does ("$1F"; "$FFFFFFFF" is -1).
bool tryStrToInt(std::string_view text, int32_t& value);
int32_t strToInt(std::string_view text);          // throws ConvertError "'abc' is not a valid integer value"
int32_t strToIntDef(std::string_view text, int32_t fallback);

// Decimal number with the settings' decimal separator (or the one given):
// leading and trailing blanks allowed, sign, digits, one separator,
// optional exponent ("1,5E3"). At least one digit. Any other character
// fails (a "." where the separator is "," fails), as does a value beyond
// the range of long double. The result is the nearest long double.
bool tryStrToFloat(std::string_view text, long double& value);
bool tryStrToFloat(std::string_view text, long double& value, char decimalSeparator);
long double strToFloat(std::string_view text);    // throws ConvertError "'x' is not a valid floating point value"

// General float format of the class library (FloatToStr): the exact value
// rounded once to 15 significant digits (halves away from zero), no
// trailing zeros, the settings' decimal separator only when needed; the
// exponent form ("1,5E20", "1E-5", "-2,5E-7": at least one exponent digit,
// no "+") when the value is below 0.00001 or has more than 15 digits before
// the separator; "0" for zero (no sign); "INF", "-INF", "NAN".
std::string floatToStr(long double value);
std::string floatToStr(long double value, char decimalSeparator);
// The same with 7 significant digits (and more than 7 digits before the
// separator for the exponent form): 70.5 -> "70,5", 1234567.8 -> "1234568",
// 12345678 -> "1,234568E7".
std::string floatToStr7(long double value);
std::string floatToStr7(long double value, char decimalSeparator);

// "Rounded to 7 significant digits and written with `decimals` decimals":
// one rounding of the exact value at the last kept digit (at most 7
// significant digits and at most `decimals` decimals), halves away from
// zero; fixed-point form with exactly `decimals` decimals, a leading minus
// for negatives, no thousands separator; a result of zero has no sign.
// fixed7(224.794525, 2, ',') == "224,79"; fixed7(1234567.891, 2, ',') ==
// "1234568,00".
std::string fixed7(long double value, int decimals, char decimalSeparator);
std::string fixed7(long double value, int decimals); // the settings' separator

// Shortest decimal text that reads back as the same double, with the
// given separator, never in exponent form; integral values without a
// separator ("70", "-3"); "0" for either zero.
std::string shortestDecimal(double value, char decimalSeparator);

// The shortest fixed-point text of a number with one to four decimals
// below 10^9 in magnitude (a weight, hours of activity), the text
// std::to_chars(value, std::chars_format::fixed) writes, into out (room for
// 24 characters); its length. 0, with nothing written, for any other
// number, whole ones and zeros included.
size_t fewDecimalsText(double value, char* out);

// The text std::to_chars(value) writes (the shortest that reads back as
// the value, fixed-point or in exponent form, whichever is shorter), "."
// as the point, into out (room for 32 characters); its length. Whole
// numbers and numbers of a few decimals, most that questionnaires hold,
// are written without the general conversion.
size_t shortestText(double value, char* out);

// C printf formatting without the C locale: formatC("%2.2f", 70.456) ==
// "70.46". Supports %d %i %u %x %X %o %c %s %f %F %e %E %g %G %% with the
// flags - + blank 0 #, width and precision (also "*"), and the length
// modifiers hh h l ll z j t L. Floating values are rounded from their exact
// binary value, ties to even, as glibc's printf does; "." is the decimal
// point. Pass a long double with "L" ("%3.0Lf").
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Integer to decimal text.
std::string intToStr(long long value);

// The class library's Trunc to a 32-bit whole number: toward zero; values
// beyond the range of int32_t (never met by sound data) stop at its ends,
// NaN gives 0.
int32_t truncToInt32(long double value);

// Text helpers of the class library.
std::string trim(std::string_view text);           // blanks and control characters at both ends
void trimInPlace(std::string& text);               // the same, in the text itself
std::string upperCase(std::string_view utf8);      // locale-aware, Cyrillic included (AnsiUpperCase)
std::string lowerCase(std::string_view utf8);
bool sameText(std::string_view a, std::string_view b); // equal without regard to case (Cyrillic included)

} // namespace plat
