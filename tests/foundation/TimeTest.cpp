#include "foundation/Time.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>

void FailNextAllocation(); // StringTest.cpp

namespace
{

struct Date
{
    int year;
    int month;
    int day;
    bool operator==(const Date&) const = default;
};

std::string Shown(const Date& d)
{
    std::ostringstream out;
    out << d.year << '-' << d.month << '-' << d.day;
    return out.str();
}

void PrintTo(const Date& d, std::ostream* out)
{
    *out << Shown(d);
}

Date DateOf(TimeValue t)
{
    return {TimeYear(t), TimeMonth(t), TimeDay(t)};
}

TimeValue DayOf(const Date& d)
{
    return TimeCompose(static_cast<SHORT>(d.year), static_cast<SHORT>(d.month),
                       static_cast<SHORT>(d.day), 0, 0, 0, 0);
}

// The calendar written out plainly, to check the day-number arithmetic against.
constexpr Date LastJulianDay{1752, 9, 2};
constexpr Date FirstGregorianDay{1752, 9, 14};

bool IsLeapYear(int year)
{
    const int astronomical = year < 0 ? year + 1 : year;
    const bool julianRule = astronomical % 4 == 0;
    if (year <= 1752)
    {
        return julianRule;
    }
    return julianRule && (astronomical % 100 != 0 || astronomical % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

Date NextDay(const Date& d)
{
    if (d == LastJulianDay)
    {
        return FirstGregorianDay;
    }
    if (d.day < DaysInMonth(d.year, d.month))
    {
        return {d.year, d.month, d.day + 1};
    }
    if (d.month < 12)
    {
        return {d.year, d.month + 1, 1};
    }
    return {d.year == -1 ? 1 : d.year + 1, 1, 1};
}

TEST(TimeCompose, KnownDays)
{
    struct Case
    {
        SHORT year, month, day, hour, minute, second, millisecond;
        TimeValue expected;
    };
    const Case cases[] = {
        {1901, 1, 1, 0, 0, 0, 0, 1.0},
        {1900, 12, 31, 0, 0, 0, 0, 0.0},
        {1995, 4, 10, 12, 0, 0, 0, 34433.5},
        {1995, 4, 10, 6, 0, 0, 0, 34433.25},
        {1980, 1, 1, 0, 0, 0, 0, 28855.0},
        {1752, 9, 14, 0, 0, 0, 0, -54163.0},
        {1752, 9, 2, 0, 0, 0, 0, -54164.0},
        {-4713, 1, 1, 0, 0, 0, 0, -2415385.0}, // Julian Day Number 0
        {2000, 2, 29, 18, 0, 0, 0, 36219.75},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Shown({c.year, c.month, c.day}));
        EXPECT_EQ(TimeCompose(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond),
                  c.expected);
    }
}

TEST(TimeCompose, DaysBetweenDates)
{
    struct Case
    {
        Date earlier;
        Date later;
        double days;
    };
    const Case cases[] = {
        {{2000, 2, 29}, {2000, 2, 29}, 0}, {{2000, 2, 29}, {2000, 3, 1}, 1},
        {{1900, 2, 28}, {1900, 3, 1}, 1},  {{1700, 2, 28}, {1700, 3, 1}, 2}, // Julian leap year
        {{1752, 9, 2}, {1752, 9, 14}, 1},  {{-1, 12, 31}, {1, 1, 1}, 1},
        {{1999, 12, 31}, {2000, 1, 1}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Shown(c.earlier) + " to " + Shown(c.later));
        EXPECT_EQ(DayOf(c.later) - DayOf(c.earlier), c.days);
    }
}

// Every day from Julian Day Number 0 to the end of 2399, against a plain calendar: each reads back
// as the day after the one before, and its date composes back to its number.
TEST(TimeCalendar, EveryDayReadsBackAndComposesToItsNumber)
{
    Date expected{-4713, 1, 1};
    const auto first = static_cast<std::int64_t>(DayOf(expected));
    const auto last = static_cast<std::int64_t>(DayOf({2399, 12, 31}));
    ASSERT_EQ(first, -2415385);
    int failures = 0;
    for (std::int64_t day = first; day <= last && failures < 10; ++day)
    {
        const auto t = static_cast<TimeValue>(day);
        const Date read = DateOf(t + 0.5);
        const TimeValue composed = DayOf(expected);
        if (read != expected || composed != t)
        {
            ADD_FAILURE() << "day " << day << ": expected " << Shown(expected) << ", read "
                          << Shown(read) << ", composed to " << composed;
            ++failures;
        }
        expected = NextDay(expected);
    }
}

TEST(TimeCalendar, TheDaysDroppedIn1752ReadBackAsJulianDates)
{
    for (int day = 3; day <= 13; ++day)
    {
        SCOPED_TRACE(day);
        const Date julian = day <= 11 ? Date{1752, 8, day + 20} : Date{1752, 9, day - 11};
        EXPECT_EQ(DateOf(DayOf({1752, 9, day})), julian);
    }
}

TEST(TimeCalendar, YearZeroCountsAsOneBC)
{
    const TimeValue yearZero = TimeCompose(0, 6, 15, 0, 0, 0, 0);
    EXPECT_EQ(yearZero, TimeCompose(-1, 6, 15, 0, 0, 0, 0));
    EXPECT_EQ(TimeYear(yearZero), -1);
}

TEST(TimeOfDay, EveryMinuteReadsBack)
{
    struct Case
    {
        const char* what;
        SHORT year, month, day;
    };
    const Case days[] = {
        {"a recent day", 2024, 6, 15},
        {"day 0", 1900, 12, 31},
        {"a day before day 0", 1066, 10, 14},
        {"the day part of a time alone", 0, 0, 0},
    };
    for (const Case& c : days)
    {
        for (SHORT hour = 0; hour < 24; ++hour)
        {
            for (SHORT minute = 0; minute < 60; ++minute)
            {
                SCOPED_TRACE(std::string(c.what) + " " + std::to_string(hour) + ":" +
                             std::to_string(minute));
                const TimeValue early = TimeCompose(c.year, c.month, c.day, hour, minute, 0, 0);
                const TimeValue late = TimeCompose(c.year, c.month, c.day, hour, minute, 59, 999);
                EXPECT_EQ(TimeHour(early), hour);
                EXPECT_EQ(TimeMinute(early), minute);
                EXPECT_EQ(TimeHour(late), hour);
                EXPECT_EQ(TimeMinute(late), minute);
            }
        }
    }
}

TEST(TimeOfDay, HalfAMillisecondBeforeMidnightIsAlreadyTheNextDay)
{
    const double millisecond = 1.0 / 86400000;
    const TimeValue day1 = TimeCompose(2024, 6, 15, 0, 0, 0, 0);
    struct Case
    {
        const char* what;
        TimeValue t;
        Date date;
        SHORT hour, minute;
    };
    const Case cases[] = {
        {"0.9999999999", 0.9999999999, {1901, 1, 1}, 0, 0},
        {"0.4 ms before midnight", day1 + 1 - 0.4 * millisecond, {2024, 6, 16}, 0, 0},
        {"0.6 ms before midnight", day1 + 1 - 0.6 * millisecond, {2024, 6, 15}, 23, 59},
        {"23:59:59.999", TimeCompose(2024, 6, 15, 23, 59, 59, 999), {2024, 6, 15}, 23, 59},
        {"midnight", day1 + 1, {2024, 6, 16}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DateOf(c.t), c.date);
        EXPECT_EQ(TimeHour(c.t), c.hour);
        EXPECT_EQ(TimeMinute(c.t), c.minute);
    }
}

TEST(TimeOfDay, TimesComposedWithoutADateCompareByTheTimeAlone)
{
    const TimeValue lateEvening = TimeCompose(0, 0, 0, 23, 59, 0, 0);
    const TimeValue earlyMorning = TimeCompose(0, 0, 0, 0, 1, 0, 0);
    const TimeValue dayPart = TimeCompose(0, 0, 0, 0, 0, 0, 0);

    EXPECT_GT(lateEvening, earlyMorning);
    EXPECT_EQ(std::floor(lateEvening), dayPart);
    EXPECT_EQ(std::floor(earlyMorning), dayPart);
    // The large day part leaves the fraction good to well under a millisecond.
    const double precision = 1e-9;
    EXPECT_NEAR(lateEvening - dayPart, (23 + 59 / 60.0) / 24, precision);
    EXPECT_NEAR(earlyMorning - dayPart, 1 / 1440.0, precision);
}

TEST(TimeCompose, AnyFieldsGiveAFiniteValue)
{
    constexpr SHORT low = std::numeric_limits<SHORT>::min();
    constexpr SHORT high = std::numeric_limits<SHORT>::max();
    const SHORT extremes[] = {low, -1, 0, 1, high};
    for (SHORT year : extremes)
    {
        for (SHORT other : extremes)
        {
            SCOPED_TRACE(std::to_string(year) + " / " + std::to_string(other));
            const TimeValue t = TimeCompose(year, other, other, other, other, other, other);
            EXPECT_TRUE(std::isfinite(t));
            (void)DateOf(t);
            (void)TimeHour(t);
            (void)TimeMinute(t);
        }
    }
}

TEST(TimeFields, ValuesThatAreNotFiniteReadAsZero)
{
    const TimeValue cases[] = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    for (TimeValue t : cases)
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(DateOf(t), (Date{0, 0, 0}));
        EXPECT_EQ(TimeHour(t), 0);
        EXPECT_EQ(TimeMinute(t), 0);
    }
}

TEST(TimeFields, HugeValuesAreReadWithoutOverflow)
{
    // Only that they are read at all: the fields of such days do not fit 16 bits.
    for (TimeValue t : {1e300, -1e300, 1e18, -1e18, 9.2e18})
    {
        SCOPED_TRACE(t);
        (void)DateOf(t);
        EXPECT_EQ(TimeHour(t), 0);
        EXPECT_EQ(TimeMinute(t), 0);
    }
}

TEST(TimeSeparators, AreSlashAndColon)
{
    EXPECT_STREQ(DateSeparator().Text(), "/");
    EXPECT_STREQ(TimeSeparator().Text(), ":");
}

TEST(TimeSeparators, OutOfMemoryIsReportedAndGivesNoText)
{
    for (String (*separator)() : {DateSeparator, TimeSeparator})
    {
        testing::internal::CaptureStderr();
        FailNextAllocation();
        const String result = separator();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "TMFMT:OutOfMemory:CopyString\n");
        EXPECT_EQ(result.Text(), nullptr);
    }
}

TimeValue LocalTimeValue(std::time_t seconds, int extraSeconds)
{
    std::tm local{};
    localtime_r(&seconds, &local);
    return TimeCompose(static_cast<SHORT>(local.tm_year + 1900),
                       static_cast<SHORT>(local.tm_mon + 1), static_cast<SHORT>(local.tm_mday),
                       static_cast<SHORT>(local.tm_hour), static_cast<SHORT>(local.tm_min),
                       static_cast<SHORT>(local.tm_sec + extraSeconds), 0);
}

TEST(TimeNow, LiesBetweenTwoReadingsOfTheSystemClock)
{
    const std::time_t before = std::time(nullptr);
    const TimeValue now = TimeNow();
    const std::time_t after = std::time(nullptr);

    EXPECT_LE(LocalTimeValue(before, 0), now);
    EXPECT_LT(now, LocalTimeValue(after, 1));
}

} // namespace
