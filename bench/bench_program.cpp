// The whole program searching the generated tree, against GNU find with the
// same predicates in the same run, interleaved.
//
// The program runs through RunApplication on a thread of its own on the
// headless driver, with the tree mapped as T:. The start path and the
// criteria are set on the Search page as a user would, Go! is clicked, and a
// search's time runs from the click to the moment the page has handled the
// search thread's end (WM_GUITHREADENDED).
//
// BM_InputWhileBroadSearch moves the pointer over the Search page at
// intervals while a broad search runs and times each move from the input to
// the end of the paint it asks for; and it weighs each result row: the heap
// after the broad search less the heap after a search that found nothing,
// per row, less the bytes of the row's texts.
//
// The tree: bench/SearchTree.h (TANDREL_SEARCH_TREE, TANDREL_SEARCH_FILES,
// TANDREL_SEARCH_DIRECTORIES as for bench_search).
#include "bench/FindRun.h"
#include "bench/SearchTree.h"
#include "dos/Config.h"
#include "dos/Namespace.h"
#include "finder/MainWindow.h"
#include "finder/ResultsPage.h"
#include "finder/SearchEngine.h"
#include "finder/SearchPage.h"
#include "finder/Settings.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiContainer.h"
#include "platform/controls.h"
#include "platform/prf.h"
#include "platform/win.h"
#include "shell/Startup.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <mutex>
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

constexpr USHORT kDateBox = 3005;
constexpr USHORT kDateOp = 3006;
constexpr USHORT kDateFirst = 3007;
constexpr USHORT kDateSecond = 3009;
constexpr USHORT kDateYear = 3011;
constexpr USHORT kSizeBox = 3017;
constexpr USHORT kSizeOp = 3018;
constexpr USHORT kSizeValue = 3019;
constexpr USHORT kPatterns = 3004;
constexpr USHORT kPathList = 3028;
constexpr USHORT kPathEntry = 3029;
constexpr USHORT kGo = 3034;
constexpr USHORT kStop = 3035;

int EnvironmentNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// ---- the program -------------------------------------------------------------

std::atomic<long long> endedAt{0}; // steady clock ticks when WM_GUITHREADENDED was handled
PFNWP pageProc = nullptr;

// The pointer probe: a move over the page marks the page for painting; the
// paint that follows ends the probe.
std::atomic<bool> probing{false};
std::atomic<bool> probeMoved{false};
std::atomic<long long> probePaintedAt{0};

long long Now()
{
    return Clock::now().time_since_epoch().count();
}

MRESULT WatchPage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_MOUSEMOVE && probing.load())
    {
        const MRESULT answer = pageProc(hwnd, msg, mp1, mp2);
        RECTL corner{0, 0, 2, 2};
        WinInvalidateRect(hwnd, &corner, FALSE);
        probeMoved = true;
        return answer;
    }
    const MRESULT answer = pageProc(hwnd, msg, mp1, mp2);
    if (msg == WM_PAINT && probeMoved.load())
    {
        probeMoved = false;
        probing = false;
        probePaintedAt = Now();
    }
    if (msg == WM_GUITHREADENDED)
    {
        endedAt = Now();
    }
    return answer;
}

// The window that hears of the search thread's end, when it is not the page.
PFNWP clientProc = nullptr;

MRESULT WatchClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const MRESULT answer = clientProc(hwnd, msg, mp1, mp2);
    if (msg == WM_GUITHREADENDED)
    {
        endedAt = Now();
    }
    return answer;
}

struct Program
{
    std::string tree;
    std::string configHome;
    std::thread thread;
    HWND frame = 0;
    std::mutex mutex;
    std::condition_variable seen;
    HWND firstModal = 0;
    WindowDesc cnr;
};

HWND OnPage(USHORT id)
{
    return WinWindowFromID(searchPage.hwnd, id);
}

std::string TextOf(HWND hwnd)
{
    char text[300] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

void ClickOn(HWND hwnd)
{
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    testkit::Click(hwnd, 4, rect.yTop - 6);
    testkit::WaitIdle();
}

void Retype(HWND field, const char* text)
{
    ClickOn(field);
    testkit::Key(VK_END);
    for (std::size_t left = TextOf(field).size(); left > 0; --left)
    {
        testkit::Key(VK_BACKSPACE);
    }
    testkit::Type(text);
    testkit::WaitIdle();
}

void SetCheckBox(USHORT id, bool on)
{
    const bool checked = SHORT1FROMMR(WinSendMsg(OnPage(id), BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
    if (checked != on)
    {
        ClickOn(OnPage(id));
    }
}

void Select(USHORT list, SHORT index)
{
    WinSendMsg(OnPage(list), LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
}

void SetSpin(USHORT id, LONG value)
{
    WinSendMsg(OnPage(id), SPBM_SETCURRENTVALUE, MPFROMLONG(value), MPVOID);
}

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_program: %s\n", what);
    std::exit(1);
}

Program& TheProgram()
{
    static Program* program = []
    {
        auto* made = new Program;
        SearchTreeShape shape;
        shape.files = EnvironmentNumber("TANDREL_SEARCH_FILES", shape.files);
        shape.directories = EnvironmentNumber("TANDREL_SEARCH_DIRECTORIES", shape.directories);
        SearchTreeFacts facts;
        made->tree = EnsureSearchTree(shape, &facts);
        if (made->tree.empty())
        {
            Fail("the tree could not be made");
        }
        std::fprintf(stderr, "bench_program: tree %s (%d files, %d directories)\n",
                     made->tree.c_str(), facts.files, facts.directories);
        std::string config = (std::filesystem::temp_directory_path() / "tandrel-bench-XXXXXX");
        if (mkdtemp(config.data()) == nullptr)
        {
            Fail("no configuration directory");
        }
        made->configHome = config;
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        std::filesystem::create_directories(ConfigDirectory());
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        std::ofstream(ConfigDirectory() + "/drives")
            << "T: " << made->tree << "\nU: " << self << "\n";
        dosfs::ReloadDrives();
        SHORT off = 0;
        PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "AllDrvsOnInit", &off, sizeof off);
        testkit::AnswerMessageBoxes(
            [](const testkit::MessageBoxShown& box)
            {
                std::fprintf(stderr, "bench_program: message box: %s\n", box.text.c_str());
                return MBID_YES;
            });
        testkit::AnswerModal(
            [made](HWND window, ULONG msgf)
            {
                std::lock_guard lock(made->mutex);
                if (msgf == MSGF_DIALOGBOX && made->firstModal == 0)
                {
                    made->firstModal = window;
                    made->seen.notify_all();
                }
            });
        made->thread = std::thread(
            []()
            {
                WinInitialize(0);
                char name[] = "tandrel";
                char* argv[] = {name, nullptr};
                const int code = RunApplication(1, argv);
                std::fprintf(stderr, "bench_program: the program ended (%d)\n", code);
            });
        {
            std::unique_lock lock(made->mutex);
            made->seen.wait_for(lock, std::chrono::seconds(30),
                                [made]() { return made->firstModal != 0; });
            made->frame = made->firstModal;
        }
        if (made->frame == 0)
        {
            Fail("the program did not start");
        }
        testkit::WaitIdle();
        GetControl(resultsPage, made->cnr, kResultsContainer, kContainerType);
        pageProc = WinSubclassWindow(searchPage.hwnd, WatchPage);
        if (searchPage.client != searchPage.hwnd && searchPage.client != 0)
        {
            clientProc = WinSubclassWindow(searchPage.client, WatchClient);
        }
        if (made->cnr.hwnd == 0 || pageProc == nullptr)
        {
            Fail("no results container or Search page");
        }
        // The start path: the whole drive, subfolders included.
        Retype(OnPage(kPathEntry), "t:\\");
        testkit::Key(VK_NEWLINE);
        testkit::WaitIdle();
        if (SHORT1FROMMR(WinSendMsg(OnPage(kPathList), LM_QUERYITEMCOUNT, 0, 0)) != 1)
        {
            Fail("the start path was not taken");
        }
        std::atexit(
            []
            {
                Program& running = *program;
                WinSubclassWindow(searchPage.hwnd, pageProc);
                if (clientProc != nullptr)
                {
                    WinSubclassWindow(searchPage.client, clientProc);
                }
                WinPostMsg(running.frame, WM_CLOSE, MPVOID, MPVOID);
                running.thread.join();
                testkit::ClearAnswers();
                std::error_code ignored;
                std::filesystem::remove_all(running.configHome, ignored);
            });
        return made;
    }();
    return *program;
}

struct Criteria
{
    const char* pattern = "*.*";
    bool dated = false; // written after 2020-06-30
    bool sized = false; // at least 8192 bytes
};

// Back to the Search page, as a click on its tab does; a search with results
// ends on the Results page.
void TurnToSearchPage()
{
    const HWND notebook = WinQueryWindow(searchPage.hwnd, QW_PARENT);
    WinSendMsg(notebook, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]), MPVOID);
    testkit::WaitIdle();
}

void SetCriteria(const Criteria& criteria)
{
    TurnToSearchPage();
    Retype(OnPage(kPatterns), criteria.pattern);
    SetCheckBox(kDateBox, criteria.dated);
    if (criteria.dated)
    {
        Select(kDateOp, 2); // '>'
        const bool monthFirst = Settings.DateStyle == 1;
        SetSpin(kDateYear, 2020);
        SetSpin(kDateFirst, monthFirst ? 6 : 30);
        SetSpin(kDateSecond, monthFirst ? 30 : 6);
    }
    SetCheckBox(kSizeBox, criteria.sized);
    if (criteria.sized)
    {
        Select(kSizeOp, 2); // '>'
        SetSpin(kSizeValue, 8192);
    }
    testkit::WaitIdle();
}

// Clicks Go! and waits for the end; the seconds from the click to the end
// handled. Between the two, `during` is called again and again.
template <typename During>
double Search(During during)
{
    TurnToSearchPage();
    endedAt = 0;
    const HWND go = OnPage(kGo);
    RECTL rect{};
    WinQueryWindowRect(go, &rect);
    testkit::MoveMouse(go, 4, rect.yTop - 6);
    testkit::WaitIdle();
    const long long started = Now();
    testkit::Click(go, 4, rect.yTop - 6);
    const auto giveUp = Clock::now() + std::chrono::minutes(10);
    while (endedAt.load() == 0)
    {
        during();
        if (Clock::now() > giveUp)
        {
            Fail("the search did not end");
        }
    }
    const double seconds =
        std::chrono::duration<double>(Clock::duration(endedAt - started)).count();
    testkit::WaitIdle(60000);
    if (!WinIsWindowEnabled(go) || WinIsWindowEnabled(OnPage(kStop)))
    {
        Fail("the page did not come back after the search");
    }
    return seconds;
}

double Search()
{
    return Search([]() { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
}

// ---- find --------------------------------------------------------------------

// The program never enters a hidden directory: find is told the same.
std::vector<std::string> FindArguments(const std::vector<std::string>& predicates)
{
    std::vector<std::string> arguments{TheProgram().tree, "-name", ".*", "-type", "d",
                                       "-prune",          "-o"};
    arguments.insert(arguments.end(), predicates.begin(), predicates.end());
    arguments.emplace_back("-print");
    return arguments;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
    {
        return 0;
    }
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void RunAgainstFind(benchmark::State& state, const Criteria& criteria,
                    const std::vector<std::string>& predicates)
{
    TheProgram();
    SetCriteria(criteria);
    const std::vector<std::string> arguments = FindArguments(predicates);
    RunFind(arguments); // warm both
    Search();
    std::vector<double> findSeconds;
    std::vector<double> programSeconds;
    for (auto _ : state)
    {
        findSeconds.push_back(RunFind(arguments));
        const double seconds = Search();
        programSeconds.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    ReportAgainstFind(state, findSeconds, programSeconds, "program");
    state.counters["rows"] = static_cast<double>(filesFound.load());
    state.counters["find_rows"] = static_cast<double>(CountFind(arguments));
}

// *.TXT written after 2020-06-30, of at least 8 KiB.
void BM_ProgramSelectiveSearch(benchmark::State& state)
{
    RunAgainstFind(
        state, {"*.TXT", true, true},
        {"-type", "f", "-iname", "*.txt", "-newermt", "2020-07-01 00:00:00", "-size", "+8191c"});
}

// *.*: every file a match.
void BM_ProgramBroadSearch(benchmark::State& state)
{
    RunAgainstFind(state, {"*.*", false, false}, {"-type", "f"});
}

std::size_t HeapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// The bytes of a row's texts, each with its terminating zero.
std::size_t TextBytes(const WindowDesc& cnr)
{
    const int textColumns[] = {0, 3, 4, 6}; // Name, Attributes, EA Size, Full Path
    std::size_t bytes = 0;
    for (PRECORDCORE record = CnrFirstRecord(cnr); record != nullptr;
         record = CnrNextRecord(cnr, record))
    {
        for (int column : textColumns)
        {
            bytes += CnrGetFieldString(cnr, record, resultColumns[column]).Length() + 1;
        }
    }
    return bytes;
}

void BM_InputWhileBroadSearch(benchmark::State& state)
{
    Program& program = TheProgram();
    const int intervalMs = EnvironmentNumber("TANDREL_PROBE_INTERVAL_MS", 20);
    std::vector<double> latencies;
    double rows = 0;
    double perRow = 0;
    double textPerRow = 0;
    for (auto _ : state)
    {
        SetCriteria({"*.NOTHING-AT-ALL", false, false});
        Search();
        const std::size_t emptyHeap = HeapInUse();
        SetCriteria({"*.*", false, false});
        RECTL page{};
        WinQueryWindowRect(searchPage.hwnd, &page);
        // A point of the page itself, clear of its controls.
        POINTL at{page.xRight - 3, 3};
        long long sentAt = 0;
        LONG wiggle = 0;
        auto nextProbe = Clock::now() + std::chrono::milliseconds(intervalMs);
        const double seconds = Search(
            [&]()
            {
                if (sentAt != 0 && probePaintedAt.load() != 0)
                {
                    latencies.push_back(
                        std::chrono::duration<double>(Clock::duration(probePaintedAt - sentAt))
                            .count());
                    sentAt = 0;
                }
                if (sentAt == 0 && Clock::now() >= nextProbe)
                {
                    probePaintedAt = 0;
                    probing = true;
                    sentAt = Now();
                    wiggle ^= 1;
                    testkit::MoveMouse(searchPage.hwnd, at.x - wiggle, at.y);
                    nextProbe = Clock::now() + std::chrono::milliseconds(intervalMs);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            });
        probing = false;
        if (sentAt != 0 && probePaintedAt.load() != 0)
        {
            latencies.push_back(
                std::chrono::duration<double>(Clock::duration(probePaintedAt - sentAt)).count());
        }
        state.SetIterationTime(seconds);
        const std::size_t fullHeap = HeapInUse();
        rows = static_cast<double>(filesFound.load());
        const double texts = static_cast<double>(TextBytes(program.cnr));
        const double growth = static_cast<double>(fullHeap) - static_cast<double>(emptyHeap);
        perRow = rows > 0 ? (growth - texts) / rows : 0;
        textPerRow = rows > 0 ? texts / rows : 0;
    }
    state.counters["rows"] = rows;
    state.counters["probes"] = static_cast<double>(latencies.size());
    state.counters["latency_p50_ms"] = Percentile(latencies, 0.5) * 1e3;
    state.counters["latency_p99_ms"] = Percentile(latencies, 0.99) * 1e3;
    state.counters["latency_max_ms"] = Percentile(latencies, 1.0) * 1e3;
    state.counters["row_bytes_beyond_texts"] = perRow;
    state.counters["row_text_bytes"] = textPerRow;
}

BENCHMARK(BM_ProgramSelectiveSearch)
    ->UseManualTime()
    ->Iterations(EnvironmentNumber("TANDREL_BENCH_ITERATIONS", 5))
    ->Unit(benchmark::kMillisecond);
// TANDREL_BENCH_ITERATIONS: the runs of each search against find (5).
BENCHMARK(BM_ProgramBroadSearch)
    ->UseManualTime()
    ->Iterations(EnvironmentNumber("TANDREL_BENCH_ITERATIONS", 5))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputWhileBroadSearch)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
