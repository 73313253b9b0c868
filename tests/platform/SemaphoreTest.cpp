// Private mutex semaphores between real threads.
#include "platform/dos.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{

// The framework makes its mutexes before main runs.
HMTX staticMutex = []
{
    HMTX hmtx = 0;
    return DosCreateMutexSem(nullptr, &hmtx, 0, FALSE) == NO_ERROR ? hmtx : 0;
}();

HMTX NewMutex(BOOL owned = FALSE)
{
    HMTX hmtx = 0;
    EXPECT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, owned), NO_ERROR);
    return hmtx;
}

// The result of a call made on a thread of its own.
template <typename Call>
APIRET OnOtherThread(Call call)
{
    APIRET rc = 0;
    std::thread([&] { rc = call(); }).join();
    return rc;
}

TEST(MutexSemTest, WorksWhenMadeDuringStaticInitialisation)
{
    ASSERT_NE(staticMutex, 0u);
    EXPECT_EQ(DosRequestMutexSem(staticMutex, SEM_INDEFINITE_WAIT), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(staticMutex), NO_ERROR);
}

TEST(MutexSemTest, RequestsNestOnTheOwningThread)
{
    const HMTX hmtx = NewMutex();
    ASSERT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
    ASSERT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), NO_ERROR);
    ASSERT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    // Still owned once: another thread cannot have it.
    EXPECT_EQ(OnOtherThread([&] { return DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN); }),
              ERROR_TIMEOUT);
    ASSERT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

TEST(MutexSemTest, OnlyTheOwnerMayRelease)
{
    const HMTX hmtx = NewMutex(TRUE); // owned by its creator
    EXPECT_EQ(OnOtherThread([&] { return DosReleaseMutexSem(hmtx); }), ERROR_NOT_OWNER);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

TEST(MutexSemTest, AnOwnedSemaphoreMakesOthersWaitOrFail)
{
    const HMTX hmtx = NewMutex(TRUE);
    EXPECT_EQ(OnOtherThread([&] { return DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN); }),
              ERROR_TIMEOUT);
    EXPECT_EQ(OnOtherThread([&] { return DosRequestMutexSem(hmtx, 30); }), ERROR_TIMEOUT);

    // A waiter without time-out gets it once the owner lets go.
    APIRET waited = ERROR_INVALID_FUNCTION;
    std::thread waiter(
        [&]
        {
            waited = DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
            DosReleaseMutexSem(hmtx);
        });
    EXPECT_EQ(DosCloseMutexSem(hmtx), ERROR_SEM_BUSY);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
    waiter.join();
    EXPECT_EQ(waited, NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

TEST(MutexSemTest, ClosedAndUnknownHandlesFail)
{
    const HMTX hmtx = NewMutex();
    ASSERT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseMutexSem(hmtx), ERROR_INVALID_HANDLE);
    // A new semaphore never takes over the closed one's handle.
    const HMTX next = NewMutex();
    EXPECT_NE(next, hmtx);
    EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseMutexSem(next), NO_ERROR);
    for (const HMTX bogus : {HMTX(0), HMTX(1), HMTX(0xFFFFFFFF)})
    {
        EXPECT_EQ(DosRequestMutexSem(bogus, SEM_IMMEDIATE_RETURN), ERROR_INVALID_HANDLE);
    }
}

TEST(MutexSemTest, OnlyPrivateUnnamedSemaphoresExist)
{
    HMTX hmtx = 0;
    EXPECT_EQ(DosCreateMutexSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateMutexSem("\\SEM32\\NAMED", &hmtx, 0, FALSE), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DosCreateMutexSem(nullptr, &hmtx, DC_SEM_SHARED, FALSE), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0x80, FALSE), ERROR_INVALID_PARAMETER);
}

TEST(MutexSemTest, KeepsThreadsOutOfEachOther)
{
    const HMTX hmtx = NewMutex();
    long counter = 0;
    auto work = [&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
            counter = counter + 1;
            DosReleaseMutexSem(hmtx);
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
}

} // namespace
