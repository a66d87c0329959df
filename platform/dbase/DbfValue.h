#pragma once
// The values of a table's fields, in one place: a field's bytes read as
// text, number, date or logical and written from them (decode / encode),
// and the texts and numbers statements and callers give turned into the
// bytes of a column of any type, or a field read as the type a caller
// asks for. Internal to the table access layer.
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/DateTime.h"
#include "platform/dbase/DbfHeader.h"

namespace plat::dbf {

// Decoding never throws for an empty field: it reports null. Malformed
// contents raise DbValueError naming the column and the table.

struct Context {                // for messages
    std::string_view table;
    std::string_view column;
};

// Bytes of a file as they can stand in a message: control bytes (a zero
// byte among them, which would end the message) written \xNN.
std::string shown(std::string_view raw);

bool isBlank(std::string_view raw);
std::string decodeChar(std::string_view raw, const TextEncoding& encoding); // trailing blanks dropped
bool decodeNumber(std::string_view raw, double& value, const Context& ctx); // false: empty

static_assert(std::endian::native == std::endian::little, "the first bytes of a word are its lowest");

// Where the text of a field starts after its blanks (or zero bytes):
// numbers stand at the right of their field, so these are passed eight
// at a time. A byte of a word xor-ed with blanks, its 0x20 bit cleared,
// is zero exactly for a blank or a zero byte; the lowest other one is
// the first non-blank.
[[gnu::always_inline]] inline size_t firstNonBlank(std::string_view raw)
{
    size_t b = 0;
    for (; raw.size() - b >= 8; b += 8) {
        uint64_t eight = 0;
        std::memcpy(&eight, raw.data() + b, 8);
        const uint64_t other = (eight ^ 0x2020202020202020ull) & 0xDFDFDFDFDFDFDFDFull;
        if (other != 0)
            return b + size_t(std::countr_zero(other)) / 8;
    }
    while (b < raw.size() && (raw[b] == ' ' || raw[b] == '\0'))
        ++b;
    return b;
}

// A NUMBER field in the forms this engine writes for whole numbers and
// short fractions: an optional minus, then at most 15 digits with one
// decimal point (or comma) between them, blanks around. The digits make a
// whole number below 2^53 and the power of ten is exact, so the one
// division rounds as the full conversion does: the same double as
// decodeNumber, bit for bit. False for any other field (empty ones too),
// which decodeNumber reads (it takes this way first).
[[gnu::always_inline]] inline bool decodeShortNumber(std::string_view raw, double& value)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = raw.data() + firstNonBlank(raw);
    const char* end = raw.data() + raw.size();
    while (end > p && (end[-1] == ' ' || end[-1] == '\0'))
        --end;
    if (p == end)
        return false;
    const bool negative = *p == '-';
    p += negative;
    uint64_t digits = 0;
    int count = 0;
    int point = -1; // digits before the decimal point, once passed
    for (; p < end; ++p) {
        const unsigned d = unsigned(uint8_t(*p)) - '0';
        if (d < 10) {
            digits = digits * 10 + d;
            ++count;
        } else if ((*p == '.' || *p == ',') && point < 0 && count > 0) {
            point = count;
        } else {
            return false;
        }
    }
    if (count == 0 || count > 15 || point == count)
        return false;
    double v = double(digits);
    if (point >= 0)
        v /= kPowersOfTen[count - point];
    value = negative ? -v : v;
    return true;
}
bool decodeDate(std::string_view raw, TDateTime& value, const Context& ctx);
bool decodeLogical(std::string_view raw, bool& value);

// Encoders write exactly field.width bytes at out.
void encodeChar(std::string_view utf8, const Field& field, char* out, const Context& ctx);
void encodeNumber(double value, const Field& field, char* out, const Context& ctx);
// A whole number into a NUMBER column of the engine's own shape, N(24,15):
// its digits right-aligned, as encodeNumber writes it. False (nothing
// written) for a column of another shape. Inline: a new questionnaire sets
// some 150 of them.
inline bool encodeWholeNumber(int64_t value, const Field& field, char* out)
{
    if (field.width != uint32_t(kNumberWidth) || field.decimals != uint32_t(kNumberDecimals))
        return false;
    static constexpr char kBlanks[kNumberWidth + 1] = "                        ";
    static_assert(sizeof kBlanks == kNumberWidth + 1 && kBlanks[kNumberWidth - 1] == ' ');
    std::memcpy(out, kBlanks, kNumberWidth);
    // At most 19 digits and the sign: they fit the 24 characters.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    char* at = out + kNumberWidth;
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--at = '-';
    return true;
}
// A number that is whole and below 2^53 (IDs, answers, most measures)
// into a NUMBER column of that shape: its digits are its shortest text.
// False (nothing written) for any other number or column; encodeNumber
// writes those. Inline: an update sets some 170 numbers.
inline bool encodeWholeValue(double value, const Field& field, char* out)
{
    return std::fabs(value) < 9007199254740992.0 && double(int64_t(value)) == value
        && !(value == 0 && std::signbit(value)) && encodeWholeNumber(int64_t(value), field, out);
}
void encodeDate(TDateTime value, const Field& field, char* out, const Context& ctx);
void encodeLogical(bool value, const Field& field, char* out);
void encodeBlank(const Field& field, char* out);

// ---- texts and numbers of statements and callers ---------------------------
// Texts with the system's settings (decimal separator, short date); a
// value a column cannot hold raises DbValueError naming the column.

char separator(); // the system's decimal separator
// A number text with the system's decimal separator, read to the nearest
// double.
bool parseNumberText(std::string_view text, double& value);
// The calendar day of a date and time (the time of day dropped).
double datePart(TDateTime value);
// A date text in the system's short date (a time alone is day 0), its day.
bool parseDateText(std::string_view text, TDateTime& value);
// "column C of table 'T'", for messages.
std::string columnOf(const Context& ctx);
std::string columnOf(const Field& f, std::string_view table);

// Text, a number (a date as its day count), a whole number or a date and
// time into a column of any type, as out's field.width bytes.
void encodeText(std::string_view text, const Field& f, char* out, std::string_view table);
void encodeNumeric(double value, const Field& f, char* out, std::string_view table);
void encodeInteger(int32_t value, const Field& field, char* out, std::string_view table);
void encodeDateTime(TDateTime value, const Field& field, char* out, std::string_view table);
// v to the nearest integer, halves to even; DbValueError when out of range.
int32_t roundToInt(double v, const Field& f, std::string_view table);

// ---- a field read as a caller asks ------------------------------------------
// raw: the field's bytes. An empty field reads as 0, "" and day 0.

bool isEmptyField(const Field& field, std::string_view raw, std::string_view table);
// As a number: CHAR by its text (a date text when dateText), DATE by its
// day count, LOGICAL as 1 or 0.
double fieldNumber(const Field& field, std::string_view raw, std::string_view table, bool dateText);
int32_t fieldInteger(const Field& field, std::string_view raw, std::string_view table);
std::string fieldText(const Field& field, std::string_view raw, std::string_view table);
TDateTime fieldDate(const Field& field, std::string_view raw, std::string_view table);
} // namespace plat::dbf
