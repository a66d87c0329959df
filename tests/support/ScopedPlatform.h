#pragma once
// Scoped replacements of the process-wide format settings and clock, so a
// test can run under other regional settings or on a fixed day and leave
// the process as it found it.
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

namespace testsupport {

class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(plat::FormatSettings settings) : m_saved(plat::formatSettings())
    {
        plat::formatSettings() = std::move(settings);
    }
    ~ScopedFormatSettings() { plat::formatSettings() = m_saved; }
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    plat::FormatSettings m_saved;
};

// Settings of a second kind: point as decimal separator, slash as date
// separator, month before day, a 12-hour clock.
inline plat::FormatSettings englishFormatSettings()
{
    plat::FormatSettings s;
    s.decimalSeparator = '.';
    s.dateSeparator = '/';
    s.timeSeparator = ':';
    s.shortDateFormat = "M/d/yyyy";
    s.longTimeFormat = "h:mm:ss AM/PM";
    s.shortTimeFormat = "h:mm AM/PM";
    return s;
}

// "Now" fixed at a value for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(plat::TDateTime now)
    {
        plat::setClock([now] { return now; });
    }
    ~ScopedClock() { plat::setClock({}); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace testsupport
