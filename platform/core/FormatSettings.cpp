#include "platform/core/FormatSettings.h"

#include <QLocale>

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

// Qt's pattern letters that matter here (d, M, y, H, h, m, s) read the same
// in the class library's notation, so only the separators are picked out.
char firstSeparator(const QString& pattern, char fallback)
{
    for (QChar c : pattern)
        if (!c.isLetter() && c.unicode() < 128 && c != QLatin1Char(' ') && c != QLatin1Char('\''))
            return static_cast<char>(c.unicode());
    return fallback;
}

// A Qt time pattern in the class library's notation: the zone ("t") is
// left out and Qt's AM/PM marker ("AP", "ap", "A", "a") becomes "AM/PM" or
// "am/pm", which also turns h into the 12-hour clock. Quoted text stays.
std::string timePattern(const QString& qt)
{
    QString out;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        QChar c = qt[i];
        if (c == QLatin1Char('\'')) {
            qsizetype close = qt.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                close = qt.size() - 1;
            out += qt.mid(i, close - i + 1);
            i = close;
        } else if (c == QLatin1Char('t')) {
            continue;
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            out += c == QLatin1Char('A') ? QStringLiteral("AM/PM") : QStringLiteral("am/pm");
            if (i + 1 < qt.size() && (qt[i + 1] == QLatin1Char('P') || qt[i + 1] == QLatin1Char('p')))
                ++i;
        } else {
            out += c;
        }
    }
    return out.simplified().toStdString();
}

} // namespace

FormatSettings formatSettingsFor(const QLocale& locale)
{
    FormatSettings s;
    QString dec = locale.decimalPoint();
    if (dec.size() == 1 && dec[0].unicode() < 128)
        s.decimalSeparator = static_cast<char>(dec[0].unicode());
    QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    s.dateSeparator = firstSeparator(shortDate, s.dateSeparator);
    s.shortDateFormat = shortDate.toStdString();
    QString longTime = locale.timeFormat(QLocale::LongFormat);
    s.timeSeparator = firstSeparator(longTime, s.timeSeparator);
    s.longTimeFormat = timePattern(longTime);
    s.shortTimeFormat = timePattern(locale.timeFormat(QLocale::ShortFormat));
    return s;
}

void loadFormatSettingsFromLocale()
{
    formatSettings() = formatSettingsFor(QLocale::system());
}

} // namespace plat
