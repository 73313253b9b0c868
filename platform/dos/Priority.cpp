// DosSetPriority on the Linux scheduler.
//
// Idle time is SCHED_IDLE. Regular (and foreground server) is SCHED_OTHER,
// its level 0 to 31 mapped onto the nice value the process started with down
// to 10 below it, so a program started with nice keeps its place. Time
// critical is SCHED_RR at the lowest real-time priorities when the user may
// have them, else the lowest nice value RLIMIT_NICE allows, if that is below
// the regular one. Whatever the kernel refuses fails with ERROR_ACCESS_DENIED
// and leaves the thread as it was.
#include "dos/Threads.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

constexpr LONG kHighestLevel = 31;
constexpr int kRegularNiceSpan = 10;
constexpr int kLowestNice = -20;
constexpr int kHighestNice = 19;
constexpr int kNiceRlimitBase = 20; // RLIMIT_NICE r allows nice values down to 20 - r

// The main thread's nice value when the platform first looks.
int BaseNice()
{
    static const int base = []
    {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return errno == 0 ? nice : 0;
    }();
    return base;
}

APIRET ErrorOf(int error)
{
    switch (error)
    {
    case EPERM:
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case ESRCH:
        return ERROR_INVALID_THREADID;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

struct KernelState
{
    int policy = SCHED_OTHER;
    sched_param param{};
    int nice = 0;
};

bool ReadState(pid_t thread, KernelState& state)
{
    state.policy = sched_getscheduler(thread);
    if (state.policy < 0 || sched_getparam(thread, &state.param) != 0)
    {
        return false;
    }
    errno = 0;
    state.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    return errno == 0;
}

void Restore(pid_t thread, const KernelState& state)
{
    sched_setscheduler(thread, state.policy, &state.param);
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread), state.nice);
}

APIRET SetPolicy(pid_t thread, int policy, int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    return sched_setscheduler(thread, policy, &param) == 0 ? NO_ERROR : ErrorOf(errno);
}

// SCHED_OTHER with a nice value; on a refusal the thread keeps what it had.
APIRET SetNormal(pid_t thread, int nice)
{
    KernelState before;
    if (!ReadState(thread, before))
    {
        return ErrorOf(errno);
    }
    APIRET rc = before.policy == SCHED_OTHER ? NO_ERROR : SetPolicy(thread, SCHED_OTHER, 0);
    if (rc == NO_ERROR && setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) != 0)
    {
        rc = ErrorOf(errno);
        Restore(thread, before);
    }
    return rc;
}

APIRET SetRealTime(pid_t thread, ULONG level)
{
    const int lowest = sched_get_priority_min(SCHED_RR);
    const int highest = sched_get_priority_max(SCHED_RR);
    const int wanted = lowest + static_cast<int>(level) * (highest - lowest) / kHighestLevel;
    APIRET rc = SetPolicy(thread, SCHED_RR, wanted);
    rlimit limit{};
    if (rc == ERROR_ACCESS_DENIED && getrlimit(RLIMIT_RTPRIO, &limit) == 0 &&
        limit.rlim_cur >= static_cast<rlim_t>(lowest) && limit.rlim_cur < rlim_t(wanted))
    {
        rc = SetPolicy(thread, SCHED_RR, static_cast<int>(limit.rlim_cur));
    }
    return rc;
}

// The lowest nice value the user may take, when it is below the regular one.
bool PrivilegedNice(int& nice)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
    {
        return false;
    }
    const rlim_t allowed = std::min<rlim_t>(limit.rlim_cur, kNiceRlimitBase - kLowestNice);
    nice = kNiceRlimitBase - static_cast<int>(allowed);
    return nice < BaseNice();
}

APIRET SetTimeCritical(pid_t thread, ULONG level)
{
    APIRET rc = SetRealTime(thread, level);
    int nice = 0;
    if (rc == ERROR_ACCESS_DENIED && PrivilegedNice(nice))
    {
        rc = SetNormal(thread, nice);
    }
    return rc;
}

int RegularNice(ULONG level)
{
    const int raise = static_cast<int>(level) * kRegularNiceSpan / kHighestLevel;
    return std::clamp(BaseNice() - raise, kLowestNice, kHighestNice);
}

APIRET Apply(pid_t thread, const dosthread::Priority& priority)
{
    switch (priority.priorityClass)
    {
    case PRTYC_IDLETIME:
        return SetPolicy(thread, SCHED_IDLE, 0);
    case PRTYC_TIMECRITICAL:
        return SetTimeCritical(thread, priority.level);
    default:
        return SetNormal(thread, RegularNice(priority.level));
    }
}

} // namespace

// A class change starts the new class at level 0 before the delta applies;
// PRTYC_NOCHANGE moves the thread's level within its class. Levels stop at 0
// and 31. Only the thread scope exists: process and tree scopes are not
// supported.
APIRET DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG id)
{
    if (scope == PRTYS_PROCESS || scope == PRTYS_PROCESSTREE)
    {
        return ERROR_NOT_SUPPORTED;
    }
    if (scope != PRTYS_THREAD || priorityClass > PRTYC_FOREGROUNDSERVER || delta < PRTYD_MINIMUM ||
        delta > PRTYD_MAXIMUM)
    {
        return ERROR_INVALID_PARAMETER;
    }
    const TID tid = id == 0 ? dosthread::CurrentId() : id;
    dosthread::ThreadFacts facts;
    if (!dosthread::Find(tid, facts))
    {
        return ERROR_INVALID_THREADID;
    }
    dosthread::Priority wanted = facts.priority;
    if (priorityClass != PRTYC_NOCHANGE)
    {
        wanted.priorityClass = priorityClass;
        wanted.level = 0;
    }
    wanted.level = static_cast<ULONG>(
        std::clamp(static_cast<LONG>(wanted.level) + delta, LONG(0), kHighestLevel));
    const APIRET rc = Apply(facts.kernelId, wanted);
    if (rc == NO_ERROR)
    {
        dosthread::SetPriority(tid, wanted);
    }
    return rc;
}
