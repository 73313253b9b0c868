// GNU find run as the benchmarks compare with it.
#pragma once

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

// find with the arguments and its output to /dev/null: the seconds it took,
// -1 when it could not run or failed.
double RunFind(const std::vector<std::string>& arguments);
// How many names find prints, outside the timed runs; -1 when it failed.
long CountFind(const std::vector<std::string>& arguments);

// The medians of the interleaved runs as the benchmark's counters: find_ms,
// <ours>_ms and ours over find as ratio.
void ReportAgainstFind(benchmark::State& state, const std::vector<double>& findSeconds,
                       const std::vector<double>& oursSeconds, const std::string& ours);
