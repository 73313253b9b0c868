/*
 * Runs the find command as the yardstick for benchmarks. Timing spawns it directly and waits for
 * its exit, while counting lets a shell pipe its output into wc. The two series of times then meet
 * as medians in the benchmark's counters.
 */
#include "bench/FindRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

double RunFind(const std::vector<std::string>& arguments)
{
    // The pointers borrow the caller's strings, which outlive the spawn. No shell is involved, so
    // a pattern such as *.* reaches find unexpanded.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("find"));
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so creating the process counts as part of find's time.
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "find", &actions, nullptr, argv.data(), environ) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

long CountFind(const std::vector<std::string>& arguments)
{
    std::string command = "find";
    for (const std::string& argument : arguments)
    {
        // The quotes keep the shell from expanding a pattern such as *.* itself.
        command += " '" + argument + "'";
    }
    command += " | wc -l";
    long count = -1;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        if (std::fscanf(pipe, "%ld", &count) != 1)
        {
            count = -1;
        }
        pclose(pipe);
    }
    return count;
}

namespace
{

// Takes a copy because sorting reorders it. An even count gives the upper middle value: of four,
// the third.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

void ReportAgainstFind(benchmark::State& state, const std::vector<double>& findSeconds,
                       const std::vector<double>& oursSeconds, const std::string& ours)
{
    const double findMedian = Median(findSeconds);
    const double oursMedian = Median(oursSeconds);
    state.counters["find_ms"] = findMedian * 1e3;
    state.counters[ours + "_ms"] = oursMedian * 1e3;
    state.counters["ratio"] = findMedian > 0 ? oursMedian / findMedian : 0;
}
