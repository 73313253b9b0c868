// The date work the search engine does per candidate file: its date and its time composed as two
// values, and the calendar fields read back from a value.
#include "foundation/Time.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstddef>

namespace
{

struct FileStamp
{
    SHORT year, month, day, hour, minute;
};

// Varied so that no result can be folded away.
constexpr std::array<FileStamp, 8> stamps{{
    {1994, 3, 17, 9, 5},
    {1999, 12, 31, 23, 59},
    {2000, 2, 29, 12, 0},
    {2007, 7, 4, 0, 30},
    {2012, 10, 1, 17, 45},
    {2019, 5, 22, 6, 15},
    {2023, 1, 9, 21, 10},
    {2025, 11, 30, 14, 40},
}};

void BM_ComposeFileDateAndTime(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state)
    {
        const FileStamp& s = stamps[i++ % stamps.size()];
        benchmark::DoNotOptimize(TimeCompose(s.year, s.month, s.day, 0, 0, 0, 0));
        benchmark::DoNotOptimize(TimeCompose(0, 0, 0, s.hour, s.minute, 0, 0));
    }
}
BENCHMARK(BM_ComposeFileDateAndTime);

void BM_ReadYearMonthDay(benchmark::State& state)
{
    std::array<TimeValue, stamps.size()> values{};
    for (std::size_t k = 0; k < stamps.size(); ++k)
    {
        const FileStamp& s = stamps[k];
        values[k] = TimeCompose(s.year, s.month, s.day, s.hour, s.minute, 0, 0);
    }
    std::size_t i = 0;
    for (auto _ : state)
    {
        const TimeValue t = values[i++ % values.size()];
        benchmark::DoNotOptimize(TimeYear(t));
        benchmark::DoNotOptimize(TimeMonth(t));
        benchmark::DoNotOptimize(TimeDay(t));
    }
}
BENCHMARK(BM_ReadYearMonthDay);

} // namespace
