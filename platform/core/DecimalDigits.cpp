/*
 * Gives the exact decimal digits of a long double and rounds them. The value is written as a whole
 * mantissa times a power of two, and a negative power is turned into a decimal point shift by
 * multiplying by the matching power of five. BigDecimal holds that growing integer. exactDigits
 * builds it and sets the point. roundDigits cuts the digit string at a position, carrying through
 * nines. digitAt and fixedText read digits by decimal position and treat anything outside the
 * stored digits as zero.
 */
#include "platform/core/DecimalDigits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace plat::detail {

namespace {

// An unsigned big integer in base 10^9, least significant limb first.
class BigDecimal {
public:
    explicit BigDecimal(uint64_t value)
    {
        // A do-while so that zero still leaves one limb, which toString needs because it reads
        // back().
        do {
            m_limbs.push_back(static_cast<uint32_t>(value % kBase));
            value /= kBase;
        } while (value != 0);
    }

    void multiply(uint32_t factor)
    {
        uint64_t carry = 0;
        for (uint32_t& limb : m_limbs) {
            // Cannot overflow: a limb is below 10^9 and factor and carry below 2^32, so the sum
            // stays under about 4.3e18.
            uint64_t product = uint64_t(limb) * factor + carry;
            limb = static_cast<uint32_t>(product % kBase);
            carry = product / kBase;
        }
        while (carry != 0) {
            m_limbs.push_back(static_cast<uint32_t>(carry % kBase));
            carry /= kBase;
        }
    }

    void multiplyByPowerOfTwo(int exponent)
    {
        // Steps of 31 keep each factor within uint32_t: exponent 70 is two multiplies by 2^31 and
        // one by 2^8.
        for (; exponent >= 31; exponent -= 31)
            multiply(uint32_t(1) << 31);
        if (exponent > 0)
            multiply(uint32_t(1) << exponent);
    }

    void multiplyByPowerOfFive(int exponent)
    {
        // 5^13 is the largest power of five below 2^32, so each step and the remainder `rest` fit
        // in one factor.
        constexpr uint32_t kFiveToThe13 = 1220703125u;
        for (; exponent >= 13; exponent -= 13)
            multiply(kFiveToThe13);
        uint32_t rest = 1;
        for (; exponent > 0; --exponent)
            rest *= 5;
        if (rest != 1)
            multiply(rest);
    }

    std::string toString() const
    {
        std::string out = std::to_string(m_limbs.back());
        // Limbs below the top one are zero-padded to nine digits: limbs {5, 12} give
        // "12000000005".
        for (size_t i = m_limbs.size() - 1; i-- > 0;) {
            std::string limb = std::to_string(m_limbs[i]);
            out.append(9 - limb.size(), '0');
            out += limb;
        }
        return out;
    }

private:
    static constexpr uint64_t kBase = 1000000000u;
    std::vector<uint32_t> m_limbs;
};

void stripTrailingZeros(DecimalDigits& d)
{
    size_t end = d.digits.find_last_not_of('0');
    d.digits.resize(end == std::string::npos ? 0 : end + 1);
    if (d.digits.empty())
        d.point = 0;
}

} // namespace

DecimalDigits exactDigits(long double value)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    // value = mantissa * 2^exponent with a whole mantissa of at most 64 bits.
    int exponent = 0;
    long double fraction = std::frexp(std::fabs(value), &exponent);
    constexpr int kMantissaBits = 64;
    // frexp gives a fraction in [0.5, 1), so scaling by 2^64 makes a whole number, and mantissa *
    // 2^exponent equals |value|.
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, kMantissaBits));
    exponent -= kMantissaBits;
    // Dropping trailing zero bits keeps the later power of five or two as small as possible. The
    // mantissa is nonzero here, so the loop ends.
    while ((mantissa & 1u) == 0) {
        mantissa >>= 1;
        ++exponent;
    }
    BigDecimal number(mantissa);
    int decimals = 0;
    if (exponent >= 0) {
        number.multiplyByPowerOfTwo(exponent);
    } else {
        // m / 2^k = m * 5^k / 10^k
        number.multiplyByPowerOfFive(-exponent);
        // 0.75 becomes mantissa 3, exponent -2, then 3 * 25 = 75 with two decimals: digits "75",
        // point 0.
        decimals = -exponent;
    }
    d.digits = number.toString();
    d.point = static_cast<int>(d.digits.size()) - decimals;
    // Whole values leave zeros here: 20 gives "20" with point 2, stored as "2" with point 2.
    stripTrailingZeros(d);
    return d;
}

void roundDigits(DecimalDigits& d, int keep, Tie tie)
{
    if (d.isZero() || keep >= static_cast<int>(d.digits.size()))
        return;
    if (keep < 0) {
        // Less than a tenth of the unit kept: nothing to round up to.
        d.digits.clear();
        d.point = 0;
        return;
    }
    // Trailing zeros are already stripped, so a '5' is an exact half only when it is the last
    // digit. For an exact half with ToEven, "25" kept to one digit gives "2" and "35" gives "4".
    // At keep 0 the missing previous digit counts as even.
    char first = d.digits[keep];
    bool up = false;
    if (first > '5') {
        up = true;
    } else if (first == '5') {
        bool exactHalf = d.digits.find_first_not_of('0', keep + 1) == std::string::npos;
        if (!exactHalf || tie == Tie::AwayFromZero)
            up = true;
        else
            up = keep > 0 && ((d.digits[keep - 1] - '0') % 2 == 1);
    }
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // 9,99 -> 10: all the kept digits were nines.
            d.digits.assign(1, '1');
            ++d.point;
        }
    }
    // A carry can leave zeros: "195" kept to two digits becomes "20", stored as "2".
    stripTrailingZeros(d);
}

char digitAt(const DecimalDigits& d, int position)
{
    // For 123.4 (digits "1234", point 3) the units at position -1 are index 2, '3'.
    int index = d.point + position;
    if (index < 0 || index >= static_cast<int>(d.digits.size()))
        return '0';
    return d.digits[index];
}

std::string fixedText(const DecimalDigits& d, int decimals, char separator)
{
    std::string out;
    // At least one integer digit is written, so 0.5 gives "0". No rounding is done here: "1234"
    // with point 3 and two decimals gives "123.40".
    const int integerDigits = d.point <= 0 || d.isZero() ? 1 : d.point;
    out.reserve(static_cast<size_t>(integerDigits) + static_cast<size_t>(std::max(decimals, 0)) + 1);
    for (int position = -integerDigits; position < 0; ++position)
        out.push_back(digitAt(d, position));
    if (decimals > 0) {
        out.push_back(separator);
        for (int position = 0; position < decimals; ++position)
            out.push_back(digitAt(d, position));
    }
    return out;
}

} // namespace plat::detail
