#include "finder/SearchCriteria.h"

#include "finder/SearchPage.h"

constinit SearchCriteria searchCriteria;
constinit TimeValue defaultsTime = 0;

namespace
{

SearchCriteria DefaultCriteria(TimeValue now)
{
    return SearchCriteria{
        .nameEnabled = 1,
        .patterns = "*.*",
        .dateEnabled = 0,
        .dateYear = TimeYear(now),
        .dateMonth = TimeMonth(now),
        .dateDay = TimeDay(now),
        .dateOp = '=',
        .timeEnabled = 0,
        .timeHour = TimeHour(now),
        .timeMinute = TimeMinute(now),
        .timeOp = '=',
        .attrEnabled = 0,
        .attrReadOnly = 1,
        .attrSystem = 0,
        .attrHidden = 0,
        .attrArchive = 2,
        .attrEA = 2,
        .sizeEnabled = 0,
        .sizeValue = 4096,
        .sizeOp = '=',
        .includeSubdirs = 1,
        .startPath = "C:\\",
    };
}

} // namespace

void SetSearchDefaults()
{
    defaultsTime = TimeNow();
    searchCriteria = DefaultCriteria(defaultsTime);
    selectAllNext = 1;
}
