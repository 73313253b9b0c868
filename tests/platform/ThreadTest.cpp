// Threads, their ids and stacks, and the thread and process blocks.
#include "dos/CommandLine.h"
#include "platform/crt.h"
#include "platform/dos.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace std::chrono_literals;

constexpr std::size_t kMinimumStack = 1 << 20;
constexpr auto kDeadline = 10s;

// What a started thread saw of itself.
struct Report
{
    std::atomic<bool> done{false};
    std::size_t stackSize = 0;
    TID ownId = 0;
};

void Observe(Report& report)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0)
    {
        pthread_attr_getstacksize(&attr, &report.stackSize);
        pthread_attr_destroy(&attr);
    }
    TIB* tib = nullptr;
    if (DosGetInfoBlocks(&tib, nullptr) == NO_ERROR)
    {
        report.ownId = tib->tib_ptib2->tib2_ultid;
    }
    report.done.store(true);
}

void ObserveDos(ULONG_PTR param)
{
    Observe(*reinterpret_cast<Report*>(param));
}

void ObserveCrt(void* arg)
{
    Observe(*static_cast<Report*>(arg));
}

bool AwaitTrue(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!flag.load())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A TID stops naming a thread once that thread has ended.
bool AwaitThreadEnd(TID tid)
{
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 0, tid) != ERROR_INVALID_THREADID)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(ThreadTest, EveryThreadGetsAtLeastOneMebibyteOfStack)
{
    for (const ULONG requested : {0u, 16384u, 65536u})
    {
        SCOPED_TRACE(requested);
        Report dos;
        TID tid = 0;
        ASSERT_EQ(
            DosCreateThread(&tid, ObserveDos, reinterpret_cast<ULONG_PTR>(&dos), 0, requested),
            NO_ERROR);
        Report runtime;
        ASSERT_GT(crt::_beginthread(ObserveCrt, nullptr, requested, &runtime), 0);
        ASSERT_TRUE(AwaitTrue(dos.done));
        ASSERT_TRUE(AwaitTrue(runtime.done));
        EXPECT_GE(dos.stackSize, kMinimumStack);
        EXPECT_GE(runtime.stackSize, kMinimumStack);
    }
}

TEST(ThreadTest, ALargerStackIsGivenAsAsked)
{
    Report report;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, ObserveDos, reinterpret_cast<ULONG_PTR>(&report),
                              STACK_COMMITTED, 8u << 20),
              NO_ERROR);
    ASSERT_TRUE(AwaitTrue(report.done));
    EXPECT_GE(report.stackSize, std::size_t(8) << 20);
}

TEST(ThreadTest, ThreadIdsAreSmallDistinctAndTheThreadsOwn)
{
    TIB* tib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(&tib, nullptr), NO_ERROR);
    EXPECT_EQ(tib->tib_ptib2->tib2_ultid, 1u); // the tests run on the main thread

    std::vector<TID> ids{1};
    for (int i = 0; i < 4; ++i)
    {
        Report dos;
        Report runtime;
        TID tid = 0;
        ASSERT_EQ(DosCreateThread(&tid, ObserveDos, reinterpret_cast<ULONG_PTR>(&dos), 0, 0),
                  NO_ERROR);
        const int crtId = crt::_beginthread(ObserveCrt, nullptr, 0, &runtime);
        ASSERT_GT(crtId, 0);
        ASSERT_TRUE(AwaitTrue(dos.done));
        ASSERT_TRUE(AwaitTrue(runtime.done));
        EXPECT_EQ(dos.ownId, tid);
        EXPECT_EQ(runtime.ownId, TID(crtId));
        ids.push_back(tid);
        ids.push_back(TID(crtId));
    }
    Report foreign;
    std::thread([&] { Observe(foreign); }).join();
    ids.push_back(foreign.ownId);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(ThreadTest, AThreadThePlatformDidNotStartGetsAnIdOfItsOwn)
{
    Report first;
    Report second;
    std::thread([&] { Observe(first); }).join();
    std::thread([&] { Observe(second); }).join();
    EXPECT_GT(first.ownId, 1u);
    EXPECT_GT(second.ownId, 1u);
    EXPECT_NE(first.ownId, second.ownId);
}

// What a thread that ends itself leaves behind.
struct Ending
{
    std::atomic<bool> beforeEnd{false};
    std::atomic<bool> afterEnd{false};
    std::atomic<bool> unwound{false};
};

struct SetOnUnwind
{
    std::atomic<bool>& flag;
    ~SetOnUnwind() { flag.store(true); }
};

void EndHalfway(void* arg)
{
    auto& ending = *static_cast<Ending*>(arg);
    const SetOnUnwind guard{ending.unwound};
    ending.beforeEnd.store(true);
    crt::_endthread();
    ending.afterEnd.store(true);
}

TEST(ThreadTest, EndThreadEndsOnlyTheCallingThread)
{
    Ending ending;
    const int tid = crt::_beginthread(EndHalfway, nullptr, 0, &ending);
    ASSERT_GT(tid, 0);
    ASSERT_TRUE(AwaitTrue(ending.beforeEnd));
    ASSERT_TRUE(AwaitThreadEnd(TID(tid)));
    EXPECT_FALSE(ending.afterEnd.load());
    EXPECT_TRUE(ending.unwound.load()) << "the thread's stack was not unwound";

    // The process and its other threads go on.
    Report report;
    ASSERT_GT(crt::_beginthread(ObserveCrt, nullptr, 0, &report), 0);
    EXPECT_TRUE(AwaitTrue(report.done));
}

TEST(ThreadTest, RefusesBadThreadStarts)
{
    TID tid = 0;
    EXPECT_EQ(DosCreateThread(nullptr, ObserveDos, 0, 0, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateThread(&tid, nullptr, 0, 0, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateThread(&tid, ObserveDos, 0, CREATE_SUSPENDED, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateThread(&tid, ObserveDos, 0, 0x100, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(crt::_beginthread(nullptr, nullptr, 0, nullptr), -1);
}

TEST(ThreadTest, TheThreadBlockDescribesTheCallingThread)
{
    TIB* tib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(&tib, nullptr), NO_ERROR);
    const char local = 0;
    EXPECT_LE(static_cast<const void*>(tib->tib_pstack), static_cast<const void*>(&local));
    EXPECT_GT(static_cast<const void*>(tib->tib_pstacklimit), static_cast<const void*>(&local));
    EXPECT_EQ(tib->tib_ordinal, ULONG(gettid()));

    TIB* again = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(&again, nullptr), NO_ERROR);
    EXPECT_EQ(again, tib);
    TIB* other = nullptr;
    std::thread([&] { DosGetInfoBlocks(&other, nullptr); }).join();
    EXPECT_NE(other, tib);
}

std::vector<std::string> Blocks(const char* block)
{
    std::vector<std::string> strings;
    for (const char* s = block; *s != '\0'; s += std::strlen(s) + 1)
    {
        strings.emplace_back(s);
    }
    return strings;
}

TEST(ThreadTest, TheProcessBlockHoldsIdsCommandLineAndEnvironment)
{
    PIB* pib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(nullptr, &pib), NO_ERROR);
    EXPECT_EQ(pib->pib_ulpid, PID(getpid()));
    EXPECT_EQ(pib->pib_ulppid, PID(getppid()));
    EXPECT_EQ(pib->pib_hmte, 0u);

    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    std::vector<std::string> argv;
    for (std::size_t pos = 0; pos < cmdline.size(); pos = cmdline.find('\0', pos) + 1)
    {
        argv.emplace_back(cmdline.c_str() + pos);
    }
    ASSERT_FALSE(argv.empty());
    const char* program = pib->pib_pchcmd;
    const char* text = program + std::strlen(program) + 1;
    EXPECT_EQ(program, argv.front());
    EXPECT_EQ(dosexec::SplitArguments(text),
              std::vector<std::string>(argv.begin() + 1, argv.end()));
    EXPECT_EQ(text[std::strlen(text) + 1], '\0');

    for (const std::string& entry : Blocks(pib->pib_pchenv))
    {
        EXPECT_NE(entry.find('='), std::string::npos) << entry;
    }
}

} // namespace
