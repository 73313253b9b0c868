#include "finder/SearchCriteria.h"

#include "finder/SearchPage.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Copied while the program starts, before any test can have set the defaults.
const SearchCriteria criteriaAtStart = searchCriteria;
const TimeValue defaultsTimeAtStart = defaultsTime;
const SHORT selectAllNextAtStart = selectAllNext;

void ExpectDateAndTimeOf(TimeValue moment, const SearchCriteria& criteria)
{
    EXPECT_EQ(criteria.dateYear, TimeYear(moment));
    EXPECT_EQ(criteria.dateMonth, TimeMonth(moment));
    EXPECT_EQ(criteria.dateDay, TimeDay(moment));
    EXPECT_EQ(criteria.timeHour, TimeHour(moment));
    EXPECT_EQ(criteria.timeMinute, TimeMinute(moment));
}

TEST(SearchCriteria, StartAllZeroWithBlankComparisons)
{
    const SearchCriteria& c = criteriaAtStart;
    EXPECT_EQ(c.patterns.Text(), nullptr);
    EXPECT_EQ(c.startPath.Text(), nullptr);
    EXPECT_EQ(c.dateOp, ' ');
    EXPECT_EQ(c.timeOp, ' ');
    EXPECT_EQ(c.sizeOp, ' ');
    const SHORT shorts[] = {c.nameEnabled, c.dateEnabled,  c.dateYear,    c.dateMonth,
                            c.dateDay,     c.timeEnabled,  c.timeHour,    c.timeMinute,
                            c.attrEnabled, c.attrReadOnly, c.attrSystem,  c.attrHidden,
                            c.attrArchive, c.attrEA,       c.sizeEnabled, c.includeSubdirs};
    for (SHORT field : shorts)
    {
        EXPECT_EQ(field, 0);
    }
    EXPECT_EQ(c.sizeValue, 0);
    EXPECT_EQ(defaultsTimeAtStart, 0.0);
    EXPECT_EQ(selectAllNextAtStart, 1);
}

TEST(SearchCriteria, DefaultsLookForEveryNameFromCWithTheNameTestOnly)
{
    SetSearchDefaults();
    const SearchCriteria& c = searchCriteria;

    EXPECT_STREQ(c.patterns.Text(), "*.*");
    EXPECT_STREQ(c.startPath.Text(), "C:\\");
    EXPECT_EQ(c.nameEnabled, 1);
    EXPECT_EQ(c.dateEnabled, 0);
    EXPECT_EQ(c.timeEnabled, 0);
    EXPECT_EQ(c.attrEnabled, 0);
    EXPECT_EQ(c.sizeEnabled, 0);
    EXPECT_EQ(c.attrReadOnly, 1); // must be present
    EXPECT_EQ(c.attrSystem, 0);   // must be absent
    EXPECT_EQ(c.attrHidden, 0);
    EXPECT_EQ(c.attrArchive, 2); // either
    EXPECT_EQ(c.attrEA, 2);
    EXPECT_EQ(c.sizeValue, 4096);
    EXPECT_EQ(c.dateOp, '=');
    EXPECT_EQ(c.timeOp, '=');
    EXPECT_EQ(c.sizeOp, '=');
    EXPECT_EQ(c.includeSubdirs, 1);
}

TEST(SearchCriteria, DefaultDateAndTimeAreThoseOfTheCall)
{
    const TimeValue before = TimeNow();
    SetSearchDefaults();
    const TimeValue after = TimeNow();

    EXPECT_LE(before, defaultsTime);
    EXPECT_LE(defaultsTime, after);
    ExpectDateAndTimeOf(defaultsTime, searchCriteria);
}

TEST(SearchCriteria, DefaultsAgainTakeANewMomentAndResetEveryChange)
{
    SetSearchDefaults();
    const TimeValue first = defaultsTime;
    searchCriteria.patterns = "*.c|*.h";
    searchCriteria.dateEnabled = 1;
    searchCriteria.dateYear = 1995;
    searchCriteria.timeHour = 25;
    searchCriteria.sizeOp = '>';
    searchCriteria.attrReadOnly = 2;
    searchCriteria.includeSubdirs = 0;
    searchCriteria.startPath = "D:\\WORK";
    selectAllNext = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    SetSearchDefaults();

    EXPECT_GT(defaultsTime, first);
    ExpectDateAndTimeOf(defaultsTime, searchCriteria);
    EXPECT_STREQ(searchCriteria.patterns.Text(), "*.*");
    EXPECT_EQ(searchCriteria.dateEnabled, 0);
    EXPECT_EQ(searchCriteria.sizeOp, '=');
    EXPECT_EQ(searchCriteria.attrReadOnly, 1);
    EXPECT_EQ(searchCriteria.includeSubdirs, 1);
    EXPECT_STREQ(searchCriteria.startPath.Text(), "C:\\");
    EXPECT_EQ(selectAllNext, 1);
}

} // namespace
