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

} // namespace

void loadFormatSettingsFromLocale()
{
    QLocale locale = QLocale::system();
    FormatSettings s;
    QString dec = locale.decimalPoint();
    if (dec.size() == 1 && dec[0].unicode() < 128)
        s.decimalSeparator = static_cast<char>(dec[0].unicode());
    QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    s.dateSeparator = firstSeparator(shortDate, s.dateSeparator);
    s.shortDateFormat = shortDate.toStdString();
    QString longTime = locale.timeFormat(QLocale::LongFormat);
    // Qt's long time format may carry a zone ("t"); keep hours to seconds.
    longTime = longTime.remove(QLatin1Char('t')).trimmed();
    s.timeSeparator = firstSeparator(longTime, s.timeSeparator);
    s.longTimeFormat = longTime.toStdString();
    s.shortTimeFormat = locale.timeFormat(QLocale::ShortFormat).remove(QLatin1Char('t')).trimmed().toStdString();
    formatSettings() = s;
}

} // namespace plat
