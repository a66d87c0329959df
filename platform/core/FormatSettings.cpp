#include "platform/core/FormatSettings.h"

#include <QLocale>
#include <algorithm>
#include <vector>

namespace plat {

FormatSettings& formatSettings()
{
    static FormatSettings settings;
    return settings;
}

void useRussianFormatSettings()
{
    formatSettings() = FormatSettings{};
}

namespace {

// One run of equal letters of a Qt pattern, or the text between two runs
// with its quoted parts left out.
struct PatternRun {
    QChar letter;      // 0 for the text between letters
    qsizetype count = 0;
    QString between;
};

std::vector<PatternRun> patternRuns(const QString& qt)
{
    std::vector<PatternRun> runs;
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = qt.indexOf(QLatin1Char('\''), i + 1);
            i = close < 0 ? qt.size() : close + 1;
            continue;
        }
        if (c.isLetter() && c.unicode() < 128) {
            qsizetype end = i;
            while (end < qt.size() && qt[end] == c)
                ++end;
            runs.push_back({c, end - i, {}});
            i = end;
            continue;
        }
        if (runs.empty() || runs.back().letter != QChar())
            runs.push_back({});
        runs.back().between += c;
        ++i;
    }
    return runs;
}

// The first ASCII mark of a text between two fields ("." of ". "); 0 when
// the fields are parted by blanks or by marks of other scripts alone.
char separatorIn(const QString& between)
{
    for (QChar c : between)
        if (c.unicode() < 128 && c.unicode() > ' ' && !c.isLetterOrNumber())
            return static_cast<char>(c.unicode());
    return 0;
}

// A numeric date the way a Windows machine of the region writes it: the
// day, month and year of Qt's pattern in their order, month names as
// numbers, the year with four digits, one separator between the fields.
bool windowsShortDate(const QString& qt, FormatSettings& s)
{
    std::string pattern;
    char separator = 0;
    int fields = 0;
    bool afterField = false;
    for (const PatternRun& run : patternRuns(qt)) {
        if (run.letter == QChar()) {
            if (afterField && separator == 0)
                separator = separatorIn(run.between);
            continue;
        }
        std::string field;
        if (run.letter == QLatin1Char('d') && run.count <= 2)
            field = std::string(size_t(run.count), 'd');
        else if (run.letter == QLatin1Char('M'))
            field = run.count == 1 ? "M" : "MM";
        else if (run.letter == QLatin1Char('y'))
            field = "yyyy";
        if (field.empty())
            continue;
        if (fields > 0)
            pattern += '\x01';
        pattern += field;
        ++fields;
        afterField = true;
    }
    if (fields != 3 || separator == 0)
        return false;
    for (char& c : pattern)
        if (c == '\x01')
            c = separator;
    s.shortDateFormat = pattern;
    s.dateSeparator = separator;
    return true;
}

// Hours, minutes and (for the long format) seconds of Qt's pattern as a
// Windows time format: the hour as the region writes it, two-digit minutes
// and seconds, ":" for the region's time separator, and "AM/PM" after the
// time when the region uses a 12-hour clock. Zones and words are left out.
bool windowsTime(const QString& qt, bool seconds, std::string& pattern, char& separator)
{
    std::string hour;
    bool twelveHour = false;
    separator = 0;
    for (const PatternRun& run : patternRuns(qt)) {
        if (run.letter == QChar()) {
            if (!hour.empty() && separator == 0)
                separator = separatorIn(run.between);
        } else if (hour.empty() && (run.letter == QLatin1Char('H') || run.letter == QLatin1Char('h'))) {
            hour = std::string(size_t(std::min<qsizetype>(run.count, 2)), char(run.letter.unicode()));
        } else if (run.letter == QLatin1Char('A') || run.letter == QLatin1Char('a')) {
            twelveHour = true;
        }
    }
    if (hour.empty())
        return false;
    if (separator == 0)
        separator = ':';
    if (twelveHour)
        for (char& c : hour)
            c = 'h';
    pattern = hour + ":mm" + (seconds ? ":ss" : "") + (twelveHour ? " AM/PM" : "");
    return true;
}

} // namespace

FormatSettings formatSettingsFor(const QLocale& locale)
{
    FormatSettings s;
    if (locale.language() == QLocale::C)
        return s;
    const QString dec = locale.decimalPoint();
    if (dec.size() == 1 && dec[0].unicode() < 128)
        s.decimalSeparator = static_cast<char>(dec[0].unicode());
    windowsShortDate(locale.dateFormat(QLocale::ShortFormat), s);
    std::string pattern;
    char separator;
    if (windowsTime(locale.timeFormat(QLocale::LongFormat), true, pattern, separator)) {
        s.longTimeFormat = pattern;
        s.timeSeparator = separator;
        if (windowsTime(locale.timeFormat(QLocale::ShortFormat), false, pattern, separator))
            s.shortTimeFormat = pattern;
    }
    return s;
}

void loadFormatSettingsFromLocale()
{
    formatSettings() = formatSettingsFor(QLocale::system());
}

} // namespace plat
