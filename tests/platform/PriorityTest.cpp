// DosSetPriority as the scheduler shows it. What needs privilege may be
// refused (the tests run as root and as users); a refusal must leave the
// thread as it was.
#include "platform/dos.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{

struct Observed
{
    int policy;
    int nice;
};

Observed Observe(pid_t thread = 0)
{
    const pid_t id = thread == 0 ? gettid() : thread;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(id));
    return Observed{sched_getscheduler(id), errno == 0 ? nice : 999};
}

ULONG OwnPriority()
{
    TIB* tib = nullptr;
    DosGetInfoBlocks(&tib, nullptr);
    return tib->tib_ptib2->tib2_ulpri;
}

TID OwnId()
{
    TIB* tib = nullptr;
    DosGetInfoBlocks(&tib, nullptr);
    return tib->tib_ptib2->tib2_ultid;
}

template <typename Body>
void OnFreshThread(Body body)
{
    std::thread(body).join();
}

TEST(PriorityTest, IdleThenRegularOnTheCallingThreadOnly)
{
    const Observed mainBefore = Observe();
    OnFreshThread(
        []
        {
            ASSERT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0), NO_ERROR);
            EXPECT_EQ(Observe().policy, SCHED_IDLE);
            EXPECT_EQ(OwnPriority(), PRTYC_IDLETIME << 8);

            // Leaving SCHED_IDLE needs RLIMIT_NICE or CAP_SYS_NICE.
            const APIRET rc = DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, OwnId());
            const Observed after = Observe();
            if (rc == NO_ERROR)
            {
                EXPECT_EQ(after.policy, SCHED_OTHER);
                EXPECT_EQ(after.nice, Observe(getpid()).nice); // the process's own
                EXPECT_EQ(OwnPriority(), PRTYC_REGULAR << 8);
            }
            else
            {
                EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
                EXPECT_EQ(after.policy, SCHED_IDLE);
                EXPECT_EQ(OwnPriority(), PRTYC_IDLETIME << 8);
            }
        });
    const Observed mainAfter = Observe();
    EXPECT_EQ(mainAfter.policy, mainBefore.policy);
    EXPECT_EQ(mainAfter.nice, mainBefore.nice);
}

TEST(PriorityTest, TimeCriticalIsRealTimeOrANegativeNiceOrRefused)
{
    OnFreshThread(
        []
        {
            const Observed before = Observe();
            const APIRET rc = DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
            const Observed after = Observe();
            if (rc == NO_ERROR)
            {
                EXPECT_TRUE(after.policy == SCHED_RR ||
                            (after.policy == SCHED_OTHER && after.nice < before.nice))
                    << "policy " << after.policy << ", nice " << after.nice;
                EXPECT_EQ(OwnPriority(), PRTYC_TIMECRITICAL << 8);
                // And back, which a user may always do from real time.
                EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0), NO_ERROR);
                EXPECT_EQ(Observe().policy, SCHED_IDLE);
            }
            else
            {
                EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
                EXPECT_EQ(after.policy, before.policy);
                EXPECT_EQ(after.nice, before.nice);
            }
        });
}

TEST(PriorityTest, DeltaMovesTheLevelWithinTheClass)
{
    OnFreshThread(
        []
        {
            ASSERT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 5, 0), NO_ERROR);
            EXPECT_EQ(OwnPriority(), (PRTYC_IDLETIME << 8) | 5);
            ASSERT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 30, 0), NO_ERROR);
            EXPECT_EQ(OwnPriority(), (PRTYC_IDLETIME << 8) | 31);
            ASSERT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, -31, 0), NO_ERROR);
            EXPECT_EQ(OwnPriority(), PRTYC_IDLETIME << 8);
            EXPECT_EQ(Observe().policy, SCHED_IDLE);
        });
}

TEST(PriorityTest, AnotherThreadIsNamedByItsId)
{
    TID target = 0;
    pid_t kernelId = 0;
    std::atomic<bool> release{false};
    std::atomic<bool> ready{false};
    std::thread thread(
        [&]
        {
            target = OwnId();
            kernelId = gettid();
            ready.store(true);
            while (!release.load())
            {
                std::this_thread::yield();
            }
        });
    while (!ready.load())
    {
        std::this_thread::yield();
    }
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, target), NO_ERROR);
    EXPECT_EQ(Observe(kernelId).policy, SCHED_IDLE);
    EXPECT_NE(Observe().policy, SCHED_IDLE);
    release.store(true);
    thread.join();
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, target), ERROR_INVALID_THREADID);
}

TEST(PriorityTest, RefusesWhatItCannotMean)
{
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, 5, 0, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 32, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, -32, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetPriority(7, PRTYC_REGULAR, 0, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, 0), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DosSetPriority(PRTYS_PROCESSTREE, PRTYC_REGULAR, 0, 0), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0x7FFFFFF0), ERROR_INVALID_THREADID);
}

} // namespace
