/*
 * Converts between the fixed-width bytes of dBase fields and values. Decoders read character,
 * number, date and logical bytes; a blank field reads as "no value" (false, 0 or an empty string),
 * and bytes that are present but malformed throw DbValueError. Encoders fill exactly field.width
 * bytes, padding with spaces, and throw DbValueError when a value cannot be stored. Each message
 * names the column through columnOf and shows the offending text through shown. Statement text is
 * parsed with the system's decimal separator, and the encodeText, encodeNumeric, encodeInteger and
 * encodeDateTime helpers send a value of one kind into a column of any type.
 */
#include "platform/dbase/DbfValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/Convert.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Utf8Codec.h"
#include "platform/dbase/Database.h"

namespace plat::dbf {

std::string columnOf(const Context& ctx)
{
    // Both names go through shown, so control bytes or bad UTF-8 in a table or column name appear
    // escaped in the message rather than raw.
    return "column " + shown(ctx.column) + " of table '" + shown(ctx.table) + "'";
}

std::string columnOf(const Field& f, std::string_view table) { return columnOf(Context{table, f.name}); }

// ---- a field's bytes --------------------------------------------------------

std::string shown(std::string_view raw)
{
    // Printable UTF-8 characters are copied as they are; every byte of a sequence the decoder
    // rejects, or of a C0 control, DEL or C1 control, becomes \xHH. For example, a 0x01 byte shows
    // as "\x01".
    std::string out;
    out.reserve(raw.size());
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t start = pos;
        char32_t cp = 0;
        bool ok = detail::decodeUtf8(raw, pos, cp);
        if (ok && cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
            out.append(raw.data() + start, pos - start);
            continue;
        }
        for (size_t i = start; i < pos; ++i) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", unsigned(uint8_t(raw[i])));
            out += code;
        }
    }
    return out;
}

bool isBlank(std::string_view raw)
{
    // An empty field counts as blank too, since all_of over no bytes is true.
    return std::all_of(raw.begin(), raw.end(), [](char c) { return c == ' ' || c == '\0'; });
}

std::string decodeChar(std::string_view raw, const TextEncoding& encoding)
{
    // Only trailing spaces and NULs are cut; leading spaces stay part of the text.
    size_t end = raw.size();
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
        --end;
    raw = raw.substr(0, end);
    // Pure ASCII is returned without going through the code page.
    bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return uint8_t(c) < 0x80; });
    return ascii ? std::string(raw) : encoding.decode(raw);
}

bool decodeNumber(std::string_view raw, double& value, const Context& ctx)
{
    // decodeShortNumber is tried first; when it gives a value, that value is returned as it is.
    if (decodeShortNumber(raw, value))
        return true;
    size_t b = firstNonBlank(raw), e = raw.size();
    while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\0'))
        --e;
    // Returns false (no value) for a blank field; it throws only when text is present but
    // unreadable.
    if (b == e)
        return false;
    // Writers such as GDAL fill an empty number with asterisks.
    if (std::all_of(raw.begin() + b, raw.begin() + e, [](char c) { return c == '*'; }))
        return false;
    char text[64];
    size_t n = e - b;
    // Text of 64 or more characters does not fit the buffer and is reported as not a number.
    bool ok = n < sizeof text;
    if (ok) {
        std::memcpy(text, raw.data() + b, n);
        for (size_t i = 0; i < n; ++i)
            if (text[i] == ',')
                text[i] = '.'; // some writers put their decimal comma
        const char* first = text;
        // from_chars does not accept a leading '+', so it is skipped here.
        if (*first == '+')
            ++first;
        auto r = std::from_chars(first, text + n, value);
        // The whole text must be consumed and the value must be finite. For example, " 1,5 "
        // becomes "1.5" and reads as 1.5, while "1.5x" throws.
        ok = r.ec == std::errc() && r.ptr == text + n && std::isfinite(value);
    }
    if (!ok)
        throw DbValueError("The " + columnOf(ctx) + " holds '" + shown(raw.substr(b, e - b))
                           + "', which is not a number.");
    return true;
}

bool decodeDate(std::string_view raw, TDateTime& value, const Context& ctx)
{
    // A blank field or "00000000" is an empty date. Any other text must be eight digits read as
    // YYYYMMDD that tryEncodeDate accepts; a month of 13, for example, throws.
    if (isBlank(raw) || raw == "00000000")
        return false;
    bool digits = raw.size() == 8
        && std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        auto num = [&](size_t pos, size_t len) {
            int v = 0;
            for (size_t i = pos; i < pos + len; ++i)
                v = v * 10 + (raw[i] - '0');
            return v;
        };
        if (tryEncodeDate(num(0, 4), num(4, 2), num(6, 2), value))
            return true;
    }
    throw DbValueError("The " + columnOf(ctx) + " holds '" + shown(raw) + "', which is not a date.");
}

bool decodeLogical(std::string_view raw, bool& value)
{
    if (raw.empty())
        return false;
    // Only the first byte decides. Any other byte, such as '?' or a space, means an unknown value:
    // it returns false and leaves value unchanged.
    switch (raw[0]) {
    case 'T': case 't': case 'Y': case 'y':
        value = true;
        return true;
    case 'F': case 'f': case 'N': case 'n':
        value = false;
        return true;
    default:
        return false;
    }
}

void encodeBlank(const Field& field, char* out) { std::memset(out, ' ', field.width); }

void encodeChar(std::string_view utf8, const Field& field, char* out, const Context& ctx)
{
    bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) < 0x80; });
    std::string converted;
    std::string_view bytes = utf8;
    // Non-ASCII UTF-8 is converted to the field's code page; ASCII bytes are used unchanged.
    if (!ascii) {
        // A table is written only in its own code page.
        if (!field.encoding->encode(utf8, converted))
            throw DbValueError("The text for " + columnOf(ctx) + " holds a character that the table's code page ("
                               + field.encoding->name() + ") cannot store: '" + shown(utf8) + "'.");
        bytes = converted;
    }
    if (bytes.size() > field.width) {
        // The column's width is in bytes of the table's code page; in a
        // code page of several bytes a character both counts are named.
        const size_t characters = size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
        throw DbValueError("The text for " + columnOf(ctx) + " is " + std::to_string(characters) + " characters"
                           + (characters == bytes.size() ? std::string() : " (" + std::to_string(bytes.size()) + " bytes)")
                           + " long; the column holds at most " + std::to_string(field.width)
                           + (characters == bytes.size() ? "" : " bytes") + ": '" + shown(utf8) + "'.");
    }
    // Text is left-aligned and the rest of the field is filled with spaces.
    std::memcpy(out, bytes.data(), bytes.size());
    std::memset(out + bytes.size(), ' ', field.width - bytes.size());
}

namespace {

// A number as it was given: a float widened to double shows as the float.
std::string typedValue(double value)
{
    char text[64];
    std::to_chars_result r;
    float narrow = float(value);
    // The bound keeps float() from overflowing. When the double equals its float, the shorter
    // float text is used, so 0.1f widened to double shows as "0.1".
    if (std::fabs(value) <= 3.4e38 && double(narrow) == value)
        r = std::to_chars(text, text + sizeof text, narrow);
    else
        r = std::to_chars(text, text + sizeof text, value);
    // When the conversion fails, the text is empty.
    return std::string(text, r.ec == std::errc() ? size_t(r.ptr - text) : 0);
}

} // namespace

void encodeNumber(double value, const Field& field, char* out, const Context& ctx)
{
    // NaN and infinities are refused before any text is made.
    if (!std::isfinite(value))
        throw DbValueError("The " + columnOf(ctx) + " cannot hold the value " + typedValue(value) + ".");
    // The engine's own columns hold the shortest text that reads back as
    // the same double (in exponent form when that is what fits); a column
    // made elsewhere gets the value rounded to its decimals, as other dBase
    // writers do, and to fewer when the whole part needs the room.
    if (encodeWholeValue(value, field, out))
        return;
    char text[400];
    size_t n = sizeof text;
    // The engine's default number columns try the few-decimals text first, then the shortest fixed
    // text, then exponent form when fixed is wider than the column.
    if (field.width == uint32_t(kNumberWidth) && field.decimals == uint32_t(kNumberDecimals)) {
        // Most reals a questionnaire holds have a few decimals.
        n = fewDecimalsText(value, text);
        if (n == 0) {
            auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
            n = r.ec == std::errc() ? size_t(r.ptr - text) : sizeof text;
        }
        if (n > field.width) {
            auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
            n = size_t(r.ptr - text);
        }
    } else {
        // n starts at the buffer size, so at least one pass runs. Decimals are capped at 30 and
        // reduced one at a time until the text fits. For example, with width 5 and 2 decimals,
        // 123.456 gives "123.46" (6 characters), then "123.5", which fits.
        for (int decimals = int(std::min<uint32_t>(field.decimals, 30)); n > field.width && decimals >= 0; --decimals) {
            auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
            n = r.ec == std::errc() ? size_t(r.ptr - text) : sizeof text;
        }
    }
    // Reached when even zero decimals are too wide, or exponent form is still too wide.
    if (n > field.width)
        throw DbValueError("The value " + typedValue(value) + " does not fit the " + columnOf(ctx) + " ("
                           + std::to_string(field.width) + " characters" + (field.decimals ? ", " + std::to_string(field.decimals) + " after the point" : "") + ").");
    // Numbers are right-aligned, with spaces on the left.
    std::memset(out, ' ', field.width - n);
    std::memcpy(out + field.width - n, text, n);
}

void encodeDate(TDateTime value, const Field& field, char* out, const Context& ctx)
{
    int y = 0, m = 0, d = 0;
    // NaN, infinities and huge values skip decoding, leaving y at 0, so the check below refuses
    // them.
    if (std::isfinite(value) && std::fabs(value) < 3000000.0)
        plat::decodeDate(value, y, m, d);
    if (y < 1 || y > 9999)
        throw DbValueError("The " + columnOf(ctx) + " cannot hold the date value " + typedValue(value) + ".");
    // YYYYMMDD (the year checked above to have four digits).
    const int digits[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, d / 10, d % 10};
    for (int i = 0; i < 8; ++i)
        out[i] = char('0' + digits[i]);
    // Only the first 8 bytes carry the date; a wider field is padded with spaces.
    if (field.width > 8)
        std::memset(out + 8, ' ', field.width - 8);
}

void encodeLogical(bool value, const Field& field, char* out)
{
    // The first byte holds 'T' or 'F' and any further bytes are spaces.
    encodeBlank(field, out);
    out[0] = value ? 'T' : 'F';
}

// ---- texts and numbers of statements and callers ----------------------------

char separator() { return formatSettings().decimalSeparator; }

// A number text with the system's decimal separator, read to the nearest
// double (the rules of the platform's float conversion decide what is a
// number; the digits are read once, straight to double).
bool parseNumberText(std::string_view text, double& value)
{
    long double check = 0;
    // tryStrToFloat decides whether the text is a number; its long double result is discarded, and
    // the digits are then read straight to double.
    if (!tryStrToFloat(text, check, separator()))
        return false;
    // The system separator is turned into '.', since from_chars reads only the C format.
    std::string t = trim(text);
    for (char& c : t)
        if (c == separator())
            c = '.';
    const char* first = t.data();
    if (*first == '+')
        ++first;
    auto r = std::from_chars(first, t.data() + t.size(), value);
    return r.ec == std::errc() && std::isfinite(value);
}

double datePart(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    plat::decodeDate(value, y, m, d);
    TDateTime out = 0;
    // Decoding and re-encoding the day drops the time of day. When re-encoding fails, the value is
    // truncated toward zero instead.
    return tryEncodeDate(y, m, d, out) ? out : std::trunc(value);
}

bool parseDateText(std::string_view text, TDateTime& value)
{
    if (!tryStrToDateTime(text, value))
        return false;
    // A date text that also carries a time keeps only its date.
    value = datePart(value);
    return true;
}

// Text into a column of any type.
void encodeText(std::string_view text, const Field& f, char* out, std::string_view table)
{
    dbf::Context ctx{table, f.name};
    // Character columns take the text as given, even when it is blank.
    if (f.type == 'C') {
        dbf::encodeChar(text, f, out, ctx);
        return;
    }
    // For other types, blank text stores a blank field instead of being parsed.
    if (trim(text).empty()) {
        dbf::encodeBlank(f, out);
        return;
    }
    switch (f.type) {
    case 'N':
    case 'F': {
        double v = 0;
        if (!parseNumberText(text, v))
            throw DbValueError("'" + dbf::shown(text) + "' is not a number and cannot be stored in the " + columnOf(f, table) + ".");
        dbf::encodeNumber(v, f, out, ctx);
        return;
    }
    case 'D': {
        TDateTime v = 0;
        if (!parseDateText(text, v))
            throw DbValueError("'" + dbf::shown(text) + "' is not a date and cannot be stored in the " + columnOf(f, table) + ".");
        dbf::encodeDate(v, f, out, ctx);
        return;
    }
    // Logical columns and any type not listed above take T/F-style text through decodeLogical.
    default: {
        bool b = false;
        if (!dbf::decodeLogical(trim(text), b))
            throw DbValueError("'" + dbf::shown(text) + "' is not a logical value for the " + columnOf(f, table) + ".");
        dbf::encodeLogical(b, f, out);
    }
    }
}

// A number into a column of any type.
void encodeNumeric(double value, const Field& f, char* out, std::string_view table)
{
    dbf::Context ctx{table, f.name};
    switch (f.type) {
    case 'C':
        if (!std::isfinite(value))
            throw DbValueError("The " + columnOf(f, table) + " cannot hold the value " + std::to_string(value) + ".");
        // Stored as the shortest decimal text using the system separator, subject to the column's
        // width.
        dbf::encodeChar(shortestDecimal(value, separator()), f, out, ctx);
        return;
    case 'N':
    case 'F':
        dbf::encodeNumber(value, f, out, ctx);
        return;
    case 'D':
        // The number is taken as a TDateTime.
        dbf::encodeDate(value, f, out, ctx);
        return;
    default:
        // Any nonzero value stores 'T'. NaN also compares unequal to 0, so it stores 'T' as well.
        dbf::encodeLogical(value != 0, f, out);
    }
}

int32_t roundToInt(double v, const Field& f, std::string_view table)
{
    // With the default rounding mode, halves go to even, so 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(v); // halves to even
    // The negated range test also catches NaN, since every comparison with NaN is false.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw DbValueError("The value " + shortestDecimal(v, separator()) + " of the " + columnOf(f, table)
                           + " is not a whole number in the range of an integer.");
    return int32_t(r);
}

// ---- a field read as a caller asks ------------------------------------------

bool isEmptyField(const Field& field, std::string_view raw, std::string_view table)
{
    switch (field.type) {
    case 'D':
        return isBlank(raw) || raw == "00000000";
    case 'N':
    case 'F': {
        double v = 0;
        // A blank or all-asterisk number is empty; malformed number text throws instead of
        // counting as empty.
        return !decodeNumber(raw, v, Context{table, field.name});
    }
    default:
        return isBlank(raw);
    }
}

double fieldNumber(const Field& field, std::string_view raw, std::string_view table, bool dateText)
{
    Context ctx{table, field.name};
    double v = 0;
    switch (field.type) {
    case 'C': {
        std::string text = decodeChar(raw, *field.encoding);
        // Blank character text reads as 0 rather than failing.
        if (trim(text).empty())
            return 0;
        // When dateText is set, the text is read as a date and time instead of a number.
        bool ok = dateText ? tryStrToDateTime(text, v) : parseNumberText(text, v);
        if (!ok)
            throw DbValueError("'" + shown(text) + "' in the " + columnOf(field, table) + " is not a "
                               + (dateText ? "date." : "number."));
        return v;
    }
    case 'D':
        return decodeDate(raw, v, ctx) ? v : 0;
    case 'L': {
        bool b = false;
        // Only a known true value gives 1; false and unknown both give 0.
        return decodeLogical(raw, b) && b ? 1 : 0;
    }
    default:
        return decodeNumber(raw, v, ctx) ? v : 0;
    }
}

int32_t fieldInteger(const Field& field, std::string_view raw, std::string_view table)
{
    int32_t i = 0;
    // Character columns are first tried as integer text, so whole numbers are read without going
    // through double.
    if (field.type == 'C' && tryStrToInt(decodeChar(raw, *field.encoding), i))
        return i;
    return roundToInt(fieldNumber(field, raw, table, false), field, table);
}

std::string fieldText(const Field& field, std::string_view raw, std::string_view table)
{
    Context ctx{table, field.name};
    switch (field.type) {
    case 'C':
        return decodeChar(raw, *field.encoding);
    case 'D': {
        TDateTime v = 0;
        // A blank date gives an empty string rather than a formatted zero date.
        return decodeDate(raw, v, ctx) ? dateToStr(v) : std::string();
    }
    case 'L': {
        bool b = false;
        return decodeLogical(raw, b) ? (b ? "True" : "False") : std::string();
    }
    default: {
        double v = 0;
        // A blank number gives an empty string; a present value is shown in its shortest decimal
        // form with the system separator.
        return decodeNumber(raw, v, ctx) ? shortestDecimal(v, separator()) : std::string();
    }
    }
}

TDateTime fieldDate(const Field& field, std::string_view raw, std::string_view table)
{
    // Logical columns are refused; every other type is read through fieldNumber with dateText set.
    if (field.type == 'L')
        throw DbValueError("The logical " + columnOf(field, table) + " cannot be read as a date.");
    return fieldNumber(field, raw, table, true);
}

void encodeInteger(int32_t value, const Field& field, char* out, std::string_view table)
{
    // For N and F columns encodeWholeNumber is tried first, and only when it declines does the
    // value go through the double path of encodeNumeric.
    if (field.type == 'C')
        encodeChar(intToStr(value), field, out, Context{table, field.name});
    else if (!((field.type == 'N' || field.type == 'F') && encodeWholeNumber(value, field, out)))
        encodeNumeric(double(value), field, out, table);
}

void encodeDateTime(TDateTime value, const Field& field, char* out, std::string_view table)
{
    // Character columns get the full date-and-time text; every other type receives the value as a
    // number.
    if (field.type == 'C')
        encodeChar(dateTimeToStr(value), field, out, Context{table, field.name});
    else
        encodeNumeric(value, field, out, table);
}

} // namespace plat::dbf
