// GNU find run as the benchmarks compare with it.
#pragma once

#include <string>
#include <vector>

// find with the arguments and its output to /dev/null: the seconds it took,
// -1 when it could not run or failed.
double RunFind(const std::vector<std::string>& arguments);
// How many names find prints, outside the timed runs; -1 when it failed.
long CountFind(const std::vector<std::string>& arguments);
