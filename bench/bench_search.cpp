// The search engine's platform calls on a generated tree, against GNU find with
// the same predicates in the same run, interleaved.
//
// Per directory the walk does what the engine does: a scan of the pattern for
// normal files, one for hidden and system files, one of "*" for the
// subdirectories it descends into; per candidate the write date, write time,
// size and attributes and the EA-size query, then the tests. Nothing is put
// into a window, so the figures are the platform's alone.
//
// The tree: bench/SearchTree.h (TANDREL_SEARCH_TREE chooses where it lives;
// TANDREL_SEARCH_FILES and TANDREL_SEARCH_DIRECTORIES its size). It is mapped
// as drive T: through a drive file in a temporary configuration directory.
#include "bench/FindRun.h"
#include "bench/SearchTree.h"
#include "dos/Config.h"
#include "dos/Namespace.h"
#include "foundation/DirScan.h"
#include "foundation/FileInfo.h"
#include "foundation/Time.h"
#include "platform/dos.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

// The criteria of one search, as the engine reads them.
struct Criteria
{
    bool dateEnabled = false;
    SHORT dateYear = 0;
    SHORT dateMonth = 0;
    SHORT dateDay = 0;
    char dateOp = '=';
    bool sizeEnabled = false;
    LONG sizeValue = 0;
    char sizeOp = '=';
    bool includeSubdirs = true;
};

enum Call
{
    CallScan, // DirScanOpen, DirScanNext, DirScanClose
    CallDate,
    CallTime,
    CallSize,
    CallAttributes,
    CallEaSize,
    CallCount
};

constexpr std::array<const char*, CallCount> kCallNames{"scan", "date", "time",
                                                        "size", "attr", "ea"};

struct Walk
{
    const Criteria* criteria = nullptr;
    TimeValue criterionDate = 0;
    bool clocked = false; // each call timed on its own
    long directories = 0;
    long candidates = 0;
    long matches = 0;
    std::array<double, CallCount> seconds{};
};

class CallTimer
{
public:
    CallTimer(Walk& walk, Call call) : walk_(walk), call_(call)
    {
        if (walk_.clocked)
        {
            start_ = Clock::now();
        }
    }
    ~CallTimer()
    {
        if (walk_.clocked)
        {
            walk_.seconds[call_] += std::chrono::duration<double>(Clock::now() - start_).count();
        }
    }
    CallTimer(const CallTimer&) = delete;
    CallTimer& operator=(const CallTimer&) = delete;

private:
    Walk& walk_;
    Call call_;
    Clock::time_point start_{};
};

bool Compares(char op, double value, double criterion)
{
    switch (op)
    {
    case '=':
        return value == criterion;
    case '<':
        return value < criterion;
    case '>':
        return value > criterion;
    default:
        return true;
    }
}

bool SizeCompares(char op, LONGLONG size, LONGLONG value)
{
    switch (op)
    {
    case '=':
        return size == value;
    case '<':
        return size <= value;
    case '>':
        return size >= value;
    default:
        return true;
    }
}

// 0 when the file was tested, -1 when one of its facts could not be read.
int TestCandidate(Walk& walk, const String& fullPath)
{
    ++walk.candidates;
    SHORT year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    LONGLONG size = 0;
    FileAttributes attributes = 0;
    {
        CallTimer timer(walk, CallDate);
        if (FileWriteDate(fullPath, year, month, day) != FileOk)
        {
            return -1;
        }
    }
    {
        CallTimer timer(walk, CallTime);
        if (FileWriteTime(fullPath, hour, minute, second) != FileOk)
        {
            return -1;
        }
    }
    {
        CallTimer timer(walk, CallSize);
        if (FileSize(fullPath, size) != FileOk)
        {
            return -1;
        }
    }
    {
        CallTimer timer(walk, CallAttributes);
        if (FileGetAttributes(fullPath, attributes) != FileOk)
        {
            return -1;
        }
    }
    FILESTATUS4 eaStatus{};
    {
        CallTimer timer(walk, CallEaSize);
        DosQueryPathInfo(fullPath.Text(), FIL_QUERYEASIZE, &eaStatus, sizeof eaStatus);
    }
    bool match = true;
    const Criteria& criteria = *walk.criteria;
    if (criteria.dateEnabled &&
        !Compares(criteria.dateOp, TimeCompose(year, month, day, 0, 0, 0, 0), walk.criterionDate))
    {
        match = false;
    }
    if (criteria.sizeEnabled && !SizeCompares(criteria.sizeOp, size, criteria.sizeValue))
    {
        match = false;
    }
    walk.matches += match ? 1 : 0;
    benchmark::DoNotOptimize(attributes);
    benchmark::DoNotOptimize(eaStatus);
    return 0;
}

String NextName(Walk& walk, DirScan* scan)
{
    CallTimer timer(walk, CallScan);
    return DirScanNext(scan);
}

String OpenScan(Walk& walk, const String& spec, FileAttributes mask, DirScan*& scan)
{
    CallTimer timer(walk, CallScan);
    return DirScanOpen(spec, mask, scan);
}

void CloseScan(Walk& walk, DirScan* scan)
{
    CallTimer timer(walk, CallScan);
    DirScanClose(scan);
}

int SearchFiles(Walk& walk, const String& directory, const String& pattern, FileAttributes mask)
{
    DirScan* scan = nullptr;
    for (String name = OpenScan(walk, directory + pattern, mask, scan); name.Length() > 0;
         name = NextName(walk, scan))
    {
        if (TestCandidate(walk, directory + name) != 0)
        {
            CloseScan(walk, scan);
            return -1;
        }
    }
    CloseScan(walk, scan);
    return 0;
}

int SearchDirectory(Walk& walk, const String& directory, const String& pattern)
{
    ++walk.directories;
    if (SearchFiles(walk, directory, pattern, 0) != 0 ||
        SearchFiles(walk, directory, pattern, AttrSystem | AttrHidden) != 0)
    {
        return -1;
    }
    if (!walk.criteria->includeSubdirs)
    {
        return 0;
    }
    DirScan* scan = nullptr;
    for (String name = OpenScan(walk, directory + "*", AttrDirectory, scan); name.Length() > 0;
         name = NextName(walk, scan))
    {
        if (std::string_view(name.Text()) == "." || std::string_view(name.Text()) == "..")
        {
            continue;
        }
        const int outcome = SearchDirectory(walk, directory + name + "\\", pattern);
        if (outcome != 0)
        {
            CloseScan(walk, scan);
            return outcome;
        }
    }
    CloseScan(walk, scan);
    return 0;
}

// ---- the tree and its drive --------------------------------------------------

int EnvironmentNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

const std::string* configToRemove = nullptr;

struct Setting
{
    std::string tree;
    SearchTreeFacts facts;
    std::string configHome;
};

const Setting& TheSetting()
{
    static const Setting setting = []
    {
        Setting made;
        SearchTreeShape shape;
        shape.files = EnvironmentNumber("TANDREL_SEARCH_FILES", shape.files);
        shape.directories = EnvironmentNumber("TANDREL_SEARCH_DIRECTORIES", shape.directories);
        const auto started = Clock::now();
        made.tree = EnsureSearchTree(shape, &made.facts);
        if (made.tree.empty())
        {
            std::fprintf(stderr, "bench_search: the tree could not be made\n");
            std::exit(1);
        }
        std::fprintf(stderr, "bench_search: tree %s (%d files, %d directories) in %.1f s\n",
                     made.tree.c_str(), made.facts.files, made.facts.directories,
                     std::chrono::duration<double>(Clock::now() - started).count());
        // Directories changed within the last seconds are not cached: let them settle.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        std::string config = (std::filesystem::temp_directory_path() / "tandrel-bench-XXXXXX");
        if (mkdtemp(config.data()) == nullptr)
        {
            std::exit(1);
        }
        made.configHome = config;
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::filesystem::create_directories(ConfigDirectory());
        std::ofstream(ConfigDirectory() + "/drives") << "T: " << made.tree << "\n";
        dosfs::ReloadDrives();
        // Removed at exit, after the setting itself is gone: a copy that is never freed.
        configToRemove = new std::string(config);
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all(*configToRemove, ignored);
            });
        return made;
    }();
    return setting;
}

// ---- find --------------------------------------------------------------------

struct Case
{
    const char* pattern;
    Criteria criteria;
    std::vector<std::string> findPredicates; // after the root and the pruning of dot-directories
};

// The engine never enters a hidden directory: find is told the same.
std::vector<std::string> FindArguments(const Case& search)
{
    std::vector<std::string> arguments{TheSetting().tree, "-name", ".*", "-type", "d",
                                       "-prune",          "-o"};
    arguments.insert(arguments.end(), search.findPredicates.begin(), search.findPredicates.end());
    arguments.emplace_back("-print");
    return arguments;
}

Walk RunWalk(const Case& search, bool clocked)
{
    Walk walk;
    walk.criteria = &search.criteria;
    walk.clocked = clocked;
    const Criteria& criteria = search.criteria;
    walk.criterionDate =
        TimeCompose(criteria.dateYear, criteria.dateMonth, criteria.dateDay, 0, 0, 0, 0);
    if (SearchDirectory(walk, "T:\\", search.pattern) != 0)
    {
        std::fprintf(stderr, "bench_search: the walk stopped on an error\n");
    }
    return walk;
}

// Each iteration runs find, then the walk. The time reported is the walk's;
// the counters give find's median, the ratio of the medians and, from one
// more walk with every call clocked, each call's microseconds per candidate.
void RunAgainstFind(benchmark::State& state, const Case& search)
{
    const std::vector<std::string> arguments = FindArguments(search);
    RunFind(arguments); // warm both
    Walk walk = RunWalk(search, false);
    std::vector<double> findSeconds;
    std::vector<double> walkSeconds;
    for (auto _ : state)
    {
        findSeconds.push_back(RunFind(arguments));
        const auto started = Clock::now();
        walk = RunWalk(search, false);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        walkSeconds.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    ReportAgainstFind(state, findSeconds, walkSeconds, "walk");
    state.counters["candidates"] = static_cast<double>(walk.candidates);
    state.counters["matches"] = static_cast<double>(walk.matches);
    state.counters["find_matches"] = static_cast<double>(CountFind(arguments));
    state.counters["dirs"] = static_cast<double>(walk.directories);
    const Walk clocked = RunWalk(search, true);
    const double perCandidate = clocked.candidates > 0 ? 1e6 / clocked.candidates : 0;
    state.counters["us_scan_per_dir"] =
        clocked.directories > 0 ? clocked.seconds[CallScan] * 1e6 / clocked.directories : 0;
    for (int call = 0; call < CallCount; ++call)
    {
        state.counters[std::string("us_") + kCallNames[call]] =
            clocked.seconds[call] * perCandidate;
    }
}

// *.TXT written after 2020-06-30, of at least 8 KiB.
void BM_SelectiveSearch(benchmark::State& state)
{
    Case search{
        "*.TXT",
        {},
        {"-type", "f", "-iname", "*.txt", "-newermt", "2020-07-01 00:00:00", "-size", "+8191c"}};
    search.criteria.dateEnabled = true;
    search.criteria.dateYear = 2020;
    search.criteria.dateMonth = 6;
    search.criteria.dateDay = 30;
    search.criteria.dateOp = '>';
    search.criteria.sizeEnabled = true;
    search.criteria.sizeValue = 8192;
    search.criteria.sizeOp = '>';
    TheSetting();
    RunAgainstFind(state, search);
}

// *.*: every file a candidate and a match.
void BM_BroadSearch(benchmark::State& state)
{
    const Case search{"*.*", {}, {"-type", "f"}};
    TheSetting();
    RunAgainstFind(state, search);
}

BENCHMARK(BM_SelectiveSearch)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BroadSearch)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
