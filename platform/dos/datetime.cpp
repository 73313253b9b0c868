// DosGetDateTime on the system clock, in the local time zone.
#include "platform/dos.h"

#include <ctime>

namespace
{

constexpr long NanosecondsPerHundredth = 10'000'000;

DATETIME ToDateTime(const std::tm& local, long nanoseconds)
{
    DATETIME result{};
    result.hours = static_cast<UCHAR>(local.tm_hour);
    result.minutes = static_cast<UCHAR>(local.tm_min);
    result.seconds = static_cast<UCHAR>(local.tm_sec);
    result.hundredths = static_cast<UCHAR>(nanoseconds / NanosecondsPerHundredth);
    result.day = static_cast<UCHAR>(local.tm_mday);
    result.month = static_cast<UCHAR>(local.tm_mon + 1);
    result.year = static_cast<USHORT>(local.tm_year + 1900);
    result.timezone = static_cast<SHORT>(-local.tm_gmtoff / 60);
    result.weekday = static_cast<UCHAR>(local.tm_wday);
    return result;
}

} // namespace

APIRET DosGetDateTime(DATETIME* pdt)
{
    if (pdt == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    timespec now{};
    std::tm local{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &local) == nullptr)
    {
        return ERROR_INVALID_DATA; // the clock could not be read or lies outside the calendar
    }
    *pdt = ToDateTime(local, now.tv_nsec);
    return NO_ERROR;
}
