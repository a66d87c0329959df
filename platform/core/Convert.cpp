/*
 * Parses and writes whole and decimal numbers by hand, so no result depends on the C library's
 * locale; the decimal separator comes from formatSettings() unless one is passed. Decimal output
 * goes through the DecimalDigits helpers. exactDigits takes the value's decimal digits,
 * roundDigits rounds them once at a chosen significant digit with a chosen tie rule, and fixedText
 * writes them with a given number of decimals. formatC parses each conversion into a Conversion
 * record, reads its argument from the va_list and hands the sign, prefix and body to pad for the
 * width. The text helpers trim ASCII blanks and control bytes, and they map or compare UTF-8 text
 * code point by code point through Qt's case tables, passing undecodable bytes through.
 */
#include "platform/core/Convert.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/core/DecimalDigits.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Utf8Codec.h"

namespace plat {

using detail::DecimalDigits;
using detail::Tie;

// ---------------------------------------------------------------------------
// Whole numbers

bool tryStrToInt(std::string_view text, int32_t& value)
{
    // Only blanks are skipped, and only before the sign; nothing may follow the digits, so a
    // trailing blank fails.
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t magnitude = 0;
    size_t firstDigit;
    // A sign may stand before the '$'. "-$1" gives -1 because the 32 bits are negated as unsigned
    // before being taken as int32_t.
    if (i < n && text[i] == '$') {
        // Hexadecimal: the 32 bits as written, so "$FFFFFFFF" is -1.
        firstDigit = ++i;
        for (; i < n; ++i) {
            char c = text[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            // The check after each digit keeps the 64-bit accumulator far from overflow. Leading
            // zeros cost nothing, so "$000000001" is 1, while a ninth significant hex digit fails.
            magnitude = magnitude * 16 + digit;
            if (magnitude > 0xFFFFFFFFu)
                return false;
        }
        // A lone "$" or "-$" has no digits and fails.
        if (i == firstDigit)
            return false;
        uint32_t bits = static_cast<uint32_t>(magnitude);
        if (negative)
            bits = 0u - bits;
        value = static_cast<int32_t>(bits);
        return true;
    }
    firstDigit = i;
    // The negative limit is one larger, so "-2147483648" (INT32_MIN) passes while "2147483648"
    // fails. Checking after every digit keeps magnitude below 2^32.
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < n; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return false;
    }
    if (i == firstDigit)
        return false;
    // Negating through int64_t keeps -2147483648 exact, which negating in int32_t could not hold.
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

int32_t strToInt(std::string_view text)
{
    int32_t value;
    if (!tryStrToInt(text, value))
        throw ConvertError("«" + std::string(text) + "» не является целым числом.",
                           "'" + std::string(text) + "' is not a valid integer value");
    return value;
}

// The fallback comes back for every text tryStrToInt rejects, an empty one or an out-of-range
// number included.
int32_t strToIntDef(std::string_view text, int32_t fallback)
{
    int32_t value;
    return tryStrToInt(text, value) ? value : fallback;
}

// ---------------------------------------------------------------------------
// Decimal numbers

bool tryStrToFloat(std::string_view text, long double& value, char decimalSeparator)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    // The number in the form from_chars reads: digits, ".", "e", exponent.
    std::string normal;
    // The normal form drops a '+' sign, which from_chars does not accept, and replaces the
    // separator with '.'. With ',' as the separator, "+1,5E3" becomes "1.5e3".
    normal.reserve(n + 1);
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            normal += '-';
        ++i;
    }
    // digits counts mantissa digits on both sides of the separator. integerDigits counts only the
    // integer digits after leading zeros, so "00120,5" has 3; it is the mantissa's power of ten
    // used below to tell overflow from underflow.
    size_t digits = 0;
    long long integerDigits = 0;
    bool leadingZeros = true;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        normal += text[i];
        if (text[i] != '0')
            leadingZeros = false;
        if (!leadingZeros)
            ++integerDigits;
    }
    // Only the given separator starts a fraction. A '.' when the separator is ',' ends the scan
    // here, and the text then fails the end check.
    if (i < n && text[i] == decimalSeparator) {
        normal += '.';
        for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
            normal += text[i];
    }
    // A separator alone, "," or "-,", has no digits and fails; "5," and ",5" both pass this check.
    if (digits == 0)
        return false;
    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            normal += text[i];
            ++i;
        }
        size_t first = i;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            normal += text[i];
            // The exponent value stops growing at 100000, which never overflows long long, while
            // its digits still go into normal in full for from_chars.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (i == first)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    // Trailing blanks are allowed here, unlike in tryStrToInt.
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return false;
    long double result = 0;
    auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), result);
    // For out-of-range input, integerDigits + exponent is close to the value's decimal exponent.
    // "1e5000" gives 5001 and fails. "0,001e-5000" gives -5000 and becomes a zero carrying the
    // text's sign.
    if (error == std::errc::result_out_of_range) {
        // Too large fails; too small to hold is zero.
        if (integerDigits + exponent > 0)
            return false;
        result = normal[0] == '-' ? -0.0L : 0.0L;
    } else if (error != std::errc() || end != normal.data() + normal.size()) {
        return false;
    }
    value = result;
    return true;
}

// Uses the separator of the current formatSettings at each call.
bool tryStrToFloat(std::string_view text, long double& value)
{
    return tryStrToFloat(text, value, formatSettings().decimalSeparator);
}

long double strToFloat(std::string_view text)
{
    long double value;
    if (!tryStrToFloat(text, value))
        throw ConvertError("«" + std::string(text) + "» не является числом.",
                           "'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

// ---------------------------------------------------------------------------
// Number texts of the class library

namespace {

// Only called for non-finite values, so anything that is not NaN is an infinity and its sign
// decides.
std::string specialValueText(long double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// The leading digit of d stands for 10^(d.point - 1), so d.point says where the separator falls
// among the rounded digits and decides between the fixed and the exponent form.
std::string generalFormat(long double value, int precision, char separator)
{
    if (!std::isfinite(value))
        return specialValueText(value);
    DecimalDigits d = detail::exactDigits(value);
    detail::roundDigits(d, precision, Tie::AwayFromZero);
    if (d.isZero())
        return "0";
    std::string out = d.negative ? "-" : "";
    // With 15 digits, 1.5e20 has digits "15" and point 21, giving "1,5E20". 0.00001 has point -4
    // and stays fixed, while 0.000001 has point -5 and gives "1E-6".
    if (d.point > precision || d.point < -4) {
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += separator;
            out.append(d.digits, 1);
        }
        out += 'E';
        out += std::to_string(d.point - 1);
        return out;
    }
    // The decimals are the rounded digits past the separator, and none for a whole number: digits
    // "705" with point 2 give one decimal, "70,5".
    int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.point);
    return out + detail::fixedText(d, decimals, separator);
}

} // namespace

std::string floatToStr(long double value, char decimalSeparator)
{
    return generalFormat(value, 15, decimalSeparator);
}

std::string floatToStr(long double value)
{
    return floatToStr(value, formatSettings().decimalSeparator);
}

std::string floatToStr7(long double value, char decimalSeparator)
{
    return generalFormat(value, 7, decimalSeparator);
}

std::string floatToStr7(long double value)
{
    return floatToStr7(value, formatSettings().decimalSeparator);
}

std::string fixed7(long double value, int decimals, char decimalSeparator)
{
    if (!std::isfinite(value))
        return specialValueText(value);
    // A negative decimal count is treated as zero decimals.
    decimals = std::max(decimals, 0);
    DecimalDigits d = detail::exactDigits(value);
    // Rounds at whichever comes first, the seventh significant digit or the last wanted decimal.
    // 224.794525 with 2 decimals has point 3, so min(7, 5) keeps 5 digits, 224.79. 1234567.891 has
    // point 7, so it keeps 7 digits, 1234568, which fixedText pads to "1234568,00".
    detail::roundDigits(d, std::min(7, d.point + decimals), Tie::AwayFromZero);
    std::string body = detail::fixedText(d, decimals, decimalSeparator);
    // The minus is added only when the rounded digits are not zero, so a negative value that
    // rounds to zero is written without a sign.
    return d.negative && !d.isZero() ? "-" + body : body;
}

std::string fixed7(long double value, int decimals)
{
    return fixed7(value, decimals, formatSettings().decimalSeparator);
}

// The digits of m / 10^k for the fewest decimals k with which m / 10^k
// reads back as the value. The division is exact up to its one
// rounding, which is the rounding of reading the text back; below 10^9 a
// double's spacing is far finer than 10^-4, so only one m can read back
// at a given k. 0 (nothing written) for any other number, whole ones and
// zeros included.
size_t fewDecimalsText(double value, char* out)
{
    // kScales[k] is 10^k. These powers are exact in a double, so the division below rounds only
    // once.
    static constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3, 1e4};
    const double magnitude = std::fabs(value);
    // NaN fails the < test. Whole numbers, zeros included, are left to the general conversion.
    if (!(magnitude < 1e9) || magnitude == std::trunc(magnitude))
        return 0;
    for (int k = 1; k <= 4; ++k) {
        // For 0.25, k = 1 gives m = 2 (2.5 rounds to even under the default mode) and 0.2 differs.
        // k = 2 then gives m = 25, and 25 / 100 reads back as 0.25.
        const double m = std::nearbyint(magnitude * kScales[k]);
        if (m / kScales[k] != magnitude)
            continue;
        // The text is written backwards from the end of a local buffer: k fraction digits, the
        // point, then the whole part, whose do-while writes at least one digit. So 25 with k = 2
        // becomes "0.25".
        char digits[24];
        char* at = digits + sizeof digits;
        auto whole = uint64_t(m);
        for (int i = 0; i < k; ++i, whole /= 10)
            *--at = char('0' + whole % 10);
        *--at = '.';
        do {
            *--at = char('0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
        if (value < 0)
            *--at = '-';
        const size_t n = size_t(digits + sizeof digits - at);
        std::memcpy(out, at, n);
        return n;
    }
    return 0;
}

size_t shortestText(double value, char* out)
{
    const double magnitude = std::fabs(value);
    // Here the fixed-point text is never longer than the exponent form,
    // so it is the one std::to_chars chooses: below 10^5 a whole number's
    // digits, and from 0.001 a text of at most four decimals.
    if (magnitude < 1e5) {
        // Whole numbers below 10^5 fit int32_t, and their integer text equals to_chars of the
        // double. -0 is kept out because the integer path would lose its sign.
        if (magnitude == std::trunc(magnitude) && !(value == 0 && std::signbit(value)))
            return size_t(std::to_chars(out, out + 32, int32_t(value)).ptr - out);
        // Below 0.001 the exponent form can be the shorter one, so those values go to the general
        // conversion.
        if (magnitude >= 0.001)
            if (size_t n = fewDecimalsText(value, out))
                return n;
    }
    const auto r = std::to_chars(out, out + 32, value);
    // Returns 0 when to_chars reports an error.
    return r.ec == std::errc() ? size_t(r.ptr - out) : 0;
}

std::string shortestDecimal(double value, char decimalSeparator)
{
    if (!std::isfinite(value))
        return specialValueText(value);
    // -0 is caught here too, so either zero writes "0".
    if (value == 0)
        return "0";
    char buffer[512];
    // Fixed form without a precision gives the shortest digits that read back, never in exponent
    // form, so very large or very small doubles write long texts.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        return floatToStr(value, decimalSeparator); // cannot happen for a double in 512 characters
    std::string out(buffer, end);
    // Only the point is replaced; to_chars writes no grouping.
    for (char& c : out)
        if (c == '.')
            c = decimalSeparator;
    return out;
}

std::string intToStr(long long value)
{
    return std::to_string(value);
}

// ---------------------------------------------------------------------------
// printf

namespace {

// One parsed conversion holds its flags, a width (0 for none), a precision (-1 for none), the
// length letters as written ("ll", "hh") and the conversion letter.
struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
    std::string length;
    char kind = 0;
};

// Fills up to the width. The fill goes after the text for '-', between prefix and body for '0'
// when zeroAllowed, and before the text otherwise; a longer text is never cut. Width 6 with '0',
// prefix "-" and body "42" gives "-00042".
void pad(std::string& out, const Conversion& c, std::string_view prefix, std::string_view body, bool zeroAllowed)
{
    size_t size = prefix.size() + body.size();
    size_t fill = c.width > 0 && static_cast<size_t>(c.width) > size ? c.width - size : 0;
    if (c.left) {
        out += prefix;
        out += body;
        out.append(fill, ' ');
    } else if (c.zero && zeroAllowed) {
        out += prefix;
        out.append(fill, '0');
        out += body;
    } else {
        out.append(fill, ' ');
        out += prefix;
        out += body;
    }
}

std::string signPrefix(bool negative, const Conversion& c)
{
    if (negative)
        return "-";
    if (c.plus)
        return "+";
    if (c.space)
        return " ";
    return "";
}

// Returns an empty text for 0, and callers add zeros through the precision. So "%d" of 0 gives "0"
// and "%.0d" of 0 gives nothing, as in C.
std::string unsignedDigits(uintmax_t value, int base, bool upper)
{
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    while (value != 0) {
        digits += alphabet[value % base];
        value /= base;
    }
    return std::string(digits.rbegin(), digits.rend());
}

void formatInteger(std::string& out, const Conversion& c, va_list& args)
{
    bool isSigned = c.kind == 'd' || c.kind == 'i';
    bool negative = false;
    uintmax_t magnitude = 0;
    if (isSigned) {
        intmax_t v;
        // Arguments narrower than int arrive promoted to int, so they are read as int and then cut
        // to the width hh or h asks for.
        if (c.length == "hh")
            v = static_cast<signed char>(va_arg(args, int));
        else if (c.length == "h")
            v = static_cast<short>(va_arg(args, int));
        else if (c.length == "l")
            v = va_arg(args, long);
        else if (c.length == "ll")
            v = va_arg(args, long long);
        else if (c.length == "j")
            v = va_arg(args, intmax_t);
        else if (c.length == "z" || c.length == "t")
            v = va_arg(args, ptrdiff_t);
        else
            v = va_arg(args, int);
        negative = v < 0;
        // Negating in unsigned arithmetic keeps the most negative value exact, where -v would
        // overflow.
        magnitude = negative ? uintmax_t(0) - static_cast<uintmax_t>(v) : static_cast<uintmax_t>(v);
    } else {
        if (c.length == "hh")
            magnitude = static_cast<unsigned char>(va_arg(args, unsigned));
        else if (c.length == "h")
            magnitude = static_cast<unsigned short>(va_arg(args, unsigned));
        else if (c.length == "l")
            magnitude = va_arg(args, unsigned long);
        else if (c.length == "ll")
            magnitude = va_arg(args, unsigned long long);
        else if (c.length == "j")
            magnitude = va_arg(args, uintmax_t);
        else if (c.length == "z" || c.length == "t")
            magnitude = va_arg(args, size_t);
        else
            magnitude = va_arg(args, unsigned);
    }
    int base = c.kind == 'o' ? 8 : (c.kind == 'x' || c.kind == 'X') ? 16 : 10;
    std::string digits = unsignedDigits(magnitude, base, c.kind == 'X');
    // The precision is the minimum digit count, reached with leading zeros: "%.3d" of 7 gives
    // "007".
    int minimum = c.precision < 0 ? 1 : c.precision;
    if (static_cast<int>(digits.size()) < minimum)
        digits.insert(0, minimum - digits.size(), '0');
    std::string prefix = isSigned ? signPrefix(negative, c) : "";
    if (c.alternate) {
        // With octal, '#' makes sure a leading 0 is there. With hex it sets a 0x or 0X prefix, but
        // never for zero.
        if (base == 8 && (digits.empty() || digits[0] != '0'))
            digits = "0" + digits;
        else if (base == 16 && magnitude != 0)
            prefix = c.kind == 'X' ? "0X" : "0x";
    }
    // As in C, the '0' flag is ignored once a precision is given.
    pad(out, c, prefix, digits, c.precision < 0);
}

std::string exponentPart(int exponent, bool upper)
{
    // There are always a sign and at least two digits: 5 gives "e+05" and -123 gives "e-123".
    std::string out(1, upper ? 'E' : 'e');
    out += exponent < 0 ? '-' : '+';
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < 2)
        out += '0';
    return out + digits;
}

// Body of %e for a rounded value: one digit, the point, `precision` digits.
std::string scientificBody(const DecimalDigits& d, int precision, bool alternate, bool upper)
{
    // Digits past those held in d are written as '0', and a zero value always gets exponent 0.
    std::string out(1, d.isZero() ? '0' : d.digits[0]);
    if (precision > 0 || alternate)
        out += '.';
    for (int i = 1; i <= precision; ++i)
        out += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
    return out + exponentPart(d.isZero() ? 0 : d.point - 1, upper);
}

void stripFractionZeros(std::string& body)
{
    // Only zeros after a point in the part before the exponent are removed, and a point left at
    // the end goes too. So "100" stays, "2.000" becomes "2" and "1.500e+03" becomes "1.5e+03".
    size_t exponent = body.find_first_of("eE");
    std::string tail = exponent == std::string::npos ? "" : body.substr(exponent);
    std::string head = body.substr(0, exponent);
    if (head.find('.') != std::string::npos) {
        size_t end = head.find_last_not_of('0');
        head.resize(end + 1);
        if (head.back() == '.')
            head.pop_back();
    }
    body = head + tail;
}

void formatFloating(std::string& out, const Conversion& c, va_list& args)
{
    // A float argument also arrives as double after promotion, so without L a double is read.
    long double value = c.length == "L" ? va_arg(args, long double) : va_arg(args, double);
    bool upper = c.kind == 'F' || c.kind == 'E' || c.kind == 'G';
    // signbit gives a minus sign to -0.0 and to a NaN with its sign bit set.
    std::string prefix = signPrefix(std::signbit(value), c);
    if (!std::isfinite(value)) {
        std::string body = std::isnan(value) ? "nan" : "inf";
        if (upper)
            for (char& ch : body)
                ch = static_cast<char>(ch - 'a' + 'A');
        pad(out, c, prefix, body, false);
        return;
    }
    int precision = c.precision < 0 ? 6 : c.precision;
    DecimalDigits d = detail::exactDigits(value);
    std::string body;
    // Setting bit 0x20 lowers the ASCII letters F, E and G; upper was taken from the original
    // letter just before.
    char kind = static_cast<char>(c.kind | 0x20); // lower case
    if (kind == 'f') {
        // For %f the significant-digit count d.point + precision rounds at the precision-th
        // decimal: 70.456 with precision 2 has point 2, keeps 4 digits and gives 70.46.
        detail::roundDigits(d, d.point + precision, Tie::ToEven);
        body = detail::fixedText(d, precision, '.');
        if (precision == 0 && c.alternate)
            body += '.';
    } else if (kind == 'e') {
        detail::roundDigits(d, precision + 1, Tie::ToEven);
        body = scientificBody(d, precision, c.alternate, upper);
    } else {
        // P is the precision, with 0 counting as 1, and X is the exponent after rounding to P
        // digits. When P > X >= -4 the fixed form with P - 1 - X decimals is used, else %e with P
        // - 1. 123456789 with P = 6 rounds to 123457 with X = 8, giving "1.23457e+08". 0.0001 has
        // X = -4, so nine decimals are stripped to "0.0001".
        int significant = precision == 0 ? 1 : precision;
        DecimalDigits rounded = d;
        detail::roundDigits(rounded, significant, Tie::ToEven);
        int exponent = rounded.isZero() ? 0 : rounded.point - 1;
        if (significant > exponent && exponent >= -4) {
            int decimals = significant - 1 - exponent;
            // The fixed body rounds the unrounded d at its decimal count, so the value is rounded
            // once rather than twice.
            detail::roundDigits(d, d.point + decimals, Tie::ToEven);
            body = detail::fixedText(d, decimals, '.');
            if (decimals == 0 && c.alternate)
                body += '.';
        } else {
            body = scientificBody(rounded, significant - 1, c.alternate, upper);
        }
        if (!c.alternate)
            stripFractionZeros(body);
    }
    pad(out, c, prefix, body, true);
}

int readNumber(const char*& p)
{
    int value = 0;
    // The value stops growing at 100000 so that a long run of digits cannot overflow int, yet
    // every digit is still consumed.
    while (*p >= '0' && *p <= '9') {
        if (value < 100000)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

} // namespace

std::string formatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out;
    // Text outside conversions is copied byte by byte. Each conversion leaves p on its own last
    // character, so the loop's ++p moves past it.
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* start = p++;
        Conversion c;
        for (;; ++p) {
            if (*p == '-')
                c.left = true;
            else if (*p == '+')
                c.plus = true;
            else if (*p == ' ')
                c.space = true;
            else if (*p == '0')
                c.zero = true;
            else if (*p == '#')
                c.alternate = true;
            else
                break;
        }
        if (*p == '*') {
            // A negative "*" width means left alignment with its absolute value, as in C; a
            // negative "*" precision counts as none.
            c.width = va_arg(args, int);
            if (c.width < 0) {
                c.left = true;
                c.width = -c.width;
            }
            ++p;
        } else {
            c.width = readNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                c.precision = va_arg(args, int);
                if (c.precision < 0)
                    c.precision = -1;
                ++p;
            } else {
                c.precision = readNumber(p);
            }
        }
        // The length letters are kept as written, so "ll" and "hh" become two-letter strings that
        // formatInteger compares whole.
        while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'z' || *p == 'j' || *p == 't')
            c.length += *p++;
        c.kind = *p;
        switch (c.kind) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            formatInteger(out, c, args);
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            formatFloating(out, c, args);
            break;
        case 'c':
            // %c writes its int argument cut to one char.
            pad(out, c, "", std::string(1, static_cast<char>(va_arg(args, int))), false);
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            // A null string writes "(null)". The precision cuts the text to that many bytes, which
            // can split a UTF-8 character.
            std::string_view text = s != nullptr ? std::string_view(s) : std::string_view("(null)");
            if (c.precision >= 0 && text.size() > static_cast<size_t>(c.precision))
                text = text.substr(0, c.precision);
            pad(out, c, "", text, false);
            break;
        }
        // "%%" writes one '%' and ignores any flags or width between the two signs.
        case '%':
            out += '%';
            break;
        default:
            // Not a conversion: written as it stands.
            out.append(start, p - start + (*p != '\0' ? 1 : 0));
            // When the format ends inside a conversion, p steps back onto the last character, so
            // the loop's ++p reaches the terminator and the loop stops there.
            if (*p == '\0')
                --p;
            break;
        }
    }
    va_end(args);
    return out;
}

// ---------------------------------------------------------------------------
// Texts

namespace {

// Where the text without its blanks and control characters at both ends
// begins and ends.
std::pair<size_t, size_t> trimmedBounds(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // The bytes are compared as unsigned, so UTF-8 bytes of 0x80 and above are never trimmed; only
    // ASCII blanks and control characters are.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return {begin, end};
}

} // namespace

std::string trim(std::string_view text)
{
    const auto [begin, end] = trimmedBounds(text);
    return std::string(text.substr(begin, end - begin));
}

void trimInPlace(std::string& text)
{
    const auto [begin, end] = trimmedBounds(text);
    // The tail is erased first so that begin still indexes the same character when the head goes.
    // An all-blank text ends empty because begin and end both reach its size.
    text.erase(end);
    text.erase(0, begin);
}

namespace {

template <typename Map>
std::string mapCharacters(std::string_view utf8, Map map)
{
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t start = pos;
        char32_t cp;
        // decodeUtf8 advances pos either way. On a failed decode the bytes it stepped over are
        // copied unchanged, so invalid UTF-8 survives both case mappings.
        if (detail::decodeUtf8(utf8, pos, cp))
            detail::appendUtf8(out, map(cp));
        else
            out.append(utf8.substr(start, pos - start)); // kept as it is
    }
    return out;
}

} // namespace

std::string upperCase(std::string_view utf8)
{
    // Each code point maps to exactly one code point, so the count of characters is kept, though
    // the byte length can change.
    return mapCharacters(utf8, [](char32_t cp) { return QChar::toUpper(cp); });
}

std::string lowerCase(std::string_view utf8)
{
    return mapCharacters(utf8, [](char32_t cp) { return QChar::toLower(cp); });
}

bool sameText(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        size_t si = i;
        size_t sj = j;
        char32_t ca = 0;
        char32_t cb = 0;
        bool okA = detail::decodeUtf8(a, i, ca);
        bool okB = detail::decodeUtf8(b, j, cb);
        // Both texts are decoded in step. A place where one side decodes and the other does not
        // counts as a difference.
        if (okA != okB)
            return false;
        if (!okA) {
            // For undecodable bytes only the first byte at each place is compared.
            if (a[si] != b[sj])
                return false;
            continue;
        }
        // Case folding makes upper- and lower-case letters equal, Cyrillic ones such as "Ё" and
        // "ё" included.
        if (ca != cb && QChar::toCaseFolded(ca) != QChar::toCaseFolded(cb))
            return false;
    }
    // Both texts must be used up, so a text never equals a longer text that begins with it.
    return i == a.size() && j == b.size();
}

int32_t truncToInt32(long double value)
{
    if (std::isnan(value))
        return 0;
    // 2147483648 and above stop at INT32_MAX. Anything above -2147483649 truncates into range, so
    // -2147483648.9 gives INT32_MIN through the cast itself.
    if (value >= 2147483648.0L)
        return INT32_MAX;
    if (value <= -2147483649.0L)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace plat
