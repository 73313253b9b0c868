#include "platform/dos.h"

#include <ctime>
#include <gtest/gtest.h>

namespace
{

std::tm LocalNow()
{
    std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

bool SameMoment(const DATETIME& dt, const std::tm& local)
{
    return dt.year == local.tm_year + 1900 && dt.month == local.tm_mon + 1 &&
           dt.day == local.tm_mday && dt.hours == local.tm_hour && dt.minutes == local.tm_min &&
           dt.weekday == local.tm_wday && dt.timezone == -local.tm_gmtoff / 60;
}

TEST(DosGetDateTime, RejectsANullPointer)
{
    EXPECT_EQ(DosGetDateTime(nullptr), ERROR_INVALID_PARAMETER);
}

TEST(DosGetDateTime, GivesTheLocalDateAndTime)
{
    std::tm before = LocalNow();
    DATETIME now{};
    ASSERT_EQ(DosGetDateTime(&now), NO_ERROR);
    std::tm after = LocalNow();

    // The minute may turn between the readings.
    EXPECT_TRUE(SameMoment(now, before) || SameMoment(now, after));
    EXPECT_LT(now.hundredths, 100);
    EXPECT_LE(now.seconds, 60);
}

} // namespace
