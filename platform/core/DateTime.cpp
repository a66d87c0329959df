/*
 * Keeps dates and times as TDateTime, a count of days from day 0 whose fraction is the time of
 * day, and converts it to and from calendar parts, text patterns and typed text. split cuts a
 * value into a whole day and milliseconds, and decode turns those into Parts through the civil
 * calendar arithmetic. The formatters walk a pattern, writing each letter run from Parts and
 * taking separators and nested formats from formatSettings(). Parsing runs a Scanner over the
 * text: scanDate reads two or three numbers in the order the short date pattern gives, scanTime
 * reads hours to milliseconds with an optional AM or PM, and the tryEncode functions check ranges
 * and build the value. Negative values count their time away from zero, a rule that split and
 * composeDateTime share.
 */
#include "platform/core/DateTime.h"

#include <cmath>
#include <cstdint>

#include "platform/core/Clock.h"
#include "platform/core/Errors.h"
#include "platform/core/FormatSettings.h"

namespace plat {

namespace {

// Milliseconds in a day. split rounds to this grain, so anything finer than a millisecond is lost
// in decoding.
constexpr int64_t kMSecsPerDay = 86400000;
// Day 0 (30 December 1899) counted from 1 January 1970.
constexpr int64_t kDay0FromUnixEpoch = -25569;

// Days from 1 January 1970 of a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Counting the year from March puts the leap day last, so the day of the year needs no leap
    // test. An era is a 400-year cycle of 146097 days, and the final constant makes 1 January 1970
    // day 0. For 30 December 1899 the result is -25569, the value of kDay0FromUnixEpoch.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    // Inverse of daysFromCivil. It finds the 400-year era, the year within it and the day of a
    // March-based year, then turns the month back to a January-based one and moves January and
    // February into the next year.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool isLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; tryEncodeDate checks the month before calling.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

struct Split {
    int64_t day = 0;     // day count, toward zero
    int64_t msec = 0;    // milliseconds into that day
};

Split split(TDateTime value)
{
    Split s;
    if (!std::isfinite(value))
        return s;
    long double ms = static_cast<long double>(value) * kMSecsPerDay;
    // Far beyond any calendar date; kept finite so the arithmetic is defined.
    constexpr long double kLimit = 1e17L;
    if (ms > kLimit)
        ms = kLimit;
    if (ms < -kLimit)
        ms = -kLimit;
    // To the nearest millisecond, halves to even (llrint rounds as the
    // rounding mode says, which the program leaves at its default; it is
    // one instruction where nearbyint saves and restores the FPU state).
    const int64_t whole = std::llrint(ms);
    s.day = whole / kMSecsPerDay;
    s.msec = (whole < 0 ? -whole : whole) % kMSecsPerDay;
    return s;
}

struct Parts {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

Parts decode(TDateTime value)
{
    Split s = split(value);
    Parts p;
    int64_t year;
    // The day count moves from day 0 to 1 January 1970, the origin civilFromDays counts from.
    civilFromDays(s.day + kDay0FromUnixEpoch, year, p.month, p.day);
    // Days before year 1 decode to a year, month and day of 0, though their time of day is still
    // given.
    if (year < 1) {
        p.month = p.day = 0;
        year = 0;
    }
    p.year = static_cast<int>(year);
    p.hour = static_cast<int>(s.msec / 3600000);
    p.minute = static_cast<int>(s.msec / 60000 % 60);
    p.second = static_cast<int>(s.msec / 1000 % 60);
    p.msec = static_cast<int>(s.msec % 1000);
    return p;
}

// ---------------------------------------------------------------------------
// Formatting

bool startsWithNoCase(std::string_view text, size_t pos, std::string_view word)
{
    // word must be in upper case, and only ASCII letters of the text are folded. Callers keep pos
    // within the text's size, so the unsigned subtraction cannot wrap.
    if (text.size() - pos < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = text[pos + i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i])
            return false;
    }
    return true;
}

// Whether the rest of a pattern asks for a 12-hour clock.
bool uses12HourClock(std::string_view pattern, size_t pos)
{
    // Quoted text is skipped, so a quoted "AM/PM" does not switch the clock, and an unclosed quote
    // ends the search with false. Only the part after the hour run counts, so in "AM/PM h" the
    // hour stays on the 24-hour clock.
    while (pos < pattern.size()) {
        char c = pattern[pos];
        if (c == '\'' || c == '"') {
            size_t close = pattern.find(c, pos + 1);
            if (close == std::string_view::npos)
                return false;
            pos = close + 1;
            continue;
        }
        if (startsWithNoCase(pattern, pos, "AM/PM") || startsWithNoCase(pattern, pos, "A/P")
            || startsWithNoCase(pattern, pos, "AMPM"))
            return true;
        ++pos;
    }
    return false;
}

void appendNumber(std::string& out, int value, int digits)
{
    // digits is a minimum, and longer numbers are written in full: 123 with 2 digits stays "123".
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits)
        out.append(digits - text.size(), '0');
    out += text;
}

void appendPattern(std::string& out, std::string_view pattern, const Parts& p, int depth);

// A run of count equal letters that stands for a part of the date or time
// (token: the letter in upper case, M after H already turned into N);
// false, with nothing written, for a letter that stands for none. A run
// that stands for one of the settings' formats writes it, up to two
// formats deep.
bool appendField(std::string& out, char token, int count, std::string_view pattern, size_t runEnd, const Parts& p,
                 int depth)
{
    const FormatSettings& settings = formatSettings();
    switch (token) {
    case 'Y':
        // One or two y's give the last two digits of the year; three or more give at least four
        // digits.
        if (count <= 2)
            appendNumber(out, p.year % 100, 2);
        else
            appendNumber(out, p.year, 4);
        return true;
    case 'M':
        appendNumber(out, p.month, count >= 2 ? 2 : 1);
        return true;
    case 'D':
        // Five or more d's write the whole short date format, while three and four d's write the
        // day number like "dd".
        if (count >= 5) {
            // The depth limit stops a settings format that names itself or another format from
            // recursing without end; at depth 2 such runs write nothing.
            if (depth < 2)
                appendPattern(out, settings.shortDateFormat, p, depth + 1);
        } else {
            appendNumber(out, p.day, count >= 2 ? 2 : 1);
        }
        return true;
    case 'H': {
        int hour = p.hour;
        // With a 12-hour mark later in the pattern, hours 0 and 12 both show as 12, and 13 to 23
        // show as 1 to 11.
        if (uses12HourClock(pattern, runEnd)) {
            hour %= 12;
            if (hour == 0)
                hour = 12;
        }
        appendNumber(out, hour, count >= 2 ? 2 : 1);
        return true;
    }
    case 'N':
        appendNumber(out, p.minute, count >= 2 ? 2 : 1);
        return true;
    case 'S':
        appendNumber(out, p.second, count >= 2 ? 2 : 1);
        return true;
    case 'Z':
        // z writes the milliseconds with at least count digits, up to three: for 5 ms, "z" gives
        // "5" and "zzz" gives "005".
        appendNumber(out, p.msec, count >= 3 ? 3 : count);
        return true;
    case 'T':
        if (depth < 2)
            appendPattern(out, count == 1 ? settings.shortTimeFormat : settings.longTimeFormat, p, depth + 1);
        return true;
    case 'C':
        if (depth < 2) {
            appendPattern(out, settings.shortDateFormat, p, depth + 1);
            // The time is left out at midnight, and milliseconds alone do not bring it back.
            if (p.hour != 0 || p.minute != 0 || p.second != 0) {
                out += ' ';
                appendPattern(out, settings.longTimeFormat, p, depth + 1);
            }
        }
        return true;
    default:
        return false;
    }
}

// What stands at pattern[i] when it is no part of the date or time: a
// morning/afternoon mark, a separator of the settings, a quoted text or a
// character written as it is. Returns the position after it.
size_t appendOther(std::string& out, std::string_view pattern, size_t i, char token, const Parts& p)
{
    const FormatSettings& settings = formatSettings();
    const char starter = pattern[i];
    switch (token) {
    case 'A':
        if (startsWithNoCase(pattern, i, "AM/PM")) {
            // The mark copies the pattern's own letters, so "am/pm" at 14:00 writes "pm" in the
            // pattern's case; AMPM always writes upper case.
            out.append(pattern.substr(p.hour >= 12 ? i + 3 : i, 2));
            return i + 5;
        }
        if (startsWithNoCase(pattern, i, "A/P")) {
            out += pattern[p.hour >= 12 ? i + 2 : i];
            return i + 3;
        }
        if (startsWithNoCase(pattern, i, "AMPM")) {
            out += p.hour >= 12 ? "PM" : "AM";
            return i + 4;
        }
        // An A that starts no mark is written as it stands.
        out += starter;
        return i + 1;
    case '/':
        // '/' and ':' in a pattern always stand for the settings' separators; to be written
        // literally they must be quoted.
        out += settings.dateSeparator;
        return i + 1;
    case ':':
        out += settings.timeSeparator;
        return i + 1;
    case '\'':
    case '"': {
        size_t close = pattern.find(starter, i + 1);
        // An unclosed quote writes the rest of the pattern literally.
        if (close == std::string_view::npos) {
            out.append(pattern.substr(i + 1));
            return pattern.size();
        }
        out.append(pattern.substr(i + 1, close - i - 1));
        return close + 1;
    }
    default:
        out += starter;
        return i + 1;
    }
}

void appendPattern(std::string& out, std::string_view pattern, const Parts& p, int depth)
{
    // lastToken is the latest letter seen. An m run after an h run with only non-letters between,
    // as in "hh:mm", means minutes; any letter between, as in "h d m", makes it the month again.
    char lastToken = ' ';
    size_t i = 0;
    while (i < pattern.size()) {
        const char starter = pattern[i];
        char token = starter;
        if (token >= 'a' && token <= 'z')
            token = static_cast<char>(token - 'a' + 'A');
        if (token >= 'A' && token <= 'Z') {
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        size_t runEnd = i;
        // A run is made of the very same character, so "Mm" is two runs of one.
        while (runEnd < pattern.size() && pattern[runEnd] == starter)
            ++runEnd;
        const int count = static_cast<int>(runEnd - i);
        // A field run is consumed whole. Otherwise appendOther consumes one character or mark, and
        // the rest of an unknown run comes round again.
        if (appendField(out, token, count, pattern, runEnd, p, depth))
            i = runEnd;
        else
            i = appendOther(out, pattern, i, token, p);
    }
}

// ---------------------------------------------------------------------------
// Parsing

class Scanner {
public:
    // Reads a string_view it does not own, from m_pos onward. Each reading method first skips
    // blanks, and they stay skipped even when the read fails.
    explicit Scanner(std::string_view text) : m_text(text) {}

    size_t position() const { return m_pos; }
    void setPosition(size_t pos) { m_pos = pos; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    void blanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }

    // One to four digits after optional blanks. A longer run of digits is
    // no part of a date or time and fails.
    bool number(int& value, int& digits)
    {
        blanks();
        size_t start = m_pos;
        int n = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            // A fifth digit fails with the position left after the first four, so "12345" is never
            // a date or time number.
            if (m_pos - start == 4)
                return false;
            n = n * 10 + (m_text[m_pos] - '0');
            ++m_pos;
        }
        digits = static_cast<int>(m_pos - start);
        if (digits == 0)
            return false;
        value = n;
        return true;
    }

    bool character(char c)
    {
        blanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool word(std::string_view w)
    {
        blanks();
        if (startsWithNoCase(m_text, m_pos, w)) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// The order of a short date pattern, by its first day, month or year
// letter; the parser reads numbers in this order and fullDateToStr writes
// them in it.
DateOrder dateOrder(std::string_view shortDateFormat)
{
    for (char c : shortDateFormat) {
        switch (c) {
        case 'd': case 'D': return DateOrder::DMY;
        case 'm': case 'M': return DateOrder::MDY;
        case 'y': case 'Y': return DateOrder::YMD;
        default: break;
        }
    }
    // A pattern with no d, m or y at all counts as DMY.
    return DateOrder::DMY;
}

// Digits of the first day (or month) field of a pattern: 1 or 2.
int fieldDigits(std::string_view pattern, char upper)
{
    // Returns 2 when the first matching letter is doubled, 1 when it stands alone and 2 when the
    // pattern has no such letter.
    const char lower = static_cast<char>(upper - 'A' + 'a');
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] == upper || pattern[i] == lower)
            return i + 1 < pattern.size() && (pattern[i + 1] == upper || pattern[i + 1] == lower) ? 2 : 1;
    return 2;
}

int currentYear()
{
    int year, month, day;
    decodeDate(today(), year, month, day);
    return year;
}

bool scanDate(Scanner& s, TDateTime& date, DateOrder order)
{
    const FormatSettings& settings = formatSettings();
    int n1, n2, n3, l1, l2, l3;
    // At least two numbers joined by the settings' date separator are needed, and blanks may stand
    // around each of them.
    if (!(s.number(n1, l1) && s.character(settings.dateSeparator) && s.number(n2, l2)))
        return false;
    int year, month, day;
    if (s.character(settings.dateSeparator)) {
        if (!s.number(n3, l3))
            return false;
        int yearDigits;
        switch (order) {
        case DateOrder::MDY: year = n3; yearDigits = l3; month = n1; day = n2; break;
        case DateOrder::YMD: year = n1; yearDigits = l1; month = n2; day = n3; break;
        default: year = n3; yearDigits = l3; month = n2; day = n1; break;
        }
        // A year of one or two digits goes into the hundred years that start 50 years before the
        // current one. With a base of 1974, "30" becomes 2030 and "80" becomes 1980. Years of
        // three or four digits are taken as written.
        if (yearDigits <= 2) {
            const int centuryBase = currentYear() - 50;
            year += centuryBase / 100 * 100;
            if (year < centuryBase)
                year += 100;
        }
    } else {
        // With only two numbers the current year is used, and MDY and YMD both read the month
        // first.
        year = currentYear();
        if (order == DateOrder::DMY) {
            day = n1;
            month = n2;
        } else {
            month = n1;
            day = n2;
        }
    }
    // One trailing separator is allowed and skipped, so "1/2/2000/" reads like "1/2/2000" when '/'
    // is the separator.
    s.character(settings.dateSeparator);
    s.blanks();
    // Range checks and day-of-month checks, such as 31 April, are left to tryEncodeDate.
    return tryEncodeDate(year, month, day, date);
}

bool scanTime(Scanner& s, TDateTime& time)
{
    const FormatSettings& settings = formatSettings();
    int baseHour = -1;
    // The mark may stand before the hour or after the last number.
    if (s.word("AM"))
        baseHour = 0;
    else if (s.word("PM"))
        baseHour = 12;
    int hour, digits;
    if (!s.number(hour, digits))
        return false;
    int minute = 0, second = 0, msec = 0;
    if (s.character(settings.timeSeparator)) {
        if (!s.number(minute, digits))
            return false;
        if (s.character(settings.timeSeparator)) {
            if (!s.number(second, digits))
                return false;
            // The digits after the decimal separator are taken as a whole number of milliseconds,
            // so ",5" is 5 ms; values up to 999 pass the range check.
            if (s.character(settings.decimalSeparator) && !s.number(msec, digits))
                return false;
        }
    }
    if (baseHour < 0) {
        s.blanks();
        if (s.word("AM"))
            baseHour = 0;
        else if (s.word("PM"))
            baseHour = 12;
    }
    if (baseHour >= 0) {
        // With a mark the hour must be 1 to 12, and 12 counts as 0. So 12 AM is 0, 12 PM is 12 and
        // 1 PM is 13.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    s.blanks();
    return tryEncodeTime(hour, minute, second, msec, time);
}

} // namespace

// ---------------------------------------------------------------------------

bool tryEncodeDate(int year, int month, int day, TDateTime& out)
{
    // Only years 1 to 9999 pass. daysInMonth applies the Gregorian leap rule, so 29 February 1900
    // fails.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    // Subtracting the negative offset turns days from 1 January 1970 into days from day 0; 1
    // January 1970 itself becomes 25569.
    out = static_cast<TDateTime>(daysFromCivil(year, month, day) - kDay0FromUnixEpoch);
    return true;
}

TDateTime encodeDate(int year, int month, int day)
{
    TDateTime value;
    if (!tryEncodeDate(year, month, day, value))
        throw ConvertError("Недопустимая дата.", "Invalid argument to date encode");
    return value;
}

bool tryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // The sum is at most 86399999 ms, well within int, and the division is done in double, so
    // 12:00 gives exactly 0.5.
    out = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMSecsPerDay;
    return true;
}

TDateTime encodeTime(int hour, int minute, int second, int msec)
{
    TDateTime value;
    if (!tryEncodeTime(hour, minute, second, msec, value))
        throw ConvertError("Недопустимое время.", "Invalid argument to time encode");
    return value;
}

TDateTime composeDateTime(TDateTime date, TDateTime time)
{
    // Before day 0 the time is subtracted, the form split decodes back: date -1 with 6:00 (0.25)
    // gives -1.25.
    return date < 0 ? date - time : date + time;
}

void decodeDate(TDateTime value, int& year, int& month, int& day)
{
    Parts p = decode(value);
    year = p.year;
    month = p.month;
    day = p.day;
}

void decodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    Parts p = decode(value);
    hour = p.hour;
    minute = p.minute;
    second = p.second;
    msec = p.msec;
}

std::string formatDateTime(std::string_view pattern, TDateTime value)
{
    std::string out;
    const Parts parts = decode(value);
    // An empty pattern writes as "c", the short date plus the long time unless it is midnight.
    appendPattern(out, pattern.empty() ? std::string_view("c") : pattern, parts, 0);
    return out;
}

std::string dateToStr(TDateTime value)
{
    return formatDateTime(formatSettings().shortDateFormat, value);
}

std::string timeToStr(TDateTime value)
{
    return formatDateTime(formatSettings().longTimeFormat, value);
}

std::string dateTimeToStr(TDateTime value)
{
    return formatDateTime("c", value);
}

std::string dateTimeText(TDateTime value)
{
    // Values below 1, negative ones included, are written as a time alone, and whole values as a
    // date alone.
    if (value < 1.0)
        return timeToStr(value);
    if (value == std::trunc(value))
        return dateToStr(value);
    return dateTimeToStr(value);
}

DateOrder dateOrder()
{
    return dateOrder(formatSettings().shortDateFormat);
}

std::string fullDateToStr(TDateTime value)
{
    const FormatSettings& settings = formatSettings();
    const std::string_view format = settings.shortDateFormat;
    // The day and month keep the one or two digits of the short date pattern, the order follows
    // dateOrder and the year always gets four digits. The "/" is written as the settings'
    // separator.
    const std::string day = fieldDigits(format, 'D') == 2 ? "dd" : "d";
    const std::string month = fieldDigits(format, 'M') == 2 ? "mm" : "m";
    std::string pattern;
    switch (dateOrder(format)) {
    case DateOrder::MDY: pattern = month + "/" + day + "/yyyy"; break;
    case DateOrder::YMD: pattern = "yyyy/" + month + "/" + day; break;
    default: pattern = day + "/" + month + "/yyyy"; break;
    }
    return formatDateTime(pattern, value);
}

std::string dayMonthYearToStr(TDateTime value)
{
    return formatDateTime("dd/mm/yyyy", value);
}

bool tryReadBackFullDate(TDateTime value, TDateTime& day)
{
    // The reader takes a digit separator into a number and skips blanks
    // around one, so only another separator keeps the day, month and year
    // apart; the year is written with four digits, so no century is guessed.
    static const TDateTime first = encodeDate(1, 1, 1);
    static const TDateTime last = encodeDate(9999, 12, 31);
    // Any value that fails the shortcut is written and parsed back for real, which can fail.
    // Because fullDateToStr writes no time, a fraction does not survive that path.
    const char separator = formatSettings().dateSeparator;
    if (value == std::trunc(value) && value >= first && value <= last && separator != ' '
        && !(separator >= '0' && separator <= '9')) {
        day = value + 0.0; // -0 is written and read back as day 0
        return true;
    }
    return tryStrToDateTime(fullDateToStr(value), day);
}

std::string fullDateTimeText(TDateTime value)
{
    // Unlike dateTimeText, this writes negative values with their date.
    if (value >= 0.0 && value < 1.0)
        return timeToStr(value);
    if (value == std::trunc(value))
        return fullDateToStr(value);
    return fullDateToStr(value) + " " + timeToStr(value);
}

bool tryStrToDate(std::string_view text, TDateTime& value)
{
    return tryStrToDate(text, dateOrder(), value);
}

bool tryStrToDate(std::string_view text, DateOrder order, TDateTime& value)
{
    Scanner s(text);
    TDateTime date;
    // The whole text must be used up; scanDate has already skipped trailing blanks.
    if (!scanDate(s, date, order) || !s.atEnd())
        return false;
    value = date;
    return true;
}

bool tryStrToTime(std::string_view text, TDateTime& value)
{
    Scanner s(text);
    TDateTime time;
    if (!scanTime(s, time) || !s.atEnd())
        return false;
    value = time;
    return true;
}

bool tryStrToDateTime(std::string_view text, TDateTime& value)
{
    Scanner s(text);
    TDateTime date;
    // Reads a date with an optional time after it. If that fails, the whole text is read again
    // from the start as a time alone, giving a value within day 0.
    if (scanDate(s, date, dateOrder())) {
        TDateTime time = 0;
        if (s.atEnd() || (scanTime(s, time) && s.atEnd())) {
            value = composeDateTime(date, time);
            return true;
        }
    }
    return tryStrToTime(text, value);
}

// Each strTo function throws a ConvertError that quotes the text whenever its try form fails.
TDateTime strToDate(std::string_view text)
{
    TDateTime value;
    if (!tryStrToDate(text, value))
        throw ConvertError("«" + std::string(text) + "» не является датой.", "'" + std::string(text) + "' is not a valid date");
    return value;
}

TDateTime strToTime(std::string_view text)
{
    TDateTime value;
    if (!tryStrToTime(text, value))
        throw ConvertError("«" + std::string(text) + "» не является временем.", "'" + std::string(text) + "' is not a valid time");
    return value;
}

TDateTime strToDateTime(std::string_view text)
{
    TDateTime value;
    if (!tryStrToDateTime(text, value))
        throw ConvertError("«" + std::string(text) + "» не является датой и временем.", "'" + std::string(text) + "' is not a valid date and time");
    return value;
}

} // namespace plat
