#include "foundation/Time.h"

#include "platform/dos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{

using Integer = std::int64_t; // wide enough that no field or day number overflows

constexpr Integer JdnOfDayZero = 2415385;
constexpr Integer LastJulianJdn = 2361221;   // 2 September 1752
constexpr Integer LastJulianDate = 17520902; // the same day as yyyymmdd
constexpr double HalfMillisecond = 1.0 / 172800000;
constexpr double FarthestDay = 1e15; // far beyond any calendar, well inside Integer

constexpr char DateSeparatorText[] = "/";
constexpr char TimeSeparatorText[] = ":";

struct CalendarDate
{
    Integer year;
    Integer month;
    Integer day;
};

bool IsJulianDate(Integer year, Integer month, Integer day)
{
    return 10000 * year + 100 * month + day <= LastJulianDate;
}

Integer JulianJdn(Integer y, Integer m, Integer d)
{
    return 367 * y - (7 * (y + 5001 + (m - 9) / 7)) / 4 + (275 * m) / 9 + d + 1729777;
}

Integer GregorianJdn(Integer y, Integer m, Integer d)
{
    const Integer a = (m - 14) / 12;
    return (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 -
           (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075;
}

double DayNumber(Integer year, Integer month, Integer day)
{
    const bool julian = IsJulianDate(year, month, day);
    if (year < 0)
    {
        ++year; // 1 BC is astronomical year 0
    }
    const Integer jdn = julian ? JulianJdn(year, month, day) : GregorianJdn(year, month, day);
    return static_cast<double>(jdn - JdnOfDayZero);
}

double TimeOfDay(double hour, double minute, double second, double millisecond)
{
    return (hour + (minute + (second + millisecond / 1000) / 60) / 60) / 24;
}

CalendarDate DateFromDayNumber(Integer jdn)
{
    const bool julian = jdn <= LastJulianJdn;
    const Integer c = julian ? 146100 : 146097;
    Integer l = jdn + (julian ? 68607 : 68569);
    const Integer n = (4 * l) / c;
    l = l - (c * n + 3) / 4;
    const Integer i = (4000 * (l + 1)) / 1461001;
    l = l - (1461 * i) / 4 + 31;
    const Integer j = (80 * l) / 2447;
    const Integer day = l - (2447 * j) / 80;
    l = j / 11;
    const Integer month = j + 2 - 12 * l;
    Integer year = 100 * (n - 49) + i + l;
    if (year <= 0)
    {
        --year; // astronomical year 0 is 1 BC
    }
    return {year, month, day};
}

CalendarDate DateOf(TimeValue t)
{
    if (!std::isfinite(t))
    {
        return {0, 0, 0};
    }
    const double day = std::clamp(std::floor(t + HalfMillisecond), -FarthestDay, FarthestDay);
    return DateFromDayNumber(static_cast<Integer>(day) + JdnOfDayZero);
}

// Whole units of the given size that have passed in the day, wrapped at wrap.
SHORT PartOfDay(TimeValue t, double unitsPerDay, double wrap)
{
    if (!std::isfinite(t))
    {
        return 0;
    }
    const double fraction = t - std::floor(t) + HalfMillisecond;
    return static_cast<SHORT>(std::trunc(std::fmod(fraction * unitsPerDay, wrap)));
}

char* CopyString(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[size];
    if (copy != nullptr)
    {
        std::memcpy(copy, text, size);
    }
    return copy;
}

String SeparatorString(const char* separator)
{
    char* copy = CopyString(separator);
    if (copy == nullptr)
    {
        std::fprintf(stderr, "TMFMT:OutOfMemory:%s\n", "CopyString");
        return String();
    }
    String result(copy);
    delete[] copy;
    return result;
}

} // namespace

TimeValue TimeNow()
{
    DATETIME now{};
    DosGetDateTime(&now);
    return TimeCompose(static_cast<SHORT>(now.year), now.month, now.day, now.hours, now.minutes,
                       now.seconds, static_cast<SHORT>(now.hundredths * 10));
}

TimeValue TimeCompose(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second,
                      SHORT millisecond)
{
    return DayNumber(year, month, day) + TimeOfDay(hour, minute, second, millisecond);
}

SHORT TimeYear(TimeValue t)
{
    return static_cast<SHORT>(DateOf(t).year);
}

SHORT TimeMonth(TimeValue t)
{
    return static_cast<SHORT>(DateOf(t).month);
}

SHORT TimeDay(TimeValue t)
{
    return static_cast<SHORT>(DateOf(t).day);
}

SHORT TimeHour(TimeValue t)
{
    return PartOfDay(t, 24, 24);
}

SHORT TimeMinute(TimeValue t)
{
    return PartOfDay(t, 1440, 60);
}

String DateSeparator()
{
    return SeparatorString(DateSeparatorText);
}

String TimeSeparator()
{
    return SeparatorString(TimeSeparatorText);
}
