// DosSleep and DosBeep.
#include "dos/Beep.h"
#include "platform/dos.h"

#include <atomic>
#include <cerrno>
#include <sched.h>
#include <time.h>

namespace
{

constexpr ULONG kLowestFrequency = 37;
constexpr ULONG kHighestFrequency = 32767;

std::atomic<BeepHandler>& TheBeepHandler()
{
    static std::atomic<BeepHandler> handler{nullptr};
    return handler;
}

} // namespace

void SetBeepHandler(BeepHandler handler)
{
    TheBeepHandler().store(handler);
}

// 0 gives the processor to another thread that is ready; otherwise the
// thread sleeps at least msec milliseconds, signals or not.
APIRET DosSleep(ULONG msec)
{
    if (msec == 0)
    {
        sched_yield();
        return NO_ERROR;
    }
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    wake.tv_sec += static_cast<time_t>(msec / 1000);
    wake.tv_nsec += static_cast<long>(msec % 1000) * 1'000'000L;
    if (wake.tv_nsec >= 1'000'000'000L)
    {
        wake.tv_sec += 1;
        wake.tv_nsec -= 1'000'000'000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR)
    {
    }
    return NO_ERROR;
}

APIRET DosBeep(ULONG frequency, ULONG duration)
{
    if (frequency < kLowestFrequency || frequency > kHighestFrequency)
    {
        return ERROR_INVALID_FREQUENCY;
    }
    if (const BeepHandler handler = TheBeepHandler().load())
    {
        handler(frequency, duration);
    }
    return NO_ERROR;
}
