#pragma once
// The exact decimal value of a binary floating-point number, and rounding
// of it at a given digit. Every number-to-text conversion of the platform
// is built on these, so that each rounds the exact binary value once and
// none depends on the C library's locale.
#include <string>

namespace plat::detail {

// value = (negative ? -1 : 1) * 0.d1 d2 d3 ... * 10^point.
// digits holds no leading and no trailing zeros; it is empty for zero.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int point = 0;

    bool isZero() const { return digits.empty(); }
};

// The exact expansion of a finite value (infinities and NaN are the
// caller's to handle).
DecimalDigits exactDigits(long double value);

enum class Tie { ToEven, AwayFromZero };

// Keeps the first `keep` digits (keep may be zero or negative: the value
// then rounds to zero or to one unit of the first dropped position) and
// rounds the rest away, ties as given. The point moves up when a carry
// runs through all the digits (9,99 -> 10).
void roundDigits(DecimalDigits& d, int keep, Tie tie);

// Digit at a power of ten: position 0 is the first digit right of the
// decimal separator, -1 the units, -2 the tens, and so on.
char digitAt(const DecimalDigits& d, int position);

// The integer part and `decimals` decimals of a rounded value, without
// the sign: "0" when the integer part is 0; no separator when decimals
// is 0.
std::string fixedText(const DecimalDigits& d, int decimals, char separator);

} // namespace plat::detail
