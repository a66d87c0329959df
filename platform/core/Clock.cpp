/*
 * Supplies the process-wide current time: the system clock read in local time, or a function a
 * test installs with setClock, with a mutex guarding the installed function.
 */
#include "platform/core/Clock.h"

#include <cmath>
#include <ctime>
#include <mutex>

namespace plat {

namespace {

std::mutex& clockMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<TDateTime()>& clockOverride()
{
    static std::function<TDateTime()> clock;
    return clock;
}

TDateTime systemNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    TDateTime date = encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second reads as the last second of its minute.
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    TDateTime time = encodeTime(local.tm_hour, local.tm_min, second, static_cast<int>(ts.tv_nsec / 1000000));
    return composeDateTime(date, time);
}

} // namespace

TDateTime now()
{
    std::function<TDateTime()> clock;
    {
        std::lock_guard<std::mutex> lock(clockMutex());
        clock = clockOverride();
    }
    // The function is copied under the lock and called outside it, so a clock that itself calls
    // now or setClock does not deadlock.
    return clock ? clock() : systemNow();
}

TDateTime today()
{
    // Truncation drops the time fraction: for example, 45000.75 becomes 45000.
    return std::trunc(now());
}

void setClock(std::function<TDateTime()> clock)
{
    std::lock_guard<std::mutex> lock(clockMutex());
    clockOverride() = std::move(clock);
}

} // namespace plat
